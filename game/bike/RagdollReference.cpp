/*
 * Gives the type registry a named entry for each of the fifteen body references in
 * RagdollReference.
 */
#include "game/bike/RagdollReference.h"

#include "engine/core/Registry.h"
#include "physics/Components.h"

namespace game::bike {

void registerRagdollReferenceTypes(engine::TypeRegistry& reg) {
    using R = RagdollReference;
    // The compiler checks the member pointers but not the strings, so a left and a right limb
    // swapped on one line would still build and bind the wrong body.
    reg.add<R>("RagdollReference", "Rodaflex_Pro.RagdollReference")
        .field("hips", &R::hips)
        .field("leftUpperLeg", &R::leftUpperLeg)
        .field("leftLowerLeg", &R::leftLowerLeg)
        .field("leftFoot", &R::leftFoot)
        .field("rightUpperLeg", &R::rightUpperLeg)
        .field("rightLowerLeg", &R::rightLowerLeg)
        .field("rightFoot", &R::rightFoot)
        .field("chest", &R::chest)
        .field("leftUpperArm", &R::leftUpperArm)
        .field("leftLowerArm", &R::leftLowerArm)
        .field("leftHand", &R::leftHand)
        .field("rightUpperArm", &R::rightUpperArm)
        .field("rightLowerArm", &R::rightLowerArm)
        .field("rightHand", &R::rightHand)
        .field("head", &R::head);
}

}  // namespace game::bike
