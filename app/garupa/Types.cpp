/*
 * Fills the caller's registry by handing it to each module's own registration function in turn,
 * engine modules first and the game's types last; a new module's types need a call added here.
 */
#include "app/garupa/Types.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/camera/Register.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiTypes.h"
#include "game/Register.h"
#include "net/Register.h"
#include "net/anim/NetworkAnimator.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/Physics.h"

namespace garupa {

void registerAllTypes(engine::TypeRegistry& reg) {
    engine::registerMediaTypes(reg);
    engine::anim::registerAnimTypes(reg);
    engine::registerUiTypes(reg);
    physics::registerTypes(reg);
    physics::registerRagdollTypes(reg);
    net::registerTypes(reg);
    net::registerNetAnimTypes(reg);
    game::registerGameTypes(reg);
}

}  // namespace garupa
