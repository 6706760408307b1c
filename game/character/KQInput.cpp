/*
 * Answers input queries from the world's KQInputManager, which every call looks up through
 * Instance, so no state is kept here.
 */
#include "game/character/KQInput.h"

#include "engine/core/World.h"
#include "game/character/KQInputManager.h"

namespace game::character {

// Storing the found or created manager with setInstance lets later calls return at the first line
// instead of searching the scene again.
KQInputManager& KQInput::Instance(engine::World& world) {
    if (KQInputManager* m = world.instance<KQInputManager>()) return *m;
    KQInputManager* m = world.findFirstObjectOfType<KQInputManager>();
    if (!m) m = &world.createObject("KQ Input Manager").addComponent<KQInputManager>();
    world.setInstance(m);
    return *m;
}

float KQInput::GetAxis(engine::World& world, Axis axis) {
    KQInputManager& m = Instance(world);
    switch (axis) {
        case Axis::MoveHorizontal: return m.MoveHorizontal;
        case Axis::MoveVertical: return m.MoveVertical;
        case Axis::RotateHorizontal: return m.RotateHorizontal;
        case Axis::RotateVertical: return m.RotateVertical;
    }
    // Reached only by a value outside the enum, such as a bad cast; it reads as no movement.
    return 0.0f;
}

// The enum's number is the row in the manager's button table, so both orders must stay equal.
bool KQInput::GetButtonDown(engine::World& world, Buttons button) {
    return Instance(world).buttonFlag(static_cast<int>(button), 0);
}
bool KQInput::GetButton(engine::World& world, Buttons button) {
    return Instance(world).buttonFlag(static_cast<int>(button), 1);
}
bool KQInput::GetButtonUp(engine::World& world, Buttons button) {
    return Instance(world).buttonFlag(static_cast<int>(button), 2);
}
glm::vec2 KQInput::GetMousePosition(engine::World& world) { return Instance(world).MousePosition(); }

}  // namespace game::character
