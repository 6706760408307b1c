/*
 * Scales a hit by the zone's multiplier and forwards it to the character's health, which is looked
 * up in the parents and then cached.
 */
#include "game/character/DamageableBodyPart.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQHealth.h"

namespace game::character {

KQHealth* DamageableBodyPart::health() {
    // Searches again on each call until a health is found.
    if (!Health) Health = getComponentInParent<KQHealth>(true);
    return Health.get();
}

void DamageableBodyPart::start() { health(); }

float DamageableBodyPart::DoDamage(float damage) {
    KQHealth* h = health();
    if (!h) {
        world().log().warning("Could not do damage as the Health variable is null");
        return 0.0f;
    }
    // A hit of 20 with multiplier 5 sends and returns 100, whatever the health then does with it.
    const float dealt = damage * DamageMultiplier;
    h->DoDamage(dealt, glm::vec3(0.0f));
    return dealt;
}

void registerDamageableBodyPartTypes(engine::TypeRegistry& reg) {
    reg.add<DamageableBodyPart>("DamageableBodyPart", "KQTPS.Damage.DamageableBodyPart")
        .field("Health", &DamageableBodyPart::Health)
        .field("DamageMultiplier", &DamageableBodyPart::DamageMultiplier);
}

}  // namespace game::character
