/*
 * Registers MeleeWeapon as a KQHoldableItem whose one added field names the animator parameter of
 * its attack.
 */
#include "game/character/MeleeWeapon.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerMeleeWeaponTypes(engine::TypeRegistry& reg) {
    reg.add<MeleeWeapon>("MeleeWeapon", "KQTPS.Weapons.MeleeWeapon")
        .base<KQHoldableItem>()
        .field("AttackAnimatorParameter", &MeleeWeapon::AttackAnimatorParameter);
}

}  // namespace game::character
