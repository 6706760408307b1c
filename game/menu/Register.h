#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::menu {

// Boot, loading, lobby browser, lobby rows and the network game start.
void registerMenuTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
