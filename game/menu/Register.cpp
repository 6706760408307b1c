#include "game/menu/Register.h"

#include "engine/core/Registry.h"

namespace game::menu {

void registerMenuTypes(engine::TypeRegistry& reg) {
    (void)reg;
}

}  // namespace game::menu
