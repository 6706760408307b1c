#pragma once

namespace engine {
class TypeRegistry;
}

namespace garupa {

// Registers every component type, record and enum of the game, from one explicit list.
void registerAllTypes(engine::TypeRegistry& reg);

}  // namespace garupa
