/*
 * Switches parts of the vehicle touch HUD on and off. awake settles which copy holds the
 * singleton, and its result in claimed_ gates start and onEnable, so a losing copy leaves the HUD
 * alone. SetSteringUi reads the preference and hands over to one of the two Show methods; each
 * sets both the joystick and the buttons, so the earlier state does not matter.
 */
#include "game/world/VehicleMobileUi.h"

#include "engine/core/Registry.h"
#include "engine/core/Singleton.h"
#include "engine/core/World.h"

namespace game::world {

namespace {
// A reference that yields no object is skipped, so a HUD without a wheelie button or joystick
// still works.
void setActive(const engine::Ref<engine::GameObject>& r, bool on) {
    if (engine::GameObject* g = r.get()) g->setActive(on);
}
}  // namespace

VehicleMobileUi* VehicleMobileUi::Instance(engine::World& world) { return world.instance<VehicleMobileUi>(); }

void VehicleMobileUi::awake() { claimed_ = engine::claimSingleton(*this, true); }

void VehicleMobileUi::start() {
    if (claimed_) SetSteringUi();
}

void VehicleMobileUi::onEnable() {
    if (claimed_) SetSteringUi();
}

void VehicleMobileUi::onDestroy() { engine::releaseSingleton(*this); }

void VehicleMobileUi::ShowWheelieButton() { setActive(wheelieButton, true); }
void VehicleMobileUi::HideWheelieButton() { setActive(wheelieButton, false); }

void VehicleMobileUi::SetSteringUi() {
    // The fallback 0 means a player who never saved the setting gets the buttons.
    if (world().prefs().getInt("ControllerSettings", 0) != 0)
        ShowJoystick();
    else
        ShowSteerButtons();
}

void VehicleMobileUi::ShowSteerButtons() {
    setActive(foatingJoyStick, false);
    for (const auto& b : steerButtons) setActive(b, true);
}

void VehicleMobileUi::ShowJoystick() {
    setActive(foatingJoyStick, true);
    for (const auto& b : steerButtons) setActive(b, false);
}

void registerVehicleMobileUiTypes(engine::TypeRegistry& reg) {
    using V = VehicleMobileUi;
    reg.add<V>("VehicleMobileUi")
        .field("foatingJoyStick", &V::foatingJoyStick)
        .field("steerButtons", &V::steerButtons)
        .field("wheelieButton", &V::wheelieButton)
        .method("ShowWheelieButton", &V::ShowWheelieButton)
        .method("HideWheelieButton", &V::HideWheelieButton)
        .method("SetSteringUi", &V::SetSteringUi)
        .method("ShowSteerButtons", &V::ShowSteerButtons)
        .method("ShowJoystick", &V::ShowJoystick);
}

}  // namespace game::world
