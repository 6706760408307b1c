// The character controller: a collider type of its own, and move() against static geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "physics/CharacterController.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"
#include "physics/WheelCollider.h"

using namespace physics;

namespace {

struct TriggerProbe : engine::Component {
    engine::Component* other = nullptr;
    void onTriggerEnter(engine::Component& c) override { other = &c; }
};

// A 20 m floor with its top at y = 0 and a controller (radius 0.3, height 2) standing on it at x = 0.
struct ControllerScene : ::testing::Test {
    engine::TypeRegistry reg;
    engine::World world{engine::WorldDesc{.registry = &reg, .echoLog = false}};
    engine::GameObject& player = world.createObject("Player");
    CharacterController* cc = nullptr;
    static constexpr float kSkin = 0.02f;

    void SetUp() override {
        registerTypes(reg);
        block("Floor", {0, -0.5f, 0}, {20, 1, 20});
        player.transform().setPosition({0, 1.0f + kSkin, 0});
        cc = &player.addComponent<CharacterController>();
        cc->radius_ = 0.3f;
        cc->height_ = 2.0f;
        cc->skinWidth_ = kSkin;
        cc->stepOffset_ = 0.3f;
        cc->setRadius(0.3f);  // rebuild the shape from the fields
        world.step(0.02f);
    }
    engine::GameObject& block(const char* name, glm::vec3 centre, glm::vec3 size) {
        engine::GameObject& go = world.createObject(name);
        go.transform().setPosition(centre);
        go.transform().setLocalScale(size);
        go.addComponent<BoxCollider>();
        return go;
    }
    glm::vec3 pos() const { return player.transform().position(); }
    float feet() const { return pos().y - 1.0f; }
    // Walks `total` along dir in 0.05 m moves with a little fall in each.
    int walk(glm::vec3 dir, float total) {
        int flags = 0;
        for (float done = 0.0f; done < total; done += 0.05f)
            flags = cc->move(dir * 0.05f + glm::vec3(0, -0.02f, 0));
        return flags;
    }
};

}  // namespace

TEST_F(ControllerScene, IsItsOwnColliderTypeInQueriesComponentsAndContacts) {
    engine::GameObject& pillar = world.createObject("Pillar");
    pillar.transform().setPosition({0, 1, 3});
    pillar.addComponent<CapsuleCollider>();
    engine::GameObject& car = world.createObject("Car");
    car.transform().setPosition({0, 1, -3});
    car.addComponent<Rigidbody>().setIsKinematic(true);
    car.addComponent<WheelCollider>();

    Hit hit;
    ASSERT_TRUE(raycast(world, {-5, 1, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_EQ(hit.collider->typeName(), "CharacterController");
    ASSERT_TRUE(raycast(world, {-5, 1, 3}, {1, 0, 0}, &hit));
    EXPECT_EQ(dynamic_cast<CharacterController*>(hit.collider), nullptr);
    EXPECT_NE(dynamic_cast<CapsuleCollider*>(hit.collider), nullptr);

    EXPECT_EQ(player.getComponent<CharacterController>(), cc);
    EXPECT_EQ(player.getComponent<CapsuleCollider>(), nullptr);
    EXPECT_EQ(player.getComponent<WheelCollider>(), nullptr);
    EXPECT_EQ(pillar.getComponent<CharacterController>(), nullptr);
    EXPECT_EQ(car.getComponent<CharacterController>(), nullptr);
    EXPECT_NE(car.getComponent<WheelCollider>(), nullptr);

    // A kinematic body's trigger sees the controller as what entered it.
    engine::GameObject& zone = world.createObject("Zone");
    zone.transform().setPosition({0, 1, 0});
    zone.addComponent<Rigidbody>().setIsKinematic(true);
    zone.addComponent<BoxCollider>().setIsTrigger(true);
    auto& probe = zone.addComponent<TriggerProbe>();
    world.step(0.02f);
    world.step(0.02f);
    ASSERT_NE(probe.other, nullptr);
    EXPECT_EQ(probe.other->typeName(), "CharacterController");

    // Designer fields by name.
    EXPECT_TRUE(reg.find("CharacterController")->isSubtypeOf(*reg.find("Collider")));
    EXPECT_TRUE(reg.setField(*cc, "stepOffset", engine::Value(0.4f)));
    EXPECT_FLOAT_EQ(cc->stepOffset_, 0.4f);
}

TEST_F(ControllerScene, StopsAtAWallAndSlidesAlongIt) {
    block("Wall", {2.5f, 2, 0}, {1, 4, 20});  // face at x = 2
    walk({1, 0, 0}, 4.0f);
    EXPECT_NEAR(pos().x, 2.0f - 0.3f - kSkin, 0.01f);
    EXPECT_EQ(cc->move({0.5f, 0, 0}) & CollidedSides, CollidedSides);

    // Pushing diagonally into the wall keeps x and slides along z.
    float x = pos().x;
    int flags = cc->move({1, -0.02f, 1});
    EXPECT_NEAR(pos().x, x, 0.01f);
    EXPECT_NEAR(pos().z, 1.0f, 0.02f);
    EXPECT_TRUE(flags & CollidedSides);
    EXPECT_TRUE(flags & CollidedBelow);
}

// Colliders of the controller's own subtree (a ragdoll's bones, something carried) are never
// obstacles, even outside the capsule; taken away from it, the same collider is one again.
TEST_F(ControllerScene, ItsOwnDescendantsCollidersAreNoObstacles) {
    engine::GameObject& carried = world.createObject("Carried", &player.transform());
    carried.transform().setLocalPosition({0.8f, 0, 0});  // sticks out in front, clear of the capsule
    carried.transform().setLocalScale({0.4f, 0.4f, 0.4f});
    carried.addComponent<BoxCollider>();
    int flags = walk({1, 0, 0}, 1.0f);
    EXPECT_NEAR(pos().x, 1.0f, 0.06f);
    EXPECT_FALSE(flags & CollidedSides);

    carried.transform().setParent(nullptr);  // left behind in front of the capsule
    carried.transform().setPosition(pos() + glm::vec3(0.8f, 0, 0));
    walk({1, 0, 0}, 1.0f);
    EXPECT_NEAR(pos().x, carried.transform().position().x - 0.2f - 0.3f - kSkin, 0.02f);
}

TEST_F(ControllerScene, FallsOntoTheFloorAndIsGroundedOnlyThere) {
    player.transform().setPosition({0, 3, 0});
    EXPECT_EQ(cc->move({0, -0.5f, 0}), CollidedNone);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_NEAR(feet(), 1.5f, 1e-4f);
    int flags = cc->move({0, -5, 0});
    EXPECT_EQ(flags, CollidedBelow);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(feet(), kSkin, 0.01f);

    // A ceiling stops a jump.
    block("Ceiling", {0, 3.5f, 0}, {4, 1, 4});  // underside at y = 3
    flags = cc->move({0, 2, 0});
    EXPECT_TRUE(flags & CollidedAbove);
    EXPECT_NEAR(pos().y + 1.0f, 3.0f - kSkin, 0.01f);

    // Non-finite moves are refused.
    glm::vec3 before = pos();
    EXPECT_EQ(cc->move({NAN, 0, 0}), CollidedNone);
    EXPECT_EQ(pos(), before);
}

TEST_F(ControllerScene, ClimbsStepsUpToTheStepOffset) {
    struct Case {
        float stepHeight;
        bool climbs;
    };
    for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.4f, false}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.stepHeight);
        player.transform().setPosition({0, 1.0f + kSkin, 0});
        engine::GameObject& stepBlock =
            block("Step", {3, c.stepHeight * 0.5f, 0}, {2, c.stepHeight, 4});  // x 2..4
        walk({1, 0, 0}, 3.0f);
        if (c.climbs) {
            EXPECT_NEAR(pos().x, 3.0f, 0.06f);
            EXPECT_NEAR(feet(), c.stepHeight + kSkin, 0.01f);
        } else {
            EXPECT_NEAR(pos().x, 2.0f - 0.3f - kSkin, 0.01f);
            EXPECT_NEAR(feet(), kSkin, 0.01f);
        }
        EXPECT_TRUE(cc->isGrounded());
        world.destroyImmediate(stepBlock);
    }
}

TEST_F(ControllerScene, WalksUpSlopesWithinTheLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20.0f, true}, Case{60.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        player.transform().setPosition({0, 1.0f + kSkin, 0});
        // A plank rising along +x whose top meets the floor near x = 1.
        float a = glm::radians(c.degrees);
        engine::GameObject& ramp = world.createObject("Ramp");
        ramp.transform().setLocalScale({8, 0.2f, 4});
        ramp.transform().setRotation(glm::angleAxis(a, glm::vec3(0, 0, 1)));
        ramp.transform().setPosition(glm::vec3(1, 0, 0) + glm::vec3(4 * std::cos(a), 4 * std::sin(a), 0) -
                                     glm::vec3(-std::sin(a), std::cos(a), 0) * 0.1f);
        ramp.addComponent<BoxCollider>();
        walk({1, 0, 0}, 3.0f);
        if (c.climbs)
            EXPECT_GT(feet(), 0.5f);
        else
            EXPECT_LT(feet(), 0.35f);
        world.destroyImmediate(ramp);
    }
}
