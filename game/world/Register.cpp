#include "game/world/Register.h"

#include "game/world/GameManager_Tevro.h"

namespace game::world {

void registerTypes(engine::TypeRegistry& reg) { registerGameManagerTypes(reg); }

}  // namespace game::world
