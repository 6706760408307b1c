#pragma once
// Holder of the rider's rig: its constraints (hip multi-parent, spine root and tip
// multi-rotation, two-bone IK on both legs and hands, head aim) and their targets and hints.
//
// The rider's skeleton is built when its rig wakes, after the template's references were
// resolved, so the template cannot name the bones: awake() (and start(), for a rig that wakes
// later) binds each constraint's bone ends to
// the rider's bones (hips; spine and upper chest; upper leg, lower leg, foot; upper arm, lower
// arm, hand; head). Constraints already bound keep their bones. It also takes the ragdoll off
// the rider (bodies, colliders, joints): a rider on a bike rides without one.
#include "engine/anim/Rigging.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}
namespace engine::anim {
class HumanoidRig;
}

namespace game::bike {

class BikerRigReferences : public engine::Component {
public:
    engine::Ref<engine::anim::HumanoidRig> rider;  // none: the rig on this object
    engine::Ref<engine::anim::MultiParentConstraint> hipRig;
    engine::Ref<engine::anim::MultiRotationConstraint> spineRootRig, spineTipRig;
    engine::Ref<engine::anim::TwoBoneIKConstraint> RightLegRig, LeftLegRig, RightHandRig, LeftHandRig;
    engine::Ref<engine::anim::MultiAimConstraint> headRig;
    engine::Ref<engine::GameObject> hipTarget, spineRootTarget, spineTipTarget, rightLegTarget, rightLegHint,
        leftLegTarget, leftLegHint, rightHandTarget, rightHandHint, leftHandTarget, leftHandHint, headLookAtTarget;

    void awake() override;
    void start() override;
    // Binds every constraint's bone ends; returns whether the rider's skeleton was there.
    bool bindBones();

private:
    void setUp();
};

void registerBikerRigReferencesTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
