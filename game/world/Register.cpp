/*
 * Passes one TypeRegistry through the register function of each world part, so that a caller needs
 * a single call to make their types known by name.
 */
#include "game/world/Register.h"

#include "game/world/GameManager_Tevro.h"
#include "game/world/GarageCardUI.h"
#include "game/world/ModMenuSpawner.h"
#include "game/world/NetworkPrefabsList.h"
#include "game/world/VehicleMobileUi.h"
#include "game/world/PassengerInteraction.h"
#include "game/world/VehicleInteraction.h"
#include "game/world/PassengerRagdollActivator.h"
#include "game/world/RagdollManager.h"

namespace game::world {

// A part added to this module needs its own call here and its header above.
void registerTypes(engine::TypeRegistry& reg) {
    registerGameManagerTypes(reg);
    registerVehicleMobileUiTypes(reg);
    registerNetworkPrefabsListTypes(reg);
    registerGarageCardUITypes(reg);
    registerModMenuSpawnerTypes(reg);
    registerVehicleInteractionTypes(reg);
    registerPassengerInteractionTypes(reg);
    registerRagdollManagerTypes(reg);
    registerPassengerRagdollTypes(reg);
}

}  // namespace game::world
