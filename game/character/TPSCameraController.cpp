/*
 * Steers a free-look orbit camera from player input and turns the followed character to the
 * camera's yaw. update moves the yaw and pitch targets, eases the pitch and hands the yaw to the
 * character; placeOrbit then converts both angles into the orbit camera's axis values.
 * EnablePlayerCamera and DisablePlayerCamera gate this through IsActive.
 */
#include "game/character/TPSCameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/FreeLookCamera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQInput.h"

namespace game::character {

void TPSCameraController::start() {
    IsActive = false;
    started_ = true;
    if (!freeLook) freeLook = getComponent<engine::FreeLookCamera>();
    if (!freeLook) freeLook = engine::findFreeLookCamera(world());
    if (engine::FreeLookCamera* f = freeLook.get()) {
        for (int i = 0; i < 3; ++i)
            if (engine::VirtualCamera* r = f->rig(i)) r->body.bindingMode = engine::BindingMode::WorldSpace;
        // With no axis names the orbit camera reads no input of its own, which leaves placeOrbit
        // as the writer of its axis values.
        f->xAxis.inputAxisName.clear();
        f->yAxis.inputAxisName.clear();
        f->setEnabled(false);
    }
}

void TPSCameraController::EnablePlayerCamera() {
    // Enabling can come before start has run. start clears IsActive and switches the orbit camera
    // off, so it has to run before the lines below turn them on.
    if (!started_) start();
    IsActive = true;
    // Begins with the yaw of the target, so the view opens behind it. Pitch is kept from the last
    // use.
    if (engine::GameObject* t = TargetToFollow.get()) rotytarget = t->transform().eulerAngles().y;
    if (engine::FreeLookCamera* f = freeLook.get()) {
        f->follow = TargetToFollow;
        f->lookAt = TargetToFollow;
        f->setEnabled(true);
    }
    placeOrbit();
}

void TPSCameraController::DisablePlayerCamera() {
    IsActive = false;
    if (engine::FreeLookCamera* f = freeLook.get()) f->setEnabled(false);
}

void TPSCameraController::update() {
    if (!IsActive) return;
    const float dt = world().time().deltaTime;
    const float h = KQInput::GetAxis(world(), KQInput::Axis::RotateHorizontal);
    const float v = KQInput::GetAxis(world(), KQInput::Axis::RotateVertical);
    // At full input and 30 degrees per second, a 0.02 s frame turns the yaw by 0.6 degrees.
    // Wrapping keeps the value from growing without end.
    rotytarget = engine::math::wrap360(rotytarget + h * RotationSpeed * dt);
    rotxtarget = std::clamp(rotxtarget - v * RotationSpeed * dt, MinPitch, MaxPitch);
    // Only pitch is eased: a 0.02 s frame closes 20% of the gap. The clamp stops frames longer
    // than 0.1 s from overshooting the target.
    rotX += (rotxtarget - rotX) * engine::math::clamp01(10.0f * dt);
    if (KQCharacterController* c = characterTarget.get()) {
        c->SetForwardOrientation(engine::quat::angleAxis(rotytarget, {0, 1, 0}));
        Aiming = c->IsAiming;
    }
    placeOrbit();
}

void TPSCameraController::placeOrbit() {
    engine::FreeLookCamera* f = freeLook.get();
    if (!f) return;
    // Brings a yaw of 0 to 360 into the signed range around 0, so 270 becomes -90.
    float heading = std::fmod(rotytarget, 360.0f);
    if (heading > 180.0f) heading -= 360.0f;
    f->xAxis.value = heading;
    // Maps pitch onto the 0 to 1 vertical axis: with limits -40 and 70, a pitch of 15 gives 0.5.
    // MinPitch must stay below MaxPitch, both for this division and for the clamp in update.
    f->yAxis.value = engine::math::clamp01((rotX - MinPitch) / (MaxPitch - MinPitch));
}

// Refreshes Aiming after the base reaction, so a shot updates it without waiting for the next
// update, even while the camera is inactive.
void TPSCameraController::RecoilReaction(float force) {
    KQCameraController::RecoilReaction(force);
    if (KQCharacterController* c = characterTarget.get()) Aiming = c->IsAiming;
}

void registerTPSCameraTypes(engine::TypeRegistry& reg) {
    using T = TPSCameraController;
    reg.add<T>("TPSCameraController", "KQTPS.CameraSystem.TPSCameraController")
        .base<KQCameraController>()
        .field("characterTarget", &T::characterTarget)
        .field("IsActive", &T::IsActive)
        .field("FollowUpTarget", &T::FollowUpTarget)
        .field("EnableAutoRotator", &T::EnableAutoRotator)
        .field("EnableVehicleAutoRotation", &T::EnableVehicleAutoRotation)
        .field("freeLook", &T::freeLook)
        .field("RotationSpeed", &T::RotationSpeed)
        .method("EnablePlayerCamera", &T::EnablePlayerCamera)
        .method("DisablePlayerCamera", &T::DisablePlayerCamera);
}

}  // namespace game::character
