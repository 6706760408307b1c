// The riding rules on their own: drive and brakes, the bicycle turning rule, lean, burnout and
// the wheelie state machine, each as a table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"
#include "game/bike/BikeDynamics.h"

namespace {

using namespace game::bike;
using dyn::DriveInputs;

// Rows fill this struct by position, so reordering or inserting a field silently shifts the
// meaning of the values in the table below.
struct DriveCase {
    std::string name;
    BikeInput input;
    float vz;
    bool grounded;
    // Compared with atCenter, atRear and atFront in that order. An empty {} in a row expects a
    // zero vector at that point.
    glm::vec3 center, rear, front;  // expected accelerations
    // Expected flags after the call. They are compared for grounded rows, so the values in the
    // airborne row are not tested.
    bool brake, handBrake;
};

TEST(BikeDrive, BranchesByInputAndSpeed) {
    const BikeSettings s;
    const BikeCurves c;
    const glm::vec3 F{0, 0, 1};
    // Braking numbers: a full rear brake gives 40 m/s², split 24 at the rear and 16 at the front,
    // and half input gives 20 as 12 and 8. At 0.4 m/s the total is capped at 0.4 / 0.02 = 20,
    // exactly what stops the bike within one step; without the cap it would be pushed backward.
    // Reverse at 0.6 m/s doubles the usual 10 to 20 and counts as braking, while from rest it is
    // plain drive and leaves the brake flag clear.
    const std::vector<DriveCase> cases = {
        {"throttle from rest", {.Accelerate = 1}, 0.0f, true, F * 10.0f, {}, {}, false, false},
        {"throttle wins over the rear brake",
         {.Accelerate = 1, .RearBrake = 1},
         0.0f,
         true,
         F * 10.0f,
         {},
         {},
         false,
         false},
        {"throttle wins over the handbrake",
         {.Accelerate = 1, .HandBrake = 1},
         0.0f,
         true,
         F * 10.0f,
         {},
         {},
         false,
         false},
        {"throttle at half top speed: 0.8 of it",
         {.Accelerate = 1},
         40.0f,
         true,
         F * 8.0f,
         {},
         {},
         false,
         false},
        {"throttle above top speed keeps the end of the curve",
         {.Accelerate = 1},
         100.0f,
         true,
         F * 5.0f,
         {},
         {},
         false,
         false},
        {"rear brake rolling forward", {.RearBrake = 1}, 5.0f, true, {}, -F * 24.0f, -F * 16.0f, true, false},
        {"the rear brake wins over the handbrake and clears its flag",
         {.HandBrake = 1, .RearBrake = 1},
         5.0f,
         true,
         {},
         -F * 24.0f,
         -F * 16.0f,
         true,
         false},
        {"rear brake stops and never pushes beyond",
         {.RearBrake = 1},
         0.4f,
         true,
         {},
         -F * 12.0f,
         -F * 8.0f,
         true,
         false},
        {"rear brake at rest does not reverse", {.RearBrake = 1}, 0.0f, true, {}, {}, {}, true, false},
        {"rear brake rolling backward opposes it",
         {.RearBrake = 0.5f},
         -2.0f,
         true,
         {},
         F * 12.0f,
         F * 8.0f,
         true,
         false},
        {"reverse while rolling forward brakes twice",
         {.Reverse = 1},
         0.6f,
         true,
         -F * 20.0f,
         {},
         {},
         true,
         false},
        {"reverse from rest", {.Reverse = 1}, 0.0f, true, -F * 10.0f, {}, {}, false, false},
        {"reverse fades at its limit", {.Reverse = 1}, -1.2f, true, {}, {}, {}, false, false},
        {"coasting above 1 m/s", {}, 5.0f, true, -F * 1.0f, {}, {}, false, false},
        {"coasting fades with speed", {}, 0.5f, true, -F * 0.5f, {}, {}, false, false},
        {"coasting backward", {}, -0.5f, true, F * 0.5f, {}, {}, false, false},
        {"airborne: nothing", {.Accelerate = 1}, 3.0f, false, {}, {}, {}, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The bike points along +z, so vz carries the sign of travel and speed is its magnitude.
        // The step of 0.02 s matters to the rear brake rows, whose cap is speed divided by step.
        const DriveInputs in{.input = k.input,
                             .vz = k.vz,
                             .speed = std::abs(k.vz),
                             .step = 0.02f,
                             .fwd = F,
                             .forward = F,
                             .grounded = k.grounded};
        // The two bools are the brake and handbrake flags from the previous step. Passing both as
        // true means a grounded row that expects false proves the flag was cleared and not merely
        // left alone.
        const auto out = dyn::drive(in, true, true, s, c);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(out.atCenter[i], k.center[i], 1e-3f);
            EXPECT_NEAR(out.atRear[i], k.rear[i], 1e-3f);
            EXPECT_NEAR(out.atFront[i], k.front[i], 1e-3f);
        }
        if (k.grounded) {
            EXPECT_EQ(out.isApplyingBrake, k.brake);
            EXPECT_EQ(out.isApplyingHandBrake, k.handBrake);
        }
    }
}

// Uses a turned heading so that a result computed on world axes instead of the given right vector
// would fail.
TEST(BikeDrive, HandbrakeKillsSlideAlongTheGivenHeadingAxisAndKeepsFlagsWhileAirborne) {
    const BikeSettings s;
    const BikeCurves c;
    // Heading turned 90°: its right axis is world -z. Forward speed along +x is not touched.
    const DriveInputs in{.input = {.HandBrake = 1},
                         .vz = 8.0f,
                         .speed = 8.0f,
                         .step = 0.02f,
                         .fwd = {1, 0, 0},
                         .forward = {1, 0, 0},
                         .right = {0, 0, -1},
                         .rearPointVelocity = {8, 0, 2},
                         .grounded = true};
    // Both previous flags are false here, so the flags checked next must have been set by this
    // call.
    const auto out = dyn::drive(in, false, false, s, c);
    EXPECT_TRUE(out.handBrakeActive && out.isApplyingBrake && out.isApplyingHandBrake);
    EXPECT_NEAR(out.atRear.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.atRear.z, -1.8f, 1e-5f);  // 0.9 of the 2 m/s sideways slide
    // The centre receives 0.1 × (1 − 0.1) = 0.09 along the heading, with 8 m/s taken as a share of
    // the 80 m/s top speed.
    EXPECT_NEAR(out.atCenter.x, 0.1f * (1.0f - 8.0f / 80.0f), 1e-5f);

    // In the air the flags keep their values until their input is released.
    auto air = in;
    air.grounded = false;
    EXPECT_TRUE(dyn::drive(air, true, true, s, c).isApplyingHandBrake);
    // Replaces the whole input, so the handbrake is released at the same time as the rear brake is
    // pressed.
    air.input = {.RearBrake = 1};
    EXPECT_TRUE(dyn::drive(air, true, false, s, c).isApplyingBrake);
    air.input = {};
    // With no brake input, being airborne no longer preserves the flags: both go from true to
    // false.
    const auto released = dyn::drive(air, true, true, s, c);
    EXPECT_FALSE(released.isApplyingBrake || released.isApplyingHandBrake);
}

// Expected rates are factor × vz × tan(steer) / wheelbase, in degrees per second, with the sign of
// the input. Forward right gives 10 × tan(20°) / 1.4 ≈ 2.6 rad/s, about 149°/s. Because vz keeps
// its sign, reversing flips the turn without a separate rule.
TEST(BikeTurning, BicycleRuleAndDegenerateWheelbase) {
    struct Case {
        std::string name;
        float vz, input, steer, wheelbase, factor, expected;
    };
    // Dividing by r takes the steer angle to radians for std::tan, and multiplying by r brings the
    // rate back to degrees.
    const float r = dyn::kRadToDeg;
    // The 0.5° row is about 0.0087 rad, just under the threshold. The NaN row is needed beside the
    // zero and negative ones because NaN compares false with everything, so a guard written as
    // wheelbase <= 0 would let it through.
    const std::vector<Case> cases = {
        {"standing still does not turn", 0.0f, 1.0f, 20.0f, 1.4f, 1.0f, 0.0f},
        {"forward right", 10.0f, 1.0f, 20.0f, 1.4f, 1.0f, 10.0f * std::tan(20.0f / r) / 1.4f * r},
        {"forward left", 10.0f, -1.0f, 20.0f, 1.4f, 1.0f, -10.0f * std::tan(20.0f / r) / 1.4f * r},
        {"reversing turns the other way", -2.0f, 1.0f, 20.0f, 1.4f, 1.0f,
         -2.0f * std::tan(20.0f / r) / 1.4f * r},
        {"handbrake drift factor", 5.0f, 1.0f, 10.0f, 1.4f, 2.0f,
         2.0f * 5.0f * std::tan(10.0f / r) / 1.4f * r},
        {"below 0.01 rad of steer", 10.0f, 1.0f, 0.5f, 1.4f, 1.0f, 0.0f},
        {"zero wheelbase", 10.0f, 1.0f, 20.0f, 0.0f, 1.0f, 0.0f},
        {"negative wheelbase", 10.0f, 1.0f, 20.0f, -1.0f, 1.0f, 0.0f},
        {"NaN wheelbase", 10.0f, 1.0f, 20.0f, std::nanf(""), 1.0f, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const float got = dyn::groundTurnRate(k.vz, k.input, k.steer, k.wheelbase, k.factor);
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, k.expected, 1e-3f);
    }
}

// The steering lock narrows with speed while the permitted lean widens, and both hold their end
// values beyond 80 m/s.
TEST(BikeSteering, LocksAndLeanLimitsOverSpeed) {
    const BikeSettings s;
    const BikeCurves c;
    struct Case {
        float speed, lock, lean;
    };
    // The −80 row separates the two rules: the lock depends on the magnitude of speed and drops to
    // 6°, whereas the lean limit depends on signed speed and stays at its standstill value of 8°.
    for (const Case& k : {Case{0.0f, 20.0f, 8.0f}, Case{80.0f, 6.0f, 40.0f}, Case{-80.0f, 6.0f, 8.0f},
                          Case{200.0f, 6.0f, 40.0f}}) {
        SCOPED_TRACE(k.speed);
        EXPECT_NEAR(dyn::steerLock(s, c, k.speed), k.lock, 1e-4f);
        EXPECT_NEAR(dyn::leanLimit(s, c, k.speed), k.lean, 1e-4f);
    }
    EXPECT_FLOAT_EQ(dyn::leanRoll(1.0f, 8.0f), -8.0f);  // steering right leans right
    // With the second argument false the 12° passes through unchanged. With it true the bar goes
    // to the full 20°, and the third argument picks the negative side.
    EXPECT_EQ(dyn::handlebarLock(12.0f, false, false, 20.0f), 12.0f);
    EXPECT_EQ(dyn::handlebarLock(12.0f, true, false, 20.0f), 20.0f);
    EXPECT_EQ(dyn::handlebarLock(12.0f, true, true, 20.0f), -20.0f);
    // Opposite inputs cancel to 0. Otherwise the sign alone matters, so a press of 0.01 counts as
    // fully as one of 1.
    EXPECT_EQ(dyn::digitalSteer({.SteeringLeft = 1, .SteeringRight = 1}), 0);
    EXPECT_EQ(dyn::digitalSteer({.SteeringLeft = 0.3f}), -1);
    EXPECT_EQ(dyn::digitalSteer({.SteeringRight = 0.01f}), 1);
}

TEST(BikeGrip, SidewaysFrictionOverTheCurve) {
    // −(vx × 0.5) / step × FrictionCurve(|vx| / 80), the curve through (0, 1), (0.1, 0.5), (1, 0.1).
    const BikeSettings s;
    const BikeCurves c;
    struct Case {
        float vx, expected;
    };
    // The curve eases between its keys instead of running straight. For 2 m/s, 2 / 80 = 0.025 is a
    // quarter of the way to the second key, where the eased value is 0.921875, and 50 × 0.921875 =
    // 46.09375; a straight line would give 43.75. At 160 m/s the curve stays at 0.1, so 4000 × 0.1
    // = 400.
    for (const Case& k : {Case{0.0f, 0.0f}, Case{2.0f, -46.09375f}, Case{8.0f, -100.0f}, Case{-8.0f, 100.0f},
                          Case{44.0f, -330.0f}, Case{80.0f, -200.0f}, Case{160.0f, -400.0f}}) {
        SCOPED_TRACE(k.vx);
        EXPECT_NEAR(dyn::frictionAcceleration(k.vx, 0.02f, s, c), k.expected, 1e-2f);
    }
    // The formula divides by the step, so a zero step has to return zero instead of an infinite
    // value.
    EXPECT_EQ(dyn::frictionAcceleration(5.0f, 0.0f, s, c), 0.0f);  // no step, no grip
}

// One state object is carried through the whole test, so the order of the calls matters: each
// block starts from the values the previous one left.
TEST(BikeBurnout, FlagsAndSpinRamp) {
    const BikeSettings s;
    dyn::BurnoutState b;
    const BikeInput spinLeft{.Accelerate = 1, .Reverse = 1, .SteeringLeft = 1};
    dyn::stepBurnout(b, spinLeft, true, 0.0f, 0.02f, s);
    EXPECT_TRUE(b.isDoingBurnout && b.isBournoutRotating);
    EXPECT_EQ(b.rotationDirection, -1.0f);
    // One step adds 0.02 s × a rate of 1 to the ramp, and the rotation amount is ten times the
    // ramp.
    EXPECT_NEAR(b.burnoutLerp, 0.02f, 1e-6f);
    EXPECT_NEAR(b.rotationAmount, 0.2f, 1e-6f);
    BikeSettings quick;
    quick.burnoutSmoothness = 2.0f;  // the ramp's rate per second
    dyn::BurnoutState q;
    dyn::stepBurnout(q, spinLeft, true, 0.0f, 0.02f, quick);
    EXPECT_NEAR(q.burnoutLerp, 0.04f, 1e-6f);
    // A hundred more steps would add 2.0, so this checks that the ramp is clamped at 1.
    for (int i = 0; i < 100; ++i) dyn::stepBurnout(b, spinLeft, true, 0.0f, 0.02f, s);
    EXPECT_FLOAT_EQ(b.burnoutLerp, 1.0f);
    // Moving at 1 m/s or more stops the spin; releasing the inputs keeps the ramp values.
    dyn::stepBurnout(b, spinLeft, true, 1.0f, 0.02f, s);
    EXPECT_TRUE(b.isDoingBurnout);
    EXPECT_FALSE(b.isBournoutRotating);
    EXPECT_EQ(b.burnoutLerp, 0.0f);
    EXPECT_EQ(b.rotationAmount, 0.0f);
    // The ramp was just reset to zero, so a non-zero value is planted here; otherwise keeping it
    // and clearing it would look the same.
    b.burnoutLerp = 0.5f;
    dyn::stepBurnout(b, {}, true, 0.0f, 0.02f, s);
    EXPECT_FALSE(b.isDoingBurnout);
    EXPECT_EQ(b.burnoutLerp, 0.5f);
    // One wheel in the air: no burnout, though the spin flag has no ground test.
    dyn::stepBurnout(b, spinLeft, false, 0.0f, 0.02f, s);
    EXPECT_FALSE(b.isDoingBurnout);
    EXPECT_TRUE(b.isBournoutRotating);
}

TEST(BikeWheelie, StateMachine) {
    const BikeSettings s;
    const BikeInput hold{.Accelerate = 1, .Wheelie = 1};
    // The flags are positional: rear grounded, front grounded, overturned, wheelie already
    // running, wheelie expected after one step.
    struct Case {
        std::string name;
        BikeInput input;
        float speed;
        bool rear, front, overturned, startDoing, expectDoing;
    };
    // Starting needs all the conditions at once, but a running wheelie survives the release of the
    // button while the front wheel is up. Overturning overrides even a held button.
    const std::vector<Case> cases = {
        {"begins with rear down, throttle and speed", hold, 5.0f, true, true, false, false, true},
        {"not with the rear wheel in the air", hold, 5.0f, false, false, false, false, false},
        {"not below 0.5 m/s", hold, 0.4f, true, true, false, false, false},
        {"not without throttle", {.Wheelie = 1}, 5.0f, true, true, false, false, false},
        {"released with the front down ends it", {.Accelerate = 1}, 5.0f, true, true, false, true, false},
        {"released in the air keeps it", {.Accelerate = 1}, 5.0f, true, false, false, true, true},
        {"an overturned surface ends it at once", hold, 5.0f, true, true, true, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dyn::WheelieState w{.isDoingWheelie = k.startDoing};
        dyn::stepWheelie(w,
                         {.input = k.input,
                          .speed = k.speed,
                          .rearGrounded = k.rear,
                          .frontGrounded = k.front,
                          .overturned = k.overturned,
                          .dt = 0.02f},
                         0.0f, s);
        EXPECT_EQ(w.isDoingWheelie, k.expectDoing);
    }
    // Overturned: any one of the rear, front and bike normals past 90° from up.
    const glm::vec3 up{0, 1, 0}, past{0.0f, -0.02f, 1.0f}, square{0, 0, 1}, steep{0.0f, 0.02f, 1.0f};
    EXPECT_FALSE(dyn::overturned(up, up, up));
    EXPECT_FALSE(dyn::overturned(steep, steep, steep));
    EXPECT_FALSE(dyn::overturned(square, square, square));  // exactly 90° is not past it
    EXPECT_TRUE(dyn::overturned(past, up, up));
    EXPECT_TRUE(dyn::overturned(up, past, up));
    EXPECT_TRUE(dyn::overturned(up, up, past));
}

TEST(BikeWheelie, OneFrameOfEachBranch) {
    const BikeSettings s;
    struct Case {
        std::string name;
        dyn::WheelieState state;
        BikeInput input;
        float speed, pitch;  // the node's signed x angle before the frame (nose up negative)
        float expected;      // after one frame of 0.1 s
    };
    // The timer first moves by dt² × 3 = 0.03 (0.30 → 0.33); letting down covers that share of the
    // way to level, a third of it for a high wheelie under braking, twice it for a low one.
    const dyn::WheelieState down{.isDoingWheelie = true, .wheelieTimer = 0.3f};
    // Throttle without the wheelie button. With the front wheel off the ground the wheelie keeps
    // running, so the let-down branch is reached.
    const BikeInput coast{.Accelerate = 1};
    const BikeInput brake{.Reverse = 1};
    // Letting down from −45° gives −45 + 0.33 × 45 = −30.15°; braking cuts the share to 0.11 and
    // leaves −40.05°. From −30° braking doubles it to 0.66 and leaves −10.2°. The row at exactly 1
    // m/s takes the plain rate, so that bound is exclusive. wheelieTrigger remembers whether the
    // previous frame held the button, and a change between holding and releasing restarts the
    // timer without moving the node.
    const std::vector<Case> cases = {
        {"letting down", down, coast, 5.0f, -45.0f, -45.0f + 0.33f * 45.0f},
        {"a high one under braking comes down slower", down, brake, 5.0f, -45.0f, -45.0f + 0.11f * 45.0f},
        {"the handbrake brakes too", down, {.HandBrake = 1}, 5.0f, -45.0f, -45.0f + 0.11f * 45.0f},
        {"not below 1 m/s", down, brake, 1.0f, -45.0f, -45.0f + 0.33f * 45.0f},
        {"a low one under braking comes down faster", down, brake, 5.0f, -30.0f, -30.0f + 0.66f * 30.0f},
        {"at exactly 40° the plain rate", down, brake, 5.0f, -40.0f, -40.0f + 0.33f * 40.0f},
        {"the first frame of a let-down restarts the timer",
         {.isDoingWheelie = true, .wheelieTimer = 0.3f, .wheelieTrigger = true},
         coast,
         5.0f,
         -45.0f,
         -45.0f},
        {"holding: the timer's share of the way to the limit",
         {.isDoingWheelie = true, .wheelieTimer = 0.3f, .wheelieTrigger = true},
         {.Accelerate = 1, .Wheelie = 1},
         5.0f,
         -10.0f,
         -10.0f + 0.33f * -20.0f},
        {"the first frame of a hold restarts the timer",
         {.isDoingWheelie = true, .wheelieTimer = 0.3f},
         {.Accelerate = 1, .Wheelie = 1},
         5.0f,
         -10.0f,
         -10.0f},
        // Settling: k = (0.2 + 0.8 × clamp01(angle / 50)) × dt × 3.
        {"a high wheelie settles faster", {}, {}, 0.0f, -45.0f, -45.0f + 45.0f * 0.92f * 0.3f},
        {"a low one slower", {}, {}, 0.0f, -10.0f, -10.0f + 10.0f * 0.36f * 0.3f},
        {"above 50° the rate holds", {}, {}, 0.0f, -60.0f, -60.0f + 60.0f * 0.3f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dyn::WheelieState w = k.state;
        // The pitch goes in as a 0 to 360 angle, so −45° is passed as 315°, and deltaAngle turns
        // the result back into a signed angle for comparison.
        const float got = dyn::stepWheelie(
            w, {.input = k.input, .speed = k.speed, .rearGrounded = true, .frontGrounded = false, .dt = 0.1f},
            engine::math::wrap360(k.pitch), s);
        EXPECT_NEAR(engine::math::deltaAngle(0.0f, got), k.expected, 1e-3f);
        EXPECT_NEAR(w.wheelieAngle, -k.pitch, 1e-3f);  // the pitch before this frame, nose up
    }
}

// Frame i covers a share of about 3 × i × dt² of what remains, and the product over T / dt frames
// tends to exp(−3T² / 2), where dt has cancelled out. A timer growing with plain dt would make the
// rise faster at higher frame rates.
TEST(BikeWheelie, TheTimerGrowsWithTheSquareOfTheFrameTime) {
    // T seconds into a hold the node has covered about 1 − exp(−3 T² / 2) of the way, at any frame rate.
    const BikeSettings s;
    for (float dt : {1.0f / 120.0f, 1.0f / 60.0f, 1.0f / 30.0f}) {
        SCOPED_TRACE(dt);
        dyn::WheelieState w;
        float pitch = 0.0f;
        const dyn::WheelieInputs hold{
            .input = {.Accelerate = 1, .Wheelie = 1}, .speed = 5.0f, .rearGrounded = true, .dt = dt};
        // Rounding gives 72, 36 and 18 frames; truncating could lose one when the division lands
        // just under a whole number.
        for (int i = 0, n = static_cast<int>(std::lround(0.6f / dt)); i < n; ++i)
            pitch = engine::math::wrap360(dyn::stepWheelie(w, hold, pitch, s));
        // For T = 0.6 this is 30 × (1 − exp(−0.54)) ≈ 12.5°. The 0.6° tolerance absorbs the
        // difference between discrete frames and the smooth formula.
        EXPECT_NEAR(-engine::math::deltaAngle(0.0f, pitch), 30.0f * (1.0f - std::exp(-1.5f * 0.36f)), 0.6f);
    }
}

TEST(BikeWheelie, RisesToTheLimitAndComesBackTheShortWay) {
    const BikeSettings s;
    dyn::WheelieState w;
    float pitch = 0.0f;
    const dyn::WheelieInputs up{.input = {.Accelerate = 1, .Wheelie = 1},
                                .speed = 5.0f,
                                .rearGrounded = true,
                                .frontGrounded = false,
                                .dt = 1.0f / 60.0f};
    // Ten seconds of holding. The result is wrapped before it is fed back, as a node's angle would
    // be.
    for (int i = 0; i < 600; ++i) pitch = engine::math::wrap360(dyn::stepWheelie(w, up, pitch, s));
    EXPECT_NEAR(w.wheelieAngle, s.maxWheelieAngle, 0.5f);  // nose up
    EXPECT_TRUE(w.wheelieTrigger);

    // Let down: the first frame resets the timer, then the node returns to level.
    dyn::WheelieInputs down = up;
    down.input = {.Accelerate = 1};
    pitch = engine::math::wrap360(dyn::stepWheelie(w, down, pitch, s));
    EXPECT_FALSE(w.wheelieTrigger);
    // By now the timer had grown to about 600 × 3 / 3600 = 0.5, while a single frame adds under
    // 0.001, so a small value proves the restart.
    EXPECT_LT(w.wheelieTimer, 0.01f);
    for (int i = 0; i < 600; ++i) pitch = engine::math::wrap360(dyn::stepWheelie(w, down, pitch, s));
    EXPECT_NEAR(w.wheelieAngle, 0.0f, 0.5f);

    // A node past 180° reads as negative and settles the short way, never through 180.
    dyn::WheelieState idle;
    // 350° stands for −10°. The result is fed back unwrapped here, so the climb towards 360 can be
    // watched directly.
    float p = 350.0f;
    const dyn::WheelieInputs rest{.speed = 0.0f, .rearGrounded = true, .frontGrounded = true, .dt = 0.02f};
    for (int i = 0; i < 300; ++i) {
        p = dyn::stepWheelie(idle, rest, p, s);
        // ASSERT stops at the first bad frame and prints its angle instead of reporting the rest
        // of the loop. The small excess over 360 allows for float rounding.
        ASSERT_TRUE(p > 340.0f && p <= 360.0001f) << p;
    }
    // Even at the slowest settling rate, 0.2 × 0.02 × 3 = 0.012 per frame, 300 frames leave under
    // 0.3° of the original 10°.
    EXPECT_NEAR(p, 360.0f, 0.5f);
}

}  // namespace
