#include "game/Register.h"

#include "engine/core/Registry.h"
#include "game/bike/Register.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& reg) {
    bike::registerTypes(reg);
}

}  // namespace game
