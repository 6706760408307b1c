#include "game/Register.h"

#include "engine/core/Registry.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& reg) {
    (void)reg;
}

}  // namespace game
