#pragma once
// The character kit's input facade: fourteen buttons (pressed this frame, held, released) and
// four axes, read from the world's KQInputManager (found or created on first use).
#include <cstdint>

#include <glm/glm.hpp>

namespace engine {
class World;
}

namespace game::character {

class KQInputManager;

class KQInput {
public:
    enum class Buttons : std::int32_t {
        ShotButton = 0,
        AimingButton = 1,
        JumpButton = 2,
        RunButton = 3,
        PunchButton = 4,
        RollButton = 5,
        CrouchButton = 6,
        ProneButton = 7,
        ReloadButton = 8,
        PickupButton = 9,
        EnterVehicleButton = 10,
        PreviousWeaponButton = 11,
        NextWeaponButton = 12,
        OpenInventory = 13,
    };
    enum class Axis : std::int32_t { MoveHorizontal = 0, MoveVertical = 1, RotateHorizontal = 2, RotateVertical = 3 };

    // The stored manager; else the first in the scene; else a new "KQ Input Manager" object.
    static KQInputManager& Instance(engine::World& world);
    static float GetAxis(engine::World& world, Axis axis);
    static bool GetButtonDown(engine::World& world, Buttons button);
    static bool GetButton(engine::World& world, Buttons button);
    static bool GetButtonUp(engine::World& world, Buttons button);
    static glm::vec2 GetMousePosition(engine::World& world);
};

}  // namespace game::character
