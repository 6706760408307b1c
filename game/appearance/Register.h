#pragma once

namespace engine {
class TypeRegistry;
}

namespace game::appearance {

// Chat, synced names and speech bubbles.
void registerTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
