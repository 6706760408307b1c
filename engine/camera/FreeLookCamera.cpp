/*
 * Turns two axis values into a camera pose circling the follow target. Each update moves or
 * recenters the axes first, then uses them to place the camera on the interpolated orbit and to
 * mix settings between two rigs, and adds noise last. The rigs set up in awake serve as settings
 * holders: their lens, noise and binding mode are read here, but not their poses.
 */
#include "engine/camera/FreeLookCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

namespace {
constexpr const char* kRigNames[3] = {"TopRig", "MiddleRig", "BottomRig"};

// Yaw-only heading; a forward that is almost vertical leaves nothing to project, so identity
// stands in.
Quat flatHeading(const Transform& t) {
    const Vec3 flat = vec::projectOnPlane(t.forward(), vec::kUp);
    return vec::sqrLength(flat) > 1e-8f ? quat::lookRotation(flat) : quat::identity();
}
}  // namespace

// Half input at maxSpeed 300 over 0.02 s moves the value by 3. The result reports input even when
// the value is pinned at a limit, so pushing against the limit still holds off recentering.
bool AxisState::update(float deltaTime, float input) {
    if (!std::isfinite(input)) input = 0.0f;
    inputAxisValue = input;
    const bool active = std::fabs(input) > 1e-4f;
    if (active && deltaTime > 0.0f) value += (invertInput ? -input : input) * maxSpeed * deltaTime;
    // NaN would pass through the range handling below and persist into later updates.
    if (!std::isfinite(value)) value = minValue;
    if (wrap && maxValue > minValue) {
        const float range = maxValue - minValue;
        // With the range -180 to 180, 190 becomes -180 + repeat(370, 360) = -170; exactly 180 is
        // left as it is.
        if (value < minValue || value > maxValue) value = minValue + math::repeat(value - minValue, range);
    } else {
        value = std::clamp(value, minValue, maxValue);
    }
    return active;
}

void FreeLookCamera::awake() {
    for (int i = 0; i < 3; ++i) {
        Transform* existing = transform().find(kRigNames[i]);
        VirtualCamera* rig = existing ? existing->gameObject().getComponent<VirtualCamera>() : nullptr;
        if (!rig) {
            GameObject& go = world().createObject(kRigNames[i], &transform());
            go.setHideFlags(HideInHierarchy | DontSave);
            rig = &go.addComponent<VirtualCamera>();
            rig->lens = lens;
            rig->body.bindingMode = BindingMode::LockToTargetOnAssign;
        }
        // Set on reused rigs too, since this flag keeps CameraBrain::pickLive from choosing a rig
        // as the live camera.
        rig->managedRig = true;
        rigs_[i] = rig;
    }
}

VirtualCamera* FreeLookCamera::rig(int index) const {
    if (index < 0 || index > 2) return nullptr;
    return rigs_[index].get();
}

Orbit FreeLookCamera::orbit(int index) const {
    index = std::clamp(index, 0, 2);
    const size_t i = static_cast<size_t>(index);
    Orbit o = i < orbits.size() ? orbits[i] : defaultOrbits()[i];
    if (!std::isfinite(o.height)) o.height = 0.0f;
    if (!std::isfinite(o.radius)) o.radius = 0.0f;
    return o;
}

Orbit FreeLookCamera::orbitAt(float y) const {
    y = std::clamp(y, 0.0f, 1.0f);
    const Orbit top = orbit(0);
    const Orbit mid = orbit(1);
    const Orbit bottom = orbit(2);
    // Both halves meet at the middle ring, so crossing 0.5 causes no jump. With the default rings,
    // y = 0.75 gives k = 0.5, height 3.5 and radius 2.375.
    if (y >= 0.5f) {
        const float k = (y - 0.5f) * 2.0f;
        return {mid.height + (top.height - mid.height) * k, mid.radius + (top.radius - mid.radius) * k};
    }
    const float k = y * 2.0f;
    return {bottom.height + (mid.height - bottom.height) * k,
            bottom.radius + (mid.radius - bottom.radius) * k};
}

// idle carries the time without input from call to call; updateState zeroes it when the axis has
// input.
void FreeLookCamera::recenter(AxisState& axis, const AxisRecentering& r, float centre, float& idle,
                              float& startValue, float dt) {
    if (!r.enabled) return;
    const float before = idle;
    idle += dt;
    if (idle < r.waitTime) return;
    if (before < r.waitTime) startValue = axis.value;  // recentering starts now
    if (r.recenteringTime <= 0.0f) {
        axis.value = centre;
        return;
    }
    // Closes the gap at a constant rate: centre reached recenteringTime after the wait.
    const float rate = std::fabs(startValue - centre) / r.recenteringTime;
    // Only time past the wait counts: waitTime 1, before 0.9 and dt 0.3 give 0.2 s, which with a
    // start of 90, centre 0 and recenteringTime 2 moves the axis by 9.
    const float elapsed = idle - std::max(before, r.waitTime);
    axis.value = math::moveTowards(axis.value, centre, rate * elapsed);
}

void FreeLookCamera::updateState(float deltaTime) {
    // CameraBrain passes -1 on a cut, which becomes a zero step here.
    const float dt = std::max(0.0f, deltaTime);
    Input& in = world().input();
    const bool xMoved = xAxis.update(dt, xAxis.inputAxisName.empty() ? 0.0f : in.axis(xAxis.inputAxisName));
    const bool yMoved = yAxis.update(dt, yAxis.inputAxisName.empty() ? 0.0f : in.axis(yAxis.inputAxisName));
    if (xMoved)
        xIdle_ = 0.0f;
    else
        recenter(xAxis, headingRecentering, 0.0f, xIdle_, xRecenterFrom_, dt);
    if (yMoved)
        yIdle_ = 0.0f;
    else
        recenter(yAxis, yAxisRecentering, 0.5f, yIdle_, yRecenterFrom_, dt);

    const float y = std::clamp(yAxis.value, 0.0f, 1.0f);
    const int near = y >= 0.5f ? 0 : 2;
    const float k = y >= 0.5f ? (y - 0.5f) * 2.0f : (0.5f - y) * 2.0f;  // weight of the outer rig
    auto mix = [k](float mid, float outer) { return mid + (outer - mid) * k; };

    CameraState s;
    s.lens = lens;
    VirtualCamera* midRig = rig(1);
    VirtualCamera* outerRig = rig(near);
    if (!commonLens && midRig && outerRig) {
        s.lens.fieldOfView = mix(midRig->lens.fieldOfView, outerRig->lens.fieldOfView);
        s.lens.nearClipPlane = mix(midRig->lens.nearClipPlane, outerRig->lens.nearClipPlane);
        s.lens.farClipPlane = mix(midRig->lens.farClipPlane, outerRig->lens.farClipPlane);
    }
    s.position = transform().position();
    s.rotation = transform().rotation();

    if (GameObject* target = follow.get()) {
        const Transform& tt = target->transform();
        const BindingMode mode = midRig ? midRig->body.bindingMode : BindingMode::LockToTargetOnAssign;
        // Captured only when the target changes, so later turns of the target do not swing a
        // LockToTargetOnAssign orbit.
        if (!(assignedTarget_ == follow)) {
            assignedTarget_ = follow;
            assignedHeading_ = flatHeading(tt);
        }
        Quat base = quat::identity();
        switch (mode) {
            case BindingMode::LockToTargetOnAssign:
                base = assignedHeading_;
                break;
            case BindingMode::LockToTargetWithWorldUp:
                base = flatHeading(tt);
                break;
            case BindingMode::LockToTarget:
                base = tt.rotation();
                break;
            case BindingMode::WorldSpace:
                break;
        }
        const Orbit o = orbitAt(y);
        const Quat heading = base * quat::angleAxis(xAxis.value, vec::kUp);
        s.position = tt.position() + quat::rotate(heading, Vec3{0.0f, o.height, -o.radius});
        GameObject* aim = lookAt.get() ? lookAt.get() : target;
        const Vec3 dir = aim->transform().position() - s.position;
        // Skipped when the camera sits on the aim point, where no direction exists; the object's
        // own rotation then remains.
        if (vec::sqrLength(dir) > 1e-10f) s.rotation = quat::lookRotation(dir, quat::rotate(base, vec::kUp));
    }
    NoiseSettings n = noise;
    // An amplitude of exactly 0 hands both gains to the rigs; otherwise this camera's own gains
    // are used.
    if (midRig && outerRig && n.amplitudeGain == 0.0f) {
        n.amplitudeGain = mix(midRig->noise.amplitudeGain, outerRig->noise.amplitudeGain);
        n.frequencyGain = mix(midRig->noise.frequencyGain, outerRig->noise.frequencyGain);
    }
    state_ = s;
    applyNoise(state_, n);
}

FreeLookCamera* findFreeLookCamera(const World& world) {
    return world.findFirstObjectOfType<FreeLookCamera>(true);
}

}  // namespace engine
