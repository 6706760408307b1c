#pragma once
// Samples the character kit's "Player" action map once per frame (ExecOrder::InputSampler) into
// plain flags and axes that KQInput serves to every kit part.
//
// Lifecycle:
//   awake     registers itself as the world's input manager (when none is registered yet).
//   update    unless BlockStandardInputs: pressed-this-frame flags, held flags, then the axes.
//   released  flags follow the actions' notifications: cleared on performed, set on cancelled,
//             so each stays true from a release until the next press.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class InputActionMap;
class TypeRegistry;
}  // namespace engine

namespace game::character {

class KQInputManager : public engine::Component {
public:
    bool BlockStandardInputs = false;

    float MoveHorizontal = 0.0f, MoveVertical = 0.0f, RotateHorizontal = 0.0f, RotateVertical = 0.0f;

    bool PressedShooting = false, PressedShootingDown = false, PressedShootingUp = false;
    bool PressedAiming = false, PressedAimingDown = false, PressedAimingUp = false;
    bool PressedReload = false, PressedReloadDown = false, PressedReloadUp = false;
    bool PressedRun = false, PressedRunDown = false, PressedRunUp = false;
    bool PressedJump = false, PressedJumpDown = false, PressedJumpUp = false;
    bool PressedPunch = false, PressedPunchDown = false, PressedPunchUp = false;
    bool PressedCrouch = false, PressedCrouchDown = false, PressedCrouchUp = false;
    bool PressedProne = false, PressedProneDown = false, PressedProneUp = false;
    bool PressedRoll = false, PressedRollDown = false, PressedRollUp = false;
    bool PressedPickup = false, PressedPickupDown = false, PressedPickupUp = false;
    bool PressedInteract = false, PressedInteractDown = false, PressedInteractUp = false;
    bool PressedNextItem = false, PressedNextItemDown = false, PressedNextItemUp = false;
    bool PressedPreviousItem = false, PressedPreviousItemDown = false, PressedPreviousItemUp = false;
    bool PressedOpenInventoryDown = false;

    // The gamepad gave the latest input (per world).
    static bool IsUsingGamepad(engine::World& world);

    // The "Player" action map; enabled, with the released-flag listeners, on first access.
    engine::InputActionMap& InputActions();
    glm::vec2 MousePosition();
    // Button `index` in KQInput::Buttons order; kind 0 pressed this frame, 1 held, 2 released.
    // False for an index or kind out of range.
    bool buttonFlag(int index, int kind) const;

    void awake() override;
    void update() override;

private:
    engine::InputActionMap* map_ = nullptr;
};

void registerInputManagerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
