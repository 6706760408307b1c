#pragma once
// The bike's chase camera: a set of virtual cameras that follow the bike, one live at a time.
// Only the bike the local player rides (owned here, its input provider enabled) switches them on
// a key or an on-screen button, toggles a first-person view, shakes the live camera above a speed
// and widens its field of view with speed; every other copy keeps its cameras off.
//
// Lifecycle:
//   awake   detaches its node from the bike (world pose kept), renamed "CameraController_<bike>".
//   start   stores each camera's noise and targets; the live camera is switched on only while
//           the local player rides the bike.
//   update  the rider's input, shake and field of view; destroys its own object once the bike is
//           gone (the node no longer dies with the bike's hierarchy).
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/input/Input.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

class MototrixControllerPro;
class UiButton_RFT_Pro;

class CameraController : public engine::Component {
public:
    std::vector<engine::Ref<engine::VirtualCamera>> cameras;
    engine::Ref<MototrixControllerPro> bikeController;
    engine::Ref<engine::GameObject> firstPersonTarget;
    engine::Key switchCameraKey = engine::Key::C;
    engine::Key toggleFirstPersonKey = engine::Key::V;
    engine::Ref<UiButton_RFT_Pro> switchCameraButton;
    float speedThresholdForShake = 50.0f;
    float shakeAmplitude = 1.2f;
    float shakeFrequency = 2.0f;
    float minFOV = 60.0f;
    float maxFOV = 80.0f;
    float FOV_smoother = 5.0f;
    int currentCameraIndex = 0;
    bool isShaking = false;
    bool isFirstPerson = false;
    float smoothFOV = 60.0f;

    void SwitchCamera();
    void ToggleFirstPerson();
    void UpdateShake(float speed);
    void StopShake();
    void UpdateFOV(float speed);
    void ResetCameraTargets();

    // The local player rides this bike: owned here with its input provider enabled.
    bool ridden() const;
    // Camera i's noise (every virtual camera has one); none without the camera.
    engine::NoiseSettings* noise(int i) const;

    void awake() override;
    void start() override;
    void update() override;

private:
    engine::VirtualCamera* camera(int i) const;
    void showCameras(bool on);

    std::vector<engine::Ref<engine::GameObject>> initialCameraFollowTargets_, initialCameraLookAtTargets_;
    bool buttonWasPressed_ = false;
    bool shown_ = false;
    bool hadBike_ = false;
};

void registerCameraTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
