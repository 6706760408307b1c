/*
 * Turns the driver's controls into smoothed steer, throttle and handbrake and feeds them to the
 * car's controller. On the owner the data runs from sampleControls through smoothDriverInput into
 * local_ and on to the replicated values; on other spawned peers the replicated values fill local_
 * instead. The final push to the controller is therefore the same for both. Before spawning,
 * update leaves local_ as the setters or ResetInuts left it.
 */
#include "game/cars/InputManager_KDR.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "game/bike/BikeInputProvider.h"
#include "game/cars/CarDynamics.h"
#include "game/cars/TrakvelVehicleController.h"

namespace game::cars {

DriverInput smoothDriverInput(DriverInput cur, const RawDriverInput& raw, float dt) {
    DriverInput out;
    const float throttle = dyn::clampSigned(raw.throttle);
    // A 0.02 s frame closes 0.3 of the gap, so full throttle goes 0, 0.3, 0.51. The factor is held
    // at 1 so that a long frame cannot overshoot.
    out.acceleration =
        throttle == 0.0f ? 0.0f : cur.acceleration + (throttle - cur.acceleration) * std::clamp(15.0f * dt, 0.0f, 1.0f);
    out.handbrake = dyn::clampUnit(raw.handbrake);
    // A NaN let through here would stay in the smoothed steer, since each frame builds on the
    // last.
    const float steer = std::isfinite(raw.steer) ? raw.steer : 0.0f;
    const float rate = steer != 0.0f ? 15.0f : 25.0f;
    // Raw steer can reach 2, so the result is clamped after easing: from 0.6 toward 2 a factor of
    // 0.3 gives 1.02, which becomes 1.
    out.steer = dyn::clampSigned(cur.steer + (steer - cur.steer) * std::clamp(rate * dt, 0.0f, 1.0f));
    return out;
}

void InputManager_KDR::ResetInuts() {
    local_ = DriverInput{};
}

void InputManager_KDR::awake() {
    engine::World& w = world();
    // These ranges match the clamps in writeReplicated, so what the owner writes there fits them.
    guardRange(netSteerInput, guard_, w, *this, "netSteerInput", -1.0f, 1.0f);
    guardRange(netAccelerationInput, guard_, w, *this, "netAccelerationInput", -1.0f, 1.0f);
    guardRange(netHandbrakeInput, guard_, w, *this, "netHandbrakeInput", 0.0f, 1.0f);
}

void InputManager_KDR::start() {
    if (!TrakvelVehicleController) TrakvelVehicleController = getComponent<game::cars::TrakvelVehicleController>();
    engine::World& w = world();
    auto button = [&w](engine::Ref<game::bike::UiButton_RFT_Pro>& slot, const char* name) {
        // A button assigned beforehand is kept. One that is not found or is inactive leaves the
        // slot empty, which sampleControls reads as not pressed.
        if (slot) return;
        engine::GameObject* go = w.find(name);
        if (go && go->activeInHierarchy()) slot = go->getComponent<game::bike::UiButton_RFT_Pro>();
    };
    button(mobileInput.accelerate, "Accelerate");
    button(mobileInput.decelerate, "Brake/Reverse");
    button(mobileInput.handBrake, "Handbrake");
    button(mobileInput.steerLeft, "Steer Left");
    button(mobileInput.steerRight, "Steer Right");
    if (!mobileInput.joystick) {
        engine::GameObject* go = w.find("Floating Joystick");
        if (go && go->activeInHierarchy()) mobileInput.joystick = go->getComponent<engine::ui::FloatingJoystick>();
    }
}

void InputManager_KDR::onNetworkSpawn() {
    if (isOwner()) writeReplicated();
}

void InputManager_KDR::writeReplicated() {
    netSteerInput.set(dyn::clampSigned(local_.steer));
    netAccelerationInput.set(dyn::clampSigned(local_.acceleration));
    netHandbrakeInput.set(dyn::clampUnit(local_.handbrake));
}

RawDriverInput InputManager_KDR::sampleControls() const {
    const engine::Input& in = world().input();
    auto pressed = [](const engine::Ref<game::bike::UiButton_RFT_Pro>& b) {
        const game::bike::UiButton_RFT_Pro* p = b.get();
        return p && p->isPressed;
    };
    RawDriverInput raw;
    const engine::ui::FloatingJoystick* j = mobileInput.joystick.get();
    // The joystick sets the steer and the keys add to it: 0.4 with the right key gives 1.4, and
    // left and right together cancel out.
    if (j && j->gameObject().activeInHierarchy() && std::isfinite(j->horizontal())) raw.steer = j->horizontal();
    if (in.getKey(keyboardInput.steerLeft) || pressed(mobileInput.steerLeft)) raw.steer -= 1.0f;
    if (in.getKey(keyboardInput.steerRight) || pressed(mobileInput.steerRight)) raw.steer += 1.0f;
    if (in.getKey(keyboardInput.accelerate) || pressed(mobileInput.accelerate)) raw.throttle += 1.0f;
    if (in.getKey(keyboardInput.decelerate) || pressed(mobileInput.decelerate)) raw.throttle -= 1.0f;
    raw.handbrake = in.getKey(keyboardInput.handBrake) || pressed(mobileInput.handBrake) ? 1.0f : 0.0f;
    return raw;
}

void InputManager_KDR::update() {
    if (isSpawned() && isOwner()) {
        local_ = smoothDriverInput(local_, sampleControls(), world().time().deltaTime);
        writeReplicated();
    } else if (isSpawned()) {
        // The braces fill DriverInput in its declared order, steer first, whereas ProvideInputs
        // below takes acceleration first; all are floats, so a swap would still compile.
        local_ = DriverInput{netSteerInput.value(), netAccelerationInput.value(), netHandbrakeInput.value()};
    }
    if (game::cars::TrakvelVehicleController* c = TrakvelVehicleController.get())
        c->ProvideInputs(local_.acceleration, local_.steer, local_.handbrake);
}

}  // namespace game::cars
