// The physics components inside an engine World: sync, write-back, calls after the step,
// queries through the world, the wheel collider.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"
#include "physics/WheelCollider.h"

using namespace physics;

namespace {


// Counts the contact and trigger calls its object receives and, when a journal is set, also writes
// them there with the fixed updates. Probes of one scene share the journal, so the order of its
// entries is the order of the calls across objects.
struct Probe : engine::Component {
    std::vector<std::string>* journal = nullptr;
    std::string name;
    // The starting value of -1 would itself pass an upper bound, so a test has to assert that an
    // enter happened before it compares this height.
    float heightAtEnter = -1.0f;
    int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    // Kept as a name and not as a pointer, so it can still be read after the other object is
    // destroyed.
    std::string lastTriggerOther;
    glm::vec3 impulse{0.0f};
    void add(const std::string& s) {
        if (journal) journal->push_back(name + " " + s);
    }
    void fixedUpdate() override { add("fixed"); }
    void onCollisionEnter(const engine::Collision& c) override {
        ++enters;
        // Read inside the callback, because the point is which pose the transform holds at the
        // moment of the call.
        heightAtEnter = transform().position().y;
        impulse = c.impulse;
        add("enter");
    }
    void onCollisionExit(const engine::Collision&) override {
        ++exits;
        add("exit");
    }
    void onTriggerEnter(engine::Component& other) override {
        ++triggerEnters;
        // The argument is the component that touched, so this is the name of the object carrying
        // the collider: "Hull" for a child collider, not the "Remote" that has the body.
        lastTriggerOther = other.gameObject().name();
        add("trigger enter");
    }
    void onTriggerExit(engine::Component&) override {
        ++triggerExits;
        add("trigger exit");
    }
};

// A fresh world for each test, with a floor 20 m square. Its unit box is scaled to 1 m height and
// centred at y = -0.5, so the top lies at y = 0 and a unit crate at rest has its centre at 0.5.
struct PhysicsScene : ::testing::Test {
    engine::World world{engine::WorldDesc{.echoLog = false}};
    std::vector<std::string> journal;
    engine::GameObject& floor = world.createObject("Floor");

    void SetUp() override {
        floor.transform().setPosition({0, -0.5f, 0});
        floor.transform().setLocalScale({20, 1, 20});
        floor.addComponent<BoxCollider>();
    }
    engine::GameObject& box(const char* name, glm::vec3 p, float mass = 1.0f) {
        engine::GameObject& go = world.createObject(name);
        go.transform().setPosition(p);
        auto& rb = go.addComponent<Rigidbody>();
        rb.setMass(mass);
        go.addComponent<BoxCollider>();
        return go;
    }
    // The object's name becomes the prefix of the journal entries, as in "Crate enter", which is
    // the text a test searches for.
    Probe& probe(engine::GameObject& go) {
        Probe& p = go.addComponent<Probe>();
        p.journal = &journal;
        p.name = go.name();
        return p;
    }
    // Steps are 20 ms long, so frames(50) is one second of simulated time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }
};

}  // namespace

TEST_F(PhysicsScene, BodiesFallWriteBackAndGetCallsAfterTheStep) {
    engine::GameObject& crate = box("Crate", {0, 2, 0}, 5.0f);
    Probe& p = probe(crate);
    // Falling 1.5 m takes about 0.55 s, or 28 steps; the rest of the 100 lets the crate settle.
    frames(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    ASSERT_EQ(p.enters, 1);
    // The call came after the step: the transform already holds the post-step pose.
    EXPECT_LT(p.heightAtEnter, 0.53f);
    auto enter = std::find(journal.begin(), journal.end(), "Crate enter");
    ASSERT_NE(enter, journal.end());
    // Only the crate has a probe here, so the entry before the first "enter" has to be its own
    // fixedUpdate from the same step. A second probe in this scene could put its lines in between.
    EXPECT_EQ(*(enter - 1), "Crate fixed");
    EXPECT_GT(p.impulse.y, 0.0f);

    // A transform write by game code reaches the body before the next step.
    crate.transform().setPosition({3, 4, 0});
    // A step that ignored the write would put the crate back at x = 0 and y = 0.5. When the write
    // is taken, it falls only a few millimetres, far less than the 0.1 m allowed. The jump also
    // ends the floor contact, hence the one exit.
    world.step(0.02f);
    EXPECT_NEAR(crate.transform().position().x, 3.0f, 1e-4f);
    EXPECT_GT(crate.transform().position().y, 3.9f);
    EXPECT_EQ(p.exits, 1);
}

TEST_F(PhysicsScene, KinematicCopyInTriggerAndExitOnDestroy) {
    engine::GameObject& zone = world.createObject("Zone");
    zone.transform().setPosition({10, 1, 0});
    zone.transform().setLocalScale({2, 2, 2});
    auto& zc = zone.addComponent<BoxCollider>();
    zc.setIsTrigger(true);
    Probe& zp = probe(zone);

    engine::GameObject& remote = world.createObject("Remote");
    remote.transform().setPosition({0, 1, 0});
    remote.addComponent<Rigidbody>().setIsKinematic(true);
    // The collider sits on a child without a body, so it belongs to the kinematic body on Remote.
    // That lets the test tell the collider's object from the body's object in the trigger calls.
    engine::GameObject& hull = world.createObject("Hull", &remote.transform());
    hull.addComponent<SphereCollider>();
    Probe& rp = probe(remote);

    // The zone covers x from 9 to 11, so these steps run with the hull well outside it, and the
    // enter can only come from the move that follows.
    frames(2);
    remote.transform().setPosition({10, 1, 0});  // moved by the network, not the integrator
    frames(1);
    EXPECT_EQ(zp.triggerEnters, 1);
    EXPECT_EQ(zp.lastTriggerOther, "Hull");
    EXPECT_EQ(rp.triggerEnters, 1);  // the body's object hears it too
    EXPECT_EQ(rp.lastTriggerOther, "Zone");
    // Staying inside must not report the same enter again.
    frames(3);
    EXPECT_EQ(zp.triggerEnters, 1);

    // The hull disappears while inside the zone, without ever moving out. The zone still gets its
    // exit within one frame, and the two further frames show that it is not repeated.
    world.destroy(hull);
    frames(1);
    EXPECT_EQ(zp.triggerExits, 1);
    frames(2);
    EXPECT_EQ(zp.triggerExits, 1);
}

TEST_F(PhysicsScene, DestroyFromACallbackIsSafe) {
    struct Breaker : engine::Component {
        void onCollisionEnter(const engine::Collision& c) override {
            engine::GameObject* other = c.gameObject.get();
            // The handle may be empty when the other object is already gone. The floor is left out
            // because A touches it from the start and would otherwise destroy it.
            if (!other || other->name() == "Floor") return;
            // The other object goes at once, in the middle of contact reporting, while this one is
            // only queued for removal. Whichever box is called first therefore removes both.
            world().destroyImmediate(*other);
            world().destroy(gameObject());
        }
    };
    engine::GameObject& a = box("A", {0, 0.5f, 0});
    a.addComponent<Breaker>();
    // B's underside starts at 1.1, 0.1 m above A's top, so it lands after about 0.14 s, well
    // within the 30 frames.
    engine::GameObject& b = box("B", {0, 1.6f, 0});
    b.addComponent<Breaker>();
    Probe& fp = probe(floor);
    frames(30);
    EXPECT_EQ(world.find("A"), nullptr);
    EXPECT_EQ(world.find("B"), nullptr);
    EXPECT_EQ(fp.exits, 1);  // A's contact with the floor ended with A
    // Runs on with both boxes gone, so that contact state still pointing at them would be used
    // here.
    frames(2);
}

TEST_F(PhysicsScene, QueriesThroughTheWorldUseLayerNames) {
    world.scenes().layers().setName(8, "Walls");
    engine::GameObject& wall = world.createObject("Wall");
    wall.setLayer(8);
    wall.transform().setPosition({0, 1, 5});
    wall.addComponent<BoxCollider>();
    engine::GameObject& ignored = world.createObject("Glass");
    ignored.setLayer(2);
    ignored.transform().setPosition({0, 1, 3});
    ignored.addComponent<BoxCollider>();

    Hit hit;
    // No mask is passed, and the ray goes past Glass on layer 2 at z = 3 to the wall, whose near
    // face is at 5 - 0.5 = 4.5.
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(&hit.collider->gameObject(), &wall);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The hit still holds the wall from the query before. A miss has to clear it, or a caller
    // would read a stale collider.
    EXPECT_FALSE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit, 100, layerMask(world, {"Default"})));
    EXPECT_EQ(hit.collider, nullptr);
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit, 100, kAllLayers));
    EXPECT_EQ(&hit.collider->gameObject(), &ignored);

    // Moved by game code: the next query sees it without a step.
    wall.transform().setPosition({0, 1, 8});
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit, 100, layerMask(world, {"Walls"})));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    EXPECT_EQ(overlapSphere(world, {0, 1, 8}, 0.2f).size(), 1u);
    // The sphere lies wholly inside the floor, between y = -0.3 and -0.1, so being enclosed counts
    // as overlap even though no surface is touched.
    EXPECT_TRUE(checkSphere(world, {0, -0.2f, 0}, 0.1f));
}

// Queries sync only what changed since the last sync: each kind of change must reach them.
TEST_F(PhysicsScene, QueriesSeeEveryKindOfChangeSinceTheLastSync) {
    world.scenes().layers().setName(8, "Walls");
    engine::GameObject& holder = world.createObject("Holder");  // no collider of its own
    engine::GameObject& post = world.createObject("Post", &holder.transform());
    post.transform().setLocalPosition({0, 1, 5});
    auto& postCollider = post.addComponent<BoxCollider>();
    // Starts 5 m to the side of the ray, so it plays no part until it is moved into the path
    // further down.
    engine::GameObject& lift = box("Lift", {5, 1, 0});
    lift.getComponent<Rigidbody>()->setIsKinematic(true);
    Hit hit;
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // Post's own local position does not change. Its near face moves from 4.5 to 6.5 only through
    // the parent.
    holder.transform().setPosition({0, 0, 2});  // an ancestor without a collider moves
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);

    // Shifts the shape and not the object: the box centre goes from z = 7 to 6 and its near face
    // to 5.5.
    postCollider.setCenter({0, 0, -1});
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);

    // The same masked query runs before and after the layer change, so nothing but the new layer
    // can turn the miss into a hit.
    EXPECT_FALSE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit, 100, layerMask(world, {"Walls"})));
    post.setLayer(8);
    EXPECT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit, 100, layerMask(world, {"Walls"})));

    frames(1);  // a step between writes and queries
    lift.transform().setPosition({0, 1, 2});  // a kinematic body moved by game code
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(&hit.collider->gameObject(), &lift);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // The steps must keep the written pose; writing an old body pose back would return the lift to
    // x = 5 and z = 0.
    frames(2);
    EXPECT_NEAR(lift.transform().position().z, 2.0f, 1e-4f);
    // Moving it away again must also free the old place, so that the ray reaches Post once more.
    lift.transform().setPosition({5, 1, 0});
    ASSERT_TRUE(raycast(world, {0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(&hit.collider->gameObject(), &post);
}

TEST_F(PhysicsScene, IgnoreSetOnInactiveCollidersHolds) {
    engine::GameObject& crate = box("Crate", {0, 2, 0});
    crate.setActive(false);
    engine::GameObject& hitbox = world.createObject("Hitbox");
    hitbox.setActive(false);
    auto& hb = hitbox.addComponent<SphereCollider>();
    // The crate is inactive while the pair is set, so the setting has to outlast the activation
    // below. The question on the next line swaps the two colliders, since the order of a pair must
    // not matter.
    ignoreCollision(*crate.getComponent<Collider>(), *floor.getComponent<Collider>());
    EXPECT_TRUE(getIgnoreCollision(*floor.getComponent<Collider>(), *crate.getComponent<Collider>()));
    (void)hb;
    crate.setActive(true);
    // 1.2 s of free fall is about 7 m, which takes the crate far below the floor; had the pair
    // collided, it would rest at 0.5.
    frames(60);
    EXPECT_LT(crate.transform().position().y, -1.0f);
}

TEST_F(PhysicsScene, RegisteredTypesLoadByName) {
    // Types are registered in the world's own registry first, because the creation by name and the
    // field write below look them up there.
    registerTypes(world.registry());
    engine::GameObject& go = world.createObject("ByName");
    engine::Component* c = go.addComponent("BoxCollider");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<BoxCollider*>(c), nullptr);
    EXPECT_TRUE(world.registry().setField(*c, "size", engine::Value(glm::vec3(2, 3, 4))));
    EXPECT_EQ(static_cast<BoxCollider*>(c)->size_, glm::vec3(2, 3, 4));
    EXPECT_NE(world.registry().find("WheelCollider"), nullptr);
    EXPECT_TRUE(world.registry().find("WheelCollider")->isSubtypeOf(*world.registry().find("Collider")));
}

// A 1200 kg box car on four wheels.
struct Car {
    // Plain pointers to objects and components that live in the world; they are good only as long
    // as the world keeps the car.
    engine::GameObject* root;
    std::vector<WheelCollider*> wheels;
};
static Car makeCar(engine::World& world) {
    Car car;
    car.root = &world.createObject("Car");
    car.root->transform().setPosition({0, 1.0f, 0});
    auto& rb = car.root->addComponent<Rigidbody>();
    rb.setMass(1200.0f);
    auto& body = car.root->addComponent<BoxCollider>();
    body.setSize({1.6f, 0.5f, 4.0f});
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& w = world.createObject("Wheel", &car.root->transform());
        // The low bit of i picks the side and i < 2 the front, so 0 is {-0.8, 1.4} and 3 is {0.8,
        // -1.4} in x and z. Each wheel object starts at height 1.0 - 0.2 = 0.8.
        w.transform().setLocalPosition({i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.4f : -1.4f});
        auto& wc = w.addComponent<WheelCollider>();
        wc.radius_ = 0.35f;
        wc.suspensionDistance_ = 0.3f;
        car.wheels.push_back(&wc);
    }
    return car;
}

TEST_F(PhysicsScene, WheelColliderStandsOnItsSuspensionAndRollsUnderTorque) {
    // The usual floor ends 10 m from the centre, and the powered run and braking could carry the
    // car over the edge. The height scale stays 1, so the top is still at y = 0.
    floor.transform().setLocalScale({400, 1, 400});
    Car car = makeCar(world);
    frames(200);
    auto* rb = car.root->getComponent<Rigidbody>();
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    for (WheelCollider* w : car.wheels) {
        EXPECT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        // At rest the four springs share the weight: 1200 * 9.81 / 4 = 2943 N each. The wide
        // tolerance leaves room for an uneven share between wheels.
        EXPECT_NEAR(hit.force, 1200.0f * 9.81f / 4.0f, 300.0f);
        EXPECT_GT(w->compression(), 0.0f);
        EXPECT_LT(w->compression(), 0.3f);
        EXPECT_NEAR(w->rpm(), 0.0f, 1.0f);
        EXPECT_EQ(hit.collider, floor.getComponent<Collider>());
        glm::vec3 p;
        glm::quat q;
        w->getWorldPose(p, q);
        // A wheel of radius 0.35 standing on a floor at y = 0 has its centre at 0.35.
        EXPECT_NEAR(p.y, 0.35f, 0.03f);
    }
    float z0 = car.root->transform().position().z;
    float restHeight = car.root->transform().position().y;
    // 400 Nm at a radius of 0.35 m is about 1140 N per wheel, or roughly 3.8 m/s² for the whole
    // car. The limits below ask for much less than two seconds of that could give.
    for (WheelCollider* w : car.wheels) w->setMotorTorque(400.0f);
    frames(100);
    EXPECT_GT(car.root->transform().position().z - z0, 1.0f);
    EXPECT_GT(rb->velocity().z, 1.0f);
    for (WheelCollider* w : car.wheels) EXPECT_GT(w->rpm(), 10.0f);
    // Brakes bring it to rest without rolling back.
    for (WheelCollider* w : car.wheels) {
        w->setMotorTorque(0.0f);
        w->setBrakeTorque(3000.0f);
    }
    frames(200);
    // The absolute value also catches a car that the brakes push backwards.
    EXPECT_LT(std::abs(rb->velocity().z), 0.05f);
    EXPECT_NEAR(car.root->transform().position().y, restHeight, 0.02f);
}

// A 2 x 2 m mesh quad at height 1 (local), scaled by its transform: bodies and rays meet the
// scaled surface; a mirroring scale keeps the top face up; a later scale change reaches Bullet.
TEST(PhysicsMeshScale, MeshColliderHonoursTheLossyScale) {
    struct Case {
        glm::vec3 scale;
        bool parentScaled;  // the scale comes from a parent
        float surfaceY;
    };
    for (const Case& c : {Case{{10, 1, 10}, false, 1.0f}, Case{{10, 2, 10}, false, 2.0f},
                          Case{{-10, 1, 10}, false, 1.0f}, Case{{10, 0.5f, 10}, true, 0.5f}}) {
        engine::World world{engine::WorldDesc{.echoLog = false}};
        engine::GameObject& ground = world.createObject("Ground");
        engine::GameObject* meshObject = &ground;
        // In this case the scale is put on the parent alone, so the mesh object's local scale
        // stays 1 and only the combined scale gives the right surface.
        if (c.parentScaled) {
            meshObject = &world.createObject("Mesh");
            meshObject->transform().setParent(&ground.transform(), false);
        }
        ground.transform().setLocalScale(c.scale);
        auto& mc = meshObject->addComponent<MeshCollider>();
        // The corners are ordered so that both triangles face +y. A negative x scale reverses that
        // order, which is what the check of the hit normal guards against.
        mc.setMesh({.vertices = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, .indices = {0, 2, 1, 0, 3, 2}});
        engine::GameObject& box = world.createObject("Box");
        box.transform().setPosition({6, 4, 6});  // outside the unscaled quad
        box.addComponent<Rigidbody>();
        box.addComponent<BoxCollider>();
        for (int i = 0; i < 100; ++i) world.step(0.02f);
        EXPECT_NEAR(box.transform().position().y, c.surfaceY + 0.5f, 0.03f) << c.scale.x << " " << c.scale.y;
        Hit hit;
        // Cast at x = -8, z = 3, away from the box at x = 6, z = 6 but still outside the unscaled
        // quad, so only the scaled mesh can answer.
        ASSERT_TRUE(raycast(world, {-8, 10, 3}, {0, -1, 0}, &hit)) << c.scale.x;
        EXPECT_NEAR(hit.point.y, c.surfaceY, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        EXPECT_EQ(hit.collider, &mc);

        // Shrunk at run time: the box is no longer over the mesh and falls.
        ground.transform().setLocalScale({2, c.scale.y, 2});
        for (int i = 0; i < 50; ++i) world.step(0.02f);
        EXPECT_LT(box.transform().position().y, c.surfaceY - 1.0f) << c.scale.x;
    }
}

// A fast body with continuous detection passes through a collider whose contact with it is
// cancelled: the motion clamp skips such pairs as the step does, and still stops at the others.
TEST_F(PhysicsScene, FastBodyPassesWhereItsContactIsCancelled) {
    struct Case {
        const char* name;
        void (*cancel)(Collider& ball, Collider& capsule);
        bool passes;
    };
    // Each cancel function receives the ball first and the capsule second. A filter is called with
    // its own collider first, and returning false cancels the contact; one side's refusal is
    // enough, so both sides are tried.
    const Case cases[] = {
        {"contact kept", [](Collider&, Collider&) {}, false},
        {"pair ignored", [](Collider& a, Collider& b) { ignoreCollision(a, b); }, true},
        {"filter on the ball", [](Collider& a, Collider& b) {
             Collider* capsule = &b;
             a.setContactFilter([capsule](Collider&, Collider& other) { return &other != capsule; });
         }, true},
        {"filter on the capsule", [](Collider& a, Collider& b) {
             Collider* ball = &a;
             b.setContactFilter([ball](Collider&, Collider& other) { return &other != ball; });
         }, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one world and leave their objects behind, so each gets a lane 40 m from
        // the last.
        x += 40.0f;
        engine::GameObject& capsuleObject = world.createObject("Capsule");
        capsuleObject.transform().setPosition({x, 1, 5});
        auto& capsule = capsuleObject.addComponent<CapsuleCollider>();
        engine::GameObject& ballObject = world.createObject("Ball");
        ballObject.transform().setPosition({x, 1, 0});
        auto& rb = ballObject.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setCollisionDetectionMode(CollisionDetection::Continuous);
        auto& ball = ballObject.addComponent<SphereCollider>();
        ball.setRadius(0.05f);
        c.cancel(ball, capsule);
        rb.setVelocity({0, 0, 100});
        // At 100 m/s a step covers 2 m, so the third goes from z = 4 to 6, across the capsule's
        // axis at 5. Five free steps end near z = 10.
        frames(5);
        const float z = ballObject.transform().position().z;
        if (c.passes) {
            EXPECT_GT(z, 9.0f);
            // The speed must be untouched too: a cancelled pair may not slow the ball in passing.
            EXPECT_NEAR(rb.velocity().z, 100.0f, 1e-3f);
        } else {
            EXPECT_LT(z, 5.0f);
        }
    }
}
