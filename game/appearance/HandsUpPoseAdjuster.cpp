/*
 * Overwrites the local rotation of up to four bones in the late update, so the pose replaces what
 * the frame's earlier updates wrote to them.
 */
#include "game/appearance/HandsUpPoseAdjuster.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Quaternion.h"

namespace game::appearance {

void HandsUpPoseAdjuster::lateUpdate() {
    // The handles are resolved anew on every call; a bone that is unset gives null and is skipped
    // while the others still turn.
    const std::pair<engine::GameObject*, glm::vec3> bones[] = {{L_Upper_Arm.get(), L_Upper_Up},
                                                               {L_Lower_Arm.get(), L_Lower_Up},
                                                               {R_Upper_Arm.get(), R_Upper_Up},
                                                               {R_Lower_Arm.get(), R_Lower_Up}};
    // The rotation is set, not added, so repeated frames do not accumulate: with the defaults the
    // left upper arm ends at (-65, 12, 0) each time.
    for (const auto& [bone, angles] : bones)
        if (bone) bone->transform().setLocalRotation(engine::quat::euler(angles));
}

void registerHandsUpPoseAdjusterTypes(engine::TypeRegistry& reg) {
    using H = HandsUpPoseAdjuster;
    reg.add<H>("HandsUpPoseAdjuster")
        .field("L_Upper_Arm", &H::L_Upper_Arm)
        .field("L_Lower_Arm", &H::L_Lower_Arm)
        .field("R_Upper_Arm", &H::R_Upper_Arm)
        .field("R_Lower_Arm", &H::R_Lower_Arm)
        .field("L_Upper_Up", &H::L_Upper_Up)
        .field("L_Lower_Up", &H::L_Lower_Up)
        .field("R_Upper_Up", &H::R_Upper_Up)
        .field("R_Lower_Up", &H::R_Lower_Up);
}

}  // namespace game::appearance
