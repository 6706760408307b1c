// Joints: fixed joints hold, character and configurable limits hold, break force per step length.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/util/Log.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"

using namespace physics;

namespace {

constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;

struct JointScene {
    engine::World world{engine::WorldDesc{.echoLog = false}};
    engine::GameObject& body(const char* name, glm::vec3 p, glm::vec3 size = glm::vec3(1.0f),
                             float mass = 1.0f) {
        engine::GameObject& go = world.createObject(name);
        go.transform().setPosition(p);
        go.addComponent<Rigidbody>().setMass(mass);
        go.addComponent<BoxCollider>().setSize(size);
        return go;
    }
    PhysicsWorld& physics() { return PhysicsSystem::of(world).physics(); }
    void frames(int n) {
        float dt = world.time().fixedDeltaTime;
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

}  // namespace

TEST(PhysicsJoints, FixedJointsHoldBodiesTogetherUnderGravity) {
    JointScene s;
    // A free pair joined side by side falls as one; a cantilever fixed to the world stays put.
    engine::GameObject& a = s.body("A", {0, 20, 0});
    engine::GameObject& b = s.body("B", {1.5f, 20, 0});
    auto& ab = a.addComponent<FixedJoint>();
    ab.connectedBody_ = engine::Ref<Rigidbody>(b.getComponent<Rigidbody>());
    engine::GameObject& post = s.body("Post", {10, 5, 0});
    post.addComponent<FixedJoint>();  // to the world
    engine::GameObject& arm = s.body("Arm", {11.5f, 5, 0});
    arm.addComponent<FixedJoint>().connectedBody_ = engine::Ref<Rigidbody>(post.getComponent<Rigidbody>());
    b.getComponent<Rigidbody>()->setAngularVelocity({0, 0, 3});  // a twist the joint must carry along

    s.frames(50);  // 1 s
    glm::vec3 pa = a.transform().position(), pb = b.transform().position();
    EXPECT_LT(pa.y, 16.0f);  // it fell
    EXPECT_NEAR(glm::length(pb - pa), 1.5f, 0.01f);
    EXPECT_GT(std::abs(glm::dot(a.transform().rotation(), b.transform().rotation())), 0.9999f);
    EXPECT_NEAR(post.transform().position().y, 5.0f, 0.01f);
    EXPECT_NEAR(arm.transform().position().y, 5.0f, 0.03f);  // the solver's steady sag
    EXPECT_NEAR(arm.transform().position().x, 11.5f, 0.01f);
    ASSERT_TRUE(s.physics().valid(ab.handle()));
    EXPECT_FALSE(s.physics().broken(ab.handle()));

    // Destroying the joint lets the pair fall apart (B keeps its spin, A does not).
    s.world.destroy(*a.getComponent<FixedJoint>());
    s.world.step(0.02f);
    b.getComponent<Rigidbody>()->setVelocity({5, 0, 0});
    s.frames(10);
    EXPECT_GT(glm::length(b.transform().position() - a.transform().position()), 2.0f);
}

// A bar hangs from its end on a character joint to the world: gravity swings it down until the
// swing limit; a torque about the bar turns it up to the twist limits, which may be asymmetric.
TEST(PhysicsJoints, CharacterJointLimitsHold) {
    struct Case {
        const char* name;
        float swing;
        glm::vec3 torque;  // N·m about world axes, held every step
        bool gravity;
        float expectSwing, expectTwist;  // degrees
    };
    for (const Case& c : {Case{"swing 30", 30, {}, true, 30, 0}, Case{"swing 60", 60, {}, true, 60, 0},
                          Case{"twist up to high", 40, {0.05f, 0, 0}, false, 0, 35},
                          Case{"twist down to low", 40, {-0.05f, 0, 0}, false, 0, -15}}) {
        JointScene s;
        engine::GameObject& bar = s.body("Bar", {1, 5, 0}, {2, 0.2f, 0.2f});
        auto& j = bar.addComponent<CharacterJoint>();
        j.anchor_ = {-1, 0, 0};
        j.axis_ = {1, 0, 0};
        j.swingAxis_ = {0, 1, 0};
        j.lowTwistLimit_ = -15;
        j.highTwistLimit_ = 35;
        j.swing1Limit_ = c.swing;
        j.swing2Limit_ = c.swing;
        auto* rb = bar.getComponent<Rigidbody>();
        rb->setUseGravity(c.gravity);
        rb->setAngularDrag(2.0f);
        s.world.step(0.02f);  // the joint is made at start
        for (int i = 0; i < 250; ++i) {
            rb->addTorque(c.torque);
            s.world.step(0.02f);
        }
        glm::quat q = bar.transform().rotation();
        glm::vec3 dir = q * glm::vec3(1, 0, 0);
        float swing = std::acos(std::clamp(dir.x, -1.0f, 1.0f)) * kDeg;
        // Twist: the rotation about the bar's own axis left after removing the swing.
        glm::quat swingQ = glm::rotation(glm::vec3(1, 0, 0), dir);
        glm::quat twistQ = glm::inverse(swingQ) * q;
        float twist = 2.0f * std::atan2(twistQ.x, twistQ.w) * kDeg;
        if (twist > 180) twist -= 360;
        if (twist < -180) twist += 360;
        EXPECT_NEAR(swing, c.expectSwing, 3.0f) << c.name;
        EXPECT_NEAR(twist, c.expectTwist, 3.0f) << c.name;
        // The anchor end stays on the anchor.
        EXPECT_NEAR(glm::length(bar.transform().transformPoint({-1, 0, 0}) - glm::vec3(0, 5, 0)), 0.0f, 0.02f)
            << c.name;
        if (c.gravity) {
            EXPECT_LT(dir.y, 0.0f) << c.name;
        }
    }
}

// A body on a configurable joint to the world: y locked, limited or free; x always locked.
TEST(PhysicsJoints, ConfigurableJointLinearMotionLockedLimitedFree) {
    struct Case {
        int yMotion;
        float expectDrop;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.5f}, Case{2, 4.905f}}) {
        JointScene s;
        engine::GameObject& go = s.body("Slider", {0, 50, 0});
        auto& j = go.addComponent<ConfigurableJoint>();
        j.yMotion_ = c.yMotion;
        j.linearLimit_ = 0.5f;
        j.angularXMotion_ = j.angularYMotion_ = j.angularZMotion_ = 0;
        s.world.step(0.02f);
        go.getComponent<Rigidbody>()->setVelocity({3, 0, 0});
        s.frames(50);  // 1 s
        glm::vec3 p = go.transform().position();
        EXPECT_NEAR(50.0f - p.y, c.expectDrop, c.yMotion == 2 ? 0.15f : 0.02f) << c.yMotion;
        EXPECT_NEAR(p.x, 0.0f, 0.02f) << c.yMotion;
    }
}

// A 1 kg body hangs on a fixed joint to the world: its load is m·g = 9.81 N. The joint must
// break exactly when breakForce is below the load, whatever the step (the threshold is the
// impulse breakForce · step).
TEST(PhysicsJoints, BreakForceBreaksAtTheLoadForTheCurrentStep) {
    struct Case {
        float fixedDt;
        float breakForce;
        bool breaks;
    };
    for (const Case& c : {Case{0.005f, 8.0f, true}, Case{0.005f, 12.0f, false}, Case{0.05f, 8.0f, true},
                          Case{0.05f, 12.0f, false}, Case{0.02f, 9.0f, true}, Case{0.02f, 11.0f, false}}) {
        JointScene s;
        s.world.time().setFixedDeltaTime(c.fixedDt);
        engine::GameObject& go = s.body("Lamp", {0, 10, 0});
        auto& j = go.addComponent<FixedJoint>();
        j.breakForce_ = c.breakForce;
        s.frames(40);
        ASSERT_TRUE(s.physics().valid(j.handle()));
        EXPECT_EQ(s.physics().broken(j.handle()), c.breaks) << c.fixedDt << " " << c.breakForce;
        EXPECT_EQ(go.transform().position().y < 9.9f, c.breaks) << c.fixedDt << " " << c.breakForce;
    }
    // The step changing after the joint was made (slow motion) moves the threshold with it.
    JointScene s;
    engine::GameObject& go = s.body("Lamp", {0, 10, 0});
    auto& j = go.addComponent<FixedJoint>();
    j.breakForce_ = 12.0f;
    s.frames(10);
    s.world.time().setFixedDeltaTime(0.004f);
    s.frames(20);
    EXPECT_FALSE(s.physics().broken(j.handle()));
    go.getComponent<Rigidbody>()->setMass(1.5f);  // 14.7 N now
    s.frames(5);
    EXPECT_TRUE(s.physics().broken(j.handle()));
}

TEST(PhysicsJoints, NonFiniteJointValuesAreRefused) {
    JointScene s;
    engine::GameObject& go = s.body("A", {0, 5, 0});
    PhysicsWorld& pw = s.physics();
    BodyHandle b = go.getComponent<Rigidbody>()->handle();
    EXPECT_FALSE(pw.createJoint({.type = JointType::Character, .bodyA = b, .swing1Limit = NAN}));
    EXPECT_FALSE(pw.createJoint({.bodyA = b, .anchor = {INFINITY, 0, 0}}));
    EXPECT_FALSE(pw.createJoint({.bodyA = b, .breakForce = NAN}));
    EXPECT_TRUE(pw.createJoint({.bodyA = b, .breakForce = INFINITY}));
    EXPECT_TRUE(s.world.log().contains("joint limit", engine::LogLevel::Warning));
}
