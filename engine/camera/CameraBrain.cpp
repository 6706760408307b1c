/*
 * Keeps one camera object in step with whichever virtual camera wins, cutting or blending when the
 * winner changes. Each update picks the winner, advances it and any blend, stores the result in
 * output_, then copies that to the Transform and Camera. Because output_ survives between updates,
 * it holds the pose while nothing is live and is where a new blend begins.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace engine {

// Curves other than Cut run from 0 at p = 0 to 1 at p = 1, so a blend meets both ends without a
// jump. At p = 0.25 EaseIn gives 0.0625, EaseOut 0.4375 and EaseInOut 0.15625.
float BlendDefinition::weight(float p) const {
    p = std::clamp(p, 0.0f, 1.0f);
    switch (style) {
        case BlendStyle::Cut:
            return 1.0f;
        case BlendStyle::Linear:
            return p;
        case BlendStyle::EaseIn:
            return p * p;
        case BlendStyle::EaseOut:
            return 1.0f - (1.0f - p) * (1.0f - p);
        case BlendStyle::EaseInOut:
        default:
            return p * p * (3.0f - 2.0f * p);
    }
}

VirtualCameraBase* CameraBrain::pickLive(const World& world) {
    VirtualCameraBase* best = nullptr;
    for (VirtualCameraBase* v : liveCamerasOf(world)) {
        if (!v->isActiveAndEnabled() || v->managedRig) continue;
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationStamp() > best->activationStamp()))
            best = v;
    }
    return best;
}

void CameraBrain::lateUpdate() {
    const Time& t = world().time();
    manualUpdate(ignoreTimeScale ? t.unscaledDeltaTime : t.deltaTime);
}

namespace {
CameraState lerpState(const CameraState& a, const CameraState& b, float w) {
    CameraState s;
    s.position = a.position + (b.position - a.position) * w;
    s.rotation = quat::slerp(a.rotation, b.rotation, w);
    s.lens.fieldOfView = a.lens.fieldOfView + (b.lens.fieldOfView - a.lens.fieldOfView) * w;
    s.lens.nearClipPlane = a.lens.nearClipPlane + (b.lens.nearClipPlane - a.lens.nearClipPlane) * w;
    s.lens.farClipPlane = a.lens.farClipPlane + (b.lens.farClipPlane - a.lens.farClipPlane) * w;
    return s;
}
}  // namespace

void CameraBrain::manualUpdate(float dt) {
    VirtualCameraBase* next = pickLive(world());
    VirtualCameraBase* current = live_.get();
    if (next != current) {
        // A first activation has no earlier pose to start from, so it cuts even when defaultBlend
        // asks for a blend.
        const bool hadOutput = current != nullptr || blending_;
        const bool cut =
            !hadOutput || !next || defaultBlend.style == BlendStyle::Cut || defaultBlend.time <= 0.0f;
        if (next) next->onTransitionFrom(current);
        if (!cut) {
            // A blend interrupted by another switch starts from the pose shown now.
            blendFrom_ = blending_ ? Ref<VirtualCameraBase>() : Ref<VirtualCameraBase>(current);
            fromSnapshot_ = output_;
            // A copy, so that changing defaultBlend mid-blend leaves the running blend alone.
            blendDef_ = defaultBlend;
            blendDuration_ = defaultBlend.time;
            blendElapsed_ = 0.0f;
            blending_ = true;
        } else {
            blending_ = false;
            blendFrom_.reset();
        }
        live_ = next;
        if (next) next->updateState(cut ? -1.0f : dt);
        // live_ is already the new camera here, but output_ still holds the pose from the previous
        // update.
        cameraActivated.invoke(next, current);
    } else if (next) {
        next->updateState(dt);
    }

    if (!next) return;  // nothing live: the camera keeps its last pose
    if (blending_) {
        // The frame of the switch counts too: a 2 s blend with dt 0.5 first shows progress 0.25.
        blendElapsed_ = std::min(blendDuration_, blendElapsed_ + std::max(0.0f, dt));
        // While the outgoing camera stays enabled it keeps moving inside the blend; once it is
        // disabled or gone, its last snapshot stands in.
        if (VirtualCameraBase* from = blendFrom_.get(); from && from->isActiveAndEnabled()) {
            from->updateState(dt);
            fromSnapshot_ = from->state();
        }
        output_ = lerpState(fromSnapshot_, next->state(), blendDef_.weight(blendElapsed_ / blendDuration_));
        if (blendElapsed_ >= blendDuration_) {
            blending_ = false;
            blendFrom_.reset();
        }
    } else {
        output_ = next->state();
    }
    apply();
}

void CameraBrain::apply() {
    transform().setPositionAndRotation(output_.position, output_.rotation);
    if (Camera* cam = getComponent<Camera>()) {
        cam->fieldOfView = output_.lens.fieldOfView;
        cam->nearClipPlane = output_.lens.nearClipPlane;
        cam->farClipPlane = output_.lens.farClipPlane;
    }
}

}  // namespace engine
