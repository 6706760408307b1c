/*
 * Ties the rider's constraints to skeleton bones looked up at run time, then strips the ragdoll
 * physics from those bones. Both lifecycle calls run the same pass, which can be repeated: a bone
 * end that is already set is kept, and once the ragdoll component is gone the second half returns
 * early. The rig is the referenced one or, failing that, one on this object.
 */
#include "game/bike/BikerRigReferences.h"

#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "physics/Components.h"
#include "physics/ragdoll/Ragdoll.h"

namespace game::bike {

namespace {

using engine::anim::HumanBone;

// Gives an empty reference when the rig has no such bone, so the constraint end stays unset and a
// later pass can still fill it.
engine::Ref<engine::GameObject> boneRef(const engine::anim::HumanoidRig& rig, HumanBone b) {
    engine::Transform* t = rig.bone(b);
    return t ? engine::Ref<engine::GameObject>(&t->gameObject()) : engine::Ref<engine::GameObject>();
}

void bindObject(engine::Ref<engine::GameObject>& end, const engine::anim::HumanoidRig& rig, HumanBone b) {
    if (!end) end = boneRef(rig, b);
}

void bindLimb(engine::anim::TwoBoneIKConstraint* c, const engine::anim::HumanoidRig& rig, HumanBone root,
              HumanBone mid, HumanBone tip) {
    // An unassigned limb constraint is skipped, and the other limbs are still bound.
    if (!c) return;
    bindObject(c->root, rig, root);
    bindObject(c->mid, rig, mid);
    bindObject(c->tip, rig, tip);
}

}  // namespace

void BikerRigReferences::awake() { setUp(); }
void BikerRigReferences::start() { setUp(); }

void BikerRigReferences::setUp() {
    bindBones();
    // The rider rides without a ragdoll of its own: its bodies would meet the bike's own body and
    // wheel rays, and cost a dozen bodies per bike (a crash throws off a ragdoll instance).
    engine::anim::HumanoidRig* rig = rider ? rider.get() : getComponent<engine::anim::HumanoidRig>();
    // Looked up on the rig's own object, which need not be the object that holds this component.
    auto* ragdoll = rig ? rig->getComponent<physics::Ragdoll>() : nullptr;
    if (!ragdoll) return;
    engine::World& w = world();
    // Only bones in the ragdoll's own table are visited, and those this skeleton lacks are passed
    // over.
    for (const auto& def : physics::ragdollBones())
        if (engine::Transform* bone = rig->bone(def.bone)) {
            engine::GameObject& go = bone->gameObject();
            // Joints go first and the body last, because a joint is attached to the body on its
            // object.
            for (auto* j : go.getComponents<physics::Joint>()) w.destroyImmediate(*j);
            for (auto* c : go.getComponents<physics::Collider>()) w.destroyImmediate(*c);
            if (auto* rb = go.getComponent<physics::Rigidbody>()) w.destroyImmediate(*rb);
        }
    // The component also serves as the marker that stripping is still to be done: with it gone,
    // the call from start() stops at the null check above.
    w.destroyImmediate(*ragdoll);
}

// True means that a human skeleton was found, not that everything was bound: unassigned
// constraints and missing bones are passed over silently. setUp() goes on to the ragdoll whatever
// the result.
bool BikerRigReferences::bindBones() {
    engine::anim::HumanoidRig* rig = rider ? rider.get() : getComponent<engine::anim::HumanoidRig>();
    if (!rig || !rig->isHuman()) return false;
    using B = HumanBone;
    if (auto* c = hipRig.get()) bindObject(c->constrainedObject, *rig, B::Hips);
    if (auto* c = spineRootRig.get()) bindObject(c->constrainedObject, *rig, B::Spine);
    if (auto* c = spineTipRig.get()) bindObject(c->constrainedObject, *rig, B::UpperChest);
    bindLimb(RightLegRig.get(), *rig, B::RightUpperLeg, B::RightLowerLeg, B::RightFoot);
    bindLimb(LeftLegRig.get(), *rig, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot);
    bindLimb(RightHandRig.get(), *rig, B::RightUpperArm, B::RightLowerArm, B::RightHand);
    bindLimb(LeftHandRig.get(), *rig, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand);
    if (auto* c = headRig.get()) bindObject(c->constrainedObject, *rig, B::Head);
    return true;
}

void registerBikerRigReferencesTypes(engine::TypeRegistry& reg) {
    using R = BikerRigReferences;
    // The quoted names are the keys the registry knows these fields by, so they keep the members'
    // mixed capitalisation.
    reg.add<R>("BikerRigReferences", "Rodaflex_Pro.BikerRigReferences")
        .field("rider", &R::rider)
        .field("hipRig", &R::hipRig)
        .field("spineRootRig", &R::spineRootRig)
        .field("spineTipRig", &R::spineTipRig)
        .field("RightLegRig", &R::RightLegRig)
        .field("LeftLegRig", &R::LeftLegRig)
        .field("RightHandRig", &R::RightHandRig)
        .field("LeftHandRig", &R::LeftHandRig)
        .field("headRig", &R::headRig)
        .field("hipTarget", &R::hipTarget)
        .field("spineRootTarget", &R::spineRootTarget)
        .field("spineTipTarget", &R::spineTipTarget)
        .field("rightLegTarget", &R::rightLegTarget)
        .field("rightLegHint", &R::rightLegHint)
        .field("leftLegTarget", &R::leftLegTarget)
        .field("leftLegHint", &R::leftLegHint)
        .field("rightHandTarget", &R::rightHandTarget)
        .field("rightHandHint", &R::rightHandHint)
        .field("leftHandTarget", &R::leftHandTarget)
        .field("leftHandHint", &R::leftHandHint)
        .field("headLookAtTarget", &R::headLookAtTarget);
}

}  // namespace game::bike
