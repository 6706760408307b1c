/*
 * Turns the "Player" action map into plain flags and axes, driven by one table that ties each
 * action name to its member flags. Pressed flags, held flags and axes are polled in update, while
 * released flags are written by listeners that InputActions attaches when it first fetches the
 * map. Queries go through buttonFlag, which reads the same table by index, and registration walks
 * it once more to expose the flags by name. Whether the gamepad is in use is kept per world,
 * outside the component.
 */
#include "game/character/KQInputManager.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"

namespace game::character {

namespace {

// Held in the world's state rather than in a manager, so the static IsUsingGamepad can read it
// without finding one. False until an update sets it.
struct IsUsingGamepadState {
    bool value = false;
};

struct ButtonFlags {
    const char* action;
    bool KQInputManager::*down;
    bool KQInputManager::*held;  // null: only a pressed flag
    bool KQInputManager::*up;
};

using M = KQInputManager;
// Row order must match KQInput::Buttons, because the enum value is the index: EnterVehicleButton
// is 10 and row 10 is "Interact". The name rows in registerInputManagerTypes follow the same
// order, so a new button has to go into all three places at the same position.
constexpr std::array<ButtonFlags, 14> kButtons{{
    {"Fire", &M::PressedShootingDown, &M::PressedShooting, &M::PressedShootingUp},
    {"Aim", &M::PressedAimingDown, &M::PressedAiming, &M::PressedAimingUp},
    {"Jump", &M::PressedJumpDown, &M::PressedJump, &M::PressedJumpUp},
    {"Run", &M::PressedRunDown, &M::PressedRun, &M::PressedRunUp},
    {"Punch", &M::PressedPunchDown, &M::PressedPunch, &M::PressedPunchUp},
    {"Roll", &M::PressedRollDown, &M::PressedRoll, &M::PressedRollUp},
    {"Crouch", &M::PressedCrouchDown, &M::PressedCrouch, &M::PressedCrouchUp},
    {"Prone", &M::PressedProneDown, &M::PressedProne, &M::PressedProneUp},
    {"Reload", &M::PressedReloadDown, &M::PressedReload, &M::PressedReloadUp},
    {"Pickup", &M::PressedPickupDown, &M::PressedPickup, &M::PressedPickupUp},
    {"Interact", &M::PressedInteractDown, &M::PressedInteract, &M::PressedInteractUp},
    {"Previous", &M::PressedPreviousItemDown, &M::PressedPreviousItem, &M::PressedPreviousItemUp},
    {"Next", &M::PressedNextItemDown, &M::PressedNextItem, &M::PressedNextItemUp},
    {"Open Inventory", &M::PressedOpenInventoryDown, nullptr, nullptr},
}};

// Must run before std::clamp, which would let a NaN through. An infinite value becomes 0, not the
// nearest limit.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

bool KQInputManager::IsUsingGamepad(engine::World& world) { return world.state<IsUsingGamepadState>().value; }

engine::InputActionMap& KQInputManager::InputActions() {
    // The early return also keeps the listeners below from being subscribed a second time.
    if (map_) return *map_;
    map_ = &engine::inputSystem(world()).actionMap("Player");
    map_->enable();
    const engine::Ref<engine::Component> self = ref();
    for (const ButtonFlags& b : kButtons) {
        // "Open Inventory" has no released flag to maintain, so it gets no listeners.
        if (!b.up) continue;
        engine::InputAction* a = map_->find(b.action);
        if (!a) continue;
        // The member pointer is copied into the lambda, as the loop's b is gone by the time the
        // action fires.
        a->performed.subscribe(self, [this, up = b.up](const engine::ActionContext&) { this->*up = false; });
        a->canceled.subscribe(self, [this, up = b.up](const engine::ActionContext&) { this->*up = true; });
    }
    return *map_;
}

glm::vec2 KQInputManager::MousePosition() {
    engine::InputAction* a = InputActions().find("Mouse Position");
    return a ? a->readVec2() : glm::vec2(0.0f);
}

bool KQInputManager::buttonFlag(int index, int kind) const {
    if (index < 0 || index >= static_cast<int>(kButtons.size())) return false;
    const ButtonFlags& b = kButtons[static_cast<std::size_t>(index)];
    bool KQInputManager::*f = kind == 0 ? b.down : kind == 1 ? b.held : kind == 2 ? b.up : nullptr;
    // A null member covers both an unknown kind and a flag the button lacks: index 13 with kind 1
    // gives false.
    return f && this->*f;
}

void KQInputManager::awake() {
    // A manager that is already registered keeps its place; this one does not replace it.
    if (!world().instance<KQInputManager>()) world().setInstance(this);
    // Fetching the map now attaches the released listeners before the first update, so they do not
    // depend on someone asking for input.
    InputActions();
}

void KQInputManager::update() {
    engine::Input& in = world().input();
    const double pad = in.lastInputTime(engine::InputDevice::Gamepad);
    const double keys = in.lastInputTime(engine::InputDevice::KeyboardMouse);
    // Done before the BlockStandardInputs check so the device state stays current while input is
    // blocked. The comparison is strict: pad 12.5 against keys 12.0 gives true, equal times give
    // false.
    world().state<IsUsingGamepadState>().value = in.gamepadConnected() && pad > keys;
    // While blocked, pressed flags, held flags and axes keep their last values; the released flags
    // can still change through their listeners.
    if (BlockStandardInputs) return;
    engine::InputActionMap& map = InputActions();
    for (const ButtonFlags& b : kButtons) {
        engine::InputAction* a = map.find(b.action);
        // An action missing from the map reads as not pressed, which also clears the flag.
        this->*b.down = a && a->triggered();
    }
    for (const ButtonFlags& b : kButtons) {
        if (!b.held) continue;
        engine::InputAction* a = map.find(b.action);
        this->*b.held = a && a->isPressed();
    }
    const auto vec = [&](const char* name) {
        engine::InputAction* a = map.find(name);
        return a ? a->readVec2() : glm::vec2(0.0f);
    };
    const glm::vec2 move = vec("Move"), look = vec("Look");
    // Each move axis is limited on its own to -1..1, while look is only checked for being finite,
    // so a look value of 3.5 passes unchanged.
    MoveHorizontal = std::clamp(finiteOrZero(move.x), -1.0f, 1.0f);
    MoveVertical = std::clamp(finiteOrZero(move.y), -1.0f, 1.0f);
    RotateHorizontal = finiteOrZero(look.x);
    RotateVertical = finiteOrZero(look.y);
}

void registerInputManagerTypes(engine::TypeRegistry& reg) {
    using engine::ExecOrder::InputSampler;
    auto b = reg.add<KQInputManager>("KQInputManager", "KQTPS.Input.KQInputManager");
    b.priority(InputSampler)
        .field("BlockStandardInputs", &M::BlockStandardInputs)
        .field("MoveHorizontal", &M::MoveHorizontal)
        .field("MoveVertical", &M::MoveVertical)
        .field("RotateHorizontal", &M::RotateHorizontal)
        .field("RotateVertical", &M::RotateVertical);
    // Row i names the members of kButtons[i], so both tables need the same length and order. The
    // null names in the last row are never used, because the loop tests the matching member
    // pointers first.
    static constexpr const char* kNames[][3] = {
        {"PressedShootingDown", "PressedShooting", "PressedShootingUp"},
        {"PressedAimingDown", "PressedAiming", "PressedAimingUp"},
        {"PressedJumpDown", "PressedJump", "PressedJumpUp"},
        {"PressedRunDown", "PressedRun", "PressedRunUp"},
        {"PressedPunchDown", "PressedPunch", "PressedPunchUp"},
        {"PressedRollDown", "PressedRoll", "PressedRollUp"},
        {"PressedCrouchDown", "PressedCrouch", "PressedCrouchUp"},
        {"PressedProneDown", "PressedProne", "PressedProneUp"},
        {"PressedReloadDown", "PressedReload", "PressedReloadUp"},
        {"PressedPickupDown", "PressedPickup", "PressedPickupUp"},
        {"PressedInteractDown", "PressedInteract", "PressedInteractUp"},
        {"PressedPreviousItemDown", "PressedPreviousItem", "PressedPreviousItemUp"},
        {"PressedNextItemDown", "PressedNextItem", "PressedNextItemUp"},
        {"PressedOpenInventoryDown", nullptr, nullptr},
    };
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        b.field(kNames[i][0], kButtons[i].down);
        if (kButtons[i].held) b.field(kNames[i][1], kButtons[i].held);
        if (kButtons[i].up) b.field(kNames[i][2], kButtons[i].up);
    }
}

}  // namespace game::character
