/*
 * Checks the vector helpers one family at a time, with no fixture or shared state, so the tests
 * can run in any order. Results that are exactly representable are mostly compared with EXPECT_EQ,
 * while those that pass through a root, a division or an arc function get a tolerance. The angle
 * and movement tests loop over a local table, so a new case is one more row.
 */
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;
using engine::Vec3;
namespace vec = engine::vec;

// The cutoff lies between lengths 9e-6 and 2e-5. Below it the result is exactly zero, not a
// blown-up direction, and above it the result has unit length: (3, 0, 4) has length 5 and becomes
// (0.6, 0, 0.8).
TEST(Vector, NormalizeGivesZeroForTinyVectors) {
    EXPECT_EQ(vec::normalized(Vec3(9e-6f, 0.0f, 0.0f)), vec::kZero);
    EXPECT_EQ(vec::normalized(Vec3(0.0f)), vec::kZero);
    EXPECT_EQ(vec::normalized(Vec2(0.0f, 9e-6f)), Vec2(0.0f));
    EXPECT_TRUE(vec::approxEqual(vec::normalized(Vec3(0.0f, 2e-5f, 0.0f)), vec::kUp));
    EXPECT_TRUE(vec::approxEqual(vec::normalized(Vec3(3.0f, 0.0f, 4.0f)), Vec3(0.6f, 0.0f, 0.8f)));
    // clampMagnitude goes through the same rule.
    EXPECT_TRUE(vec::approxEqual(vec::clampMagnitude(Vec3(3.0f, 0.0f, 4.0f), 1.0f), Vec3(0.6f, 0.0f, 0.8f)));
    // A vector already shorter than the limit must come back bit for bit, hence the exact
    // comparison: 0.1 is below 1, so no rescaling may touch it.
    EXPECT_EQ(vec::clampMagnitude(Vec3(0.1f, 0.0f, 0.0f), 1.0f), Vec3(0.1f, 0.0f, 0.0f));
}

TEST(Vector, AngleIsUnsignedAndZeroForDegenerateInputs) {
    struct Case {
        Vec3 from, to;
        float degrees;
    };
    const Case cases[] = {
        {vec::kForward, vec::kRight, 90.0f},
        {vec::kForward, vec::kBack, 180.0f},
        {Vec3(1, 1, 1), Vec3(1, 1, 1), 0.0f},  // dot/len slightly above 1 must not give NaN
        {Vec3(0.1f, 0.2f, 0.3f), Vec3(-0.1f, -0.2f, -0.3f), 180.0f},
        {Vec3(1, 0, 0), Vec3(1, 1, 0), 45.0f},
        {Vec3(0.0f), vec::kUp, 0.0f},
        {Vec3(1e-8f, 0, 0), Vec3(0, 1e-8f, 0), 0.0f},   // lengths' product 1e-16 < 1e-15
        {Vec3(1e-7f, 0, 0), Vec3(0, 1e-7f, 0), 90.0f},  // 1e-14 is enough
    };
    for (const Case& c : cases) {
        float a = vec::angle(c.from, c.to);
        // A NaN would fail the tolerance check below as well; testing it first makes the cause
        // plain in the output.
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.degrees, 1e-3f) << c.from.x << "," << c.from.y << "," << c.from.z;
    }
}

TEST(Vector, SignedAngleTurningRightIsPositiveAndZeroCountsPositive) {
    struct Case {
        Vec3 from, to, axis;
        float degrees;
    };
    // The sign says on which side of the axis cross(from, to) falls. Forward crossed with right is
    // up, so that turn is +90 about up, and flipping the axis to down turns 45 into -45.
    const Case cases[] = {
        {vec::kForward, vec::kRight, vec::kUp, 90.0f},   {vec::kForward, vec::kLeft, vec::kUp, -90.0f},
        {vec::kForward, vec::kBack, vec::kUp, 180.0f},  // cross is zero: positive
        {vec::kForward, Vec3(1, 0, 1), vec::kUp, 45.0f}, {vec::kForward, Vec3(1, 0, 1), vec::kDown, -45.0f},
        {vec::kForward, vec::kUp, vec::kUp, 90.0f},  // cross perpendicular to axis: positive
        {vec::kForward, vec::kForward, vec::kUp, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(vec::signedAngle(c.from, c.to, c.axis), c.degrees, 1e-3f);
    // The 2D form takes no axis: turning from +x to +y is positive.
    EXPECT_NEAR(vec::signedAngle(Vec2(1, 0), Vec2(0, 1)), 90.0f, 1e-3f);
    EXPECT_NEAR(vec::signedAngle(Vec2(1, 0), Vec2(0, -1)), -90.0f, 1e-3f);
}

TEST(Vector, CrossAndProjections) {
    EXPECT_EQ(vec::cross(vec::kForward, vec::kRight), vec::kUp);
    EXPECT_EQ(vec::cross(vec::kRight, vec::kUp), vec::kForward);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    EXPECT_EQ(vec::cross(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(-3, 6, -3));

    Vec3 v(3.0f, 4.0f, 5.0f);
    // The normal is deliberately not of unit length. Its length must cancel out: v.n / n.n = 8 / 4
    // = 2, and 2 * (0, 2, 0) = (0, 4, 0).
    EXPECT_TRUE(vec::approxEqual(vec::project(v, Vec3(0, 2, 0)), Vec3(0, 4, 0)));
    EXPECT_TRUE(vec::approxEqual(vec::projectOnPlane(v, Vec3(0, 2, 0)), Vec3(3, 0, 5)));
    EXPECT_EQ(vec::project(v, Vec3(0.0f)), vec::kZero);
    // n.n underflows below the smallest normal float: v comes back unchanged.
    EXPECT_EQ(vec::projectOnPlane(v, Vec3(1e-20f, 0, 0)), v);
    EXPECT_TRUE(vec::approxEqual(vec::reflect(Vec3(1, -1, 0), vec::kUp), Vec3(1, 1, 0)));
    EXPECT_EQ(vec::scale(Vec3(1, 2, 3), Vec3(2, 3, 4)), Vec3(2, 6, 12));
}

TEST(Vector, MoveTowardsNeverOvershoots) {
    struct Case {
        Vec3 from, to;
        float maxDistance;
        Vec3 expected;
    };
    // Covers a step shorter than, equal to and longer than the gap, and no gap at all, where
    // dividing by the distance would give NaN. In the last row the gap is 5, so a step of 2.5
    // lands halfway.
    const Case cases[] = {
        {Vec3(0), Vec3(10, 0, 0), 3.0f, Vec3(3, 0, 0)},
        {Vec3(0), Vec3(10, 0, 0), 10.0f, Vec3(10, 0, 0)},
        {Vec3(0), Vec3(10, 0, 0), 100.0f, Vec3(10, 0, 0)},
        {Vec3(9.9f, 0, 0), Vec3(10, 0, 0), 0.5f, Vec3(10, 0, 0)},
        {Vec3(1, 1, 1), Vec3(1, 1, 1), 1.0f, Vec3(1, 1, 1)},
        {Vec3(0), Vec3(0, 3, 4), 2.5f, Vec3(0, 1.5f, 2.0f)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(vec::approxEqual(vec::moveTowards(c.from, c.to, c.maxDistance), c.expected))
            << c.maxDistance;
    EXPECT_EQ(vec::moveTowards(Vec2(0), Vec2(1, 0), 5.0f), Vec2(1, 0));
}

TEST(Vector, LerpAndEquality) {
    EXPECT_EQ(vec::lerp(Vec3(0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3));
    // lerp clamps its factor, so 2.0 acts as 1.0 and gives the end point; lerpUnclamped goes on
    // past it to twice the end point.
    EXPECT_EQ(vec::lerp(Vec3(0), Vec3(2, 4, 6), 2.0f), Vec3(2, 4, 6));
    EXPECT_EQ(vec::lerpUnclamped(Vec3(0), Vec3(2, 4, 6), 2.0f), Vec3(4, 8, 12));
    // These two lines pin the tolerance of approxEqual between 0.9e-5 and 1.1e-5.
    EXPECT_TRUE(vec::approxEqual(Vec3(1, 0, 0), Vec3(1.0f + 0.9e-5f, 0, 0)));
    EXPECT_FALSE(vec::approxEqual(Vec3(1, 0, 0), Vec3(1.0f + 1.1e-5f, 0, 0)));
    EXPECT_FLOAT_EQ(vec::distance(Vec3(1, 2, 3), Vec3(4, 6, 3)), 5.0f);
}
