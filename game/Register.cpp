/*
 * Passes one registry through the registration function of each game module; registerAllTypes()
 * calls it last, after the engine, physics and network types.
 */
#include "game/Register.h"

#include "engine/core/Registry.h"
#include "game/appearance/Register.h"
#include "game/bike/Register.h"
#include "game/character/Register.h"
#include "game/cars/Register.h"
#include "game/menu/MenuNetTypes.h"
#include "game/menu/OnSessionStart.h"
#include "game/menu/Register.h"
#include "game/world/Register.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& reg) {
    registerMenuNetTypes(reg);
    menu::registerMenuTypes(reg);
    bike::registerTypes(reg);
    character::registerTypes(reg);
    world::registerTypes(reg);
    appearance::registerTypes(reg);
    // The menu module registers in two calls, this one after the character and appearance types.
    menu::registerPlayerHookupTypes(reg);
    cars::registerTypes(reg);
}

}  // namespace game
