/*
 * Registers the marker component by name alone, as it has no fields.
 */
#include "game/cars/AIVehicleController.h"

#include "engine/core/Registry.h"

namespace game::cars {

void registerAIVehicleControllerTypes(engine::TypeRegistry& reg) {
    reg.add<AIVehicleController>("AIVehicleController");
}

}  // namespace game::cars
