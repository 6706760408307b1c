#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::cars {

// Registers every car component and record under its designer name.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace game::cars
