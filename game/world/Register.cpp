#include "game/world/Register.h"

#include "game/world/GameManager_Tevro.h"
#include "game/world/PassengerRagdollActivator.h"
#include "game/world/RagdollManager.h"

namespace game::world {

void registerTypes(engine::TypeRegistry& reg) {
    registerGameManagerTypes(reg);
    registerRagdollManagerTypes(reg);
    registerPassengerRagdollTypes(reg);
}

}  // namespace game::world
