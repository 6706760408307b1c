#pragma once
// The kit's melee item; its attack is filled in with the combat parts.
#include <string>

#include "game/character/KQHoldableItem.h"

namespace game::character {

class MeleeWeapon : public KQHoldableItem {
public:
    std::string AttackAnimatorParameter = "Punch";
};

void registerMeleeWeaponTypes(engine::TypeRegistry& reg);

}  // namespace game::character
