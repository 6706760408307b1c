#include "app/garupa/Types.h"

#include "engine/core/Registry.h"
#include "game/Register.h"

namespace garupa {

void registerAllTypes(engine::TypeRegistry& reg) {
    game::registerGameTypes(reg);
}

}  // namespace garupa
