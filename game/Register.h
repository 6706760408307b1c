#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

// Every game component type, record and enum, one line per subsystem.
void registerGameTypes(engine::TypeRegistry& reg);

}  // namespace game
