#pragma once
// The ragdoll of a humanoid rig: one body and collider per main bone, joined along the bone
// parent table with limited joints, on the bone layer.
//
// Lifecycle: awake (or start, when the rig has not bound its bones yet) binds the bodies already
// on the bones (a cloned or templated ragdoll keeps its own) or builds them from the rig's bind
// pose. The bodies start kinematic and follow the animated bones; setRagdolled(true) turns them
// dynamic, their colliders on, and disables the object's Animator so the simulated pose (written
// back to the bone transforms after each physics step) stays. setRagdolled(false) makes them
// kinematic again, moves the root under the hips and re-enables the Animator.

#include <array>
#include <vector>

#include "engine/anim/HumanBones.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "physics/Components.h"

namespace engine {
class TypeRegistry;
}

namespace physics {

// Joint limits in degrees of the bone relative to its parent body, in the bone's bind frame:
// twist about `axis` from lowTwist to highTwist, swing1 (symmetric) about `swingAxis` made
// orthogonal to it, swing2 (symmetric) about axis x swingAxis. A swing limit of 0 locks it.
struct RagdollJointLimits {
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float lowTwist = 0.0f, highTwist = 0.0f;
    float swing1 = 0.0f, swing2 = 0.0f;
};

// One body of the ragdoll.
struct RagdollBoneDef {
    engine::anim::HumanBone bone;
    engine::anim::HumanBone parent;  // the body it is jointed to (the hips: itself, no joint)
    float massFraction;
    RagdollJointLimits limits;
};

// The bodies of a standard humanoid ragdoll (hips first, parents before children).
std::vector<RagdollBoneDef> ragdollBones();

class Ragdoll : public engine::Component {
public:
    float totalMass = 70.0f;
    int boneLayer = 15;  // "Bones"
    bool startRagdolled = false;

    void awake() override;
    void start() override;

    // Builds the bodies, colliders and joints (after destroying those the ragdoll made before).
    bool build();
    bool built() const { return bodyCount() > 0; }
    int bodyCount() const;
    Rigidbody* body(engine::anim::HumanBone bone) const;
    ConfigurableJoint* joint(engine::anim::HumanBone bone) const;

    bool ragdolled() const { return ragdolled_; }
    void setRagdolled(bool on);

private:
    bool bind();

    std::array<engine::Ref<Rigidbody>, engine::anim::kHumanBoneCount> bodies_{};
    bool ragdolled_ = false;
    bool bound_ = false;
};

void registerRagdollTypes(engine::TypeRegistry& reg);

}  // namespace physics
