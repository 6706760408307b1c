#pragma once
// Switches the vehicle HUD's steering between the two steer buttons and the floating joystick
// (preference "ControllerSettings": 0 the buttons, anything else the joystick) and shows or hides
// the wheelie button for the seat the local player takes.
//
// Lifecycle:
//   awake     the first copy becomes the world's instance and survives scene loads; a later copy
//             destroys its own object and does nothing more.
//   start, onEnable   SetSteringUi, so a changed setting shows the next time the HUD is shown.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game::world {

class VehicleMobileUi : public engine::Component {
public:
    engine::Ref<engine::GameObject> foatingJoyStick;
    std::vector<engine::Ref<engine::GameObject>> steerButtons;
    engine::Ref<engine::GameObject> wheelieButton;

    static VehicleMobileUi* Instance(engine::World& world);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

    void ShowWheelieButton();
    void HideWheelieButton();
    void SetSteringUi();
    void ShowSteerButtons();
    void ShowJoystick();

private:
    bool claimed_ = false;
};

void registerVehicleMobileUiTypes(engine::TypeRegistry& reg);

}  // namespace game::world
