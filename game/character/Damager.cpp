/*
 * Makes the damager component and its damage value known to the type registry.
 */
#include "game/character/Damager.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerDamagerTypes(engine::TypeRegistry& reg) {
    reg.add<Damager>("Damager", "KQTPS.Weapons.Damager").field("DamageToHit", &Damager::DamageToHit);
}

}  // namespace game::character
