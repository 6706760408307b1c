#pragma once
// A limb's melee damage zone (hands and feet); switched off on death. Hits are filled in with
// the combat parts.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class Damager : public engine::Component {
public:
    float DamageToHit = 10.0f;
};

void registerDamagerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
