#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// The networked types of the boot, menu and network-game code.
void registerMenuNetTypes(engine::TypeRegistry& reg);

}  // namespace game
