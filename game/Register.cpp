#include "game/Register.h"

#include "engine/core/Registry.h"
#include "game/menu/MenuNetTypes.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& reg) {
    registerMenuNetTypes(reg);
}

}  // namespace game
