/*
 * Gives a humanoid rig a set of jointed physics bodies and switches them between following the
 * animation and being simulated. The table from ragdollBones() drives everything: bind() looks for
 * bodies on the listed bones, build() creates colliders, bodies and joints for them, and both fill
 * bodies_, which is indexed by bone. awake() and start() try bind() first and fall back to
 * build(), with bound_ keeping the setup from running twice. setRagdolled() then works on whatever
 * bodies_ holds and records the state in ragdolled_.
 */
#include "physics/ragdoll/Ragdoll.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "physics/Physics.h"

namespace physics {

using engine::anim::HumanBone;
using engine::anim::kHumanBoneCount;

// Parents are given as bodies, not as skeleton neighbours: the head is jointed to the chest
// although a neck bone exists, because the neck has no body. A parent named here needs its own
// entry, or build() finds no body to connect to. The mass fractions add up to 0.94, which build()
// evens out by dividing by their sum.
std::vector<RagdollBoneDef> ragdollBones() {
    using B = HumanBone;
    // Facing +z, left side on -x. The twist is each joint's main bend: hips, knees, spine and
    // neck about x (forward bends of the thigh negative), shoulders about z (down positive on the
    // left), elbows about y (forward positive on the left).
    const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // Knees and elbows leave out the swing limits, which then stay 0 and make the joint a pure
    // hinge. The arm ranges are mirrored between the sides (-40 to 85 on the left, -85 to 40 on
    // the right), while both legs share one range because they bend about x in the same direction.
    return {
        {B::Hips, B::Hips, 0.15f, {}},
        {B::Chest,
         B::Hips,
         0.25f,
         {.axis = X, .swingAxis = Y, .lowTwist = -20, .highTwist = 40, .swing1 = 20, .swing2 = 20}},
        {B::Head,
         B::Chest,
         0.08f,
         {.axis = X, .swingAxis = Y, .lowTwist = -30, .highTwist = 50, .swing1 = 40, .swing2 = 20}},
        {B::LeftUpperLeg,
         B::Hips,
         0.11f,
         {.axis = X, .swingAxis = Y, .lowTwist = -90, .highTwist = 20, .swing1 = 15, .swing2 = 30}},
        {B::RightUpperLeg,
         B::Hips,
         0.11f,
         {.axis = X, .swingAxis = Y, .lowTwist = -90, .highTwist = 20, .swing1 = 15, .swing2 = 30}},
        {B::LeftLowerLeg,
         B::LeftUpperLeg,
         0.06f,
         {.axis = X, .swingAxis = Y, .lowTwist = 0, .highTwist = 130}},
        {B::RightLowerLeg,
         B::RightUpperLeg,
         0.06f,
         {.axis = X, .swingAxis = Y, .lowTwist = 0, .highTwist = 130}},
        {B::LeftUpperArm,
         B::Chest,
         0.035f,
         {.axis = Z, .swingAxis = Y, .lowTwist = -40, .highTwist = 85, .swing1 = 60, .swing2 = 30}},
        {B::RightUpperArm,
         B::Chest,
         0.035f,
         {.axis = Z, .swingAxis = Y, .lowTwist = -85, .highTwist = 40, .swing1 = 60, .swing2 = 30}},
        {B::LeftLowerArm,
         B::LeftUpperArm,
         0.025f,
         {.axis = Y, .swingAxis = X, .lowTwist = 0, .highTwist = 140}},
        {B::RightLowerArm,
         B::RightUpperArm,
         0.025f,
         {.axis = Y, .swingAxis = X, .lowTwist = -140, .highTwist = 0}},
    };
}

namespace {

// The defaults are the identity frame, which also serves as the parent of bones that have none.
struct BindFrame {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
};

// Bind pose of every bone in the rig's root space (parents composed along the bone table).
std::array<BindFrame, kHumanBoneCount> bindFrames(const engine::anim::HumanoidRig& rig) {
    std::array<BindFrame, kHumanBoneCount> out{};
    std::array<bool, kHumanBoneCount> done{};
    // Does not rely on parents having lower indices than their children. A pass resolves the bones
    // whose parent is done, including those finished earlier in the same pass, and the loop ends
    // once a pass resolves nothing.
    for (int pass = 0; pass < kHumanBoneCount; ++pass) {
        bool progress = false;
        for (int i = 0; i < kHumanBoneCount; ++i) {
            if (done[static_cast<size_t>(i)]) continue;
            auto b = static_cast<HumanBone>(i);
            const auto& local = rig.bindPose(b);
            auto parent = engine::anim::humanBoneParent(b);
            if (parent && !done[static_cast<size_t>(*parent)]) continue;
            BindFrame p = parent ? out[static_cast<size_t>(*parent)] : BindFrame{};
            // The local offset is turned by the parent's rotation before it is added. A parent at
            // (0,1,0) turned 90 degrees about z places a child with local offset (1,0,0) at
            // (0,2,0).
            out[static_cast<size_t>(i)] = {p.position + p.rotation * local.position,
                                           p.rotation * local.rotation};
            done[static_cast<size_t>(i)] = true;
            progress = true;
        }
        if (!progress) break;
    }
    return out;
}

}  // namespace

// A rig without a hips bone is left for start(), which can bind the bones by name. bound_ stays
// false in that case, so start() knows it still has work to do.
void Ragdoll::awake() {
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    if (!rig || !rig->bone(HumanBone::Hips)) return;  // bound in start
    // bind() goes first because build() destroys the bodies, colliders and joints already on the
    // bones.
    if (!bind()) build();
    bound_ = true;
    if (startRagdolled) setRagdolled(true);
}

void Ragdoll::start() {
    if (bound_) return;
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    if (!rig) {
        world().log().warning("[Ragdoll] " + gameObject().name() + " has no HumanoidRig");
        return;
    }
    if (!rig->bone(HumanBone::Hips)) rig->bindByName();
    if (!bind()) build();
    // Set even when build() failed: setup is attempted once, and a later try needs an explicit
    // call to build().
    bound_ = true;
    if (startRagdolled) setRagdolled(true);
}

// One body found on a listed bone is enough for success, so a partial ragdoll is kept as it is and
// build() is not called for the rest. The slots are cleared first, so a bone that has lost its
// body does not keep an old entry.
bool Ragdoll::bind() {
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    for (auto& b : bodies_) b = nullptr;
    if (!rig) return false;
    bool any = false;
    for (const auto& def : ragdollBones())
        if (engine::Transform* t = rig->bone(def.bone))
            if (auto* rb = t->gameObject().getComponent<Rigidbody>()) {
                bodies_[static_cast<size_t>(def.bone)] = rb;
                any = true;
            }
    // The state is read from slot 0 alone: a kinematic body there means the bones are animated,
    // while a dynamic body or an empty slot counts as ragdolled. With no bodies at all the flag
    // keeps its value.
    if (any) ragdolled_ = !bodies_[0] || !bodies_[0]->isKinematic();
    return any;
}

bool Ragdoll::build() {
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    // Checked before anything is destroyed, so a failed build leaves existing bodies and bodies_
    // untouched.
    if (!rig || !rig->isHuman() || !rig->hasBone(HumanBone::Chest)) {
        world().log().warning("[Ragdoll] " + gameObject().name() + " has no complete humanoid rig");
        return false;
    }
    // Remove what an earlier build made (joints before bodies).
    for (const auto& def : ragdollBones()) {
        engine::Transform* t = rig->bone(def.bone);
        if (!t) continue;
        engine::GameObject& go = t->gameObject();
        // Nothing marks which components build() made, so joints and colliders added to these
        // bones by hand are removed too.
        for (auto* j : go.getComponents<Joint>()) world().destroyImmediate(*j);
        for (auto* c : go.getComponents<Collider>()) world().destroyImmediate(*c);
        if (auto* rb = go.getComponent<Rigidbody>()) world().destroyImmediate(*rb);
    }
    for (auto& b : bodies_) b = nullptr;

    const auto frames = bindFrames(*rig);
    // Gives the vector between two bones in the first bone's own axes, which is the space the
    // collider centres and sizes are written in. It uses the bind pose, so the current animation
    // pose does not affect the shapes.
    auto offset = [&](HumanBone from, HumanBone to) {  // in `from`'s bind frame
        const BindFrame& f = frames[static_cast<size_t>(from)];
        return glm::inverse(f.rotation) * (frames[static_cast<size_t>(to)].position - f.position);
    };
    // Scales the fixed body measures, which are meant for a height of 1.75. A rig of height 0.875
    // gives 0.5; a tiny or non-finite height falls back to 1.
    const float s = rig->height > 0.1f && std::isfinite(rig->height) ? rig->height / 1.75f : 1.0f;
    const auto defs = ragdollBones();
    float massSum = 0.0f;
    for (const auto& d : defs) massSum += d.massFraction;
    const float mass = std::isfinite(totalMass) && totalMass > 0.0f ? totalMass : 70.0f;

    // A capsule from the bone to `to` (stretched by `extend`), along the bone's main axis.
    auto capsule = [&](engine::GameObject& go, HumanBone bone, HumanBone to, float radius, float extend) {
        // The offset already has the rig's own size, so just the radius is multiplied by s.
        glm::vec3 d = offset(bone, to) * extend;
        glm::vec3 a = glm::abs(d);
        // Picks the local axis with the largest component, with ties going to x and then y. An
        // offset of (0.02, -0.4, 0.05) gives axis 1. The capsule lies along that axis, so a
        // slanted bone is matched approximately.
        int axis = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
        auto& c = go.addComponent<CapsuleCollider>();
        c.direction_ = axis;
        c.radius_ = radius * s;
        // A bone of length 0.4 with radius 0.075 gives height 0.475, so each cap reaches half a
        // radius past its joint.
        c.height_ = glm::length(d) + c.radius_;  // caps included, so the ends reach the joints
        c.center_ = d * 0.5f;
    };

    for (const auto& def : defs) {
        engine::GameObject& go = rig->bone(def.bone)->gameObject();
        go.setLayer(boneLayer);
        using B = HumanBone;
        switch (def.bone) {
            case B::Hips: {
                auto& c = go.addComponent<BoxCollider>();
                // Assumes the legs sit symmetrically about the hips: a left leg offset of -0.1 in
                // x gives 0.2, plus 0.12 of flesh at s = 1, so 0.32.
                const float width = std::abs(offset(B::Hips, B::LeftUpperLeg).x) * 2.0f + 0.12f * s;
                c.size_ = {width, 0.2f * s, 0.2f * s};
                c.center_ = {0.0f, 0.02f * s, 0.0f};
                break;
            }
            case B::Chest: {
                auto& c = go.addComponent<BoxCollider>();
                const glm::vec3 toNeck = offset(B::Chest, B::Neck);
                // Spans shoulder to shoulder, doubling the left arm's sideways offset. The box's
                // height is the distance to the neck, and its centre lies halfway there.
                const float width = std::abs(offset(B::Chest, B::LeftUpperArm).x) * 2.0f;
                c.size_ = {width, glm::length(toNeck), 0.2f * s};
                c.center_ = toNeck * 0.5f;
                break;
            }
            case B::Head: {
                auto& c = go.addComponent<SphereCollider>();
                c.radius_ = 0.11f * s;
                // Moves the sphere up and slightly forward of the bone's origin. At s = 1 it
                // reaches from 0.02 below the origin to 0.20 above it.
                c.center_ = {0.0f, 0.09f * s, 0.02f * s};
                break;
            }
            case B::LeftUpperLeg:
            case B::RightUpperLeg:
                capsule(go, def.bone, def.bone == B::LeftUpperLeg ? B::LeftLowerLeg : B::RightLowerLeg,
                        0.075f, 1.0f);
                break;
            case B::LeftLowerLeg:
            case B::RightLowerLeg:
                capsule(go, def.bone, def.bone == B::LeftLowerLeg ? B::LeftFoot : B::RightFoot, 0.06f, 1.0f);
                break;
            case B::LeftUpperArm:
            case B::RightUpperArm:
                capsule(go, def.bone, def.bone == B::LeftUpperArm ? B::LeftLowerArm : B::RightLowerArm, 0.05f,
                        1.0f);
                break;
            default:  // lower arms, the hand included
                // The hand has no body, so the forearm is stretched by 1.35 to cover it: 0.25 to
                // the wrist becomes 0.3375.
                capsule(go, def.bone, def.bone == B::LeftLowerArm ? B::LeftHand : B::RightHand, 0.045f,
                        1.35f);
                break;
        }
        auto& rb = go.addComponent<Rigidbody>();
        // Dividing by the sum makes the bodies add up to the full mass. With 70 kg the hips get 70
        // * 0.15 / 0.94, about 11.2 kg.
        rb.setMass(mass * def.massFraction / massSum);
        rb.setIsKinematic(true);
        rb.setAngularDrag(0.5f);
        rb.setDrag(0.05f);
        bodies_[static_cast<size_t>(def.bone)] = &rb;
    }
    // Runs as a second loop so that the parent's slot in bodies_ is filled before a joint refers
    // to it.
    for (const auto& def : defs) {
        if (def.bone == def.parent) continue;
        engine::GameObject& go = rig->bone(def.bone)->gameObject();
        auto& j = go.addComponent<ConfigurableJoint>();
        j.connectedBody_ = bodies_[static_cast<size_t>(def.parent)];
        const RagdollJointLimits& l = def.limits;
        j.axis_ = l.axis;
        j.swingAxis_ = l.swingAxis;
        j.lowTwistLimit_ = l.lowTwist;
        j.highTwistLimit_ = l.highTwist;
        j.swing1Limit_ = l.swing1;
        j.swing2Limit_ = l.swing2;
        // 1 is limited and 0 is locked. The twist is limited on each joint, and a swing axis is
        // freed just when its limit is above 0, so a knee turns about its twist axis alone, from 0
        // to 130 degrees.
        j.angularXMotion_ = 1;
        j.angularYMotion_ = l.swing1 > 0.0f ? 1 : 0;
        j.angularZMotion_ = l.swing2 > 0.0f ? 1 : 0;
        // Position is locked on all three axes, so limbs can turn but not pull away from their
        // parent.
        j.xMotion_ = j.yMotion_ = j.zMotion_ = 0;
        // Joined colliders overlap around the joint by design, and contacts between them would
        // push the limbs apart.
        j.enableCollision_ = false;
    }
    ragdolled_ = false;
    return true;
}

int Ragdoll::bodyCount() const {
    int n = 0;
    for (const auto& b : bodies_)
        if (b) ++n;
    return n;
}

Rigidbody* Ragdoll::body(HumanBone bone) const {
    const int i = engine::anim::boneIndex(bone);
    return i >= 0 && i < kHumanBoneCount ? bodies_[static_cast<size_t>(i)].get() : nullptr;
}

// Null for the hips after build(), since they are the root and get no joint.
ConfigurableJoint* Ragdoll::joint(HumanBone bone) const {
    Rigidbody* rb = body(bone);
    return rb ? rb->getComponent<ConfigurableJoint>() : nullptr;
}

void Ragdoll::setRagdolled(bool on) {
    // Bodies already on the bones are picked up here, but none are built. Without any, the
    // Animator and the state stay as they are.
    if (!built() && !bind()) return;
    auto* animator = getComponent<engine::anim::Animator>();
    if (!on && ragdolled_) {
        // Stand the root where the body lies so the animation resumes there.
        if (Rigidbody* hips = body(HumanBone::Hips)) {
            glm::vec3 p = transform().position();
            // The hips position is saved before the root moves, because moving the root carries
            // its children along. With the root at (0,0,0) and the hips at (2,0.2,1), the root
            // goes to (2,0,1) and the hips are put back at (2,0.2,1). The root keeps its own
            // height.
            glm::vec3 h = hips->transform().position();
            engine::Transform* hipsBone = &hips->transform();
            transform().setPosition({h.x, p.y, h.z});
            hipsBone->setPosition(h);
        }
    }
    for (const auto& b : bodies_) {
        Rigidbody* rb = b.get();
        if (!rb) continue;
        if (!on) {
            // Clears the motion left from the fall before the body is handed back to the
            // animation.
            rb->setVelocity({0, 0, 0});
            rb->setAngularVelocity({0, 0, 0});
        }
        rb->setIsKinematic(!on);
        // A sleeping body would otherwise hang in its animated pose until something touched it.
        if (on) rb->wakeUp();
    }
    if (animator) animator->setEnabled(!on);
    ragdolled_ = on;
}

// build() is what reads totalMass and boneLayer, so a change to them takes effect at the next
// build. startRagdolled is read once, during setup.
void registerRagdollTypes(engine::TypeRegistry& reg) {
    reg.add<Ragdoll>("Ragdoll", "Physics.Ragdoll")
        .field("totalMass", &Ragdoll::totalMass, {.min = 0.1f, .unit = "kg"})
        .field("boneLayer", &Ragdoll::boneLayer, {.min = 0.0f, .max = 31.0f})
        .field("startRagdolled", &Ragdoll::startRagdolled)
        .method("setRagdolled", &Ragdoll::setRagdolled);
}

}  // namespace physics
