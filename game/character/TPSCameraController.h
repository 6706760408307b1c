#pragma once
// The third-person camera of the on-foot player: drives an orbit camera (FreeLookCamera, seen
// through the main camera's CameraBrain) around TargetToFollow from the kit's rotate input. Its
// yaw becomes the followed character's ForwardOrientation, so forward input walks away from the
// camera.
//
// Lifecycle:
//   start   IsActive = false; finds the orbit camera (own object, else the scene's first), makes
//           its rigs follow in world axes, stops them reading input and switches it off.
//   update  nothing while inactive; else the rotate input turns the yaw and pitch targets, the
//           orbit camera is placed from them and the character's forward is set.
// EnablePlayerCamera / DisablePlayerCamera switch the orbit camera on and off with IsActive, so
// a disabled camera stays exactly where it was.
#include "engine/core/Handle.h"
#include "game/character/KQCameraController.h"

namespace engine {
class FreeLookCamera;
}

namespace game::character {

class KQCharacterController;

class TPSCameraController : public KQCameraController {
public:
    engine::Ref<KQCharacterController> characterTarget;
    bool IsActive = false;
    bool FollowUpTarget = false;
    bool EnableAutoRotator = false, EnableVehicleAutoRotation = false;
    engine::Ref<engine::FreeLookCamera> freeLook;
    float RotationSpeed = 30.0f;  // degrees per second at full input
    float MinPitch = -40.0f, MaxPitch = 70.0f;

    void start() override;
    void update() override;
    void RecoilReaction(float force) override;

    void EnablePlayerCamera();
    void DisablePlayerCamera();
    // Yaw of the camera in degrees (world, about up).
    float yaw() const { return rotytarget; }

private:
    void placeOrbit();
    bool started_ = false;
};

void registerTPSCameraTypes(engine::TypeRegistry& reg);

}  // namespace game::character
