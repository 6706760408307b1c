/*
 * Shows one virtual camera at a time by activating its object, and only for the local rider.
 * start() has to copy each camera's targets before first person overwrites them, since
 * ResetCameraTargets restores from those copies. Each update settles who is riding first, then
 * handles input, then derives shake and zoom from the bike's speed, so a switch made in a frame
 * already gets that frame's effects on the new camera.
 */
#include "game/bike/CameraController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/MototrixControllerPro.h"

namespace game::bike {

namespace math = engine::math;

// currentCameraIndex is a registered field and can hold a value outside the list, so a bad index
// gives null here and the callers skip it.
engine::VirtualCamera* CameraController::camera(int i) const {
    if (i < 0 || i >= static_cast<int>(cameras.size())) return nullptr;
    return cameras[static_cast<std::size_t>(i)].get();
}

engine::NoiseSettings* CameraController::noise(int i) const {
    engine::VirtualCamera* c = camera(i);
    return c ? &c->noise : nullptr;
}

bool CameraController::ridden() const {
    return riddenHere(bikeController.get());
}

void CameraController::awake() {
    transform().setParent(nullptr, true);
    if (const MototrixControllerPro* b = bikeController.get()) {
        // Tells a bike that has since gone from one that was never assigned: update() destroys
        // this object only in the first case.
        hadBike_ = true;
        gameObject().setName("CameraController_" + b->gameObject().name());
    }
}

void CameraController::start() {
    const std::size_t n = cameras.size();
    initialCameraFollowTargets_.assign(n, {});
    initialCameraLookAtTargets_.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        engine::VirtualCamera* c = cameras[i].get();
        if (!c) continue;
        initialCameraFollowTargets_[i] = c->follow;
        initialCameraLookAtTargets_[i] = c->lookAt;
    }
    // showCameras() returns early when nothing changes, so shown_ is set to the opposite of the
    // wanted state. Otherwise a bike not ridden here would match the default false, and cameras
    // left active would stay on.
    shown_ = !ridden();  // forces the first showCameras
    showCameras(!shown_);
}

void CameraController::showCameras(bool on) {
    if (shown_ == on) return;
    shown_ = on;
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i)
        if (engine::VirtualCamera* c = camera(i)) c->gameObject().setActive(on && i == currentCameraIndex);
}

void CameraController::SwitchCamera() {
    // Also keeps the modulo below from dividing by zero.
    if (cameras.empty()) return;
    if (engine::VirtualCamera* c = camera(currentCameraIndex)) c->gameObject().setActive(false);
    // Wraps at the end: with three cameras, index 2 becomes (2 + 1) % 3 = 0.
    currentCameraIndex = (currentCameraIndex + 1) % static_cast<int>(cameras.size());
    if (engine::VirtualCamera* c = camera(currentCameraIndex)) c->gameObject().setActive(true);
    // UpdateShake() writes only to the current camera, so the one just left would otherwise keep
    // its last gains.
    StopShake();
}

void CameraController::ToggleFirstPerson() {
    isFirstPerson = !isFirstPerson;
    if (isFirstPerson && firstPersonTarget) {
        // Every camera is retargeted, not just the live one, so first person survives a camera
        // switch.
        for (int i = 0; i < static_cast<int>(cameras.size()); ++i)
            if (engine::VirtualCamera* c = camera(i)) {
                c->follow = firstPersonTarget;
                c->lookAt = firstPersonTarget;
                c->lens.fieldOfView = 50.0f;
            }
        return;
    }
    ResetCameraTargets();
}

void CameraController::ResetCameraTargets() {
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i)
        if (engine::VirtualCamera* c = camera(i); c && i < static_cast<int>(initialCameraFollowTargets_.size())) {
            c->follow = initialCameraFollowTargets_[static_cast<std::size_t>(i)];
            c->lookAt = initialCameraLookAtTargets_[static_cast<std::size_t>(i)];
        }
    StopShake();
}

void CameraController::UpdateShake(float speed) {
    // Set before the early return, so that update() still calls StopShake() once the speed drops,
    // even if no gains were written here.
    isShaking = true;
    engine::NoiseSettings* n = noise(currentCameraIndex);
    if (!n || isFirstPerson) return;
    const float maxSpeed = bikeController ? bikeController->bikeSettings.maxSpeed : 0.0f;
    const float span = maxSpeed - speedThresholdForShake;
    // Scales the shake from none at the threshold to full at top speed. With a threshold of 50 and
    // a maxSpeed of 100, a speed of 75 gives t = 0.5, so the default amplitude of 1.2 becomes 0.6.
    // Equal values would divide by zero and give no shake instead.
    const float t = span == 0.0f ? 0.0f : math::clamp01((speed - speedThresholdForShake) / span);
    n->amplitudeGain = shakeAmplitude * t;
    n->frequencyGain = shakeFrequency * t;
}

void CameraController::StopShake() {
    isShaking = false;
    for (int i = 0; i < static_cast<int>(cameras.size()); ++i)
        if (engine::NoiseSettings* n = noise(i)) {
            n->amplitudeGain = 0.0f;
            n->frequencyGain = 0.0f;
        }
}

void CameraController::UpdateFOV(float speed) {
    const float maxSpeed = bikeController ? bikeController->bikeSettings.maxSpeed : 0.0f;
    const float t = maxSpeed == 0.0f ? 0.0f : math::clamp01(speed / maxSpeed);
    const float target = minFOV + t * (maxFOV - minFOV);
    // Closes a share of the gap each frame. At half of maxSpeed the default target is 60 + 0.5 x
    // 20 = 70, and a 0.02 s frame with smoother 5 moves 60 to 61. The clamp keeps a long frame
    // from overshooting. The value is shared by the cameras, so switching does not make the zoom
    // jump.
    smoothFOV += (target - smoothFOV) * math::clamp01(world().time().deltaTime * FOV_smoother);
    if (engine::VirtualCamera* c = camera(currentCameraIndex)) c->lens.fieldOfView = smoothFOV;
}

void CameraController::update() {
    if (!bikeController) {
        if (hadBike_) world().destroy(gameObject());
        return;
    }
    const bool rider = ridden();
    // Comes before the early return, so that losing the ride switches the cameras off.
    showCameras(rider);
    if (!rider || cameras.empty()) return;
    const engine::Input& in = world().input();
    const UiButton_RFT_Pro* button = switchCameraButton.get();
    const bool pressed = button && button->isPressed;
    // isPressed stays true while the button is held, so only the change from up to down counts.
    // Without this the camera would switch every frame.
    if (in.getKeyDown(switchCameraKey) || (pressed && !buttonWasPressed_)) SwitchCamera();
    buttonWasPressed_ = pressed;
    if (in.getKeyDown(toggleFirstPersonKey)) ToggleFirstPerson();
    const float speed = glm::length(bikeController->localBikeVelocity());
    // A disabled controller ends the shake even while the bike is still moving fast.
    if (speed > speedThresholdForShake && bikeController->isActiveAndEnabled())
        UpdateShake(speed);
    else if (isShaking)
        StopShake();
    UpdateFOV(speed);
}

void registerCameraTypes(engine::TypeRegistry& reg) {
    using C = CameraController;
    reg.add<C>("CameraController", "Rodaflex_Pro.CameraController")
        .field("cameras", &C::cameras)
        .field("bikeController", &C::bikeController)
        .field("firstPersonTarget", &C::firstPersonTarget)
        .field("switchCameraKey", &C::switchCameraKey)
        .field("toggleFirstPersonKey", &C::toggleFirstPersonKey)
        .field("switchCameraButton", &C::switchCameraButton)
        .field("speedThresholdForShake", &C::speedThresholdForShake, {.unit = "m/s"})
        .field("shakeAmplitude", &C::shakeAmplitude)
        .field("shakeFrequency", &C::shakeFrequency)
        .field("minFOV", &C::minFOV, {.unit = "°"})
        .field("maxFOV", &C::maxFOV, {.unit = "°"})
        .field("FOV_smoother", &C::FOV_smoother)
        .field("currentCameraIndex", &C::currentCameraIndex)
        .field("isShaking", &C::isShaking)
        .field("isFirstPerson", &C::isFirstPerson)
        .field("smoothFOV", &C::smoothFOV)
        .method("SwitchCamera", &C::SwitchCamera)
        .method("ToggleFirstPerson", &C::ToggleFirstPerson);
}

}  // namespace game::bike
