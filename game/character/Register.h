#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::character {

// The on-foot character, its kit parts and the third-person camera.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
