// The Bullet-facing world on its own: forces, centre of mass, events, queries, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/util/Log.h"
#include "physics/PhysicsWorld.h"

using namespace physics;

namespace {

// The step length passed to world.step throughout these tests. Expected values are derived from
// it: a force of 10 on 2 kg gives 10 * 0.02 / 2 = 0.1 m/s in one step.
constexpr float kDt = 0.02f;

// Keeps a copy of each event next to a text log in arrival order, so a test can check the payload,
// the sequence and the number of events after the step that raised them.
struct Recorder : EventListener {
    std::vector<std::string> log;
    std::vector<ContactEvent> contacts;
    std::vector<TriggerEvent> triggers;
    // Optional hook, empty unless a test sets it. It lets a test run code while the world is still
    // dispatching.
    std::function<void(const ContactEvent&)> onContactFn;
    static const char* phase(EventPhase p) { return p == EventPhase::Enter ? "enter" : p == EventPhase::Stay ? "stay" : "exit"; }
    void onContact(const ContactEvent& e) override {
        // Recording comes before the hook, so the event is already in contacts and log when the
        // hook runs, even if the hook destroys the colliders involved.
        contacts.push_back(e);
        log.push_back(std::string("contact ") + phase(e.phase));
        if (onContactFn) onContactFn(e);
    }
    void onTrigger(const TriggerEvent& e) override {
        triggers.push_back(e);
        log.push_back(std::string("trigger ") + phase(e.phase));
    }
    // Matches whole entries, so the argument has to be spelt as the callbacks build it, for
    // example "contact enter" or "trigger exit".
    int count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

// A world with a 20 x 20 m static floor (top at y = 0), optionally a triangle mesh.
struct Scene {
    // Declared before world, which is given its address: members are built in order and destroyed
    // in reverse, so the log exists before the world and outlasts it.
    engine::Log log{engine::LogDesc{.console = false}};
    PhysicsWorld world{PhysicsWorldDesc{.log = &log}};
    ColliderHandle floor;
    // A member rather than a local of the constructor, because the shape description holds only a
    // pointer to it.
    MeshData mesh;

    explicit Scene(bool meshFloor = false) {
        if (meshFloor) {
            // Four corners at y = 0, split into two triangles by the indices below. The surface
            // has no thickness, unlike the box floor.
            mesh.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
            // Wound so the top faces up in this world's left-handed frame (front faces hit by rays).
            mesh.indices = {0, 2, 1, 0, 3, 2};
            floor = world.createCollider({.shape = {.type = ShapeType::TriangleMesh, .mesh = &mesh}});
        } else {
            // Size is the full extent, so a height of 1 centred at y = -0.5 puts the top at y = 0.
            // With no body given, the collider is static.
            floor = world.createCollider({.shape = {.type = ShapeType::Box, .size = {20, 1, 20}}, .position = {0, -0.5f, 0}});
        }
    }
    // Creates a dynamic body with one box collider centred on its origin, so a unit box at rest on
    // the floor has position.y = 0.5. Only the body handle is returned; tests that need the
    // collider look it up with a ray.
    BodyHandle box(glm::vec3 p, float mass = 1.0f, glm::vec3 size = glm::vec3(1.0f), int layer = 0) {
        BodyHandle b = world.createBody({.position = p, .mass = mass});
        world.createCollider({.shape = {.type = ShapeType::Box, .size = size}, .body = b, .layer = layer});
        return b;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
};

}  // namespace

TEST(PhysicsForces, ModesChangeVelocityByTheirRule) {
    struct Case {
        ForceMode mode;
        float mass;
        float dv;  // expected change for an input of 10 along x
    };
    // Force and Acceleration are multiplied by the step, Force and Impulse are divided by the
    // mass. Masses on both sides of 1 make a missing or inverted division show: Force gives 0.1
    // m/s at 2 kg and 0.4 m/s at 0.5 kg.
    const Case cases[] = {
        {ForceMode::Force, 2.0f, 10.0f * kDt / 2.0f},
        {ForceMode::Acceleration, 2.0f, 10.0f * kDt},
        {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 2.0f, 10.0f},
        {ForceMode::Force, 0.5f, 10.0f * kDt / 0.5f},
        {ForceMode::VelocityChange, 0.5f, 10.0f},
    };
    for (const Case& c : cases) {
        // A fresh world without gravity for each case, so the body starts at rest and its velocity
        // after one step is the change itself.
        PhysicsWorld w({.gravity = {0, 0, 0}});
        BodyHandle b = w.createBody({.mass = c.mass, .angularDrag = 0.0f});
        w.createCollider({.shape = {.type = ShapeType::Sphere, .radius = 0.5f}, .body = b});
        w.addForce(b, {10, 0, 0}, c.mode);
        w.step(kDt);
        EXPECT_NEAR(w.velocity(b).x, c.dv, 1e-4f) << int(c.mode) << " mass " << c.mass;

        // Torque: force and impulse go through the inertia (solid sphere 0.4 m r^2).
        PhysicsWorld w2({.gravity = {0, 0, 0}});
        // The cap is raised far above the largest expected spin, 1 / 0.2 = 5 rad/s for the impulse
        // on 2 kg, so clamping cannot distort the result.
        BodyHandle s = w2.createBody({.mass = c.mass, .angularDrag = 0.0f, .maxAngularVelocity = 1000.0f});
        w2.createCollider({.shape = {.type = ShapeType::Sphere, .radius = 0.5f}, .body = s});
        // 0.25 is r^2 for the radius of 0.5: 2 kg gives an inertia of 0.2, 0.5 kg gives 0.05.
        float inertia = 0.4f * c.mass * 0.25f;
        bool scaled = c.mode == ForceMode::Force || c.mode == ForceMode::Impulse;
        w2.addTorque(s, {0, 1, 0}, c.mode);
        w2.step(kDt);
        // The numerator is the step for the continuous modes and 1 for the instant ones; the
        // divisor is the inertia for the modes that depend on it. Results run from 0.02 to 5
        // rad/s, hence the relative tolerance below.
        float expected = (c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration ? kDt : 1.0f) /
                         (scaled ? inertia : 1.0f);
        EXPECT_NEAR(w2.angularVelocity(s).y, expected, expected * 1e-3f) << int(c.mode);
    }
}

TEST(PhysicsForces, VelocityWriteKeepsPendingForceAndForceAtPointSpins) {
    PhysicsWorld w({.gravity = {0, 0, 0}});
    BodyHandle b = w.createBody({.mass = 1.0f, .angularDrag = 0.0f});
    w.createCollider({.shape = {.type = ShapeType::Sphere}, .body = b});
    // Stays pending until the step. The velocity write that follows must replace the velocity
    // without discarding this force.
    w.addForce(b, {0, 0, 50});
    w.setVelocity(b, {1, 0, 0});
    EXPECT_EQ(w.velocity(b), glm::vec3(1, 0, 0));  // at once
    w.step(kDt);
    EXPECT_NEAR(w.velocity(b).x, 1.0f, 1e-5f);
    // The force along z adds 50 * 0.02 / 1 kg = 1 m/s, while x keeps the written value.
    EXPECT_NEAR(w.velocity(b).z, 50 * kDt, 1e-5f);

    // Off-centre impulse: linear and angular change; point velocity = v + w x r.
    w.setVelocity(b, {0, 0, 0});
    // The angular impulse is r x J = (0.5, 0, 0) x (0, 0, 1) = (0, -0.5, 0), so the spin is about
    // y. The check below takes the magnitude and leaves the sign open.
    w.addForceAtPosition(b, {0, 0, 1}, w.position(b) + glm::vec3(0.5f, 0, 0), ForceMode::Impulse);
    w.step(kDt);
    glm::vec3 wv = w.angularVelocity(b);
    EXPECT_GT(std::abs(wv.y), 1.0f);
    // Taken from the centre of mass after the step, because the impulse has moved the body and an
    // older point would have a different arm.
    glm::vec3 p = w.worldCenterOfMass(b) + glm::vec3(0.5f, 0, 0);
    glm::vec3 expected = w.velocity(b) + glm::cross(wv, glm::vec3(0.5f, 0, 0));
    EXPECT_NEAR(glm::length(w.pointVelocity(b, p) - expected), 0.0f, 1e-5f);
}

TEST(PhysicsForces, DragDividesVelocityEachStep) {
    PhysicsWorld w({.gravity = {0, 0, 0}});
    BodyHandle b = w.createBody({.drag = 0.5f});
    w.createCollider({.shape = {.type = ShapeType::Sphere}, .body = b});
    w.setVelocity(b, {10, 0, 0});
    w.step(kDt);
    // 10 / 1.01 = 9.90099. Multiplying by (1 - 0.01) would give 9.9, which is off by about 0.001,
    // so the tolerance of 1e-4 tells the two formulas apart.
    EXPECT_NEAR(w.velocity(b).x, 10.0f / (1.0f + kDt * 0.5f), 1e-4f);
}

TEST(PhysicsWorld, SameInputsGiveSameStateEveryStep) {
    auto build = [](Scene& s) {
        for (int i = 0; i < 12; ++i) {
            // Neighbours are 0.7 m apart in x, less than the box width of 1 m, and 1.1 m apart in
            // height. The boxes start clear of each other but land on one another, which gives the
            // solver many contacts to order. i / 4 is an integer division, so z takes three
            // values.
            BodyHandle b = s.box({(i % 4) * 0.7f - 1.0f, 1.0f + i * 1.1f, (i / 4) * 0.3f}, 1.0f + i * 0.1f);
            s.world.setAngularVelocity(b, {0.1f * i, 0.2f, 0});
        }
    };
    // Both scenes are built by the same calls in the same order; creation order is part of the
    // input being compared.
    Scene a(true), b(true);
    build(a);
    build(b);
    for (int i = 0; i < 200; ++i) {
        a.world.step(kDt);
        b.world.step(kDt);
        // Compared after each step and not just at the end, so the failure names the first step at
        // which the two worlds part.
        ASSERT_EQ(a.world.stateHash(), b.world.stateHash()) << "step " << i;
    }
}

TEST(PhysicsEvents, ContactEnterStayExitAfterTheStepWithImpulse) {
    Scene s;
    Recorder rec;
    s.world.setListener(&rec);
    // Dropped from 1.25 m above rest: meets the floor at about sqrt(2 g h) = 4.95 m/s.
    BodyHandle b = s.box({0, 1.75f, 0}, 3.0f);
    uint64_t stepsAtEvent = 0;
    rec.onContactFn = [&](const ContactEvent&) {
        // Read inside the callback and compared after the step returns: equal values mean the step
        // had already been counted when the event was dispatched.
        stepsAtEvent = s.world.stepCount();
        EXPECT_TRUE(s.world.stepping());  // inside the dispatch, not the integration
    };
    int enterStep = -1;
    // Falling 1.25 m takes about 0.5 s, or some 25 steps, so 60 leaves room. The loop ends on the
    // step of the first contact, which leaves that enter event last in the recorder.
    for (int i = 0; i < 60 && enterStep < 0; ++i) {
        s.world.step(kDt);
        if (rec.count("contact enter") == 1) enterStep = i;
    }
    ASSERT_GE(enterStep, 0);
    EXPECT_EQ(stepsAtEvent, s.world.stepCount());
    const ContactEvent& enter = rec.contacts.back();
    ASSERT_FALSE(enter.points.empty());
    // The box may be either side of the pair. Impulse and normal are given as seen by A, so they
    // are negated when the box is B.
    bool bodyIsA = enter.bodyA == b;
    glm::vec3 onBody = bodyIsA ? enter.impulse : -enter.impulse;
    // Stopping 3 kg at 4.95 m/s takes 14.85 N s. A quarter either way is allowed, since the speed
    // at contact depends on where the step falls.
    EXPECT_NEAR(onBody.y, 3.0f * 4.95f, 3.0f * 4.95f * 0.25f);
    EXPECT_LT(std::abs(bodyIsA ? enter.relativeVelocity.y : -enter.relativeVelocity.y) - 4.95f, 0.6f);
    glm::vec3 n = bodyIsA ? enter.points[0].normal : -enter.points[0].normal;
    // The normal on the box's side points up, away from the floor.
    EXPECT_NEAR(n.y, 1.0f, 1e-3f);

    s.steps(30);
    // Close to one stay event per step is expected over these 30 steps; the lower bound leaves
    // room for a few without one.
    EXPECT_GT(rec.count("contact stay"), 20);
    // Resting: the per-step impulse carries the weight.
    glm::vec3 rest = rec.contacts.back().bodyA == b ? rec.contacts.back().impulse : -rec.contacts.back().impulse;
    // 3 * 9.81 * 0.02 = 0.589 N s: in each step the floor cancels what gravity adds.
    EXPECT_NEAR(rest.y, 3.0f * 9.81f * kDt, 0.1f);
    // Moving the box away does not raise the exit by itself here; the event is looked for after
    // the next step.
    s.world.setPosition(b, {0, 5, 0});
    s.world.step(kDt);
    EXPECT_EQ(rec.log.back(), "contact exit");
}

TEST(PhysicsEvents, DestroyInsideCallbackIsQueuedAndExitsKeepUserData) {
    Scene s;
    Recorder rec;
    s.world.setListener(&rec);
    BodyHandle b = s.world.createBody({.position = {0, 0.5f, 0}});
    // The tag identifies this collider in the exit event, which is reported once its destruction
    // has been requested.
    ColliderHandle c = s.world.createCollider({.shape = {.type = ShapeType::Box}, .body = b, .userData = 77});
    bool stillValidInside = false;
    rec.onContactFn = [&](const ContactEvent& e) {
        // Without this the exit event would run the destroy calls a second time.
        if (e.phase != EventPhase::Enter) return;
        s.world.destroyCollider(c);
        s.world.destroyBody(b);
        // Both handles must still be valid straight after the destroy calls, because destruction
        // waits until the dispatch is over. The checks after the steps show that it did happen.
        stillValidInside = s.world.valid(c) && s.world.valid(b);
    };
    s.steps(5);
    EXPECT_TRUE(stillValidInside);
    EXPECT_FALSE(s.world.valid(c));
    EXPECT_FALSE(s.world.valid(b));
    ASSERT_GE(rec.contacts.size(), 2u);
    const ContactEvent& exit = rec.contacts.back();
    EXPECT_EQ(exit.phase, EventPhase::Exit);
    // Either side may be the destroyed collider, as the order within a pair is not assumed.
    EXPECT_TRUE(exit.userA == 77 || exit.userB == 77);
    EXPECT_EQ(rec.count("contact exit"), 1);
    s.steps(3);
    // Further steps must not repeat the exit: the pair has to be forgotten once it has been
    // reported.
    EXPECT_EQ(rec.count("contact exit"), 1);
}

TEST(PhysicsEvents, KinematicBodyInStaticTriggerAndSynthesisedExits) {
    Scene s;
    Recorder rec;
    s.world.setListener(&rec);
    // Without a body the zone is static. It spans x from 4 to 6 and y from 1 to 3, clear of the
    // floor, so the floor raises no trigger events with it.
    ColliderHandle zone = s.world.createCollider(
        {.shape = {.type = ShapeType::Box, .size = {2, 2, 2}}, .position = {5, 2, 0}, .isTrigger = true});
    // Neither partner is dynamic here, a pairing that physics engines often leave out, yet the
    // trigger has to report it.
    BodyHandle k = s.world.createBody({.position = {0, 2, 0}, .kinematic = true});
    ColliderHandle kc = s.world.createCollider({.shape = {.type = ShapeType::Sphere}, .body = k});
    s.steps(2);
    EXPECT_EQ(rec.count("trigger enter"), 0);
    s.world.setPosition(k, {5, 2, 0});
    s.world.step(kDt);
    ASSERT_EQ(rec.count("trigger enter"), 1);
    EXPECT_EQ(rec.triggers.back().trigger, zone);
    EXPECT_EQ(rec.triggers.back().other, kc);
    s.steps(3);
    // One stay per step after the step that reported the enter.
    EXPECT_EQ(rec.count("trigger stay"), 3);
    // Disabling the collider ends the overlap at once; enabling starts it again.
    s.world.setEnabled(kc, false);
    // The exit is raised inside setEnabled, without a step. Starting the overlap again does need
    // one, as the next lines show.
    EXPECT_EQ(rec.log.back(), "trigger exit");
    s.world.setEnabled(kc, true);
    s.world.step(kDt);
    EXPECT_EQ(rec.count("trigger enter"), 2);
    // A layer change and a pair ignore also end it.
    s.world.setLayer(kc, 3);
    EXPECT_EQ(rec.count("trigger exit"), 2);
    s.world.step(kDt);
    // Ends the overlap for good: two more steps bring neither another enter nor another exit. The
    // three enters come from the move, the re-enabling and the layer change.
    s.world.ignoreCollision(kc, zone);
    EXPECT_EQ(rec.count("trigger exit"), 3);
    s.steps(2);
    EXPECT_EQ(rec.count("trigger exit"), 3);
    EXPECT_EQ(rec.count("trigger enter"), 3);
}

TEST(PhysicsBodies, KinematicMovePushesDynamicAndSwitchesStartFromRest) {
    Scene s;
    BodyHandle pusher = s.world.createBody({.position = {-2, 0.5f, 0}, .kinematic = true});
    s.world.createCollider({.shape = {.type = ShapeType::Box}, .body = pusher});
    BodyHandle box = s.box({0, 0.5f, 0});
    s.steps(10);
    for (int i = 0; i < 50; ++i) {
        // 0.05 m per step is 2.5 m/s. The last position is -2 + 49 * 0.05 = 0.45, beyond where the
        // box's centre stood, so the box must have been pushed along.
        s.world.setPosition(pusher, {-2.0f + i * 0.05f, 0.5f, 0});
        s.world.step(kDt);
    }
    EXPECT_GT(s.world.position(box).x, 0.5f);
    EXPECT_NEAR(s.world.position(pusher).y, 0.5f, 1e-5f);  // never moved by contacts

    s.world.setVelocity(box, {3, 0, 0});
    s.world.setKinematic(box, true);
    // Turning kinematic drops the velocity of 3 m/s at once.
    EXPECT_EQ(s.world.velocity(box), glm::vec3(0.0f));
    glm::vec3 parked = s.world.position(box);
    s.steps(5);
    // Exact equality: neither gravity nor the earlier velocity may move the parked body, even
    // slightly.
    EXPECT_EQ(s.world.position(box), parked);
    s.world.setKinematic(box, false);
    s.world.setVelocity(box, {0, -0.1f, 0});  // written after the switch: stands
    EXPECT_EQ(s.world.velocity(box), glm::vec3(0, -0.1f, 0));
}

TEST(PhysicsBodies, CentreOfMassDefaultsToCollidersAndMovesWithoutMovingThePose) {
    Scene s;
    BodyHandle b = s.world.createBody({.position = {0, 0.5f, 0}});
    s.world.createCollider({.shape = {.type = ShapeType::Box, .size = {1, 1, 1}}, .body = b, .localPosition = {-1, 0, 0}});
    s.world.createCollider({.shape = {.type = ShapeType::Box, .size = {2, 1, 1}}, .body = b, .localPosition = {1, 0, 0}});
    // Volume weighted: (1 * -1 + 2 * 1) / 3.
    EXPECT_NEAR(s.world.centerOfMass(b).x, 1.0f / 3.0f, 1e-5f);
    // One second of simulation lets the body settle before its pose is taken as the reference.
    s.steps(50);
    glm::vec3 before = s.world.position(b);
    glm::quat rot = s.world.rotation(b);
    for (int i = 0; i < 100; ++i) {
        // The centre cycles through x = 0, 0.1 and 0.2, well within the base that runs from -1.5
        // to 2, so the body has no reason to tip and a change of pose must come from the setter.
        glm::vec3 com{0.1f * (i % 3), -0.2f, 0.0f};
        s.world.setCenterOfMass(b, com);
        // Bullet keeps a body's transform at its centre of mass, so moving the centre means
        // re-deriving that transform. An error there would show as a jump here, before the step,
        // and would add up over 100 rounds.
        EXPECT_NEAR(glm::length(s.world.position(b) - before), 0.0f, 2e-3f) << i;
        EXPECT_EQ(s.world.centerOfMass(b), com);
        s.world.step(kDt);
    }
    EXPECT_NEAR(glm::length(s.world.position(b) - before), 0.0f, 5e-3f);
    // The absolute value is taken because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(s.world.rotation(b), rot)), 1.0f, 1e-4f);
    // The body is still upright, so the local offset of -0.2 carries over to world y unchanged.
    EXPECT_NEAR(s.world.worldCenterOfMass(b).y, s.world.position(b).y - 0.2f, 1e-4f);
}

TEST(PhysicsBodies, NonFiniteInputIsRefusedAndLogged) {
    Scene s;
    BodyHandle b = s.box({0, 3, 0});
    // A known finite state that the refused calls below must leave as it is.
    s.world.setVelocity(b, {1, 2, 3});
    const float nan = std::nanf("");
    const float inf = INFINITY;
    s.world.setVelocity(b, {nan, 0, 0});
    s.world.addForce(b, {0, inf, 0});
    s.world.setPosition(b, {0, nan, 0});
    s.world.setCenterOfMass(b, {inf, 0, 0});
    s.world.setMass(b, nan);
    s.world.setGravity({0, nan, 0});
    // A refused creation returns a handle that tests as false.
    EXPECT_FALSE(s.world.createBody({.position = {nan, 0, 0}}));
    EXPECT_FALSE(s.world.createCollider({.shape = {.type = ShapeType::Sphere, .radius = inf}}));
    // No step has run since the values were set, so exact equality is right.
    EXPECT_EQ(s.world.velocity(b), glm::vec3(1, 2, 3));
    EXPECT_EQ(s.world.position(b), glm::vec3(0, 3, 0));
    EXPECT_EQ(s.world.mass(b), 1.0f);
    EXPECT_EQ(s.world.gravity(), glm::vec3(0, -9.81f, 0));
    // One warning for each of the eight refused calls above, counting the two creations.
    EXPECT_GE(s.log.count(engine::LogLevel::Warning), 8u);
    EXPECT_TRUE(s.log.contains("[Physics] Non-finite velocity refused"));
    // A pending force cannot be read back, so the step is what would bring out an infinite force
    // that had been accepted.
    s.world.step(kDt);
    EXPECT_TRUE(std::isfinite(s.world.position(b).y));
}

TEST(PhysicsQueries, MasksTriggersAndStartInsideRule) {
    Scene s(true);
    // Along the ray at y = 1 the near faces lie at x = 0.5 (trigger), 2.5 (layer 2) and 4.5 (layer
    // 3). From the start at x = -3 that gives distances of 3.5, 5.5 and 7.5.
    ColliderHandle wall3 = s.world.createCollider(
        {.shape = {.type = ShapeType::Box, .size = {1, 4, 4}}, .position = {5, 1, 0}, .layer = 3});
    ColliderHandle wall2 = s.world.createCollider(
        {.shape = {.type = ShapeType::Box, .size = {1, 4, 4}}, .position = {3, 1, 0}, .layer = 2});
    ColliderHandle trig = s.world.createCollider(
        {.shape = {.type = ShapeType::Box, .size = {1, 4, 4}}, .position = {1, 1, 0}, .isTrigger = true});
    BodyHandle car = s.box({-3, 1, 0}, 1.0f, {2, 1, 1});
    const glm::vec3 start{-3, 1, 0};  // inside the car's own box
    const glm::vec3 right{1, 0, 0};

    struct Case {
        const char* name;
        uint32_t mask;
        QueryTriggers triggers;
        ColliderHandle expected;
        float distance;
    };
    // The default mask leaves out layer 2: with triggers ignored it passes the nearer wall at 5.5
    // and reports the one at 7.5, while kAllLayers stops at 5.5.
    const Case cases[] = {
        {"default mask hits the trigger", kDefaultQueryMask, QueryTriggers::UseGlobal, trig, 3.5f},
        {"triggers ignored: layer 2 skipped", kDefaultQueryMask, QueryTriggers::Ignore, wall3, 7.5f},
        {"all layers reach layer 2", kAllLayers, QueryTriggers::Ignore, wall2, 5.5f},
        {"layer 3 only", 1u << 3, QueryTriggers::Collide, wall3, 7.5f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(s.world.raycast(start, right, 100, &hit, c.mask, c.triggers)) << c.name;
        EXPECT_EQ(hit.collider, c.expected) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f) << c.name;
        EXPECT_NE(s.world.colliderBody(hit.collider), car);
    }
    // Filled with a distance beforehand to show that a miss resets the result instead of leaving
    // old values in it.
    RaycastHit miss{.distance = 5};
    EXPECT_FALSE(s.world.raycast(start, right, 100, &miss, 1u << 7));
    EXPECT_EQ(miss.distance, 0.0f);
    EXPECT_FALSE(miss.collider);

    auto all = s.world.raycastAll(start, right, 100, kAllLayers);
    // Two walls and the trigger, nearest first. The car is left out because the ray starts inside
    // it.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, trig);
    EXPECT_EQ(all[2].collider, wall3);

    RaycastHit ground;
    EXPECT_TRUE(s.world.raycast({0, 5, 0}, {0, -1, 0}, 10, &ground, kDefaultQueryMask, QueryTriggers::Ignore));
    EXPECT_EQ(ground.collider, s.floor);
    EXPECT_NEAR(ground.distance, 5.0f, 1e-3f);
    EXPECT_FALSE(s.world.raycast({0, -1, 0}, {0, 1, 0}, 0.5f, nullptr));  // mesh back face

    RaycastHit sc;
    EXPECT_TRUE(s.world.sphereCast(start, 0.4f, right, 100, &sc, kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(sc.collider, wall2);
    // The distance is how far the sphere's centre travels, so it falls short of the wall's face by
    // the radius: 5.5 - 0.4 = 5.1.
    EXPECT_NEAR(sc.distance, 5.5f - 0.4f, 1e-2f);
    // The end point lies inside the layer 3 wall; the mask makes the line pass the nearer one.
    EXPECT_TRUE(s.world.linecast(start, {5, 1, 0}, &sc, 1u << 3));
    EXPECT_EQ(sc.collider, wall3);

    // Overlaps report the collider holding the query and triggers by default.
    auto box = s.world.overlapBox({1, 1, 0}, {0.2f, 0.2f, 0.2f});
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], trig);
    EXPECT_TRUE(s.world.overlapBox({1, 1, 0}, {0.2f, 0.2f, 0.2f}, {1, 0, 0, 0}, kAllLayers, QueryTriggers::Ignore).empty());
    // The centre is 0.5 m from the wall faces at x = 3.5 and x = 4.5 and 0.5 m above the floor,
    // all within the radius of 0.6. Lifted to y = 1 with a radius of 0.45, it reaches none of
    // them.
    auto sphere = s.world.overlapSphere({4, 0.5f, 0}, 0.6f, kAllLayers);
    EXPECT_EQ(sphere.size(), 3u);  // both walls and the floor mesh
    EXPECT_EQ(s.world.overlapSphere({4, 1.0f, 0}, 0.45f, kAllLayers).size(), 0u);
    EXPECT_EQ(s.world.overlapCapsule({-3, 3, 0}, {-3, 4, 0}, 0.4f).size(), 0u);
    // The two points are the centres of the end caps, so this capsule reaches down to 0.3 - 0.4 =
    // -0.1 and touches the floor. The one above ends at 2.6, clear of the car's top at 1.5.
    EXPECT_EQ(s.world.overlapCapsule({-3, 0.3f, 0}, {-3, 4, 0}, 0.4f).size(), 2u);  // car and floor
    glm::vec3 cp = s.world.closestPoint(wall3, {0, 1, 0});
    EXPECT_NEAR(cp.x, 4.5f, 1e-3f);
}

// A placed body's broadphase bounds are refreshed lazily (before a query, or by the step); every
// query must see it where it was put, also after a step in which it was put to sleep.
TEST(PhysicsQueries, PlacedBodiesAreFoundWhereTheyWerePut) {
    Scene s;
    BodyHandle kin = s.world.createBody({.position = {0, 1, 0}, .kinematic = true});
    s.world.createCollider({.shape = {.type = ShapeType::Box, .size = glm::vec3(1.0f)}, .body = kin});
    BodyHandle dyn = s.box({3, 0.5f, 0});
    s.steps(2);
    const glm::vec3 down{0, -1, 0};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const float x = round == 0 ? 6.0f : -6.0f;
        s.world.setPose(kin, {x, 1, 0}, glm::quat(1, 0, 0, 0));
        // Kept 4 m away in z, so rays aimed at one body cannot hit the other.
        s.world.setPose(dyn, {x, 5, 4}, glm::quat(1, 0, 0, 0));
        // The first round queries straight after setPose, without a step. The second puts the body
        // to sleep and steps first, so its bounds must be refreshed although it is not active.
        if (round == 1) {
            s.world.sleep(dyn);
            s.world.step(kDt);
        }
        RaycastHit hit;
        ASSERT_TRUE(s.world.raycast({x, 3, 0}, down, 10, &hit));
        EXPECT_EQ(s.world.colliderBody(hit.collider), kin);
        // Aimed at the previous place, x = 0 and then x = 6. The ray stops at y = 1.1, above the
        // floor but below the box's top at 1.5, so a hit could only come from bounds or a pose
        // left behind.
        EXPECT_FALSE(s.world.raycast({round == 0 ? 0.0f : 6.0f, 3, 0}, down, 1.9f, &hit));  // not where it was
        EXPECT_EQ(s.world.overlapSphere({x, 1, 0}, 0.2f).size(), 1u);
        EXPECT_TRUE(s.world.sphereCast({x, 3, 0}, 0.1f, down, 10, &hit));
        EXPECT_EQ(s.world.colliderBody(hit.collider), kin);
        // A step has run in the second round, so the height is read back instead of being taken as
        // 5.
        const float y = round == 0 ? 5.0f : s.world.position(dyn).y;
        ASSERT_TRUE(s.world.raycast({x, y + 3, 4}, down, 10, &hit));
        EXPECT_EQ(s.world.colliderBody(hit.collider), dyn);
    }
}

TEST(PhysicsMaterials, CombineModesPickTheHigherMode) {
    struct Case {
        CombineMode a, b;
        float expected;  // for 0.2 and 0.8
    };
    // For 0.2 and 0.8 the average, minimum, product and maximum are all different, so each result
    // shows which rule was used. Average yields to Minimum and Multiply, and Minimum yields to
    // Multiply and Maximum, whichever side holds the higher mode.
    const Case cases[] = {
        {CombineMode::Average, CombineMode::Average, 0.5f},   {CombineMode::Minimum, CombineMode::Average, 0.2f},
        {CombineMode::Average, CombineMode::Multiply, 0.16f}, {CombineMode::Maximum, CombineMode::Minimum, 0.8f},
        {CombineMode::Multiply, CombineMode::Minimum, 0.16f},
    };
    for (const Case& c : cases) EXPECT_NEAR(PhysicsWorld::combine(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f);
}

TEST(PhysicsMaterials, BouncinessAndFrictionActOnContacts) {
    // A bouncy ball on a bouncy floor comes back up; with minimum combine against a dead floor it does not.
    for (bool bouncyFloor : {true, false}) {
        Scene s;
        // Against a floor of 0, the maximum keeps the ball's 0.9 and the minimum gives 0, so the
        // combine mode alone decides whether the ball bounces.
        MaterialHandle ball = s.world.createMaterial({.bounciness = 0.9f, .bounceCombine = CombineMode::Maximum});
        MaterialHandle floor = s.world.createMaterial({.bounciness = 0.0f});
        if (!bouncyFloor) s.world.setMaterialDesc(ball, {.bounciness = 0.9f, .bounceCombine = CombineMode::Minimum});
        s.world.setMaterial(s.floor, floor);
        BodyHandle b = s.world.createBody({.position = {0, 2, 0}});
        s.world.createCollider({.shape = {.type = ShapeType::Sphere}, .body = b, .material = ball});
        // The ball starts by falling, so a clearly positive vertical speed can only come from a
        // bounce.
        float maxUp = 0.0f;
        for (int i = 0; i < 60; ++i) {
            s.world.step(kDt);
            maxUp = std::max(maxUp, s.world.velocity(b).y);
        }
        if (bouncyFloor) EXPECT_GT(maxUp, 2.0f);
        else EXPECT_LT(maxUp, 0.5f);
    }
}

TEST(PhysicsLayers, MatrixAndPairIgnoreLetBodiesPass) {
    Scene s;
    s.world.setLayerCollision(0, 8, false);
    BodyHandle ghost = s.box({0, 2, 0}, 1.0f, glm::vec3(1.0f), 8);
    BodyHandle normal = s.box({3, 2, 0});
    BodyHandle ignored = s.box({-3, 2, 0});
    // The nearest hit of a ray from above is the box and not the floor, which gives the collider
    // handle that box() does not return.
    ColliderHandle ignoredCollider = s.world.raycastAll({-3, 5, 0}, {0, -1, 0}, 10)[0].collider;
    s.world.ignoreCollision(ignoredCollider, s.floor);
    // Asked with the arguments swapped: the ignored pair has no order.
    EXPECT_TRUE(s.world.ignoring(s.floor, ignoredCollider));
    s.steps(60);
    // Free fall for 1.2 s covers about 7 m. Being below -2 means the body went right through the
    // floor, which is 1 m thick.
    EXPECT_LT(s.world.position(ghost).y, -2.0f);
    EXPECT_LT(s.world.position(ignored).y, -2.0f);
    // The control: a box without exceptions still lands on the same floor.
    EXPECT_NEAR(s.world.position(normal).y, 0.5f, 0.05f);
}

TEST(PhysicsLayers, ContactFilterCancelsAPairBeforeTheSolver) {
    Scene s;
    BodyHandle b = s.box({0, 2, 0});
    ColliderHandle c = s.world.raycastAll({0, 5, 0}, {0, -1, 0}, 10)[0].collider;
    // Returning false cancels the pair. The filter compares handles and captures the scene by
    // reference, so the scene has to outlive the steps that call it.
    s.world.setContactFilter(c, [&](ColliderHandle, ColliderHandle other) { return other != s.floor; });
    s.steps(60);
    EXPECT_LT(s.world.position(b).y, -2.0f);
}

// A sphere cast skips a convex collider it starts in or touches; one starting just clear of it
// hits it. Boxes (turned), spheres and capsules (caps included) are measured exactly.
TEST(PhysicsQueries, SphereCastSkipsOnlyShapesItStartsIn) {
    engine::Log log{engine::LogDesc{.console = false}};
    PhysicsWorld world{PhysicsWorldDesc{.log = &log}};
    const float r2 = std::sqrt(2.0f);
    // A backstop with its near face at x = 10. A cast that passes the shape must still hit this,
    // which tells skipping one collider from missing everything.
    ColliderHandle wall = world.createCollider({.shape = {.type = ShapeType::Box, .size = {1, 10, 10}}, .position = {10.5f, 0, 0}});
    struct Case {
        const char* name;
        ShapeDesc shape;
        glm::quat rotation;
        glm::vec3 start;
        float shapeHitDistance;  // < 0: the cast passes on to the wall
        // A zero vector, the default, turns off the normal and contact point checks for that case.
        glm::vec3 normal{0.0f};  // checked with the contact point when set
    };
    // Turned by 45 degrees about y, the 2 m box points an edge at the cast, sqrt(2) = 1.414 from
    // its centre.
    const glm::quat turned = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    const glm::quat none(1, 0, 0, 0);
    const ShapeDesc box{.type = ShapeType::Box, .size = {2, 2, 2}};
    const ShapeDesc ball{.type = ShapeType::Sphere, .radius = 1.0f};
    // The height includes the caps, so the cap centres are at y = 0.5 and -0.5. A start at y =
    // 0.95 is 0.45 above the upper one, and the cast touches where the centres are 0.5 + 0.3 = 0.8
    // apart: 0.75 - sqrt(0.64 - 0.2025) = 0.089.
    const ShapeDesc capsule{.type = ShapeType::Capsule, .radius = 0.5f, .height = 2.0f};
    // The cast radius is 0.3. A start at x = -1.29 is 0.29 from the face at -1 and is skipped;
    // -1.31 leaves 0.01 to travel. Passing a corner by 0.2 in y and z touches it when dx^2 + 0.08
    // = 0.09, so dx = 0.1 and the distance is 1 - 0.1 = 0.9. At 0.25 the sum is 0.125, more than
    // 0.09, and the cast goes by.
    const Case cases[] = {
        {"inside a box", box, none, {0.5f, 0.2f, 0}, -1},
        {"within the radius of a face", box, none, {-1.29f, 0, 0}, -1},
        {"clear of a face", box, none, {-1.31f, 0, 0}, 0.01f, {-1, 0, 0}},
        {"past a corner's edges, onto the corner", box, none, {-2, 1.2f, 1.2f}, 0.9f, glm::normalize(glm::vec3(-0.1f, 0.2f, 0.2f))},
        {"past a corner by more than the radius", box, none, {-2, 1.25f, 1.25f}, -1},
        {"over the top by more than the radius", box, none, {-2, 1.31f, 0}, -1},
        {"over the top edge, onto it", box, none, {-2, 1.2f, 0}, 2 - 1 - std::sqrt(0.09f - 0.04f), glm::normalize(glm::vec3(-std::sqrt(0.05f), 0.2f, 0))},
        {"within the radius of a turned box's edge", box, turned, {-r2 - 0.29f, 0, 0}, -1},
        {"clear of a turned box's edge", box, turned, {-r2 - 0.31f, 0, 0}, 0.01f},
        {"within the radius of a sphere", ball, none, {-1.29f, 0, 0}, -1},
        {"clear of a sphere", ball, none, {-1.31f, 0, 0}, 0.01f, {-1, 0, 0}},
        {"within the radius of a capsule's side", capsule, none, {-0.79f, 0, 0}, -1},
        {"clear of a capsule's cap beside its side", capsule, none, {-0.75f, 0.95f, 0}, 0.75f - std::sqrt(0.64f - 0.45f * 0.45f)},
    };
    for (const Case& c : cases) {
        ColliderHandle shape = world.createCollider({.shape = c.shape, .rotation = c.rotation});
        RaycastHit hit;
        ASSERT_TRUE(world.sphereCast(c.start, 0.3f, {1, 0, 0}, 50, &hit, kAllLayers, QueryTriggers::Ignore)) << c.name;
        if (c.shapeHitDistance < 0) {
            EXPECT_EQ(hit.collider, wall) << c.name;
        } else {
            EXPECT_EQ(hit.collider, shape) << c.name;
            // Half of the shortest expected distance, 0.01, so a hit reported at zero distance
            // would fail.
            EXPECT_NEAR(hit.distance, c.shapeHitDistance, 5e-3f) << c.name;
            if (glm::length(c.normal) > 0) {
                EXPECT_LT(glm::length(hit.normal - c.normal), 1e-3f) << c.name;
                // The contact point lies one radius from the sphere's centre at the moment of the
                // hit, against the normal.
                EXPECT_LT(glm::length(hit.point - (c.start + glm::vec3(hit.distance, 0, 0) - c.normal * 0.3f)), 1e-3f) << c.name;
            }
        }
        // Removed so that the next case meets just its own shape and the wall.
        world.destroyCollider(shape);
    }
}
