/*
 * Builds a navigation mesh from boxes and queries it for paths, nearby points and edges. The tests
 * share one layout, in which a straight line between the two halves of the floor is blocked and
 * the island cannot be reached at all. Tolerances of a few tenths allow for the mesh only
 * approximating the boxes. The last test passes the mesh through JSON and checks that broken input
 * is refused.
 */
#include "engine/nav/NavMesh.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A 20 x 20 floor split by a wall along x = 0 that leaves a gap at z in [6, 10], plus a separate
// island platform far away.
struct NavFixture : ::testing::Test {
    NavGeometry geo;
    NavMesh nav;
    void SetUp() override {
        // Boxes are given by centre and half extents, so this floor spans -10 to 10 and its top
        // lies at y = 0.
        geo.addBox({0, -0.5f, 0}, {10, 0.5f, 10});
        geo.addBox({0, 1.5f, -2}, {0.5f, 1.5f, 8});  // wall from z = -10 to 6
        geo.addBox({40, -0.5f, 0}, {3, 0.5f, 3});    // island
        std::string error;
        // A fatal failure in SetUp makes the framework skip the test body, so no test queries a
        // mesh that was not built.
        ASSERT_TRUE(nav.build(geo, {}, &error)) << error;
    }
};

// Sums the straight pieces between corners; a path with no corner or a single one has length 0.
float pathLength(const NavPath& p) {
    float len = 0;
    for (size_t i = 1; i < p.corners.size(); ++i) len += glm::distance(p.corners[i - 1], p.corners[i]);
    return len;
}

}  // namespace

TEST_F(NavFixture, PathGoesRoundTheWall) {
    const NavPath p = nav.calculatePath({-5, 0, -5}, {5, 0, -5});
    ASSERT_EQ(p.status, NavPathStatus::Complete);
    // Start and end alone would be a straight line through the wall, so at least one bend is
    // needed.
    ASSERT_GE(p.corners.size(), 3u);
    EXPECT_NEAR(p.corners.front().x, -5.0f, 0.3f);
    EXPECT_NEAR(p.corners.back().x, 5.0f, 0.3f);
    bool throughGap = false;
    for (const Vec3& c : p.corners) throughGap |= c.z > 5.5f;
    EXPECT_TRUE(throughGap);
    // The detour past the wall's end is about 12.5 each way, so the path must be longer than about
    // 24, against 10 for the blocked straight line.
    EXPECT_GT(pathLength(p), 2 * glm::distance(Vec3{-5, 0, -5}, Vec3{0, 0, 6.5f}) - 1.0f);
}

TEST_F(NavFixture, PartialInvalidAndAreaMask) {
    const NavPath toIsland = nav.calculatePath({-5, 0, 0}, {40, 0, 0});
    EXPECT_EQ(toIsland.status, NavPathStatus::Partial);
    ASSERT_FALSE(toIsland.corners.empty());
    EXPECT_LT(toIsland.corners.back().x, 10.5f);  // ends at the nearest reachable edge

    // An end point with no mesh near it is Invalid, whereas the unreachable island above still
    // gives a Partial path. A mask of 0 admits no area, so it leaves nothing to walk on either.
    EXPECT_EQ(nav.calculatePath({-5, 0, 0}, {100, 0, 100}).status, NavPathStatus::Invalid);
    EXPECT_EQ(nav.calculatePath({-5, 0, -5}, {5, 0, -5}, 0u).status, NavPathStatus::Invalid);
    EXPECT_EQ(nav.calculatePath({-5, 0, -5}, {5, 0, -5}, kNavWalkable).status, NavPathStatus::Complete);

    NavMesh unbuilt;
    EXPECT_EQ(unbuilt.calculatePath({}, {1, 0, 1}).status, NavPathStatus::Invalid);
}

TEST_F(NavFixture, SamplePositionAndNearestEdge) {
    // The limit is a distance in 3D. The point at x = 20 is 10 away from the floor's edge and 17
    // from the island's, both beyond 5. A negative limit finds nothing.
    struct Case {
        Vec3 query;
        float maxDistance;
        bool found;
    } cases[] = {
        {{-5, 1.0f, -5}, 2.0f, true}, {{-5, 3.0f, -5}, 2.0f, false},  // more than d above the floor
        {{-5, 3.0f, -5}, 4.0f, true}, {{20, 0, 0}, 5.0f, false},      // between floor and island
        {{-5, 0, -5}, -1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.y + c.maxDistance);
        auto hit = nav.samplePosition(c.query, c.maxDistance);
        ASSERT_EQ(hit.has_value(), c.found);
        if (hit) {
            EXPECT_NEAR(hit->y, 0.0f, 0.3f);
            EXPECT_LE(glm::distance(*hit, c.query), c.maxDistance);
        }
    }
    auto edge = nav.findClosestEdge({-2, 0, -5});
    ASSERT_TRUE(edge);
    // The wall's face (eroded by the agent radius) is the closest boundary.
    EXPECT_NEAR(edge->position.x, -1.0f, 0.35f);
    EXPECT_NEAR(edge->distance, 1.0f, 0.35f);
}

TEST_F(NavFixture, BakedMeshRoundTripsAsDataAndBadInputFails) {
    NavMesh loaded;
    std::string error;
    ASSERT_TRUE(loaded.fromJson(nav.toJson(), &error)) << error;
    EXPECT_EQ(loaded.polygonCount(), nav.polygonCount());
    EXPECT_EQ(loaded.calculatePath({-5, 0, -5}, {5, 0, -5}).corners.size(),
              nav.calculatePath({-5, 0, -5}, {5, 0, -5}).corners.size());

    NavGeometry bad = geo;
    // Three indices are added so that the count stays a multiple of three and the range check is
    // what rejects the triangle.
    bad.indices.push_back(9999);
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    NavMesh m;
    EXPECT_FALSE(m.build(bad, {}, &error));
    EXPECT_EQ(error, "index out of range");
    EXPECT_TRUE(m.empty());
    // A vertex with text in place of a number is reported through the return value and does not
    // throw.
    EXPECT_FALSE(m.fromJson(nlohmann::json{{"vertices", {{1, "x", 3}}}, {"indices", {0}}}, &error));
}
