#include "game/world/Register.h"

#include "game/world/GameManager_Tevro.h"
#include "game/world/PassengerInteraction.h"
#include "game/world/VehicleInteraction.h"

namespace game::world {

void registerTypes(engine::TypeRegistry& reg) {
    registerGameManagerTypes(reg);
    registerVehicleInteractionTypes(reg);
    registerPassengerInteractionTypes(reg);
}

}  // namespace game::world
