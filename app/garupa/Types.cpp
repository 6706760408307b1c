#include "app/garupa/Types.h"

#include "engine/core/Registry.h"

namespace garupa {

void registerAllTypes(engine::TypeRegistry& reg) {
    (void)reg;
}

}  // namespace garupa
