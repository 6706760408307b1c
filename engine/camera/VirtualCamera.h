#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Types.h"

namespace engine {

class GameObject;
class World;

struct LensSettings {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
};

// Procedural shake added on top of a camera's pose. Zero amplitude is still.
struct NoiseSettings {
    float amplitudeGain = 0.0f;  // scales the profile: degrees of rotation, tenths of metres of position
    float frequencyGain = 1.0f;  // scales the profile's time
};

// What a virtual camera asks the real camera to be this frame.
struct CameraState {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    LensSettings lens;
};

// How a body follows its target.
enum class BindingMode {
    LockToTargetOnAssign = 0,     // heading fixed to the target's heading when the target was assigned
    LockToTargetWithWorldUp = 1,  // follows the target's heading, ignores its pitch and roll
    LockToTarget = 2,             // follows the target's full rotation
    WorldSpace = 3,               // offsets in world axes
};

// Base of virtual cameras: a candidate pose for the brain on the main camera.
//
// Lifecycle: onEnable stamps the activation time (ties at equal priority go to the most recently
// activated); the brain calls updateState() once a frame in its lateUpdate for the live camera(s)
// only, after every follow target has moved. A disabled camera or one on an inactive object is
// never live.
class VirtualCameraBase : public Component {
public:
    int priority = 10;
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    LensSettings lens;
    NoiseSettings noise;
    // A rig managed by a parent camera (an orbit camera's rigs); never picked by the brain.
    bool managedRig = false;

    // Live cameras join their world's camera list (see liveCamerasOf) until disabled.
    void onEnable() override;
    void onDisable() override;

    // Stamp of the last activation, in the world's monotonic order.
    uint64_t activationStamp() const { return activationStamp_; }
    // Counts as the most recently activated among equals without a disable/enable cycle.
    void moveToTopOfPrioritySubqueue();

    // Computes state() for this frame; deltaTime < 0 means "no history" (snap, e.g. on a cut).
    virtual void updateState(float deltaTime) = 0;
    const CameraState& state() const { return state_; }
    // Called by the brain when it becomes live, with the camera it takes over from (may be null).
    virtual void onTransitionFrom(VirtualCameraBase* /*from*/) {}

protected:
    // Adds noise at the world's scaled time to a computed pose.
    void applyNoise(CameraState& s, const NoiseSettings& n) const;
    CameraState state_;

private:
    uint64_t activationStamp_ = 0;
};

// The enabled virtual cameras on active objects, in no set order, from the world's camera list
// instead of a search of the scene.
std::vector<VirtualCameraBase*> liveCamerasOf(const World& world);

// A single virtual camera: sits at its follow target plus an offset (or at its own transform when
// it has no follow target) and aims at its look-at target (or keeps its own rotation).
class VirtualCamera : public VirtualCameraBase {
public:
    struct Body {
        BindingMode bindingMode = BindingMode::LockToTargetWithWorldUp;
        Vec3 followOffset{0.0f, 0.0f, -10.0f};
        float damping = 0.0f;  // seconds to close most of a position gap; 0 snaps
    };
    Body body;
    bool aimAtLookAt = true;

    void updateState(float deltaTime) override;
    // Offset from the follow target in world space for the body's binding mode.
    Vec3 followPosition(const GameObject& target, Vec3 offset) const;

    // Heading of the target captured for LockToTargetOnAssign (re-read when follow changes).
    void onEnable() override;

private:
    Quat assignedHeading_{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<GameObject> assignedTarget_;
    bool havePrevious_ = false;
};

}  // namespace engine
