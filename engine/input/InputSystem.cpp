/*
 * Advances a World's Input once per frame, then the action maps that read it, and creates the maps
 * and the system itself when first asked for.
 */
#include "engine/input/InputSystem.h"

namespace engine {

void InputSystem::onInput(World& world) {
    Input& in = world.input();
    // Smoothing and device stamps come before the maps, so code run from a map's update sees this
    // frame's values.
    in.updateSmoothing(world.time().unscaledDeltaTime);
    in.stampDevices(world.time().realtimeSinceStartup);
    for (auto& m : maps_) m->update(in);
}

void InputSystem::onAnimateFixed(World& world, float) {
    world.input().endPhysicsStep();
}

InputActionMap& InputSystem::actionMap(std::string_view name) {
    if (InputActionMap* m = findActionMap(name)) return *m;
    // Each map is its own heap object, so references handed out earlier stay valid when the vector
    // grows.
    maps_.push_back(name == "Player" ? makePlayerActionMap()
                                     : std::make_unique<InputActionMap>(std::string(name)));
    return *maps_.back();
}

InputActionMap* InputSystem::findActionMap(std::string_view name) const {
    for (const auto& m : maps_)
        if (m->name() == name) return m.get();
    return nullptr;
}

InputSystem& inputSystem(World& world) {
    if (auto* s = world.system<InputSystem>()) return *s;
    return world.addSystem<InputSystem>();
}

}  // namespace engine
