#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::bike {

// The bike's components and records.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
