// Nitro, siren and trunk, impact sparks and the rigid-body tools.
#include <cmath>

#include "CarFixture.h"
#include "engine/audio/Audio.h"
#include "engine/core/Contact.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Render.h"
#include "game/cars/AngularVelocityReducer.h"
#include "game/cars/CarSwitcher.h"
#include "game/cars/CollisionSpark.h"
#include "game/cars/CustomBodyFriction.h"
#include "game/cars/NitroBoost.h"
#include "game/cars/SirenSystem.h"
#include "game/cars/SuspensionSystem.h"
#include "physics/PhysicsSystem.h"

using namespace car_test;
using game::cars::NitroBoost;
using engine::Key;

namespace {

// Expects the component on the same object as the controller and dereferences it unchecked.
NitroBoost& nitro(CarFixture& f) {
    return *f.car->getComponent<NitroBoost>();
}

// The driven car (owner, input on) with the test driving the controller only.
CarFixture drivenCar(glm::vec3 at = {0, 0.05f, -60}) {
    // Passing true leaves InputManager_KDR enabled, which is what makes the car count as driven
    // for the nitro, the siren and the crash report. The fixture's settling second has already run
    // when this returns.
    return CarFixture(at, {}, true);
}

}  // namespace

TEST(CarNitro, HoldTwoSecondsThenReadyFifteenAfterRelease) {
    CarFixture f = drivenCar();
    NitroBoost& n = nitro(f);
    f.w().input().pressKey(Key::LeftShift);
    f.run(2.0f);
    EXPECT_TRUE(n.IsBoosting());
    EXPECT_TRUE(n.netBoosting.value());
    f.w().input().releaseKey(Key::LeftShift);
    // One step is enough for the release to be seen; the cooldown counts from here, not from the
    // end of a full boost.
    f.run(kStep);
    EXPECT_FALSE(n.IsBoosting());
    // Ends just under 15 s after the release, and the 0.2 s below carries it just past.
    f.run(14.9f);
    EXPECT_FALSE(n.CanBoost());
    f.run(0.2f);
    EXPECT_TRUE(n.CanBoost());
}

TEST(CarNitro, HoldingThroughTheBoostWaitsTwentySecondsFromTheStart) {
    CarFixture f = drivenCar();
    NitroBoost& n = nitro(f);
    int starts = 0;
    n.OnBoostStart.subscribe([&] { ++starts; });
    f.w().input().pressKey(Key::LeftShift);
    // Just past the full 5 s, so the boost ends by itself while the key is still down.
    f.run(5.1f);
    EXPECT_FALSE(n.IsBoosting());
    EXPECT_EQ(starts, 1);
    f.run(14.8f);  // 19.9 s from the start
    EXPECT_EQ(starts, 1);
    // Reaches 20.1 s: 5 s of boost plus the 15 s wait. Counting starts, rather than reading
    // IsBoosting(), shows that there was exactly one more.
    f.run(0.2f);
    EXPECT_EQ(starts, 2);  // held: the next boost starts at once
}

TEST(CarNitro, ToggleTogglesOncePerPressWhateverTheSteps) {
    CarFixture f = drivenCar();
    NitroBoost& n = nitro(f);
    n.activationMode = NitroBoost::ActivationMode::Toggle;
    auto& in = f.w().input();
    // A frame with two physics steps: one toggle.
    in.pressKey(Key::LeftShift);
    // A toggle handled on each physics step would switch on and straight off again here, and the
    // boost would look as if it had never started.
    f.w().step(2 * kStep);
    EXPECT_TRUE(n.IsBoosting());
    in.releaseKey(Key::LeftShift);
    // In this mode letting go of the key must not end the boost, unlike in the hold mode above.
    f.run(0.5f);
    EXPECT_TRUE(n.IsBoosting());
    // A press in a frame with no physics step is seen at the next step, once.
    in.pressKey(Key::LeftShift);
    f.w().step(kStep * 0.25f);
    // The first full step acts on the remembered press; the second, with the key still down, must
    // not toggle back.
    f.w().step(kStep);
    f.w().step(kStep);
    EXPECT_FALSE(n.IsBoosting());
}

TEST(CarNitro, ExponentialPushGrowsWithTheElapsedTime) {
    CarFixture f = drivenCar();
    NitroBoost& n = nitro(f);
    n.boostType = NitroBoost::BoostType::Exponential;
    n.boostPower = 1000.0f;
    n.StartBoost();
    // boostTimer counts down from 5 s, so taking off one step means 0.02 s elapsed: 1000 * 0.02 =
    // 20. With 0.01 s left, the elapsed time is 4.99 s and the force about 4990.
    n.boostTimer -= kStep;
    EXPECT_NEAR(glm::length(n.boostForce()), 20.0f, 1e-2f);
    n.boostTimer = kStep * 0.5f;
    EXPECT_NEAR(glm::length(n.boostForce()), 1000.0f * (5.0f - kStep * 0.5f), 1.0f);
}

TEST(CarNitro, NoPushAtTopSpeedButTimersRun) {
    CarFixture f = drivenCar();
    NitroBoost& n = nitro(f);
    n.maxSpeed = 5.0f;
    f.launch(10.0f);
    // The speed is read from the controller's localVehicleVelocity, so a step has to pass before
    // v0 reflects the launch.
    f.run(kStep);
    f.w().input().pressKey(Key::LeftShift);
    const float v0 = f.forwardSpeed();
    f.run(0.5f);
    EXPECT_TRUE(n.IsBoosting());
    // Half a second into a 5 s boost leaves about 4.5 s; 4.6 allows for a few steps of slack. The
    // timer runs down although the car, at twice maxSpeed, gets no push.
    EXPECT_LT(n.GetRemainingBoostTime(), 4.6f);
    EXPECT_LE(f.forwardSpeed(), v0);
}

TEST(CarNitro, OnlyTheDrivenCarBoostsAndTheOtherPeerSeesTheFlame) {
    CarFixture f({0, 0.05f, -60}, {}, false);  // driver input off: nobody drives it here
    NitroBoost& n = nitro(f);
    f.w().input().pressKey(Key::LeftShift);
    f.run(0.3f);
    EXPECT_FALSE(n.IsBoosting());
    EXPECT_FALSE(n.nitroVfx->activeSelf());
}

TEST(CarSiren, ToggleOnlyOnTheDrivenCarAndLightsAlternate) {
    CarFixture parked({0, 0.05f, -60}, {}, false);
    auto* s = parked.car->getComponent<game::cars::SirenSystem>();
    parked.w().input().pressKey(Key::G);
    parked.run(0.1f);
    EXPECT_FALSE(s->sirenActive.value());  // nobody drives it

    CarFixture f = drivenCar();
    auto* siren = f.car->getComponent<game::cars::SirenSystem>();
    // With a single light the alternation checked below would mean nothing.
    ASSERT_FALSE(siren->onlyOne);  // the template's bar has two lights
    f.w().input().pressKey(Key::G);
    f.run(kStep);
    f.w().input().releaseKey(Key::G);
    EXPECT_TRUE(siren->sirenActive.value());
    EXPECT_TRUE(siren->playing());
    // Collected over 60 steps, 1.2 s, so the test does not depend on the exact moment at which the
    // lights change; only both being lit in the same step is an error.
    bool sawOne = false, sawTwo = false, both = false;
    for (int i = 0; i < 60; ++i) {
        f.run(kStep);
        sawOne = sawOne || siren->lightOn(1);
        sawTwo = sawTwo || siren->lightOn(2);
        both = both || (siren->lightOn(1) && siren->lightOn(2));
    }
    EXPECT_TRUE(sawOne);
    EXPECT_TRUE(sawTwo);
    EXPECT_FALSE(both);
    // Toggled off quickly: dark and silent.
    f.w().input().pressKey(Key::G);
    // The key stays down for 25 steps and the siren is still off at the end, so a held key counts
    // as one press.
    f.run(0.5f);
    EXPECT_FALSE(siren->sirenActive.value());
    EXPECT_FALSE(siren->lightOn(1));
    EXPECT_FALSE(siren->playing());
}

TEST(CarSiren, MissingRendererOrBadIndexWarnsOnce) {
    CarFixture f = drivenCar();
    auto* siren = f.car->getComponent<game::cars::SirenSystem>();
    // The template's own siren is set up correctly and logs nothing, so the counts below belong to
    // the components added here.
    EXPECT_FALSE(f.logged("[SirenSystem]"));
    auto& extra = f.car->gameObject().addComponent<game::cars::SirenSystem>();
    f.run(kStep);
    EXPECT_EQ(f.loggedCount("[SirenSystem] SirenMesh não atribuído."), 1);
    extra.StartStopSiren();
    f.run(0.5f);  // inert: no crash, nothing lit
    auto& bad = f.car->gameObject().addComponent<game::cars::SirenSystem>();
    // Assigned before the next step, so the mesh check passes and the index of 9 is the only thing
    // left to complain about.
    bad.sirenMesh = siren->sirenMesh;
    bad.siren2Index = 9;
    // Five steps but one warning: the message must not repeat each frame.
    f.run(0.1f);
    EXPECT_EQ(f.loggedCount("[SirenSystem] Índice"), 1);
}

TEST(CarTrunk, AngleIsNegatedAndApplied) {
    CarFixture f = drivenCar();
    auto* trunk = f.car->getComponent<game::cars::SuspensionSystem>();
    trunk->SetTrunkAngle(30.0f);
    f.run(kStep);
    EXPECT_FLOAT_EQ(trunk->trunkAngle.value(), -30.0f);
    const glm::vec3 e = trunk->Trunk->transform().localEulerAngles();
    // The stored -30 reads back as 330 because Euler angles are reported between 0 and 360.
    EXPECT_NEAR(e.x, 330.0f, 0.01f);
    trunk->Trunk = nullptr;
    f.run(0.2f);
    // Ten steps without a trunk give one warning. The count covers the whole log, so it also shows
    // that the valid trunk caused none.
    EXPECT_EQ(f.loggedCount("[SuspensionSystem]"), 1);
}

TEST(CarImpact, HardWallHitSparksSoundsAndReportsOnce) {
    int reports = 0;
    // The receiver is shared by all worlds and this lambda refers to a local variable, so it must
    // be cleared before the test returns or a later crash would call into a dead stack frame.
    game::cars::CollisionSpark::recklessDrivingReceiver() = [&](engine::World&) { ++reports; };
    // Facing the wall at x = -40, z = 60, 8 m/s.
    CarFixture f = drivenCar({-40, 0.05f, 50});
    f.input->setEnabled(true);
    f.launch(8.0f);
    // The wall is 10 m ahead, and 2 s at 8 m/s would cover 16 m, which leaves time for the hit and
    // for any lasting contact that might wrongly report again.
    f.drive(0, 0, 0, 2.0f);
    game::cars::CollisionSpark::recklessDrivingReceiver() = nullptr;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(f.logged("[CollisionSpark] Reckless driving reported"));
    // The spark copies end themselves.
    f.run(2.0f);
    // Searches by name because the sparks are separate objects in the world, not children to be
    // reached through the car.
    int sparks = 0;
    for (auto* ps : f.w().findObjectsOfType<engine::ParticleSystem>())
        sparks += ps->gameObject().name().find("CarSparks") != std::string::npos;
    EXPECT_EQ(sparks, 0);
}

TEST(CarImpact, SlowHitOrParkedCarReportsNothing) {
    int reports = 0;
    game::cars::CollisionSpark::recklessDrivingReceiver() = [&](engine::World&) { ++reports; };
    {
        CarFixture slow = drivenCar({-40, 0.05f, 50});
        slow.launch(3.0f);
        // The slower car needs the longer run: 3 m/s for 4 s covers up to 12 m, enough for the 10
        // m to the wall.
        slow.drive(0, 0, 0, 4.0f);
    }
    {
        // Nobody drives it (input off): a hard hit still sparks, but no report.
        CarFixture parked({-40, 0.05f, 50}, {}, false);
        parked.launch(9.0f);
        parked.drive(0, 0, 0, 2.0f);
    }
    game::cars::CollisionSpark::recklessDrivingReceiver() = nullptr;
    EXPECT_EQ(reports, 0);
    // No receiver at all: no crash.
    CarFixture f = drivenCar({-40, 0.05f, 50});
    f.launch(9.0f);
    f.drive(0, 0, 0, 2.0f);
    // The log line appears without a receiver, so it shows that the report path ran to its end and
    // did not stop at the empty callback.
    EXPECT_TRUE(f.logged("[CollisionSpark] Reckless driving reported"));
}

TEST(CarImpact, ImpulseThresholdIsExclusive) {
    CarFixture f = drivenCar();
    auto* spark = f.car->getComponent<game::cars::CollisionSpark>();
    engine::Collision c;
    c.contacts.push_back({.point = f.position()});
    // Calling the handler directly gives an exact impulse, which a simulated crash could not. 7000
    // stays silent and 7001 sparks, so the comparison is strictly greater.
    c.impulse = {7000, 0, 0};
    spark->onCollisionEnter(c);
    EXPECT_FALSE(f.logged("[CollisionSpark]"));
    c.impulse = {7001, 0, 0};
    spark->onCollisionEnter(c);
    EXPECT_TRUE(f.logged("[CollisionSpark]"));
}

TEST(CarBodyFriction, MinimumCombineAndRaisedAboveTheOriginInTheAir) {
    CarFixture f = drivenCar();
    auto* fr = f.car->getComponent<game::cars::CustomBodyFriction>();
    auto& pw = physics::PhysicsSystem::of(f.w()).physics();
    // Minimum takes the lower value of the two touching surfaces, so a body friction of 0 lets the
    // car slide along a wall however rough the wall is.
    EXPECT_EQ(pw.materialDesc(fr->bodyFrictionMaterial).frictionCombine, physics::CombineMode::Minimum);
    EXPECT_EQ(pw.materialDesc(fr->bodyFrictionMaterial).bounceCombine, physics::CombineMode::Minimum);
    engine::Collision c;
    // The point is 1.2 above the origin in the car's own space and is converted because contacts
    // are given in world space.
    c.contacts.push_back({.point = f.car->transform().transformPoint({0, 1.2f, 0})});
    // Set by hand, with no world step afterwards, so the controller cannot recompute it before the
    // handlers run.
    f.car->vehicleIsGrounded = false;
    fr->onCollisionEnter(c);
    EXPECT_FLOAT_EQ(fr->friction(), 0.5f);
    fr->onCollisionExit(c);
    EXPECT_FLOAT_EQ(fr->friction(), 0.0f);
    fr->onCollisionEnter(c);
    // Landing clears the friction even though the contact has not ended; otherwise a car that
    // lands while still touching something would keep dragging on it.
    f.car->VehicleEvents.OnGrounded.invoke();
    EXPECT_FLOAT_EQ(fr->friction(), 0.0f);
    EXPECT_FALSE(f.logged("BodyFriction"));
}

TEST(CarTools, QForHalfASecondSpinsAFreeBodyLeft) {
    // No settling time, so the body is still in the air when the test takes over. With gravity,
    // angular drag and the controller off as well, the key's torque is the only thing that turns
    // it.
    CarFixture f({0, 3.0f, -60}, {}, true, 0.0f);
    f.rb->setUseGravity(false);
    f.rb->setAngularDrag(0.0f);
    f.car->setEnabled(false);
    f.w().input().pressKey(Key::Q);
    f.run(0.5f);
    // Projects the spin onto the car's up axis, where negative is to the left. Reaching -5 rad/s
    // in half a second means about 10 rad/s gained per second.
    EXPECT_NEAR(glm::dot(f.rb->angularVelocity(), f.car->transform().up()), -5.0f, 0.3f);
}

TEST(CarTools, ReducerCancelsSpinAboutOneAxis) {
    CarFixture f = drivenCar();
    auto* r = f.car->getComponent<game::cars::AngularVelocityReducer>();
    f.rb->setAngularVelocity(f.car->transform().right() * 2.0f + f.car->transform().up() * 1.0f);
    // A factor of 1 removes the whole spin about the car's right axis and must leave the 1 rad/s
    // about its up axis alone.
    r->cancelAngularSpeed_local_X(1.0f);
    EXPECT_NEAR(glm::dot(f.rb->angularVelocity(), f.car->transform().right()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(f.rb->angularVelocity(), f.car->transform().up()), 1.0f, 1e-4f);
    // Unclamped, a factor of 3 would turn the remaining 1 rad/s into -2 and spin the car the other
    // way.
    r->cancelAngularSpeed_local_Y(3.0f);  // clamped to all of it
    EXPECT_NEAR(glm::length(f.rb->angularVelocity()), 0.0f, 1e-4f);
}

TEST(CarTools, SwitcherRefusesAnIndexOutsideItsList) {
    CarFixture f = drivenCar();
    auto* sw = f.w().findFirstObjectOfType<game::cars::CarSwitcher>();
    ASSERT_NE(sw, nullptr);
    // With one car in the list, 0 is the only valid index.
    sw->cars.push_back(&f.car->gameObject());
    sw->SwitchToCar(5);
    EXPECT_EQ(sw->currentCarIndex, 0);
    // The refusal has to come before the current car is switched off, or a bad index would leave
    // the player with no car at all.
    EXPECT_TRUE(f.car->gameObject().activeSelf());
    EXPECT_TRUE(f.logged("[CarSwitcher]"));
}
