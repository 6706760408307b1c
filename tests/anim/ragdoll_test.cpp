// The humanoid ragdoll on the physics: settling on the ground, joint limits, switching between
// animated (kinematic) and ragdolled (dynamic), the humanoid template.
#include "physics/ragdoll/Ragdoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "physics/Physics.h"

namespace {

using namespace engine;
using namespace engine::anim;
using physics::Ragdoll;
using physics::Rigidbody;

// One NaN or infinite component is enough to fail the vector.
bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Ground, one rigged body with animator and ragdoll, and helpers that measure joint angles from
// the bodies' rotations.
struct RagdollWorld : ::testing::Test {
    // Declared before the world, which points to it, so it is destroyed after it.
    TypeRegistry reg;
    std::unique_ptr<World> world;
    GameObject* body = nullptr;
    HumanoidRig* rig = nullptr;
    Animator* animator = nullptr;
    Ragdoll* ragdoll = nullptr;

    // Types are registered once per fixture and not in makeWorld(), which a test may call many
    // times with the same registry.
    RagdollWorld() {
        registerAnimTypes(reg);
        physics::registerTypes(reg);
        physics::registerRagdollTypes(reg);
    }
    void SetUp() override { makeWorld(); }
    void makeWorld() {
        // The old world goes before the new one is built. All the pointers below refer into it, so
        // anything a test kept from before this call is invalid.
        world.reset();
        world = std::make_unique<World>(
            WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        world->addSystem<AnimationSystem>(*world);
        auto& ground = world->createObject("Ground");
        // A box one unit high centred at -0.5 has its top at 0, the height the tests measure from.
        ground.transform().setPosition({0, -0.5f, 0});
        ground.transform().setLocalScale({20, 1, 20});
        ground.addComponent<physics::BoxCollider>();
        body = &world->createObject("Body");
        body->transform().setPosition({0, 0.6f, 0});
        rig = &body->addComponent<HumanoidRig>();
        animator = &body->addComponent<Animator>();
        ragdoll = &body->addComponent<Ragdoll>();
        // One step passes before a test asks for bodies or joints; the template test does the same
        // after each instantiate().
        world->step(0.02f);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world->step(0.02f);
    }

    // Angle in degrees of the bone about its joint's twist axis, relative to its parent body.
    float twist(const physics::RagdollBoneDef& def) const {
        // The child's rotation in the parent's frame; the twist is 0 when both bodies are turned
        // the same way.
        const glm::quat parent = ragdoll->body(def.parent)->transform().rotation();
        const glm::quat child = ragdoll->body(def.bone)->transform().rotation();
        const glm::quat rel = glm::inverse(parent) * child;
        const glm::vec3 x = glm::normalize(def.limits.axis);
        // Takes the part of the swing axis along x away, so x, y and their cross product form a
        // right-angled basis. The two axes must not be parallel, or nothing would be left to
        // normalise.
        glm::vec3 y = def.limits.swingAxis - x * glm::dot(def.limits.swingAxis, x);
        y = glm::normalize(y);
        const glm::quat basis = glm::quat_cast(glm::mat3(x, y, glm::cross(x, y)));
        // Rewritten in the joint's basis, the twist is the turn about x, so the x and w parts
        // alone give its angle.
        const glm::quat local = glm::inverse(basis) * rel * basis;
        float a = glm::degrees(2.0f * std::atan2(local.x, local.w));
        // A quaternion and its negative are the same rotation but can come out 360 degrees apart:
        // 30 degrees may be computed as -330. Wrapping brings both to 30, so they can be compared
        // with the limits.
        if (a > 180.0f) a -= 360.0f;
        if (a < -180.0f) a += 360.0f;
        return a;
    }
    // Angle in degrees between the bone's twist axis and where its parent holds it.
    float swing(const physics::RagdollBoneDef& def) const {
        const glm::quat parent = ragdoll->body(def.parent)->transform().rotation();
        const glm::quat child = ragdoll->body(def.bone)->transform().rotation();
        const glm::vec3 x = glm::normalize(def.limits.axis);
        // Turning about the twist axis leaves that axis where it is, so twist does not count
        // towards this angle.
        const glm::vec3 heldX = parent * x, nowX = child * x;
        // Rounding can push the dot product just past 1, where acos gives NaN; the clamp prevents
        // that.
        return glm::degrees(std::acos(std::clamp(glm::dot(heldX, nowX), -1.0f, 1.0f)));
    }
};

TEST_F(RagdollWorld, BuildsOneBodyPerMainBoneOnTheBoneLayerKinematicWhileAnimated) {
    const auto defs = physics::ragdollBones();
    ASSERT_EQ(ragdoll->bodyCount(), static_cast<int>(defs.size()));
    float mass = 0.0f;
    for (const auto& def : defs) {
        Rigidbody* rb = ragdoll->body(def.bone);
        ASSERT_NE(rb, nullptr) << humanBoneName(def.bone);
        // The body sits on the bone's own object, so moving one moves the other.
        EXPECT_EQ(&rb->transform(), rig->bone(def.bone));
        EXPECT_EQ(rb->gameObject().layer(), 15);
        EXPECT_TRUE(rb->isKinematic());
        EXPECT_NE(rb->getComponent<physics::Collider>(), nullptr);
        mass += rb->mass();
        // The root bone is marked by being its own parent; it has no joint to hang from.
        if (def.bone == def.parent) {
            EXPECT_EQ(ragdoll->joint(def.bone), nullptr);
        } else {
            ASSERT_NE(ragdoll->joint(def.bone), nullptr);
            EXPECT_EQ(ragdoll->joint(def.bone)->connectedBody_.get(), ragdoll->body(def.parent));
        }
    }
    EXPECT_NEAR(mass, ragdoll->totalMass, 0.01f);
    EXPECT_FALSE(ragdoll->ragdolled());
    EXPECT_TRUE(animator->enabled());

    // Kinematic bodies follow the bones the animation writes.
    rig->bone(HumanBone::LeftUpperArm)
        ->setLocalRotation(glm::angleAxis(glm::radians(80.0f), glm::vec3(0, 0, 1)));
    // Gives the kinematic bodies time to take over the rotation written to the upper arm. The
    // forearm was not touched itself, so its body moves only because its parent bone turned.
    steps(2);
    const glm::vec3 elbow = rig->bone(HumanBone::LeftLowerArm)->position();
    EXPECT_NEAR(ragdoll->body(HumanBone::LeftLowerArm)->position().y, elbow.y, 1e-4f);
    // Shows that the arm really came down; without it, the check above would also pass for an arm
    // that never moved.
    EXPECT_LT(elbow.y, rig->bone(HumanBone::LeftUpperArm)->position().y - 0.2f);
}

TEST_F(RagdollWorld, DroppedRagdollSettlesOnTheGroundWithinItsLimits) {
    body->transform().setPosition({0, 1.2f, 0});
    ragdoll->setRagdolled(true);
    EXPECT_FALSE(animator->enabled());
    // The push comes after the switch, when the bodies are dynamic and can take a velocity.
    physics::setVelocityInChildren(*body, {0.5f, 0, 1.5f}, {2.0f, 0.5f, 1.0f});
    const auto defs = physics::ragdollBones();
    // In degrees. The limits may be overshot for a moment when the body hits the ground.
    const float tolerance = 12.0f;
    // 300 steps of 0.02 s are 6 s: the fall, the impact and enough time to come to rest.
    for (int frame = 0; frame < 300; ++frame) {
        world->step(0.02f);
        for (const auto& def : defs) {
            Rigidbody* rb = ragdoll->body(def.bone);
            // ASSERT, because one NaN would spread through the joints and make every later check
            // fail as well.
            ASSERT_TRUE(finite(rb->position()) && finite(rb->velocity()))
                << humanBoneName(def.bone) << " frame " << frame;
            ASSERT_GT(rb->position().y, -0.05f) << humanBoneName(def.bone) << " sank, frame " << frame;
            // The root would be measured against itself, and it has no limits to keep.
            if (def.bone == def.parent) continue;
            const float t = twist(def);
            EXPECT_GE(t, def.limits.lowTwist - tolerance) << humanBoneName(def.bone) << " frame " << frame;
            EXPECT_LE(t, def.limits.highTwist + tolerance) << humanBoneName(def.bone) << " frame " << frame;
        }
    }
    // At rest, lying down, the bones in the transforms where the bodies are.
    for (const auto& def : defs) {
        Rigidbody* rb = ragdoll->body(def.bone);
        EXPECT_LT(glm::length(rb->velocity()), 0.15f) << humanBoneName(def.bone);
        EXPECT_EQ(rig->bone(def.bone)->position(), rb->transform().position());
    }
    // Low hips alone could mean sitting and a low head alone bending over; both together mean
    // lying. Upright, the head is more than 1.4 above the root.
    EXPECT_LT(rig->bone(HumanBone::Hips)->position().y, 0.35f);
    EXPECT_LT(rig->bone(HumanBone::Head)->position().y, 0.4f);
}

// Each joint pushed hard one way stops at its limit (and bends there, so the sign is right).
TEST_F(RagdollWorld, JointsPushedPastTheirLimitsStopAtThem) {
    struct Case {
        HumanBone bone;
        float direction;  // of the torque about the twist axis
    };
    // Most bones are pushed both ways or paired with the other side of the body, so a limit with
    // the wrong sign shows up.
    const Case cases[] = {
        {HumanBone::LeftLowerLeg, +1}, {HumanBone::LeftLowerLeg, -1}, {HumanBone::RightLowerLeg, +1},
        {HumanBone::LeftLowerArm, +1}, {HumanBone::LeftLowerArm, -1}, {HumanBone::RightLowerArm, -1},
        {HumanBone::LeftUpperLeg, -1}, {HumanBone::LeftUpperLeg, +1}, {HumanBone::Head, +1},
        {HumanBone::LeftUpperArm, +1},
    };
    const auto defs = physics::ragdollBones();
    for (const Case& c : cases) {
        // A fresh world per case, so no pose or speed is left from the last push; body, ragdoll
        // and rig point to new objects afterwards.
        makeWorld();
        body->transform().setPosition({0, 2.0f, 0});
        ragdoll->setRagdolled(true);
        // Without gravity the torque alone decides where the joint ends up.
        physics::setGravity(*world, {0, 0, 0});
        // Everything but the pushed bone and the bones below it is held where it is.
        auto below = [&](HumanBone b) {
            // Walks up the parents until it meets the pushed bone or runs out at the root. With
            // the upper leg pushed, the lower leg is "below" and stays free to move.
            for (auto p = std::optional<HumanBone>(b); p; p = humanBoneParent(*p))
                if (*p == c.bone) return true;
            return false;
        };
        for (const auto& def : defs)
            if (!below(def.bone)) ragdoll->body(def.bone)->setIsKinematic(true);
        const auto& def = *std::find_if(defs.begin(), defs.end(), [&](auto& d) { return d.bone == c.bone; });
        Rigidbody* rb = ragdoll->body(c.bone);
        // The twist axis in world space. Computed once, because the parent is held kinematic and
        // its rotation does not change during the push.
        const glm::vec3 axis =
            ragdoll->body(def.parent)->transform().rotation() * glm::normalize(def.limits.axis);
        // Starting values far outside any angle, so the first sample replaces both.
        float maxSeen = -1e9f, minSeen = 1e9f;
        for (int i = 0; i < 150; ++i) {
            // Torque is added again before each step to keep the push up for 150 * 0.02 = 3 s.
            rb->addTorque(axis * (c.direction * 8.0f));
            world->step(0.02f);
            ASSERT_TRUE(finite(rb->position()));
            const float t = twist(def);
            maxSeen = std::max(maxSeen, t);
            minSeen = std::min(minSeen, t);
        }
        const float limit = c.direction > 0 ? def.limits.highTwist : def.limits.lowTwist;
        SCOPED_TRACE(std::string(humanBoneName(c.bone)) + (c.direction > 0 ? " +" : " -"));
        // The extremes over the whole run catch a joint that breaks through its limit and comes
        // back. The final twist near the limit shows that it got there and did not just stay at 0.
        EXPECT_GE(minSeen, def.limits.lowTwist - 8.0f);
        EXPECT_LE(maxSeen, def.limits.highTwist + 8.0f);
        EXPECT_NEAR(twist(def), limit, 8.0f);
        // Compared with the larger of the two swing limits, since swing() gives one angle without
        // its direction.
        EXPECT_LT(swing(def), std::max(def.limits.swing1, def.limits.swing2) + 8.0f);
    }
}

TEST_F(RagdollWorld, BackToAnimatedTheBodiesTurnKinematicAndFollowTheBones) {
    ragdoll->setRagdolled(true);
    steps(100);
    // Read before switching back, because the switch moves the root under the hips.
    const glm::vec3 hips = rig->bone(HumanBone::Hips)->position();
    ragdoll->setRagdolled(false);
    EXPECT_TRUE(animator->enabled());
    EXPECT_FALSE(ragdoll->ragdolled());
    for (const auto& def : physics::ragdollBones()) EXPECT_TRUE(ragdoll->body(def.bone)->isKinematic());
    // The root stands under where the hips lay.
    EXPECT_NEAR(body->transform().position().x, hips.x, 1e-4f);
    EXPECT_NEAR(body->transform().position().z, hips.z, 1e-4f);

    // The animation owns the pose again: a written pose stays, the bodies follow it.
    rig->writePose(rig->bindPose());
    // One second of stepping: if the bodies still drove the bones, the written pose would collapse
    // and the head would not stay above 1.4.
    steps(50);
    const glm::vec3 head = rig->bone(HumanBone::Head)->position();
    EXPECT_NEAR(ragdoll->body(HumanBone::Head)->position().y, head.y, 1e-4f);
    EXPECT_GT(head.y, body->transform().position().y + 1.4f);
}

TEST_F(RagdollWorld, HumanoidTemplateCarriesRigAnimatorAndRagdoll) {
    // Placed 3 units to the side, clear of the fixture's own body at the origin.
    GameObject* h = world->instantiate("Humanoid", {.position = glm::vec3(3, 0, 0)});
    ASSERT_NE(h, nullptr);
    world->step(0.02f);
    auto* r = h->getComponent<HumanoidRig>();
    auto* rd = h->getComponent<Ragdoll>();
    ASSERT_TRUE(r && rd && h->getComponent<Animator>());
    EXPECT_TRUE(r->isHuman());
    EXPECT_EQ(rd->bodyCount(), static_cast<int>(physics::ragdollBones().size()));
    EXPECT_TRUE(rd->body(HumanBone::Hips)->isKinematic());

    // A clone keeps its own bodies and joints instead of building a second set.
    GameObject* copy = world->instantiate(*h, {.position = glm::vec3(-3, 0, 0)});
    world->step(0.02f);
    auto* rc = copy->getComponent<Ragdoll>();
    ASSERT_EQ(rc->bodyCount(), rd->bodyCount());
    Rigidbody* knee = rc->body(HumanBone::LeftLowerLeg);
    // A second set built on top of the cloned one would leave two rigidbodies on the knee.
    EXPECT_EQ(knee->gameObject().getComponents<Rigidbody>().size(), 1u);
    // The cloned joint has to point at the clone's own thigh; a link kept from the source would
    // tie the two ragdolls together.
    EXPECT_EQ(rc->joint(HumanBone::LeftLowerLeg)->connectedBody_.get(), rc->body(HumanBone::LeftUpperLeg));
    EXPECT_NE(rc->body(HumanBone::Hips), rd->body(HumanBone::Hips));
}

}  // namespace
