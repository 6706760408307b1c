// The car's rules as plain functions, in tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "game/cars/CarDynamics.h"
#include "game/cars/InputManager_KDR.h"

namespace dyn = game::cars::dyn;

// The difference runs from a to b and lands in (-180, 180]. From 1 to 359 the raw 358 becomes -2,
// exactly half a turn stays +180, and 181 becomes -179. Whole turns drop out first: -720 to 5 is
// 725, which is 5.
TEST(CarRules, DeltaAngleTakesTheShortWay) {
    struct Case {
        float a, b, d;
    };
    for (const Case c : {Case{1, 359, -2}, Case{359, 1, 2}, Case{0, 180, 180}, Case{0, 181, -179}, Case{10, 10, 0},
                         Case{-720, 5, 5}})
        EXPECT_FLOAT_EQ(dyn::deltaAngle(c.a, c.b), c.d) << c.a << " -> " << c.b;
    // wrap360 keeps angles in [0, 360) for negative input too, where a plain fmod would leave -1
    // as it is.
    EXPECT_FLOAT_EQ(dyn::wrap360(-1.0f), 359.0f);
    EXPECT_FLOAT_EQ(dyn::wrap360(720.5f), 0.5f);
}

// A positive steer turns right, so the right wheel is the inner one and gets the larger angle,
// about 35.07° against 26.12° for the left. A negative steer swaps the wheels and both signs.
TEST(CarRules, AckermannPutsTheInnerWheelOnTheTighterCircle) {
    // wheelbase 2.6, track 1.6, 30°: R = 4.503, inner atan(2.6 / 3.703), outer atan(2.6 / 5.303).
    const float inner = std::atan(2.6f / (2.6f / std::tan(30.0f * dyn::kDegToRad) - 0.8f)) * dyn::kRadToDeg;
    const float outer = std::atan(2.6f / (2.6f / std::tan(30.0f * dyn::kDegToRad) + 0.8f)) * dyn::kRadToDeg;
    struct Case {
        float steer, left, right;
    };
    // Half steer gives half of each full-lock angle, about 13.06° and 17.54°; the circle is not
    // worked out again for 15°. Input beyond ±1 is clamped, and NaN gives straight wheels, so it
    // never reaches the wheel angles.
    for (const Case c : {Case{1, outer, inner}, Case{-1, -inner, -outer}, Case{0.5f, outer * 0.5f, inner * 0.5f},
                         Case{2, outer, inner}, Case{-3, -inner, -outer}, Case{0, 0, 0}, Case{NAN, 0, 0}}) {
        const dyn::Ackermann a = dyn::ackermann(c.steer, 2.6f, 1.6f, 30.0f);
        EXPECT_NEAR(a.left, c.left, 1e-3f) << c.steer;
        EXPECT_NEAR(a.right, c.right, 1e-3f) << c.steer;
    }
}

// geometryFault returns null for usable geometry and a non-null pointer otherwise. The good values
// must pass first, or the refusals below would prove nothing.
TEST(CarRules, GeometryThatWouldDivideByZeroIsRefused) {
    const dyn::Geometry good{.wheelRadius = 0.35f, .drop = -0.3f, .wheelBase = 2.6f, .rearTrack = 1.6f};
    EXPECT_EQ(dyn::geometryFault(good), nullptr);
    // Each change is made to a fresh copy of the good geometry, so a refusal can come only from
    // the one field that was altered.
    auto with = [&](auto change) {
        dyn::Geometry g = good;
        change(g);
        return dyn::geometryFault(g) != nullptr;
    };
    EXPECT_TRUE(with([](dyn::Geometry& g) { g.wheelRadius = 0.0f; }));
    // NaN compares false with every number, so a check written as "radius <= 0" would let it
    // through.
    EXPECT_TRUE(with([](dyn::Geometry& g) { g.wheelRadius = NAN; }));
    EXPECT_TRUE(with([](dyn::Geometry& g) { g.drop = 0.0f; }));
    EXPECT_TRUE(with([](dyn::Geometry& g) { g.wheelBase = 0.0f; }));
    EXPECT_TRUE(with([](dyn::Geometry& g) { g.rearTrack = 0.0f; }));
}

TEST(CarRules, SuspensionDampsOnlyPastThirtyPercentAndBoostsAHardHit) {
    // max spring 0.75, radius 0.35: compression (0.85 - d) / 0.3.
    EXPECT_FLOAT_EQ(dyn::compression(0.85f, 0.75f, 0.35f), 0.0f);
    // 0.70 gives 0.15 / 0.3 = 0.5. At 0.1 the formula gives 2.5, which is clamped to 1.
    EXPECT_FLOAT_EQ(dyn::compression(0.70f, 0.75f, 0.35f), 0.5f);
    EXPECT_FLOAT_EQ(dyn::compression(0.1f, 0.75f, 0.35f), 1.0f);
    struct Case {
        const char* name;
        float c, prev, upSpeed, d;
        float force;
    };
    const float k = 30000.0f, b = 200.0f;
    // The spring part is c² * k and the damper part is b * (c - prev) / step. Growing from 0.69 to
    // 0.7 gives 14700 + 200 * 0.5 * 10 = 15700; at a contact speed of 12 the factor 10 is gone and
    // 14800 is left. In the last row the damper would be 200 * 15 = 3000, but it is held to 0.001
    // * 1500 * 0.25 / 0.02 = 18.75.
    for (const Case x : {
             Case{"below 0.3 no damping", 0.25f, 0.20f, 1.0f, 0.5f, 0.0625f * k},
             Case{"growing past 0.6 ten times", 0.7f, 0.69f, 1.0f, 0.5f, 0.49f * k + b * 0.5f * 10.0f},
             Case{"fast contact no boost", 0.7f, 0.69f, 12.0f, 0.5f, 0.49f * k + b * 0.5f},
             Case{"cast at its end no damper", 0.5f, 0.4f, 1.0f, 0.8f, 0.25f * k},
             Case{"clamped by the contact speed", 0.5f, 0.2f, 0.001f, 0.5f, 0.25f * k + 0.001f * 1500 * 0.25f / 0.02f},
         }) {
        const float f = dyn::springForce({.c = x.c,
                                          .prev = x.prev,
                                          .contactUpSpeed = x.upSpeed,
                                          .hitDistance = x.d,
                                          .maxSpringDistance = 0.75f,
                                          .springForce = k,
                                          .springDamper = b,
                                          .mass = 1500.0f,
                                          .step = 0.02f});
        // The tolerance scales with the force. For the clamped row it is about 0.75, so losing the
        // 18.75 of damping would still fail.
        EXPECT_NEAR(f, x.force, x.force * 1e-4f) << x.name;
    }
}

TEST(CarRules, DriveOpposingTheMotionIgnoresTheCurve) {
    struct Case {
        const char* name;
        float input, vz, handbrake, curve;
        float delta;
    };
    // With the motion, the change is acceleration * step * curve: 12 * 0.02 * 0.5 = 0.12. Against
    // it the curve of 0.5 is left out, and at 35 of a top speed of 70 the change is 1.5 * 0.24 =
    // 0.36 towards the input. The speed limit holds forwards only: at 70 nothing is added, while
    // at -200 reverse still gets its full -0.24.
    for (const Case c : {
             Case{"forward", 1, 10, 0, 0.5f, 12 * 0.02f * 0.5f},
             Case{"reverse against forward motion", -1, 35, 0, 0.5f, -0.02f * 12 * 1.5f},
             Case{"forward against reverse motion", 1, -35, 0, 0.5f, 0.02f * 12 * 1.5f},
             Case{"handbrake at 0.1 holds", 1, 10, 0.1f, 1, 0},
             Case{"handbrake 0.05 still drives", 1, 10, 0.05f, 1, 12 * 0.02f},
             Case{"top speed", 1, 70, 0, 1, 0},
             Case{"reverse has no limit of its own", -1, -200, 0, 1, -12 * 0.02f},
         }) {
        EXPECT_NEAR(dyn::driveDelta({.input = c.input,
                                     .vz = c.vz,
                                     .acceleration = 12,
                                     .maxSpeed = 70,
                                     .curve = c.curve,
                                     .handbrake = c.handbrake,
                                     .step = 0.02f}),
                    c.delta, 1e-6f)
            << c.name;
    }
    // The loss is a size without a sign: 50 * 0.02 = 1 m/s per step at speed, and half of that at
    // -0.5 m/s.
    EXPECT_FLOAT_EQ(dyn::brakeLoss(50, 20, 0.02f, 70), 1.0f);
    EXPECT_FLOAT_EQ(dyn::brakeLoss(50, -0.5f, 0.02f, 70), 0.5f);  // fades out below 1 m/s
}

TEST(CarRules, TyreSpinIsTravelOverRadiusInDegrees) {
    // At 10 m/s the tyre rolls 0.571 rad, or 32.74°, in one step; at the top speed of 70 it would
    // turn 4 rad, or 229.18°.
    const float roll = 10.0f / 0.35f * 0.02f * dyn::kRadToDeg;
    const float maxSpin = 70.0f / 0.35f * 0.02f * dyn::kRadToDeg;
    struct Case {
        const char* name;
        float v, throttle, handbrake;
        float turn, slip;
    };
    // Full throttle replaces the rolling turn with half the top spin, 114.59°, and the slip is 1 -
    // 1/7 = 0.857. A locked wheel does not turn and slips by 1/7, the car's share of its top
    // speed. Going backwards flips the sign of the turn but not of the slip.
    for (const Case c : {
             Case{"rolling", 10, 0, 0, roll, 0},
             Case{"throttle spins half the top spin", 10, 1, 0, maxSpin * 0.5f, 1 - roll / maxSpin},
             Case{"handbrake locks", 10, 0, 1, 0, roll / maxSpin},
             Case{"backwards", -10, 0, 0, -roll, 0},
             Case{"throttle in reverse spins backwards", -10, -1, 0, -maxSpin * 0.5f, 1 - roll / maxSpin},
         }) {
        const dyn::Spin s = dyn::tyreSpin(c.v, 0.35f, 70, 0.02f, c.throttle, c.handbrake);
        EXPECT_NEAR(s.turn, c.turn, 1e-3f) << c.name;
        EXPECT_NEAR(s.forwardSlip, c.slip, 1e-4f) << c.name;
    }
    // With these inputs the skid grows by 0.05 a call and stops at 0.75, so 0.72 does not reach
    // 0.77. A false last argument drops it to 0 at once, with no fade.
    EXPECT_FLOAT_EQ(dyn::skidStep(0.0f, 1.0f, 0.5f, true), 0.05f);
    EXPECT_FLOAT_EQ(dyn::skidStep(0.72f, 1.0f, 0.5f, true), 0.75f);
    EXPECT_FLOAT_EQ(dyn::skidStep(0.7f, 1.0f, 0.5f, false), 0.0f);
}

TEST(CarRules, GearsFollowWholeKilometresPerHour) {
    const std::array<int, 5> speeds{40, 80, 120, 160, 220};
    struct Case {
        float mps;
        int current;
        float kmh;
        int gear;
    };
    // Gears count from 1, and gear n needs a speed above entry n - 1 of the table: 81 is above 80,
    // so second, and 221 is above 220, so fifth. A speed equal to an entry does not reach the next
    // gear.
    for (const Case c : {
             Case{80.5f / 3.6f, 1, 80, 1},  // rounds to 80, not above it
             Case{80.6f / 3.6f, 1, 81, 2},
             Case{40.0f / 3.6f, 3, 40, 1},  // at or below 40 the car is in first after a stop
             Case{0, 2, 0, 1},
             Case{121 / 3.6f, 2, 121, 3},
             Case{221 / 3.6f, 4, 221, 5},
             Case{100 / 3.6f, 4, 100, 2},  // above 40 a lower speed shifts down
         }) {
        // The rounded speed goes into gearFor, so rounding comes before the comparison. An
        // unrounded 80.5 would already be above 80 and shift to second.
        const float k = dyn::kmh(c.mps);
        EXPECT_FLOAT_EQ(k, c.kmh) << c.mps;
        EXPECT_EQ(dyn::gearFor(k, speeds, c.current), c.gear) << c.kmh;
    }
    // Rounding halves up would give 23 for the first of these; only the pair together shows that
    // ties go to the even number.
    EXPECT_FLOAT_EQ(dyn::kmh(22.5f / 3.6f), 22.0f);  // halves to even
    EXPECT_FLOAT_EQ(dyn::kmh(23.5f / 3.6f), 24.0f);
}

TEST(CarRules, DriverInputSmoothing) {
    using game::cars::DriverInput;
    using game::cars::RawDriverInput;
    const float dt = 0.02f;
    struct Case {
        const char* name;
        DriverInput from;
        RawDriverInput raw;
        DriverInput to;
    };
    // A rate times dt is the share of the remaining distance covered in one step: 15 * 0.02 = 0.3
    // and 25 * 0.02 = 0.5. That is why steering back goes from 1 to 0.5 and, in the last row, from
    // 0.5 to 0.25 rather than to 0. The clamp belongs after the smoothing: 0.9 moved by 0.3
    // towards 2 is 1.23, clamped to 1, while moving towards an already clamped 1 would stop at
    // 0.93.
    for (const Case c : {
             Case{"throttle rises at 15/s", {}, {0, 1, 0}, {0, 0.3f, 0}},
             Case{"release drops it at once", {0, 0.8f, 0}, {0, 0, 0}, {0, 0, 0}},
             Case{"steer toward a side at 15/s", {}, {1, 0, 0}, {0.3f, 0, 0}},
             Case{"steer back at 25/s", {1, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}},
             Case{"stick and key give 2, clamped to 1", {0.9f, 0, 0}, {2, 0, 0}, {1, 0, 0}},
             Case{"handbrake unsmoothed", {}, {0, 0, 1}, {0, 0, 1}},
             Case{"non-finite stick counts as centred", {0.5f, 0, 0}, {NAN, 0, 0}, {0.25f, 0, 0}},
         }) {
        const DriverInput o = game::cars::smoothDriverInput(c.from, c.raw, dt);
        EXPECT_NEAR(o.steer, c.to.steer, 1e-5f) << c.name;
        EXPECT_NEAR(o.acceleration, c.to.acceleration, 1e-5f) << c.name;
        EXPECT_NEAR(o.handbrake, c.to.handbrake, 1e-5f) << c.name;
    }
}
