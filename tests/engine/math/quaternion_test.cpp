/*
 * Defines the rotation conventions that the quaternion code must keep: axis directions, the order
 * of Euler angles, and how angles are read back. It then covers building rotations from
 * directions, measuring and blending them, and inputs with no usable length. A quaternion and its
 * negative are the same rotation, so results are mostly compared as rotations or by where they
 * send a vector. The helpers return assertion results, which lets a failure show the values
 * involved.
 */
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

using engine::Quat;
using engine::Vec3;
namespace quat = engine::quat;
namespace vec = engine::vec;
namespace m = engine::math;

namespace {
// Compares the distance between the two points with the tolerance, not each component.
testing::AssertionResult nearVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
    if (glm::length(a - b) <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// Checks the range first, then the angular distance. deltaAngle is used because a plain difference
// would call 359.9999 and 0 far apart although they are almost the same angle.
testing::AssertionResult nearEuler(Vec3 got, Vec3 want, float tol) {
    for (int i = 0; i < 3; ++i) {
        if (got[i] < 0.0f || got[i] >= 360.0f)
            return testing::AssertionFailure() << "component " << i << " out of [0, 360): " << got[i];
        if (std::fabs(m::deltaAngle(got[i], want[i])) > tol)
            return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") vs ("
                                               << want.x << ", " << want.y << ", " << want.z << ")";
    }
    return testing::AssertionSuccess();
}

// Works on the squared length, so the reported number is 1 for a unit quaternion and 4 for one of
// length 2.
testing::AssertionResult isUnit(Quat q) {
    float n = quat::dot(q, q);
    if (std::isfinite(n) && std::fabs(n - 1.0f) < 1e-5f) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "norm^2 " << n;
}
}  // namespace

TEST(Quaternion, RotationDirectionsFollowLeftHandedAxes) {
    // y turns the nose right, x lowers the nose, z raises the right side.
    EXPECT_TRUE(nearVec(quat::euler(0, 90, 0) * vec::kForward, vec::kRight));
    EXPECT_TRUE(nearVec(quat::euler(90, 0, 0) * vec::kForward, vec::kDown));
    EXPECT_TRUE(nearVec(quat::euler(0, 0, 90) * vec::kRight, vec::kUp));
    EXPECT_TRUE(nearVec(quat::angleAxis(90, vec::kUp) * vec::kForward, vec::kRight));
    // The axis need not have unit length; (0, 5, 0) turns exactly like up.
    EXPECT_TRUE(nearVec(quat::angleAxis(90, Vec3(0, 5, 0)) * vec::kForward, vec::kRight));
    EXPECT_TRUE(nearVec(quat::rotate(quat::euler(0, 90, 0), vec::kRight), vec::kBack));
    EXPECT_TRUE(nearVec(quat::forward(quat::euler(0, -90, 0)), vec::kLeft));
    EXPECT_TRUE(nearVec(quat::up(quat::euler(0, 0, 90)), vec::kLeft));
    EXPECT_TRUE(nearVec(quat::right(quat::identity()), vec::kRight));
    // A zero axis names no direction, so the result is no rotation, whatever the angle.
    EXPECT_TRUE(quat::approxEqual(quat::angleAxis(30, Vec3(0)), quat::identity()));
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    // Each case would land elsewhere under another order.
    EXPECT_TRUE(nearVec(quat::euler(90, 90, 0) * vec::kForward, vec::kDown));
    // z first takes up to left, then y takes left to forward. With y first, up would stay put and
    // z would leave it at left.
    EXPECT_TRUE(nearVec(quat::euler(0, 90, 90) * vec::kUp, vec::kForward));
    // z takes right to up, then x takes up to forward; in the other order right would end at up.
    EXPECT_TRUE(nearVec(quat::euler(90, 0, 90) * vec::kRight, vec::kForward));
    EXPECT_TRUE(quat::approxEqual(quat::euler(Vec3(10, 20, 30)), quat::euler(10, 20, 30)));
}

TEST(Quaternion, EulerRoundTripsAndFolds) {
    struct Case {
        Vec3 in;
        Vec3 out;  // as read back, each in [0, 360)
        // Wider for rows near x = +-90, where the sine is almost flat and a tiny rounding error
        // becomes a visible angle.
        float tol;
    };
    // Folding keeps the rotation: x = 135 becomes 180 - 135 = 45, while y 30 and z 60 become 210
    // and 240. At x = 90 the pair (30, 20) collapses to y - z = 10, at x = -90 to y + z = 50.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1e-3f},
        {{10, 20, 30}, {10, 20, 30}, 1e-3f},
        {{-10, -20, -30}, {350, 340, 330}, 1e-3f},
        {{45, 135, 225}, {45, 135, 225}, 1e-3f},
        {{89, 10, 10}, {89, 10, 10}, 5e-2f},
        {{-89, 359, 1}, {271, 359, 1}, 5e-2f},
        {{0, 720, -360}, {0, 0, 0}, 1e-3f},
        // x beyond +-90 folds back into [-90, 90], y and z turn half way.
        {{100, 0, 0}, {80, 180, 180}, 1e-3f},
        {{180, 0, 0}, {0, 180, 180}, 1e-3f},
        {{135, 30, 60}, {45, 210, 240}, 1e-3f},
        {{-100, 10, 0}, {280, 190, 180}, 1e-3f},
        // At x = +-90 only y -/+ z is defined; z reads 0.
        {{90, 30, 20}, {90, 10, 0}, 5e-2f},
        {{90, 0, 45}, {90, 315, 0}, 5e-2f},
        {{-90, 30, 20}, {270, 50, 0}, 5e-2f},
        {{270, 0, 0}, {270, 0, 0}, 5e-2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        Quat q = quat::euler(c.in);
        Vec3 e = quat::eulerAngles(q);
        // The triple is compared with the expected folded form, as several triples describe one
        // rotation and the input itself may not come back.
        EXPECT_TRUE(nearEuler(e, c.out, c.tol));
        // The read-back triple is the same rotation.
        EXPECT_TRUE(quat::approxEqual(quat::euler(e), q, 0.1f));
    }
}

TEST(Quaternion, EulerAnglesOfUnnormalisedAndZeroQuaternions) {
    Quat q = quat::euler(10, 20, 30);
    // Scaling by 3 makes the squared length 9; the angles must not depend on it.
    Quat scaled(q.w * 3.0f, q.x * 3.0f, q.y * 3.0f, q.z * 3.0f);
    EXPECT_TRUE(nearEuler(quat::eulerAngles(scaled), Vec3(10, 20, 30), 1e-3f));
    // Tolerance 0 demands exact zeros for a quaternion that has no direction at all.
    EXPECT_TRUE(nearEuler(quat::eulerAngles(Quat(0, 0, 0, 0)), Vec3(0), 0.0f));
}

TEST(Quaternion, LookRotationIncludingDegenerateCases) {
    struct Case {
        const char* name;
        Vec3 forward, up;
        Quat expected;
    };
    // Up is only a hint: its part along forward is dropped, so (0, 1, 1) acts like plain up. Up
    // pointing right means a roll of -90, since +90 would take up to left. A forward of length
    // 0.000001 counts as zero and gives identity.
    const Case cases[] = {
        {"forward", vec::kForward, vec::kUp, quat::identity()},
        {"right", vec::kRight, vec::kUp, quat::euler(0, 90, 0)},
        {"back", vec::kBack, vec::kUp, quat::euler(0, 180, 0)},
        {"diagonal", Vec3(1, 0, 1), vec::kUp, quat::euler(0, 45, 0)},
        {"pitched down", Vec3(0, -1, 1), vec::kUp, quat::euler(45, 0, 0)},
        {"unnormalised", Vec3(0, 0, 2), Vec3(0, 5, 0), quat::identity()},
        {"up not orthogonal", vec::kForward, Vec3(0, 1, 1), quat::identity()},
        {"rolled right", vec::kForward, vec::kRight, quat::euler(0, 0, -90)},
        {"upside down", vec::kForward, vec::kDown, quat::euler(0, 0, 180)},
        {"zero forward", Vec3(0), vec::kUp, quat::identity()},
        {"tiny forward", Vec3(0, 0, 1e-6f), vec::kUp, quat::identity()},
        // Up parallel to forward: the from-to rotation of +z onto forward.
        {"straight down", vec::kDown, vec::kUp, quat::euler(90, 0, 0)},
        {"straight up", vec::kUp, vec::kUp, quat::euler(-90, 0, 0)},
        {"forward along up", vec::kForward, vec::kForward, quat::identity()},
        {"back along up", vec::kBack, vec::kBack, quat::euler(0, 180, 0)},
        {"zero up", vec::kRight, Vec3(0), quat::euler(0, 90, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quat q = quat::lookRotation(c.forward, c.up);
        EXPECT_TRUE(isUnit(q));
        EXPECT_TRUE(quat::approxEqual(q, c.expected, 0.05f)) << q.w << " " << q.x << " " << q.y << " " << q.z;
        // A zero forward has no direction to compare with, so the check on where +z lands is left
        // out for it.
        if (vec::normalized(c.forward) != vec::kZero) {
            EXPECT_TRUE(nearVec(q * vec::kForward, vec::normalized(c.forward)));
        }
    }
    // Called without an up vector, the result matches the "right" row, which passes up explicitly.
    EXPECT_TRUE(quat::approxEqual(quat::lookRotation(vec::kRight), quat::euler(0, 90, 0)));
}

TEST(Quaternion, FromToRotationTakesFromOntoTo) {
    struct Case {
        Vec3 from, to;
    };
    // Opposite pairs are the hard ones: their cross product is zero, so it yields no axis and
    // another perpendicular one is needed.
    const Case cases[] = {{vec::kForward, vec::kRight},       {vec::kRight, vec::kUp},
                          {Vec3(1, 2, 3), Vec3(-3, 1, 0.5f)}, {vec::kForward, vec::kBack},
                          {vec::kRight, vec::kLeft},          {vec::kUp, vec::kDown},
                          {Vec3(1, 1, 0), Vec3(-2, -2, 0)},   {Vec3(0, 0, 3), Vec3(0, 0, 0.5f)}};
    for (const Case& c : cases) {
        Quat q = quat::fromToRotation(c.from, c.to);
        EXPECT_TRUE(isUnit(q));
        // Only direction counts, as in (1, 1, 0) onto (-2, -2, 0), so both sides are normalised
        // before comparing.
        EXPECT_TRUE(nearVec(q * vec::normalized(c.from), vec::normalized(c.to)))
            << c.from.x << "," << c.from.y << "," << c.from.z;
    }
    // Opposite forward and back turns about up.
    EXPECT_TRUE(quat::approxEqual(quat::fromToRotation(vec::kForward, vec::kBack), quat::euler(0, 180, 0)));
    // With a zero vector there is nothing to turn, so the result is identity.
    EXPECT_TRUE(quat::approxEqual(quat::fromToRotation(Vec3(0), vec::kUp), quat::identity()));
}

TEST(Quaternion, AngleUsesDotThreshold) {
    Quat a = quat::euler(0, 90, 0);
    EXPECT_NEAR(quat::angle(quat::identity(), a), 90.0f, 1e-3f);
    EXPECT_NEAR(quat::angle(a, Quat(-a.w, -a.x, -a.y, -a.z)), 0.0f, 0.0f);    // same rotation
    // The dot product is the cosine of half the angle. For 0.1 degrees it is about 0.9999996,
    // above the threshold, so the angle reads as exactly 0; for 1 degree it is about 0.99996 and
    // is measured.
    EXPECT_EQ(quat::angle(quat::identity(), quat::euler(0, 0.1f, 0)), 0.0f);  // |dot| > 0.999999
    EXPECT_NEAR(quat::angle(quat::identity(), quat::euler(0, 1, 0)), 1.0f, 0.02f);
    // 270 degrees one way is 90 the other, and the smaller is reported.
    EXPECT_NEAR(quat::angle(quat::identity(), quat::euler(0, 270, 0)), 90.0f, 1e-3f);
}

TEST(Quaternion, InterpolationTakesTheShortestPath) {
    Quat a = quat::identity();
    Quat b = quat::euler(0, 90, 0);
    // Same rotation as b with all signs flipped. Its dot product with a is negative, so blending
    // without a sign change would take the 270 degree way round.
    Quat negB(-b.w, -b.x, -b.y, -b.z);
    EXPECT_TRUE(quat::approxEqual(quat::slerp(a, b, 0.5f), quat::euler(0, 45, 0)));
    EXPECT_TRUE(quat::approxEqual(quat::slerp(a, negB, 0.5f), quat::euler(0, 45, 0)));
    EXPECT_TRUE(quat::approxEqual(quat::slerp(a, b, 2.0f), b));
    EXPECT_TRUE(quat::approxEqual(quat::slerp(a, b, -1.0f), a));
    // Unclamped, t = 2 carries on past b to 2 * 90 = 180 degrees.
    EXPECT_TRUE(quat::approxEqual(quat::slerpUnclamped(a, b, 2.0f), quat::euler(0, 180, 0)));
    // The inputs are so close that their dot product rounds to 1 in float; the plain slerp formula
    // would then divide by a sine of zero.
    EXPECT_TRUE(quat::approxEqual(quat::slerp(a, quat::euler(0, 0.01f, 0), 0.5f), quat::euler(0, 0.005f, 0)));
    EXPECT_TRUE(quat::approxEqual(quat::lerp(a, negB, 0.5f), quat::euler(0, 45, 0)));
    // Blending components shortens the quaternion, to about 0.92 halfway between these two, so a
    // unit result depends on normalising afterwards.
    EXPECT_TRUE(isUnit(quat::lerp(a, negB, 0.3f)));
    EXPECT_TRUE(quat::approxEqual(quat::lerp(a, b, 3.0f), b));
    EXPECT_TRUE(isUnit(quat::lerpUnclamped(a, b, 1.5f)));

    EXPECT_TRUE(quat::approxEqual(quat::rotateTowards(a, b, 30.0f), quat::euler(0, 30, 0)));
    // A step of 100 exceeds the 90 degrees left and stops at b.
    EXPECT_TRUE(quat::approxEqual(quat::rotateTowards(a, b, 100.0f), b));
    // With no angle left, step divided by angle would be undefined, so the target is expected
    // back.
    EXPECT_TRUE(quat::approxEqual(quat::rotateTowards(b, b, 5.0f), b));
}

TEST(Quaternion, InverseAndNormalizeSafe) {
    Quat q = quat::euler(10, 20, 30);
    EXPECT_TRUE(quat::approxEqual(quat::inverse(q) * q, quat::identity()));
    EXPECT_TRUE(nearVec(quat::inverse(q) * (q * Vec3(1, 2, 3)), Vec3(1, 2, 3)));
    EXPECT_NEAR(quat::dot(q, q), 1.0f, 1e-6f);

    // Zero, NaN and infinite lengths cannot be divided out, so all three give identity.
    EXPECT_EQ(quat::normalizeSafe(Quat(0, 0, 0, 0)), quat::identity());
    EXPECT_EQ(quat::normalizeSafe(Quat(NAN, 0, 0, 0)), quat::identity());
    EXPECT_EQ(quat::normalizeSafe(Quat(INFINITY, 0, 0, 0)), quat::identity());
    // The constructor takes w first, so the 2 is y; normalised, that is half a turn about y.
    EXPECT_TRUE(quat::approxEqual(quat::normalizeSafe(Quat(0, 0, 2, 0)), quat::euler(0, 180, 0)));
    EXPECT_TRUE(isUnit(quat::normalizeSafe(Quat(1, 2, 3, 4))));
}
