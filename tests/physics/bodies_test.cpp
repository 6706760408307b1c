// Rigid-body settings through the components: freeze bits on world axes, collision detection
// modes, sleep, ragdoll switches over a hierarchy, collider bounds and closest points.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"

using namespace physics;

namespace {

// Gives a test, or each case of a loop, a world of its own, so no body, contact or sleep state
// carries over. The objects and bodies it hands out by reference live in that world and must not
// be used after it.
struct BodyScene {
    engine::World world{engine::WorldDesc{.echoLog = false}};
    // The parent is attached before the position is written, and setPosition works in world space,
    // so p means the same with or without a parent: Head at {0, 7.4, 0} is at height 7.4 although
    // it hangs under Spine.
    engine::GameObject& object(const char* name, glm::vec3 p, engine::GameObject* parent = nullptr) {
        engine::GameObject& go = world.createObject(name);
        if (parent) go.transform().setParent(&parent->transform(), false);
        go.transform().setPosition(p);
        return go;
    }
    Rigidbody& body(engine::GameObject& go) {
        auto& rb = go.addComponent<Rigidbody>();
        go.addComponent<BoxCollider>();
        return rb;
    }
};

}  // namespace

TEST(PhysicsBodyFlags, ConstraintBitsFreezeWorldAxes) {
    struct Case {
        int bits;
        glm::bvec3 linFree, angFree;
    };
    const Case cases[] = {
        {FreezeNone, {true, true, true}, {true, true, true}},
        {FreezePositionX, {false, true, true}, {true, true, true}},
        {FreezePositionY | FreezePositionZ, {true, false, false}, {true, true, true}},
        {80, {true, true, true}, {false, true, false}},  // rotation X and Z
        {FreezeRotationY, {true, true, true}, {true, false, true}},
        {FreezeAll, {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        BodyScene s;
        engine::GameObject& go = s.object("B", {0, 10, 0});
        // Turned, so that body axes and world axes differ: the bits act on world axes.
        go.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::normalize(glm::vec3(1, 1, 0))));
        Rigidbody& rb = s.body(go);
        // With gravity on, ten steps at 9.81 m/s² would take about 1.96 m/s off the upward push of
        // 2 m/s, and a free Y axis would look frozen.
        rb.setUseGravity(false);
        rb.setConstraints(c.bits);
        rb.addForce({1, 2, 3}, ForceMode::VelocityChange);
        // Acceleration acts for one 0.02 s step, so {1, 2, 3} leaves spins of about 0.02, 0.04 and
        // 0.06 rad/s. That is why the spin threshold below is as low as 0.01, while the velocity
        // push of 1 to 3 m/s is tested against 0.5.
        rb.addTorque({1, 2, 3}, ForceMode::Acceleration);
        glm::vec3 p0 = go.transform().position();
        for (int i = 0; i < 10; ++i) s.world.step(0.02f);
        glm::vec3 v = rb.velocity(), w = rb.angularVelocity(), moved = go.transform().position() - p0;
        for (int a = 0; a < 3; ++a) {
            // Comparing the threshold result with the flag tests both directions: a free axis has
            // to move and a frozen one has to stay still.
            EXPECT_EQ(std::abs(v[a]) > 0.5f, c.linFree[a]) << c.bits << " axis " << a;
            EXPECT_EQ(std::abs(moved[a]) > 0.05f, c.linFree[a]) << c.bits << " axis " << a;
            EXPECT_EQ(std::abs(w[a]) > 0.01f, c.angFree[a]) << c.bits << " axis " << a;
        }
        EXPECT_EQ(rb.constraints(), c.bits);
    }
}

// A 5 cm ball at 400 m/s against a 10 cm wall: one step carries it 8 m, past the wall, unless
// the body sweeps its motion.
TEST(PhysicsBodyFlags, ContinuousDetectionStopsAFastBallAtAThinWall) {
    struct Case {
        CollisionDetection mode;
        bool stopped;
    };
    for (const Case& c :
         {Case{CollisionDetection::Discrete, false}, Case{CollisionDetection::Continuous, true},
          Case{CollisionDetection::ContinuousDynamic, true},
          Case{CollisionDetection::ContinuousSpeculative, true}}) {
        BodyScene s;
        engine::GameObject& wall = s.object("Wall", {5, 0, 0});
        wall.addComponent<BoxCollider>().setSize({0.1f, 4, 4});
        engine::GameObject& ball = s.object("Ball", {0, 0, 0});
        auto& rb = ball.addComponent<Rigidbody>();
        ball.addComponent<SphereCollider>().setRadius(0.05f);
        rb.setUseGravity(false);
        rb.setCollisionDetectionMode(c.mode);
        EXPECT_EQ(rb.collisionDetectionMode(), c.mode);
        // The start is x = 0 and the wall spans 4.95 to 5.05, so the first step would end at x = 8
        // without ever overlapping it. Three steps without a stop end near x = 24.
        rb.setVelocity({400, 0, 0});
        for (int i = 0; i < 3; ++i) s.world.step(0.02f);
        EXPECT_EQ(ball.transform().position().x < 5.0f, c.stopped) << static_cast<int>(c.mode);
        if (c.stopped) {
            // The ball's centre should rest near 4.95 - 0.05 = 4.9. The lower bound catches a ball
            // that is stopped well short of the wall.
            EXPECT_GT(ball.transform().position().x, 4.8f);
            EXPECT_LT(std::abs(rb.velocity().x), 5.0f);  // stopped, not just held back
        }
    }
}

TEST(PhysicsBodyFlags, SleepAndWake) {
    BodyScene s;
    Rigidbody& rb = s.body(s.object("B", {0, 10, 0}));
    // One step of gravity gives the body some fall speed first, so sleeping has to hold a body
    // that was already moving.
    s.world.step(0.02f);
    rb.sleep();
    EXPECT_TRUE(rb.isSleeping());
    float y = rb.position().y;
    for (int i = 0; i < 5; ++i) s.world.step(0.02f);
    EXPECT_FLOAT_EQ(rb.position().y, y);  // asleep in mid-air: gravity does not move it
    rb.wakeUp();
    EXPECT_FALSE(rb.isSleeping());
    for (int i = 0; i < 5; ++i) s.world.step(0.02f);
    // Five steps from rest fall about 0.06 m (9.81 * 0.02² * 15), well beyond the 0.01 m asked
    // for.
    EXPECT_LT(rb.position().y, y - 0.01f);
    rb.sleep();
    rb.addForce({0, 1, 0}, ForceMode::Impulse);  // a push wakes it
    // Sleep is checked after a step, so the push must keep the body awake through the simulation
    // and not merely flip a flag.
    s.world.step(0.02f);
    EXPECT_FALSE(rb.isSleeping());
}

// A ragdoll: bones with bodies under one root, switched kinematic with collisions off and back.
TEST(PhysicsRagdoll, BodiesOfAHierarchySwitchTogetherAndTakeOneVelocity) {
    BodyScene s;
    engine::GameObject& root = s.object("Root", {0, 5, 0});
    engine::GameObject& hips = s.object("Hips", {0, 5, 0}, &root);
    // The bones sit 1.2 m apart and their unit boxes are 1 m high, which leaves 0.2 m between
    // neighbours, so they do not push each other once collisions are back.
    engine::GameObject& spine = s.object("Spine", {0, 6.2f, 0}, &hips);
    engine::GameObject& head = s.object("Head", {0, 7.4f, 0}, &spine);
    Rigidbody* bones[] = {&s.body(hips), &s.body(spine), &s.body(head)};
    spine.setActive(false);  // inactive bones are switched too

    setBodiesKinematic(root, true, false);
    // Spine is active again before the ray below is cast; an inactive bone would be missed by the
    // ray whatever the switch had done to its collider.
    spine.setActive(true);
    for (Rigidbody* rb : bones) EXPECT_TRUE(rb->isKinematic()) << rb->gameObject().name();
    for (int i = 0; i < 5; ++i) s.world.step(0.02f);
    EXPECT_FLOAT_EQ(head.transform().position().y, 7.4f);    // kinematic: held
    EXPECT_FALSE(raycast(s.world, {0, 10, 0}, {0, -1, 0}));  // colliders off

    setBodiesKinematic(root, false, true);
    // Velocities are set once the bodies are dynamic again and read back before any step, so
    // gravity and damping cannot blur the exact comparison.
    setVelocityInChildren(root, {2, 0, 0}, {0, 1, 0});
    for (Rigidbody* rb : bones) {
        EXPECT_FALSE(rb->isKinematic());
        EXPECT_FLOAT_EQ(rb->velocity().x, 2.0f);
        EXPECT_FLOAT_EQ(rb->angularVelocity().y, 1.0f);
    }
    Hit hit;
    ASSERT_TRUE(raycast(s.world, {0, 10, 0}, {0, -1, 0}, &hit));
    // The ray comes from above, so the head, with its top at 7.4 + 0.5 = 7.9, is the first bone it
    // can meet.
    EXPECT_EQ(hit.rigidbody, bones[2]);
    s.world.step(0.02f);
    EXPECT_LT(head.transform().position().y, 7.4f);
}

TEST(PhysicsColliderShape, BoundsAndClosestPointOfBoxSphereCapsule) {
    BodyScene s;
    engine::GameObject& boxGo = s.object("Box", {0, 0, 0});
    boxGo.transform().setLocalScale({2, 1, 1});
    auto& box = boxGo.addComponent<BoxCollider>();
    box.setSize({1, 2, 3});  // world size 2 x 2 x 3
    engine::GameObject& sphereGo = s.object("Sphere", {10, 0, 0});
    auto& sphere = sphereGo.addComponent<SphereCollider>();
    sphere.setRadius(1.5f);
    sphere.setCenter({0, 1, 0});
    engine::GameObject& capGo = s.object("Capsule", {20, 0, 0});
    capGo.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));  // y axis onto -x
    auto& cap = capGo.addComponent<CapsuleCollider>();
    cap.setRadius(0.5f);
    cap.setHeight(3.0f);

    struct Case {
        Collider* c;
        glm::vec3 center, extents;
        glm::vec3 probe, closest;
    };
    // Expected values follow from the shapes. The sphere's centre is raised by 1, so its top is at
    // 1 + 1.5 = 2.5. The capsule's height of 3 includes its caps, which gives a half length of 1.5
    // along x and an end at 21.5. Its straight part reaches 1 m either side of x = 20, so a probe
    // at x = 20.5 lands on the side at y = 0.5.
    const Case cases[] = {
        {&box, {0, 0, 0}, {1, 1, 1.5f}, {5, 0.5f, 0}, {1, 0.5f, 0}},
        {&box, {0, 0, 0}, {1, 1, 1.5f}, {0.2f, 0.1f, 0.3f}, {0.2f, 0.1f, 0.3f}},  // inside: itself
        {&sphere, {10, 1, 0}, {1.5f, 1.5f, 1.5f}, {10, 5, 0}, {10, 2.5f, 0}},
        {&cap, {20, 0, 0}, {1.5f, 0.5f, 0.5f}, {25, 0, 0}, {21.5f, 0, 0}},        // past the cap's end
        {&cap, {20, 0, 0}, {1.5f, 0.5f, 0.5f}, {20.5f, 3, 0}, {20.5f, 0.5f, 0}},  // beside the side
    };
    for (const Case& c : cases) {
        // No step has run in this test, so bounds and closest points must already reflect the
        // transforms and sizes set above.
        engine::Bounds b = c.c->bounds();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(b.center[a], c.center[a], 0.02f) << c.c->gameObject().name() << " axis " << a;
            EXPECT_NEAR(b.extents[a], c.extents[a], 0.05f) << c.c->gameObject().name() << " axis " << a;
        }
        glm::vec3 p = c.c->closestPoint(c.probe);
        EXPECT_NEAR(glm::length(p - c.closest), 0.0f, 0.01f) << c.c->gameObject().name();
    }
}
