/*
 * Registers the foot placement component and its three switches; the registered names are plain
 * strings, so renaming a member does not rename them.
 */
#include "game/character/KQFootPlacement.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerFootPlacementTypes(engine::TypeRegistry& reg) {
    using F = KQFootPlacement;
    reg.add<F>("KQFootPlacement", "KQTPS.InverseKinematics.KQFootPlacement")
        .field("SmoothIKTransition", &F::SmoothIKTransition)
        .field("BlockBodyPositioning", &F::BlockBodyPositioning)
        .field("EnableDynamicBodyPlacing", &F::EnableDynamicBodyPlacing);
}

}  // namespace game::character
