/*
 * Counts footstep calls while not muted, and registers the method by name next to the mute switch.
 */
#include "game/character/KQFootstep.h"

#include "engine/core/Registry.h"

namespace game::character {

void KQFootstep::footstep() {
    if (!Mute) ++Steps;
}

void registerFootstepTypes(engine::TypeRegistry& reg) {
    reg.add<KQFootstep>("KQFootstep", "KQTPS.KQFootstep")
        .field("Mute", &KQFootstep::Mute)
        .method("footstep", &KQFootstep::footstep);
}

}  // namespace game::character
