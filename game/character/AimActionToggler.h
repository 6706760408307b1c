#pragma once
// Enables the kit's aim input action only while the local player's last switch report says it
// holds a weapon (disabled at start; a press in progress ends when it is disabled).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class InputAction;
class TypeRegistry;
}  // namespace engine

namespace game::character {

class AimActionToggler : public engine::Component {
public:
    std::string aimAction = "Aim";  // in the kit's input actions

    void onEnable() override;
    void start() override;
    void onDisable() override;
    void HandleWeaponChanged(bool hasWeapon);
    engine::InputAction* action();

private:
    engine::Event<engine::GameObject*, bool>::Id sub_ = 0;
};

void registerAimActionTogglerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
