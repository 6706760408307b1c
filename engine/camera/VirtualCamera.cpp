/*
 * Keeps a per-world list of enabled virtual cameras and works out a VirtualCamera's pose for the
 * frame. Enabling and disabling maintain the list, and liveCamerasOf filters it. updateState
 * starts from the camera's own transform, places it by the follow target, aims from that new
 * position, then adds noise.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

namespace {
// Private to this source file, so VirtualCameraBase::onEnable is the one place that adds entries.
// liveCamerasOf depends on that for its static_cast.
struct LiveCameraList {
    std::vector<Ref<Component>> cameras;
};
}  // namespace

// An override must call this, as VirtualCamera does, or the camera never joins the list.
void VirtualCameraBase::onEnable() {
    moveToTopOfPrioritySubqueue();
    auto& list = world().state<LiveCameraList>().cameras;
    // Removing this camera's old entry first means a repeated enable cannot list it twice; expired
    // references are swept out in the same pass.
    std::erase_if(list, [this](const Ref<Component>& r) { return !r || r.get() == this; });
    list.emplace_back(this);
}

void VirtualCameraBase::onDisable() {
    std::erase_if(world().state<LiveCameraList>().cameras,
                  [this](const Ref<Component>& r) { return !r || r.get() == this; });
}

std::vector<VirtualCameraBase*> liveCamerasOf(const World& world) {
    std::vector<VirtualCameraBase*> out;
    for (const Ref<Component>& r : const_cast<World&>(world).state<LiveCameraList>().cameras)
        if (auto* v = static_cast<VirtualCameraBase*>(r.get()); v && v->isActiveAndEnabled()) out.push_back(v);
    return out;
}

void VirtualCameraBase::moveToTopOfPrioritySubqueue() {
    // The world's change counter only grows, so it orders activations within and across frames.
    activationStamp_ = world().nextSequence();
}

void VirtualCameraBase::applyNoise(CameraState& s, const NoiseSettings& n) const {
    // A NaN or infinite gain would otherwise spread into the pose.
    if (n.amplitudeGain == 0.0f || !std::isfinite(n.amplitudeGain) || !std::isfinite(n.frequencyGain)) return;
    const float t = world().time().time * n.frequencyGain * 6.2831853f;
    // The weights 0.6 and 0.4 keep the result within -1 to 1. With an amplitude of 2, pitch and
    // yaw stay within 2 degrees, roll within 1, and the sideways shift within 0.2.
    auto wave = [t](float f1, float f2, float phase) {
        return 0.6f * std::sin(t * f1 + phase) + 0.4f * std::sin(t * f2 + phase * 1.7f);
    };
    const float a = n.amplitudeGain;
    const Vec3 angles{a * wave(1.3f, 3.7f, 0.0f), a * wave(1.1f, 2.9f, 1.3f),
                      a * 0.5f * wave(0.9f, 2.3f, 2.1f)};
    const Vec3 offset = Vec3{wave(1.7f, 4.1f, 0.7f), wave(1.5f, 3.3f, 2.9f), 0.0f} * (0.1f * a);
    s.position += quat::rotate(s.rotation, offset);
    s.rotation = quat::normalizeSafe(s.rotation * quat::euler(angles));
}

void VirtualCamera::onEnable() {
    VirtualCameraBase::onEnable();
    // Makes the next update snap to its target instead of gliding from a pose held before the
    // camera was disabled.
    havePrevious_ = false;
}

Vec3 VirtualCamera::followPosition(const GameObject& target, Vec3 offset) const {
    const Transform& t = target.transform();
    switch (body.bindingMode) {
        case BindingMode::WorldSpace:
            return t.position() + offset;
        case BindingMode::LockToTarget:
            return t.position() + quat::rotate(t.rotation(), offset);
        case BindingMode::LockToTargetOnAssign:
            return t.position() + quat::rotate(assignedHeading_, offset);
        case BindingMode::LockToTargetWithWorldUp:
        default: {
            const Vec3 flat = vec::projectOnPlane(t.forward(), vec::kUp);
            // A target facing straight up or down has no horizontal heading, so identity is used.
            const Quat heading = vec::sqrLength(flat) > 1e-8f ? quat::lookRotation(flat) : quat::identity();
            return t.position() + quat::rotate(heading, offset);
        }
    }
}

void VirtualCamera::updateState(float deltaTime) {
    CameraState s;
    s.lens = lens;
    s.position = transform().position();
    s.rotation = transform().rotation();
    if (GameObject* target = follow.get()) {
        // The heading is captured once per target, so later turns of the same target do not move
        // the offset.
        if (!(assignedTarget_ == follow)) {
            assignedTarget_ = follow;
            const Vec3 flat = vec::projectOnPlane(target->transform().forward(), vec::kUp);
            assignedHeading_ = vec::sqrLength(flat) > 1e-8f ? quat::lookRotation(flat) : quat::identity();
        }
        Vec3 wanted = followPosition(*target, body.followOffset);
        if (body.damping > 0.0f && deltaTime >= 0.0f && havePrevious_) {
            // With damping 0.5 and a step of 0.25, k is 1 - exp(-2.3), about 0.9. The exponential
            // makes two half steps close the same share of a fixed gap as one full step.
            const float k = 1.0f - std::exp(-4.6f * deltaTime / body.damping);  // ~99% in `damping` s
            wanted = state_.position + (wanted - state_.position) * k;
        }
        s.position = wanted;
    }
    if (GameObject* aim = lookAt.get(); aim && aimAtLookAt) {
        const Vec3 dir = aim->transform().position() - s.position;
        // Skipped when the target sits on the camera, where no direction exists.
        if (vec::sqrLength(dir) > 1e-10f) s.rotation = quat::lookRotation(dir, vec::kUp);
    }
    state_ = s;
    havePrevious_ = true;
    // Noise is not part of the damped history.
    applyNoise(state_, noise);
    if (follow.get() || lookAt.get()) {
        // Keep the rig's own transform on the computed pose so children and gizmos follow it.
        transform().setPositionAndRotation(s.position, s.rotation);
    }
}

}  // namespace engine
