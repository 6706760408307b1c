/*
 * Registers the pose target holder with the type registry, taking its fields from the shared table
 * through addPoseTargetFields.
 */
#include "game/bike/BikerAnimationTargets.h"

#include "engine/core/Registry.h"

namespace game::bike {

void registerBikerAnimationTargetsTypes(engine::TypeRegistry& reg) {
    auto b = reg.add<BikerAnimationTargets>("BikerAnimationTargets", "Rodaflex_Pro.BikerAnimationTargets");
    addPoseTargetFields<BikerAnimationTargets>(b);
}

}  // namespace game::bike
