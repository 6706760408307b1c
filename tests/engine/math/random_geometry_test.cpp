/*
 * Tests the seeded random source and the bounds, plane and ray types. The random part compares
 * whole sequences for equal and different seeds, then checks many draws against their limits. The
 * geometry part works through small cases whose answers can be checked by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/math/Ray.h"

using engine::Random;
using engine::Vec3;

namespace {
// A mixed sequence of draws, to compare two sources.
std::vector<float> draws(Random& r) {
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
        out.push_back(static_cast<float>(r.range(-5, 50)));
        out.push_back(r.range(-1.0f, 1.0f));
        out.push_back(r.value());
        out.push_back(r.insideUnitSphere().x);
        out.push_back(r.rotation().w);
    }
    return out;
}
}  // namespace

TEST(Random, SameSeedReproducesTheSequence) {
    Random a(42), b(42), c(43);
    auto first = draws(a);
    EXPECT_EQ(first, draws(b));
    EXPECT_NE(first, draws(c));
    // Setting the seed again must rewind to the start of the sequence, even after a hundred draws.
    a.setSeed(42);
    EXPECT_EQ(first, draws(a));
    // The mapping is our own code over a standard generator, so this holds on every platform.
    Random golden(7);
    // These values depend on both the generator and the mapping to a range; a change to either
    // breaks stored seeds and fails here.
    std::array<int, 8> got{};
    for (int& x : got) x = golden.range(0, 1000);
    EXPECT_EQ(got, (std::array<int, 8>{15, 250, 878, 46, 421, 428, 609, 918}));
}

TEST(Random, RangesStayInBounds) {
    Random r(1);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int x = r.range(3, 7);
        ASSERT_GE(x, 3);
        ASSERT_LT(x, 7);
        sawLow |= x == 3;
        // The int range excludes its upper end, so 6 is the highest draw, whereas the float range
        // below may return its top value.
        sawHigh |= x == 6;
        float f = r.range(2.0f, 2.5f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 2.5f);
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_LE(glm::length(r.insideUnitSphere()), 1.0f);
        ASSERT_LE(glm::length(r.insideUnitCircle()), 1.0f);
        ASSERT_NEAR(glm::length(r.onUnitSphere()), 1.0f, 1e-5f);
        engine::Quat q = r.rotation();
        ASSERT_NEAR(engine::quat::dot(q, q), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(r.range(5, 5), 5);
    // An empty or reversed range returns the lower bound.
    EXPECT_EQ(r.range(5, 2), 5);
    // The width of this range does not fit in an int, so computing it in int would overflow.
    int extreme = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(extreme, INT_MAX);

    std::vector<int> items{10, 20, 30};
    const int* pick = r.choice(items);
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(*pick == 10 || *pick == 20 || *pick == 30);
    std::vector<int> none;
    // An empty list gives null, so callers must check before dereferencing.
    EXPECT_EQ(r.choice(none), nullptr);
    // For size 0 the result is 0, which is not a valid index into an empty list.
    EXPECT_EQ(r.index(0), 0u);
}

TEST(Geometry, BoundsAndPlaneRaycast) {
    engine::Bounds b{.center = Vec3(0), .extents = Vec3(1)};
    // Points on the surface count as inside.
    EXPECT_TRUE(b.contains(Vec3(1, 1, 1)));
    EXPECT_FALSE(b.contains(Vec3(1.01f, 0, 0)));
    // x grows from -1..1 to -1..3, which moves the centre to 1; y and z keep their extents.
    b.encapsulate(Vec3(3, 0, 0));
    EXPECT_EQ(b.min(), Vec3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vec3(3, 1, 1));
    EXPECT_EQ(b.center, Vec3(1, 0, 0));
    EXPECT_TRUE(b.intersects(engine::Bounds::fromMinMax(Vec3(2.5f, 0.5f, 0.5f), Vec3(9))));
    EXPECT_FALSE(b.intersects(engine::Bounds::fromMinMax(Vec3(3.5f, 0, 0), Vec3(9))));
    // Each axis is clamped on its own: 5 to 3, 0 stays, -5 to -1.
    EXPECT_EQ(b.closestPoint(Vec3(5, 0, -5)), Vec3(3, 0, -1));

    engine::Plane ground = engine::Plane::fromNormalAndPoint(Vec3(0, 2, 0), Vec3(0, 1, 0));
    // The normal of length 2 is normalised, so the distance is 3 - 1 = 2 and not 4.
    EXPECT_FLOAT_EQ(ground.distanceTo(Vec3(4, 3, 4)), 2.0f);
    engine::Ray down = engine::normalizedRay(Vec3(0, 5, 0), Vec3(0, -3, 0));
    ASSERT_TRUE(ground.raycast(down).has_value());
    // The direction has unit length, so the hit parameter is a true distance, 5 - 1 = 4; with the
    // raw (0, -3, 0) it would be 4/3.
    EXPECT_FLOAT_EQ(*ground.raycast(down), 4.0f);
    EXPECT_EQ(down.pointAt(4.0f), Vec3(0, 1, 0));
    // A ray pointing away from the plane and one parallel to it both miss.
    EXPECT_FALSE(ground.raycast(engine::Ray{.origin = Vec3(0, 5, 0), .direction = Vec3(0, 1, 0)}));
    EXPECT_FALSE(ground.raycast(engine::Ray{.origin = Vec3(0, 5, 0), .direction = Vec3(1, 0, 0)}));
}
