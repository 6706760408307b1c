/*
 * Checks splines against curves whose points and lengths can be worked out by hand. The parameter
 * t is a fraction of the curve's length, so evaluation and nearest-point search both depend on the
 * spline's length data. Editing a knot therefore has to refresh the tangents around it as well as
 * that data. The last test repeats the queries through a SplineContainer, which applies the
 * object's position, rotation and scale.
 */
#include "engine/spline/Spline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Register.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

using namespace engine;

namespace {
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Spline, EvaluatesKnownCurvesByArcLength) {
    // Uneven knot spacing: t is by distance, not by knot index.
    Spline line({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}, TangentMode::Linear);
    // The last argument closes the curve and adds the edge from (0, 0, 2) back to the start, for a
    // length of 8.
    Spline square({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, TangentMode::Linear, true);
    // Two knots with hand-set tangents: a symmetric arch whose apex is at t = 0.5.
    Spline arch;
    // Tangents are offsets from their knot, so the control points are (0, 3, 0) and (4, 3, 0). At
    // the middle y = 3/8 * 3 + 3/8 * 3 = 2.25.
    arch.add(BezierKnot{.position = {0, 0, 0}, .tangentOut = {0, 3, 0}});
    arch.add(BezierKnot{.position = {4, 0, 0}, .tangentIn = {0, 3, 0}});
    // On the line, t = 0.05 is 0.5 of 10 units; counting by knots would give 0.1. On the square,
    // 0.875 is 7 of 8 units, one unit into the closing edge. Past 1 an open spline stays at its
    // end, while a closed one continues from the start.
    struct Case {
        const char* name;
        const Spline& s;
        float t;
        Vec3 position;
    } cases[] = {
        {"line start", line, 0.0f, {0, 0, 0}},       {"line 0.05", line, 0.05f, {0.5f, 0, 0}},
        {"line half", line, 0.5f, {5, 0, 0}},        {"line end", line, 1.0f, {10, 0, 0}},
        {"line past end", line, 1.5f, {10, 0, 0}},   {"square first edge", square, 0.125f, {1, 0, 0}},
        {"square corner", square, 0.5f, {2, 0, 2}},  {"square closing edge", square, 0.875f, {0, 0, 1}},
        {"square wraps", square, 1.125f, {1, 0, 0}}, {"arch apex", arch, 0.5f, {2, 2.25f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.s.evaluatePosition(c.t), c.position, 2e-3f);
    }
    EXPECT_NEAR(line.length(), 10.0f, 1e-4f);
    EXPECT_NEAR(square.length(), 8.0f, 1e-4f);
    // The arch: a cubic of known length (6.7443 by fine numeric integration).
    EXPECT_NEAR(arch.length(), 6.7443f, 0.005f);

    Vec3 p, tangent, up;
    ASSERT_TRUE(arch.evaluate(0.5f, p, tangent, up));
    expectNear(glm::normalize(tangent), {1, 0, 0});
    expectNear(up, {0, 1, 0});
    // Here the curve leaves straight up, so the usual up vector would be parallel to the tangent
    // and another perpendicular one has to be chosen.
    ASSERT_TRUE(arch.evaluate(0.0f, p, tangent, up));
    expectNear(glm::normalize(tangent), {0, 1, 0});
    EXPECT_NEAR(glm::dot(up, glm::normalize(tangent)), 0.0f, 1e-4f);  // up kept perpendicular

    Spline empty;
    // With no knots evaluate returns false, so callers must check the result before using the
    // outputs.
    EXPECT_FALSE(empty.evaluate(0.5f, p, tangent, up));
    EXPECT_EQ(empty.length(), 0.0f);
}

TEST(Spline, AutoSmoothTangentsFollowNeighbours) {
    Spline s({{0, 0, 0}, {2, 0, 2}, {5, 0, 2}});
    const BezierKnot& mid = s.knot(1);
    // An inner knot's tangents are parallel to the line between its neighbours, p2 - p0 = (5, 0,
    // 2). Each side's length is a third of the distance to the neighbour there: 3 / 3 out and
    // sqrt(8) / 3 in.
    const Vec3 dir = glm::normalize(Vec3{5, 0, 2});
    expectNear(mid.tangentOut, dir * (3.0f / 3.0f));
    expectNear(mid.tangentIn, -dir * (std::sqrt(8.0f) / 3.0f));
    expectNear(s.knot(0).tangentOut,
               glm::normalize(Vec3{2, 0, 2}) * (std::sqrt(8.0f) / 3.0f));  // toward neighbour
    expectNear(s.knot(2).tangentIn, -Vec3{1, 0, 0});

    // Moving a knot refreshes its neighbours' auto tangents and the length table.
    const float before = s.length();
    s.setPosition(2, {8, 0, 2});
    // The next knot is now 6 away, so the outgoing tangent has length 6 / 3 = 2.
    expectNear(s.knot(1).tangentOut, glm::normalize(Vec3{8, 0, 2}) * 2.0f);
    EXPECT_GT(s.length(), before + 2.5f);

    // Clear and refill in place.
    s.clear();
    EXPECT_EQ(s.count(), 0u);
    s.assign({{0, 0, 0}, {0, 0, 3}}, TangentMode::AutoSmooth);
    EXPECT_NEAR(s.length(), 3.0f, 1e-4f);
}

TEST(Spline, NearestPointAndReduction) {
    Spline s({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, TangentMode::Linear);
    // The whole curve is 20 long: (10, 0, 4) lies 10 + 4 = 14 along it, so t = 0.7. Queries beyond
    // either end clamp to the end knot.
    struct Case {
        Vec3 query;
        Vec3 nearest;
        float t;
    } cases[] = {
        {{3, 5, -2}, {3, 0, 0}, 0.15f},
        {{12, 0, 4}, {10, 0, 4}, 0.7f},
        {{-5, 0, 0}, {0, 0, 0}, 0.0f},
        {{20, 0, 20}, {10, 0, 10}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Vec3 n;
        // Starts outside the valid range, so a t that was not written cannot pass as 0.
        float t = -1;
        const float d = s.nearestPoint(c.query, n, t);
        expectNear(n, c.nearest, 1e-3f);
        EXPECT_NEAR(t, c.t, 1e-3f);
        EXPECT_NEAR(d, glm::distance(c.query, c.nearest), 1e-3f);
    }

    std::vector<Vec3> pts;
    for (int i = 0; i <= 10; ++i) pts.push_back({float(i), i == 5 ? 0.05f : 0.0f, 0});
    pts.push_back({10, 0, 5});
    // The bump of 0.05 is within the tolerance of 0.1 and vanishes. At 0.01 the points at x = 4, 5
    // and 6 stay along with both ends and the corner, which makes six.
    EXPECT_EQ(reducePoints(pts, 0.1f), (std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {10, 0, 5}}));
    EXPECT_EQ(reducePoints(pts, 0.01f).size(), 6u);  // the bump and its shoulders survive a tight tolerance
}

TEST(Spline, ContainerEvaluatesInWorldSpace) {
    TypeRegistry reg;
    registerMediaTypes(reg);
    World w({.registry = &reg, .echoLog = false});
    auto& go = w.createObject("Track");
    go.transform().setPositionAndRotation({100, 0, 0}, quat::euler(0, 90, 0));
    // Scale applies before rotation and position: local (0, 0, 5) becomes 10 long, turns to +x and
    // lands at 110. Length and nearest distance are in world units too.
    go.transform().setLocalScale({2, 2, 2});
    auto& c = go.addComponent<SplineContainer>();
    c.spline().assign({{0, 0, 0}, {0, 0, 5}}, TangentMode::Linear);
    Vec3 p, t, u;
    ASSERT_TRUE(c.evaluate(1.0f, p, t, u));
    expectNear(p, {110, 0, 0});  // +z turned to +x, doubled
    expectNear(glm::normalize(t), {1, 0, 0});
    EXPECT_NEAR(c.length(), 10.0f, 1e-3f);
    Vec3 n;
    float tt;
    EXPECT_NEAR(c.nearestPoint({105, 3, 0}, n, tt), 3.0f, 1e-3f);
    EXPECT_NEAR(tt, 0.5f, 1e-3f);
}
