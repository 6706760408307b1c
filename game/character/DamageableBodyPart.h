#pragma once
// One bone collider's damage zone: a hit on it reaches the character's KQHealth scaled by the
// bone's multiplier.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQHealth;

class DamageableBodyPart : public engine::Component {
public:
    engine::Ref<KQHealth> Health;  // found in the parents at start when unset
    float DamageMultiplier = 1.0f;

    void start() override;
    // Sends the scaled damage (zero hit point) and returns it; 0 without a health.
    float DoDamage(float damage);
    KQHealth* health();
};

void registerDamageableBodyPartTypes(engine::TypeRegistry& reg);

}  // namespace game::character
