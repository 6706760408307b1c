/*
 * Fixes the exact behaviour of the scalar math helpers at the places where simple formulas go
 * wrong: ties, signed zero, NaN, overflow, wrap boundaries and zero-length ranges. Most tests run
 * a table of inputs and expected outputs, and print the input when a row fails. The damping test
 * instead simulates frames, feeding each result and the velocity into the next call.
 */
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace m = engine::math;

TEST(Mathf, RoundsHalfToEven) {
    struct Case {
        float in;
        float out;
    };
    // Ties go to the even neighbour. 0.49999997 and 8388609 catch a floor(x + 0.5) shortcut: in
    // float those sums round up to 1 and 8388610. EXPECT_EQ treats -0 and 0 as equal, so the sign
    // of a zero is not checked here.
    const Case cases[] = {{0.5f, 0.0f},    {1.5f, 2.0f},      {2.5f, 2.0f},        {3.5f, 4.0f},
                          {-0.5f, -0.0f},  {-1.5f, -2.0f},    {-2.5f, -2.0f},      {2.4999f, 2.0f},
                          {2.5001f, 3.0f}, {-2.5001f, -3.0f}, {0.49999997f, 0.0f}, {8388609.0f, 8388609.0f},
                          {1e20f, 1e20f},  {7.0f, 7.0f}};
    for (const Case& c : cases) EXPECT_EQ(m::roundHalfEven(c.in), c.out) << c.in;
    EXPECT_EQ(m::roundHalfEven(2.5), 2.0);
    EXPECT_EQ(m::roundHalfEven(-3.5), -4.0);
    EXPECT_EQ(m::roundToInt(2.5f), 2);
    EXPECT_EQ(m::roundToInt(3.5f), 4);
    EXPECT_EQ(m::roundToInt(-0.5f), 0);
    // NaN and values beyond int have no defined cast in C++, so the results are fixed: 0 for NaN,
    // the nearest int limit for the rest.
    EXPECT_EQ(m::roundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(m::roundToInt(1e20f), INT_MAX);
    EXPECT_EQ(m::roundToInt(-1e20f), INT_MIN);
}

TEST(Mathf, RepeatAndPingPongWrapIntoRange) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // For length 3, ping-pong has a period of 6: 5 is one step before the end of the way back, so
    // 1, and -1 lands on the same spot. In the last row -1e-9 + 360 rounds to 360 in float, which
    // is outside the half-open range, so 0 is expected.
    const Case cases[] = {
        {5.0f, 3.0f, 2.0f, 1.0f}, {-1.0f, 3.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 0.0f, 3.0f},
        {0.0f, 3.0f, 0.0f, 0.0f}, {7.5f, 3.0f, 1.5f, 1.5f},  {-1e-9f, 360.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m::repeat(c.t, c.length), c.repeat) << c.t << " " << c.length;
        EXPECT_NEAR(m::pingPong(c.t, c.length), c.pingPong, 1e-6f) << c.t << " " << c.length;
    }
    // A zero length would mean dividing by zero; the result is 0.
    EXPECT_EQ(m::repeat(5.0f, 0.0f), 0.0f);
}

TEST(Mathf, AnglesTakeTheShortestWay) {
    struct Case {
        float current, target, delta;
    };
    // Differences lie in (-180, 180]. Half a turn reads +180 from either side, so 0 to -180 gives
    // 180, while 0 to 190 goes the other way as -170.
    const Case cases[] = {{0, 180, 180},  {0, -180, 180}, {0, 190, -170},   {350, 10, 20},
                          {10, 350, -20}, {0, 540, 180},  {0, 181, -179},   {0, -179, -179},
                          {720, 0, 0},    {-90, 90, 180}, {45.5f, 45.5f, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(m::deltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;

    EXPECT_FLOAT_EQ(m::wrap360(-90.0f), 270.0f);
    EXPECT_FLOAT_EQ(m::wrap360(720.5f), 0.5f);
    EXPECT_EQ(m::wrap360(360.0f), 0.0f);
    // The sign bit is tested directly, since -0 == 0 would hide a negative zero.
    EXPECT_FALSE(std::signbit(m::wrap360(-0.0f)));
    EXPECT_FALSE(std::signbit(m::wrap360(-720.0f)));
    // Huge angles keep their exact remainder (1e9 = 2777777 * 360 + 280).
    EXPECT_EQ(m::wrap360(1e9f), 280.0f);
    // The remainder is -280, and one turn more gives 80.
    EXPECT_EQ(m::wrap360(-1e9f), 80.0f);
    EXPECT_EQ(m::wrap360(16777216.0f * 360.0f), 0.0f);

    // The result is not wrapped: 350 + 20 * 0.5 = 360, not 0.
    EXPECT_FLOAT_EQ(m::lerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(m::lerpAngle(10.0f, 350.0f, 2.0f), -10.0f);  // t clamped
    EXPECT_FLOAT_EQ(m::moveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // A step larger than the remaining 20 degrees returns the target as given, 10 and not 370.
    EXPECT_FLOAT_EQ(m::moveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
}

TEST(Mathf, ScalarHelpers) {
    EXPECT_EQ(m::floatRemainder(-7.0f, 3.0f), -1.0f);  // sign of the dividend
    EXPECT_EQ(m::floatRemainder(7.0f, -3.0f), 1.0f);
    EXPECT_EQ(m::clamp01(-0.5f), 0.0f);
    EXPECT_EQ(m::clamp01(1.5f), 1.0f);
    EXPECT_EQ(m::lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(m::lerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(m::inverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(m::inverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // Equal ends leave no range to divide by, so the answer is 0.
    EXPECT_EQ(m::inverseLerp(2.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_EQ(m::sign(0.0f), 1.0f);
    EXPECT_EQ(m::sign(-0.0f), 1.0f);
    EXPECT_EQ(m::sign(-2.0f), -1.0f);
    EXPECT_EQ(m::moveTowards(0.0f, 1.0f, 0.3f), 0.3f);
    EXPECT_EQ(m::moveTowards(0.9f, 1.0f, 0.3f), 1.0f);
    EXPECT_EQ(m::moveTowards(1.0f, -1.0f, 0.5f), 0.5f);
    EXPECT_TRUE(m::approximately(1.0f, 1.0f + 1e-7f));
    // The tolerance grows with the size of the values: 0.5 apart passes at a million, while
    // 0.00001 apart fails next to zero.
    EXPECT_TRUE(m::approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(m::approximately(1.0f, 1.001f));
    EXPECT_FALSE(m::approximately(0.0f, 1e-5f));
    EXPECT_FLOAT_EQ(m::kRad2Deg, 57.29578f);
    EXPECT_NEAR(m::kDeg2Rad * 180.0f, 3.14159265f, 1e-6f);
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    struct Case {
        float from, to, smoothTime, maxSpeed;
    };
    const Case cases[] = {{0.0f, 10.0f, 0.3f, INFINITY},
                          {10.0f, -5.0f, 0.1f, INFINITY},
                          {0.0f, 10.0f, 0.5f, 4.0f},
                          {3.0f, 3.5f, 1.0f, INFINITY}};
    const float dt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " max " << c.maxSpeed);
        float x = c.from;
        // Velocity is passed by reference and must persist from step to step, so it lives outside
        // the loop.
        float v = 0.0f;
        // Multiplying by dir lets one pair of checks serve both rising and falling cases.
        float dir = c.to > c.from ? 1.0f : -1.0f;
        // Twenty seconds at 60 steps each; the speed-limited case needs at least 10 / 4 = 2.5 of
        // them.
        for (int i = 0; i < 60 * 20; ++i) {
            float next = m::smoothDamp(x, c.to, v, c.smoothTime, c.maxSpeed, dt);
            ASSERT_GE((next - x) * dir, 0.0f) << "step " << i;     // never moves backwards
            ASSERT_LE((next - c.to) * dir, 0.0f) << "step " << i;  // never passes the target
            if (std::isfinite(c.maxSpeed)) {
                // The 1% slack absorbs float rounding in the step size.
                ASSERT_LE(std::fabs(next - x), c.maxSpeed * dt * 1.01f);
            }
            x = next;
        }
        EXPECT_NEAR(x, c.to, 1e-3f);
    }
    float v = 2.0f;
    // With no time passed, neither position nor velocity may change.
    EXPECT_EQ(m::smoothDamp(1.0f, 5.0f, v, 0.3f, INFINITY, 0.0f), 1.0f);
    EXPECT_EQ(v, 2.0f);
}
