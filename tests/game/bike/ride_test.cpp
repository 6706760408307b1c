// Riding the bike test scene in a fixed-step headless world, driven through BikeInput.
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/audio/Audio.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/UiDriver.h"
#include "game/bike/BikeParts.h"
#include "net/LoopbackTransport.h"

namespace {

using namespace bike_test;
using game::bike::BikeInput;

// About 0.1226. The settling case compares the controller's summed suspension compression with
// this, to within 0.01.
constexpr float kRestCompression = 9.81f / (100.0f * 0.8f);  // spring × (1 − stick) × c = g

// NaN fails ordered comparisons, so std::min and std::max in ride() would keep their old value and
// hide it. Finiteness therefore needs a check of its own.
bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One stretch of a ride: the same input held for the given time, which ride() rounds to whole
// physics steps.
struct Phase {
    BikeInput input;
    float seconds;
};

// Extremes gathered over a ride. The heights start at inverted sentinels so that the first sample
// replaces both; maxSpeed starts at zero, so a ride that only rolls backwards leaves it at 0.
// ride() doesn't touch takeOffs and landings: event listeners in the Scenario test count them.
struct Trace {
    float minY = 1e9f, maxY = -1e9f, maxSpeed = 0.0f;
    float maxNormalTilt = 0.0f, maxUpTilt = 0.0f, maxPitch = 0.0f;  // degrees off world up
    bool allFinite = true;
    int takeOffs = 0, landings = 0;
};

// One row of the ride table. The check runs once, after the last phase, and sees the world in its
// end state plus the trace of what happened on the way. A peak such as the height of a jump can be
// judged only from the trace.
struct RideCase {
    std::string name;
    glm::vec3 spawn;
    float heading;
    std::vector<Phase> phases;
    std::function<void(BikeWorld&, const Trace&)> check;
};

// Plays the phases back to back and folds the state after each step into t. It doesn't reset t, so
// the caller passes a fresh Trace.
void ride(BikeWorld& b, const std::vector<Phase>& phases, Trace& t) {
    // Adding 0.5 before the cast rounds to the nearest step count. At a 0.02 s step, 3 s is 150
    // steps; plain truncation could give 149 if the float quotient came out just below 150.
    for (const Phase& p : phases)
        for (int i = 0, n = static_cast<int>(p.seconds / kStep + 0.5f); i < n; ++i) {
            // Driven one step at a time, not for the whole phase at once, so that a short peak or
            // a single non-finite frame is still sampled.
            b.drive(p.input, kStep);
            const glm::vec3 pos = b.position();
            t.allFinite = t.allFinite && finite(pos) && finite(b.rb->velocity()) &&
                          finite(b.bike->bikeReferences.Rotator->transform().eulerAngles());
            t.minY = std::min(t.minY, pos.y);
            t.maxY = std::max(t.maxY, pos.y);
            t.maxSpeed = std::max(t.maxSpeed, b.forwardSpeed());
            const glm::vec3 up{0, 1, 0};
            // Tilts count only while the bike reports ground contact, so its attitude in mid-jump
            // doesn't raise the maxima that the slope case compares with 10°.
            if (b.bike->bikeIsGrounded) {
                t.maxNormalTilt = std::max(t.maxNormalTilt, engine::vec::angle(b.bike->groundNormal, up));
                t.maxUpTilt = std::max(t.maxUpTilt, engine::vec::angle(b.bike->projectedBikeUp, up));
                t.maxPitch = std::max(
                    t.maxPitch, engine::vec::angle(b.bike->bikeReferences.Rotator->transform().up(), up));
            }
        }
}

// Must stay above kRides, whose rows copy it while the table is being built.
const BikeInput throttle{.Accelerate = 1};

// Rows that ride off or burn out begin with 1 s of empty input, so the suspension has settled
// before the part being measured. The spawn height of 0.45 is a little above the resting height of
// about 0.385 that the ramp case expects.
const std::vector<RideCase> kRides = {
    {"settles on its suspension and stands still",
     {0, 0.45f, 0},
     0,
     {{{}, 3.0f}},
     [](BikeWorld& b, const Trace& t) {
         EXPECT_TRUE(b.bike->frontWheelIsGrounded && b.bike->rearWheelIsGrounded);
         EXPECT_NEAR(b.bike->compression_Total, kRestCompression, 0.01f);
         EXPECT_LT(glm::length(b.rb->velocity()), 0.01f);
         // Horizontal drift only: y is left out because the body sinks from its spawn height while
         // it settles.
         EXPECT_LT(glm::length(glm::vec2(b.position().x, b.position().z)), 0.01f);
         EXPECT_EQ(t.landings, 0);  // grounded from its first frame: no change to announce
         EXPECT_EQ(t.takeOffs, 0);
     }},
    {"full throttle for 2 s: about 9.5 m/s² from the acceleration curve",
     {0, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 2.0f}},
     [](BikeWorld& b, const Trace&) {
         // 2 s at 9.5 m/s² is 19 m/s, so the band allows 1 m/s either way.
         EXPECT_GT(b.forwardSpeed(), 18.0f);
         EXPECT_LT(b.forwardSpeed(), 20.0f);
         EXPECT_NEAR(b.position().x, 0.0f, 0.05f);
     }},
    {"coasting loses 1 m/s each second",
     {0, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 1.5f}, {{}, 2.0f}},
     [](BikeWorld& b, const Trace&) {
         // 1.5 s of throttle gives ~14.5 m/s; rolling resistance then takes 2 m/s.
         EXPECT_NEAR(b.forwardSpeed(), 12.5f, 0.6f);
     }},
    {"the rear brake stops the bike and does not reverse it",
     {0, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 1.5f}, {{.RearBrake = 1}, 3.0f}},
     [](BikeWorld& b, const Trace&) {
         EXPECT_NEAR(b.forwardSpeed(), 0.0f, 0.05f);
         // Shows that the bike really rode before braking; one that never moved would also pass
         // the speed check.
         EXPECT_GT(b.position().z, 5.0f);
     }},
    {"brake/reverse stops, then reverses up to its limit",
     {0, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 1.0f}, {{.Reverse = 1}, 5.0f}},
     [](BikeWorld& b, const Trace&) {
         // The first bound proves that it went past standstill into reverse. The limit is 0.4 × 3
         // = 1.2 m/s, which leaves 0.05 of margin in the second bound.
         EXPECT_LT(b.forwardSpeed(), -0.8f);
         EXPECT_GT(b.forwardSpeed(), -1.25f);  // 0.4 × reverseMaxSpeed
     }},
    {"a steer input while standing still turns nothing",
     {0, 0.45f, 0},
     0,
     {{{.SteeringRight = 1}, 2.0f}},
     [](BikeWorld& b, const Trace&) {
         // deltaAngle gives the signed shortest difference, so a heading of 359.995° would count
         // as -0.005° and not as nearly a full turn.
         EXPECT_NEAR(engine::math::deltaAngle(0.0f, b.heading()), 0.0f, 0.01f);
     }},
    {"a burnout spins in place toward the steer",
     {0, 0.45f, 0},
     0,
     {{{}, 1.0f}, {{.Accelerate = 1, .Reverse = 1, .SteeringLeft = 1}, 3.0f}},
     [](BikeWorld& b, const Trace&) {
         EXPECT_TRUE(b.bike->isDoingBurnout());
         // 10°/s × the ramp (0 → 1 over 1 s): about 25° in 3 s, to the left.
         const float turned = engine::math::deltaAngle(0.0f, b.heading());
         // While the ramp climbs, the first second averages half the rate and adds about 5°; the
         // other two add 10° each, which makes 25°. Left is negative.
         EXPECT_LT(turned, -20.0f);
         EXPECT_GT(turned, -30.0f);
         EXPECT_LT(glm::length(glm::vec2(b.position().x, b.position().z)), 0.5f);
     }},
    {"climbs the slope",
     {20, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 5.0f}},
     [](BikeWorld& b, const Trace& t) {
         EXPECT_TRUE(t.allFinite);
         EXPECT_GT(t.maxY, 3.0f);  // the top of the slope is 3.5 m up
         // On the 10° slope the ground normal, the surface up and the heading follow it.
         EXPECT_NEAR(t.maxNormalTilt, 10.0f, 0.5f);
         EXPECT_NEAR(t.maxUpTilt, 10.0f, 1.0f);
         EXPECT_NEAR(t.maxPitch, 10.0f, 1.5f);
         EXPECT_GT(b.position().z, 30.0f);
     }},
    {"jumps the ramp and lands without tunnelling",
     {-20, 0.45f, 0},
     0,
     {{{}, 1.0f}, {throttle, 3.0f}, {{}, 3.0f}},
     [](BikeWorld& b, const Trace& t) {
         EXPECT_TRUE(t.allFinite);
         EXPECT_GT(t.maxY, 1.5f);
         // Lower bounds, because a bounce after the first touchdown may add further take-offs and
         // landings.
         EXPECT_GE(t.takeOffs, 1);
         EXPECT_GE(t.landings, 1);
         EXPECT_GT(t.minY, 0.0f);  // the suspension may bottom out; the body stays above the ground
         EXPECT_TRUE(b.bike->bikeIsGrounded);
         EXPECT_NEAR(b.position().y, 0.385f, 0.05f);
     }},
    {"stops at the wall",
     {0, 0.45f, 100},
     0,
     {{{}, 1.0f}, {throttle, 4.0f}},
     [](BikeWorld& b, const Trace& t) {
         EXPECT_TRUE(t.allFinite);
         // It reached the wall (its face is at z = 119.5, the capsule's nose 1.1 m ahead of the
         // body) at speed, and the wall holds it there with the throttle still open.
         EXPECT_GT(t.maxSpeed, 15.0f);
         // The nose touches when the body is at 119.5 - 1.1 = 118.4. The upper bound of 119
         // catches a bike pushed into the wall, the lower one a bike that stopped short or was
         // thrown back.
         EXPECT_GT(b.position().z, 117.5f);
         EXPECT_LT(b.position().z, 119.0f);
         EXPECT_LT(std::abs(b.forwardSpeed()), 1.0f);
     }},
};

// Printed by its name where a test lists its parameter.
void PrintTo(const RideCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries the table row and no shared state: each scenario builds its own BikeWorld, so rides
// can't influence one another.
class BikeRide : public testing::TestWithParam<RideCase> {};

// Runs one row of kRides: build the world, silence the keyboard, subscribe to the events, ride,
// then check. Whatever the row's own check looks at, the ride must also leave no error in the log.
TEST_P(BikeRide, Scenario) {
    const RideCase& k = GetParam();
    BikeWorld b(k.spawn, k.heading);
    ASSERT_NE(b.bike, nullptr);
    // The provider writes the state of the keys into bikeInput. Left on, it would compete with the
    // input that the test drives.
    b.provider->setEnabled(false);
    Trace t;
    // Subscribed before the first step, so that an event on the very first contact would be
    // counted too. The settling case relies on this when it expects zero landings.
    b.bike->bikeEvents.OnTakeOff.addListener([&t] { ++t.takeOffs; });
    b.bike->bikeEvents.OnGrounded.addListener([&t] { ++t.landings; });
    ride(b, k.phases, t);
    k.check(b, t);
    EXPECT_EQ(b.w().log().count(engine::LogLevel::Error), 0u);
}

// Case names as test names: "stops at the wall" runs as BikeRide.Scenario/stops_at_the_wall.
std::string caseName(const std::string& text) {
    // Runs of other characters collapse into one underscore, and none is left at either end. "2 s:
    // about 9.5 m/s² from" becomes "2_s_about_9_5_m_s_from".
    std::string out;
    for (char c : text) {
        // The cast matters: names hold non-ASCII characters such as "²", whose bytes are negative
        // where char is signed, and passing a negative value to isalnum is undefined behaviour.
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// GoogleTest needs unique names within a suite, so two rows mustn't differ only in punctuation:
// caseName would give them the same name.
INSTANTIATE_TEST_SUITE_P(Rides, BikeRide, testing::ValuesIn(kRides),
                         [](const testing::TestParamInfo<RideCase>& info) {
                             return caseName(info.param.name);
                         });

// Adds up the yaw that the bike makes over 1 s and the yaw that the bicycle formula predicts for
// the same steps, then compares the totals by ratio. The same ride then serves to check the lean
// and the cancelling of opposite inputs.
TEST(BikeRide, SteeringFollowsTheBicycleRuleAndLeanFollowsSpeed) {
    // direction is the expected sign of the turn, +1 for right and -1 for left; factor scales the
    // predicted yaw, 2 for the handbrake.
    struct Case {
        const char* name;
        BikeInput input;
        float direction, factor;
    };
    for (const Case& k : {Case{"right", {.Accelerate = 0.3f, .SteeringRight = 1}, 1.0f, 1.0f},
                          Case{"left", {.Accelerate = 0.3f, .SteeringLeft = 1}, -1.0f, 1.0f},
                          Case{"the handbrake doubles the turn",
                               {.Accelerate = 0.3f, .HandBrake = 1, .SteeringRight = 1},
                               1.0f,
                               2.0f}}) {
        SCOPED_TRACE(k.name);
        BikeWorld b;
        b.provider->setEnabled(false);
        b.drive({}, 1.0f);
        // The turn rate is proportional to forward speed, so the bike must be rolling before the
        // steering can be measured.
        b.drive({.Accelerate = 1}, 1.0f);
        // Each frame's yaw against vz × tan(steer) / wheelbase from the frame's own values.
        double measured = 0.0, predicted = 0.0;
        for (int i = 0; i < 50; ++i) {
            // Heading and speed are read before the step because they are what the step starts
            // from; the steer angle is read afterwards, as the value that this step used.
            const float before = b.heading();
            const float vz = b.forwardSpeed();
            b.drive(k.input, kStep);
            measured += engine::math::deltaAngle(before, b.heading());
            // 57.29578 converts between degrees and radians. At 5 m/s with 10° of steer and a 1.4
            // m wheelbase, the rate is 5 × 0.176 / 1.4 = 0.63 rad/s, or 36°/s, which is 0.72° in a
            // 0.02 s step.
            predicted += k.factor * vz * std::tan(b.bike->currentSteerAngle * k.direction / 57.29578f) /
                         b.bike->wheelbase * 57.29578f * kStep;
        }
        // Ensures a real turn before the ratio is trusted: with both totals near zero, the
        // quotient would mean nothing.
        EXPECT_GT(std::abs(measured), 30.0);
        EXPECT_NEAR(measured / predicted, 1.0, 0.05);
        // Lean: to the steering side, toward the speed's limit (8° standing, 40° at top speed).
        const float speed = glm::length(b.bike->localBikeVelocity());
        // Lean has the opposite sign to the turn: a right turn leans negative. The limit is taken
        // at the current speed, which the lean should have reached after a second of steady
        // steering.
        const float expected =
            -k.direction * game::bike::dyn::leanLimit(b.bike->bikeSettings, b.bike->bikeCurves, speed);
        EXPECT_NEAR(b.bike->currentLeanAngle(), expected, 0.2f);
        // Both steer inputs held: no turn and the lean comes back upright.
        const float heading = b.heading();
        b.drive({.SteeringLeft = 1, .SteeringRight = 1}, 1.0f);
        EXPECT_NEAR(engine::math::deltaAngle(heading, b.heading()), 0.0f, 0.01f);
        EXPECT_NEAR(b.bike->currentLeanAngle(), 0.0f, 1e-3f);
        EXPECT_EQ(b.bike->CurrentSteerInput(), 0);
    }
}

// Takes the wheelie through both directions: 3 s with the input held to raise it, then 4 s with
// the throttle alone to bring it down. The flag, the angle and the front wheel's contact must
// agree at both ends.
TEST(BikeRide, WheelieRisesAndFallsByTheStateMachine) {
    BikeWorld b;
    b.provider->setEnabled(false);
    b.drive({}, 1.0f);
    b.drive({.Accelerate = 1}, 1.0f);
    b.drive({.Accelerate = 1, .Wheelie = 1}, 3.0f);
    EXPECT_TRUE(b.bike->isDoingWheelie());
    EXPECT_GT(b.bike->wheelieAngle(), 20.0f);
    EXPECT_LE(b.bike->wheelieAngle(), 30.5f);
    EXPECT_FALSE(b.bike->frontWheelIsGrounded);  // the front wheel is up
    EXPECT_TRUE(b.bike->rearWheelIsGrounded);
    // The throttle stays open, so it is the release of the wheelie input, and not a loss of drive,
    // that lets the front wheel down.
    b.drive({.Accelerate = 1}, 4.0f);
    EXPECT_FALSE(b.bike->isDoingWheelie());
    EXPECT_NEAR(b.bike->wheelieAngle(), 0.0f, 1.0f);
    EXPECT_TRUE(b.bike->frontWheelIsGrounded);
}

// Faults the controller must not have: each case shows the one it guards.
TEST(BikeRide, HandbrakeRestoresDragAndKillsSlideAlongTheHeading) {
    BikeWorld b;
    b.provider->setEnabled(false);
    // The template's own drag, kept as the reference for what a drift must put back.
    const float drag = b.rb->drag();
    b.drive({}, 1.0f);
    // Switched off without a handbrake: a drag the rider set stays.
    b.rb->setDrag(0.5f);
    // The controller restores drag on disable only when a drift has changed it; doing so
    // unconditionally would overwrite the 0.5 set here.
    b.bike->setEnabled(false);
    EXPECT_FLOAT_EQ(b.rb->drag(), 0.5f);
    b.bike->setEnabled(true);
    b.drive({}, 0.1f);
    EXPECT_FLOAT_EQ(b.rb->drag(), 0.5f);
    b.rb->setDrag(drag);
    // Turned to face +x, as steering does: the body's frozen axes are no longer the heading's.
    b.bike->bikeReferences.Rotator->transform().setRotation(engine::quat::euler(0.0f, 90.0f, 0.0f));
    b.drive({.Accelerate = 1}, 1.0f);
    const float before = b.forwardSpeed();
    b.drive({.HandBrake = 1}, kStep);  // the drag moves 3 × step of the way toward 0.15
    // One step closes 6% of the gap (3 × 0.02). Starting from a drag of 0, the first step gives
    // 0.009.
    EXPECT_NEAR(b.rb->drag(), drag + (0.15f - drag) * 0.06f, 1e-5f);
    b.drive({.HandBrake = 1}, 1.0f);
    EXPECT_TRUE(b.bike->isApplyingHandBrake && b.bike->isApplyingBrake);
    // The gap shrinks by a factor of 0.94 a step. After 51 steps about 4% is left, so from a drag
    // of 0 it has reached roughly 0.144.
    EXPECT_GT(b.rb->drag(), 0.1f);
    // Only the drift drag and no forward kill: the speed mostly stays.
    EXPECT_GT(b.forwardSpeed(), 0.85f * before);
    // The distance along x shows that the bike travelled the way its heading was turned, not along
    // the z axis it was spawned facing.
    EXPECT_GT(b.position().x, 10.0f);
    b.drive({}, 0.1f);
    EXPECT_FALSE(b.bike->isApplyingHandBrake || b.bike->isApplyingBrake);
    EXPECT_FLOAT_EQ(b.rb->drag(), drag);
    // Once restored, the rider's drag is theirs again, and the next drift comes back to it.
    b.rb->setDrag(0.3f);
    b.drive({}, 0.1f);
    EXPECT_FLOAT_EQ(b.rb->drag(), 0.3f);
    // Ten steps pull the drag from 0.3 toward 0.15. The release must bring back 0.3, the value
    // found when this drift began, not the one saved for the first drift.
    b.drive({.HandBrake = 1}, 0.2f);
    b.drive({}, 0.1f);
    EXPECT_FLOAT_EQ(b.rb->drag(), 0.3f);
    b.rb->setDrag(drag);
    // Switched off mid-drift (a crash): the drag comes back too.
    b.drive({.HandBrake = 1}, 0.5f);
    // Makes sure that the drift has raised the drag; otherwise the check after the disable would
    // pass without anything having been restored.
    ASSERT_GT(b.rb->drag(), 0.05f);
    b.bike->setEnabled(false);
    // Read with no step in between: the restore has to happen in the disable itself, since a
    // disabled controller gets no later update to do it.
    EXPECT_FLOAT_EQ(b.rb->drag(), drag);
}

// Feeds the controller two values that break its formulas, a zero divisor and a vector with no
// direction, and expects finite results with no warnings logged.
TEST(BikeRide, DegenerateWheelbaseAndFrameStayFinite) {
    BikeWorld b;
    b.provider->setEnabled(false);
    b.drive({}, 1.0f);
    b.drive({.Accelerate = 1}, 1.0f);
    // The yaw rate divides by the wheelbase, so zero would give an infinite turn. The expected
    // outcome is no turn at all, even at speed with full steer.
    b.bike->wheelbase = 0.0f;
    const float heading = b.heading();
    b.drive({.Accelerate = 1, .SteeringRight = 1}, 0.5f);
    EXPECT_TRUE(std::isfinite(b.heading()));
    EXPECT_NEAR(engine::math::deltaAngle(heading, b.heading()), 0.0f, 0.01f);

    // A zero vector can't be normalised, so a rotation built from it as the up direction could
    // turn into NaN.
    b.bike->projectedBikeUp = glm::vec3(0.0f);
    b.bike->bikeReferences.FrontWheelParent->setActive(true);
    b.w().step(kStep);
    const glm::quat q = b.bike->bikeReferences.Rotator->transform().rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    // Riding on for a second gives a bad rotation time to spread into the body's position, where
    // it would show.
    b.drive({.Accelerate = 1}, 1.0f);
    EXPECT_TRUE(finite(b.position()));
    EXPECT_EQ(b.w().log().count(engine::LogLevel::Warning), 0u);
}

// The second bike comes from a plain instantiate and not from a network spawn, so it has no owner.
// It must measure itself at start but neither simulate nor read keys, while the fixture's owned
// bike in the same world does.
TEST(BikeRide, ABikeNobodyOwnsDoesNothing) {
    // The provider stays enabled here, unlike in the riding tests, because the last check needs
    // the owned bike to take the key press.
    BikeWorld b;
    engine::GameObject* local = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(local, nullptr);
    auto* ctl = local->getComponent<game::bike::MototrixControllerPro>();
    auto* rb = ctl->bikeReferences.BikeRb.get();
    b.w().step(kStep);
    // Within float rounding of where it was made (its rider's bodies join the physics world).
    EXPECT_LT(glm::distance(rb->position(), glm::vec3(5, 0.45f, 0)), 1e-5f);
    // The baseline is taken after the first step, once the rounding from its creation is over, so
    // the comparison after 50 more steps can be exact.
    const glm::vec3 first = rb->position();
    for (int i = 0; i < 50; ++i) {
        ctl->bikeInput = {.Accelerate = 1};
        b.w().step(kStep);
    }
    // With gravity on, an idle bike would still fall, so an unowned one needs it off to hold its
    // position.
    EXPECT_FALSE(rb->useGravity());
    EXPECT_EQ(rb->position(), first);
    EXPECT_FALSE(ctl->bikeIsGrounded);
    EXPECT_EQ(ctl->bikeReferences.FrontWheel->transform().localPosition(), glm::vec3(0.0f));
    // Its start still measured it, in the pose it was created in.
    engine::GameObject* turned = b.w().instantiate(
        "Bike", {.position = glm::vec3(-5, 0.45f, 0), .rotation = engine::quat::euler(0.0f, 90.0f, 30.0f)});
    b.w().step(kStep);
    auto* tc = turned->getComponent<game::bike::MototrixControllerPro>();
    const engine::Transform& rot = tc->bikeReferences.Rotator->transform();
    // The pose is yawed 90° and rolled 30°, so its axes differ from the world's. A start that fell
    // back on world up and forward would fail here.
    EXPECT_LT(engine::vec::distance(tc->projectedBikeUp, rot.up()), 1e-5f);
    EXPECT_LT(engine::vec::distance(tc->projectedBikeForward, rot.forward()), 1e-5f);
    EXPECT_NEAR(tc->maxFrontRaycastDistance, 1.0176381f, 1e-5f);
    EXPECT_NEAR(tc->maxRearRaycastDistance, 1.0f, 1e-5f);
    EXPECT_NEAR(tc->wheelbase, 1.4f, 1e-4f);
    // Its input provider reads no keys either.
    ctl->bikeInput = {};
    // The press reaches the world that both bikes share, so ownership is what separates the two
    // results below.
    engine::ui::key(b.w(), "W", true);
    b.w().step(kStep);
    EXPECT_EQ(local->getComponent<game::bike::BikeInputProvider>()->Accelerate, 0.0f);
    EXPECT_EQ(ctl->bikeInput.Accelerate, 0.0f);
    EXPECT_EQ(b.bike->bikeInput.Accelerate, 1.0f);  // the spawned, owned bike takes the key
}

}  // namespace

namespace {

// Runs two worlds over a loopback network, gives both copies of one bike the same throttle, and
// expects only the owner's controller to simulate. The client's copy gets its visible state
// through replication.
TEST(BikeOwnership, OnlyTheOwnerSimulates) {
    // A host and a client; the bike is spawned owned by the host, so the client's copy idles.
    net::LoopbackNetwork network;
    BikeWorld host({}, 0.0f, false);
    // The client world keeps a pointer to this registry, so it's declared first and therefore
    // destroyed after the world.
    engine::TypeRegistry clientReg;
    registerAll(clientReg);
    engine::World client(
        {.registry = &clientReg, .contentDir = GARUPA_CONTENT_DIR, .name = "client", .echoLog = false});
    game::setUpGameWorld(client);
    auto* hostSide = &host.w().addSystem<net::NetworkManager>(
        host.w(), net::NetworkManagerDesc{.transport = network.createTransport()});
    auto& clientNet = client.addSystem<net::NetworkManager>(
        client, net::NetworkManagerDesc{.transport = network.createTransport()});
    // Both sides need the template under the same name, so that the client can build its copy when
    // the host spawns one.
    hostSide->registerTemplate("Bike");
    clientNet.registerTemplate("Bike");
    ASSERT_TRUE(hostSide->startHost({.address = "h", .port = 2}));
    ASSERT_TRUE(clientNet.startClient({.address = "h", .port = 2}));
    // One shared tick: both worlds step, then the network's clock moves on by the same amount,
    // which keeps the three in time with one another.
    auto frame = [&] {
        host.w().step(kStep);
        client.step(kStep);
        network.advance(kStep);
    };
    // Gives the connection a few ticks to complete before the spawn; the five after the spawn let
    // it reach the client.
    for (int i = 0; i < 5; ++i) frame();
    net::NetworkObject* spawned = hostSide->spawnTemplate("Bike", {.owner = net::kServerClientId},
                                                          {.position = glm::vec3(10, 0.45f, 0)});
    ASSERT_NE(spawned, nullptr);
    for (int i = 0; i < 5; ++i) frame();
    // The two worlds hold separate objects, so the client's copy is found through the network id
    // they share.
    net::NetworkObject* copy = clientNet.networkObject(spawned->networkObjectId());
    ASSERT_NE(copy, nullptr);
    auto* mine = spawned->getComponent<game::bike::MototrixControllerPro>();
    auto* theirs = copy->getComponent<game::bike::MototrixControllerPro>();
    for (int i = 0; i < 50; ++i) {
        // Identical input on both sides leaves ownership as the only reason for the copy to stay
        // idle.
        mine->bikeInput = theirs->bikeInput = {.Accelerate = 1};
        frame();
    }
    EXPECT_TRUE(mine->bikeIsGrounded);
    EXPECT_GT(mine->localBikeVelocity().z, 5.0f);
    EXPECT_FALSE(theirs->bikeIsGrounded);
    EXPECT_EQ(theirs->localBikeVelocity(), glm::vec3(0.0f));
    EXPECT_FALSE(theirs->centerInitialized);
    // The copy's wheel follows the owner's replicated height; its own controller places nothing.
    EXPECT_NEAR(theirs->bikeReferences.FrontWheel->transform().localPosition().y,
                mine->bikeReferences.FrontWheel->transform().localPosition().y, 0.01f);
    // The copy's input provider ignores the client's keys.
    theirs->bikeInput = {};
    engine::ui::key(client, "W", true);
    frame();
    EXPECT_EQ(copy->getComponent<game::bike::BikeInputProvider>()->Accelerate, 0.0f);
    EXPECT_EQ(theirs->bikeInput.Accelerate, 0.0f);
}

// Calls the controller's public operations directly, without stepping the world, so the results
// are their immediate effects.
TEST(BikeOperations, ProvideInputStopStartAndWheelieReset) {
    BikeWorld b;
    auto& c = *b.bike;
    // Every part of the template resolves.
    const auto& r = c.bikeReferences;
    EXPECT_TRUE(r.Rotator && r.WheelieTransform && r.LeanTransform && r.FrontWheelParent &&
                r.RearWheelParent && r.FrontWheel && r.RearWheel && r.BikeSteering && r.BikeSteeringParent &&
                r.SteeringMeshes && r.BikeModel && r.BodyMesh && r.BikeRb && r.collider &&
                r.BikerAnimationTargets && r.cameraController && r.ragdollActivator &&
                c.bikeAudio.gearShiftSound && c.bikeAudio.SkidSound);
    EXPECT_NEAR(c.wheelbase, 1.4f, 0.01f);
    // The arguments are seven floats in a row, so a swapped pair would still compile. The
    // differing values here expose a wrong mapping; the NaN goes to Wheelie, which must stay at 0.
    c.provideInput(0.5f, 0.25f, 1.0f, 0.0f, 2.0f, std::nanf(""), 0.75f);
    EXPECT_EQ(c.bikeInput.Accelerate, 0.5f);
    EXPECT_EQ(c.bikeInput.Reverse, 0.25f);
    EXPECT_EQ(c.bikeInput.HandBrake, 1.0f);
    EXPECT_EQ(c.bikeInput.SteeringLeft, 0.0f);
    EXPECT_EQ(c.bikeInput.SteeringRight, 2.0f);  // copied without clamping
    EXPECT_EQ(c.bikeInput.Wheelie, 0.0f);        // non-finite refused
    EXPECT_EQ(c.bikeInput.RearBrake, 0.75f);

    ASSERT_TRUE(c.bikeAudio.engineSound);
    // Stopping withdraws both permissions, to accelerate and to turn, and mutes the engine sound;
    // StartBike has to undo all three.
    c.StopBike();
    EXPECT_FALSE(c.canAccelerate || c.canTurn);
    EXPECT_TRUE(c.bikeAudio.engineSound->mute);
    c.StartBike();
    EXPECT_TRUE(c.canAccelerate && c.canTurn);
    EXPECT_FALSE(c.bikeAudio.engineSound->mute);

    // Every field is set away from its default first, so a reset that forgets one of those checked
    // below would show.
    c.wheelie = {.isDoingWheelie = true, .wheelieTimer = 0.5f, .wheelieTrigger = true, .wheelieAngle = 20.0f};
    c.ResetWheelieAngle();
    EXPECT_FALSE(c.wheelie.isDoingWheelie || c.wheelie.wheelieTrigger);
    EXPECT_EQ(c.wheelie.wheelieAngle, 0.0f);
    EXPECT_EQ(c.wheelie.wheelieTimer, 0.0f);
}

}  // namespace

namespace {

// The bike template with its trail and smoke templates named, registered under a new name.
std::string bikeWith(engine::World& w, const std::string& name, const std::string& trail,
                     const std::string& smoke) {
    // A copy of the template's data, so the registered "Bike" stays unchanged for later calls.
    engine::Json t = *w.scenes().templateData("Bike");
    for (auto& c : t["components"])
        if (c["type"] == "MototrixControllerPro") {
            c["fields"]["bikeReferences"]["skidmarksPrefab"] = trail;
            c["fields"]["bikeReferences"]["tireSmokePrefab"] = smoke;
            c["fields"]["bikeGeometry"] = {{"RearWheelRadius", 0.45}, {"RearWheelWidth", 0.35}};
        }
    w.scenes().registerTemplate(name, t);
    return name;
}

// Builds one bike with both effect templates in place, then four that each have one of them
// missing or unusable. A bad effect must cost a warning and nothing more: the bike is still
// created.
TEST(BikeSetUp, TrailAndSmokeFromTheirTemplatesOrAWarning) {
    BikeWorld b({}, 0.0f, false);
    engine::World& w = b.w();
    w.scenes().registerTemplate(
        "TestTrail", engine::Json{{"name", "TestTrail"}, {"components", {{{"type", "SkidmarkController"}}}}});
    w.scenes().registerTemplate(
        "TestSmoke", engine::Json{{"name", "TestSmoke"}, {"components", {{{"type", "ParticleSystem"}}}}});
    w.scenes().registerTemplate("Nothing", engine::Json{{"name", "Nothing"}});

    engine::GameObject* full = w.instantiate(bikeWith(w, "FullBike", "TestTrail", "TestSmoke"));
    ASSERT_NE(full, nullptr);
    w.step(kStep);
    auto* c = full->getComponent<game::bike::MototrixControllerPro>();
    ASSERT_NE(c->skidmarkController(), nullptr);
    EXPECT_EQ(c->skidmarkController()->transform().parent(), nullptr);  // a root of its own
    EXPECT_FLOAT_EQ(c->skidmarkController()->SkidmarkWidth, 0.35f);     // the rear tyre's width
    ASSERT_TRUE(c->tireSmoke_ps);
    engine::Transform& smoke = c->tireSmoke_ps->transform();
    EXPECT_EQ(smoke.parent(), &c->bikeReferences.RearWheel->transform());
    // 0.45 is the RearWheelRadius that bikeWith writes into the template.
    EXPECT_EQ(smoke.localPosition(), glm::vec3(0.0f, 0.45f, 0.0f));
    EXPECT_FALSE(c->tireSmoke_ps->isPlaying());
    EXPECT_EQ(w.log().count(engine::LogLevel::Warning), 0u);
    c->setSkidmarkController(nullptr);  // the property can also be cleared
    EXPECT_EQ(c->skidmarkController(), nullptr);

    struct Case {
        std::string trail, smoke, warning;
    };
    for (const Case& k : {Case{"", "TestSmoke", "No Skidmarks Prefab has been assigned"},
                          Case{"Nothing", "TestSmoke", "No Skidmarks Controller found in the prefab"},
                          Case{"TestTrail", "", "No Tire Smoke Prefab has been assigned"},
                          Case{"TestTrail", "Nothing", "No ParticleSystem found in the Tire Smoke prefab"}}) {
        SCOPED_TRACE(k.warning);
        // The cases share one world and one log, so each counts from its own baseline and must add
        // exactly one warning. The count is read straight after instantiate, which means that the
        // warning has to come during creation.
        const size_t before = w.log().count(engine::LogLevel::Warning);
        engine::GameObject* bike =
            w.instantiate(bikeWith(w, "Bike_" + k.trail + "_" + k.smoke, k.trail, k.smoke));
        ASSERT_NE(bike, nullptr);
        EXPECT_EQ(w.log().count(engine::LogLevel::Warning), before + 1);
        EXPECT_TRUE(w.log().contains(k.warning));
    }
}

}  // namespace

namespace {

// Spawns an owned copy of the bike template with its front anchor raised (or lowered) by lift.
game::bike::MototrixControllerPro* spawnRaked(BikeWorld& b, float lift, glm::vec3 at) {
    // Edits a copy of the template, registers it with both the scenes and the network, and spawns
    // it owned by the local client so that its controller simulates. Returns null if the spawn
    // fails.
    engine::World& w = b.w();
    engine::Json t = *w.scenes().templateData("Bike");
    // A std::function, because the lambda has to call itself to reach an anchor nested at any
    // depth.
    std::function<void(engine::Json&)> walk = [&](engine::Json& o) {
        if (o["name"] == "FrontWheelParent") o["position"] = {0, lift, 1.4};
        if (o.contains("children"))
            for (auto& k : o["children"]) walk(k);
    };
    walk(t);
    // The lift in hundredths makes the name: -0.2 gives "Bike_front_-20". Lifts that agree to the
    // hundredth would share a name.
    const std::string name = "Bike_front_" + std::to_string(static_cast<int>(lift * 100));
    w.scenes().registerTemplate(name, t);
    auto* network = w.system<net::NetworkManager>();
    network->registerTemplate(name);
    auto* obj = network->spawnTemplate(name, {.owner = network->session().localClientId()}, {.position = at});
    return obj ? obj->getComponent<game::bike::MototrixControllerPro>() : nullptr;
}

TEST(BikeSetUp, ALowerFrontAnchorTiltsTheHeadingByTheAxleOffset) {
    // The axle's pitch against the heading is measured at start (atan(0.2 / 1.4) = 8.13°); the
    // alignment looks along the wheels' line raised by it, so on flat ground the heading settles
    // nose up by about that much (a little more: the raked front wheel sits higher).
    BikeWorld b;
    b.provider->setEnabled(false);
    auto* c = spawnRaked(b, -0.2f, {10, 0.6f, 0});
    ASSERT_NE(c, nullptr);
    // 150 steps of 0.02 s give the raked bike 3 s to settle before its pose is read.
    for (int i = 0; i < 150; ++i) b.w().step(kStep);
    EXPECT_NEAR(c->projectedForwardOffsetAngle, 8.13f, 0.01f);
    EXPECT_TRUE(c->bikeIsGrounded);
    const glm::vec3 fwd = c->bikeReferences.Rotator->transform().forward();
    // For a unit vector, the arcsine of y is the pitch above the horizon. The band of 8.3° to 9.3°
    // lies just above the 8.13° axle offset.
    EXPECT_NEAR(std::asin(fwd.y) * 57.29578f, 8.8f, 0.5f);
    EXPECT_NEAR(fwd.x, 0.0f, 1e-3f);
}

}  // namespace

namespace {

// The template asks for full throttle, wheelie and rear brake. The fields are read right after
// instantiate with no step, so the provider must clear them while the bike is being created, even
// though nobody owns it.
TEST(BikeSetUp, TheInputProviderZeroesTheInputTheTemplateCarries) {
    BikeWorld b;
    engine::World& w = b.w();
    engine::Json t = *w.scenes().templateData("Bike");
    for (auto& c : t["components"])
        if (c["type"] == "MototrixControllerPro")
            c["fields"]["bikeInput"] = {{"Accelerate", 1}, {"Wheelie", 1}, {"RearBrake", 1}};
    w.scenes().registerTemplate("Bike_with_input", t);
    engine::GameObject* bike = w.instantiate("Bike_with_input", {.position = glm::vec3(10, 0.6f, 0)});
    ASSERT_NE(bike, nullptr);
    const auto& in = bike->getComponent<game::bike::MototrixControllerPro>()->bikeInput;
    EXPECT_EQ(in.Accelerate, 0.0f);
    EXPECT_EQ(in.Wheelie, 0.0f);
    EXPECT_EQ(in.RearBrake, 0.0f);
}

// Removes one required reference at a time and expects the controller to stay idle, not to crash
// or simulate with what is left.
TEST(BikeSetUp, ABikeMissingARequiredPartDoesNothing) {
    for (const char* part : {"Rotator", "WheelieTransform", "LeanTransform", "FrontWheelParent",
                             "RearWheelParent", "FrontWheel", "RearWheel", "BikeSteering", "BikeRb"}) {
        SCOPED_TRACE(part);
        // A new world for each part keeps one broken bike from affecting the next.
        BikeWorld b;
        engine::World& w = b.w();
        engine::Json t = *w.scenes().templateData("Bike");
        for (auto& c : t["components"])
            if (c["type"] == "MototrixControllerPro") c["fields"]["bikeReferences"][part] = nullptr;
        const std::string name = std::string("Bike_without_") + part;
        w.scenes().registerTemplate(name, t);
        auto* network = w.system<net::NetworkManager>();
        network->registerTemplate(name);
        // Spawned with an owner, so the missing part is what keeps it idle and not a lack of
        // ownership.
        auto* obj = network->spawnTemplate(name, {.owner = network->session().localClientId()},
                                           {.position = glm::vec3(10, 0.6f, 0)});
        ASSERT_NE(obj, nullptr);
        auto* c = obj->getComponent<game::bike::MototrixControllerPro>();
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < 20; ++i) {
            c->bikeInput = {.Accelerate = 1, .SteeringRight = 1};
            w.step(kStep);
        }
        EXPECT_FALSE(c->bikeIsGrounded);
        EXPECT_EQ(c->localBikeVelocity(), glm::vec3(0.0f));
        // An exact comparison: after 20 steps with throttle and steer, the bike may not have moved
        // or even begun to fall.
        EXPECT_EQ(obj->transform().position(), glm::vec3(10, 0.6f, 0));
    }
}

}  // namespace
