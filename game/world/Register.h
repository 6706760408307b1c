#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::world {

// The game manager and the world gameplay parts.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace game::world
