#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/ActionMap.h"

namespace engine {

// Per-world input service. Each frame, right after the world samples its Input: advances the
// smoothed axes, stamps the devices used, and updates every enabled action map (notifications
// run then, before the physics steps). After each physics step it clears the per-step key latch.
class InputSystem : public WorldSystem {
public:
    void onInput(World& world) override;
    void onAnimateFixed(World& world, float dt) override;

    // The map of that name, created on first use; "Player" gets the character kit's bindings,
    // any other name starts empty. Maps start disabled.
    InputActionMap& actionMap(std::string_view name);
    InputActionMap* findActionMap(std::string_view name) const;

private:
    std::vector<std::unique_ptr<InputActionMap>> maps_;
};

// The world's InputSystem, added on first use.
InputSystem& inputSystem(World& world);

}  // namespace engine
