#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/math/Quaternion.h"

namespace {

bool near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-4f; }

TEST(TransformTree, ReparentKeepsWorldOrLocalPose) {
    engine::World w(test::quietWorld());
    auto& parent = w.createObject("P");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(engine::quat::euler(0, 90, 0));
    parent.transform().setLocalScale({2, 2, 2});
    auto& child = w.createObject("C");
    child.transform().setPosition({0, 0, 5});

    child.transform().setParent(&parent.transform(), true);
    EXPECT_TRUE(near(child.transform().position(), {0, 0, 5}));
    EXPECT_TRUE(near(child.transform().lossyScale(), {1, 1, 1}));

    child.transform().setParent(nullptr, true);
    child.transform().setLocalPosition({0, 0, 1});
    child.transform().setParent(&parent.transform(), false);
    // Local (0,0,1) under a parent turned 90° about y and scaled 2: world +x by 2.
    EXPECT_TRUE(near(child.transform().position(), {12, 0, 0}));
    EXPECT_TRUE(near(parent.transform().inverseTransformPoint(child.transform().position()), {0, 0, 1}));
    EXPECT_TRUE(near(child.transform().forward(), {1, 0, 0}));
}

TEST(TransformTree, CyclesAreRefusedAndVersionsTrackAncestorWrites) {
    engine::World w(test::quietWorld());
    auto& a = w.createObject("A");
    auto& b = w.createObject("B", &a.transform());
    EXPECT_FALSE(a.transform().setParent(&b.transform()));
    uint64_t seen = b.transform().worldVersion();
    a.transform().setPosition({1, 0, 0});
    EXPECT_GT(b.transform().worldVersion(), seen);
    EXPECT_EQ(b.transform().path(), "A/B");
}

// The cached world pose follows every kind of write above it: a read after a write deep in the
// chain, after a write to an ancestor read in between, and after a re-parent.
TEST(TransformTree, CachedWorldPoseFollowsWritesAboveAndReparents) {
    engine::World w(test::quietWorld());
    auto& a = w.createObject("A");
    auto& b = w.createObject("B", &a.transform());
    auto& c = w.createObject("C", &b.transform());
    c.transform().setLocalPosition({0, 0, 1});
    EXPECT_TRUE(near(c.transform().position(), {0, 0, 1}));
    b.transform().setLocalPosition({0, 1, 0});
    EXPECT_TRUE(near(b.transform().position(), {0, 1, 0}));  // b refreshed, c still stale
    a.transform().setLocalRotation(engine::quat::euler(0, 90, 0));
    EXPECT_TRUE(near(c.transform().position(), {1, 1, 0}));
    EXPECT_TRUE(near(c.transform().forward(), {1, 0, 0}));
    a.transform().setLocalScale({2, 2, 2});
    EXPECT_TRUE(near(c.transform().position(), {2, 2, 0}));

    auto& d = w.createObject("D");
    d.transform().setPosition({0, 5, 0});
    uint64_t seen = c.transform().worldVersion();
    c.transform().setParent(&d.transform(), false);
    EXPECT_GT(c.transform().worldVersion(), seen);
    EXPECT_TRUE(near(c.transform().position(), {0, 5, 1}));
    d.transform().setPosition({0, 6, 0});
    EXPECT_TRUE(near(c.transform().position(), {0, 6, 1}));
    EXPECT_TRUE(near(glm::vec3(a.transform().localToWorldMatrix()[3]), {0, 0, 0}));
}

// Watched transforms are listed once per change below and above them, layer changes too; an
// unwatched subtree lists nothing, a destroyed object leaves an empty entry.
TEST(TransformTree, ChangeListHasWatchedTransformsMovedSinceTheLastTake) {
    engine::World w(test::quietWorld());
    auto& root = w.createObject("Root");
    auto& mid = w.createObject("Mid", &root.transform());
    auto& leaf = w.createObject("Leaf", &mid.transform());
    auto& other = w.createObject("Other");
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& r : w.takeTransformChanges()) out.push_back(r ? r->name() : "-");
        return out;
    };
    EXPECT_TRUE(names().empty());
    leaf.transform().watch();
    EXPECT_EQ(names(), std::vector<std::string>{"Leaf"});  // a new watcher syncs once
    EXPECT_TRUE(names().empty());

    other.transform().setPosition({1, 0, 0});
    EXPECT_TRUE(names().empty());
    root.transform().setPosition({1, 0, 0});
    mid.transform().setPosition({2, 0, 0});
    EXPECT_EQ(names(), std::vector<std::string>{"Leaf"});
    // Stale parts in between are refreshed by the take, so the next write above lists it again.
    root.transform().setPosition({3, 0, 0});
    EXPECT_EQ(names(), std::vector<std::string>{"Leaf"});
    EXPECT_TRUE(near(leaf.transform().position(), {4, 0, 0}));

    leaf.setLayer(5);
    EXPECT_EQ(names(), std::vector<std::string>{"Leaf"});
    leaf.setLayer(5);
    EXPECT_TRUE(names().empty());

    leaf.transform().setParent(&other.transform());
    w.destroyImmediate(leaf);
    EXPECT_EQ(names(), std::vector<std::string>{"-"});
    mid.transform().watch();
    mid.transform().unwatch();
    names();
    root.transform().setPosition({0, 0, 0});
    EXPECT_TRUE(names().empty());
}

TEST(TransformTree, ZeroRotationBecomesIdentityAndDeepSearchIgnoresCase) {
    engine::World w(test::quietWorld());
    auto& a = w.createObject("Root");
    auto& hidden = w.createObject("Hips", &w.createObject("Armature", &a.transform()).transform());
    hidden.setActive(false);
    a.transform().setRotation(glm::quat(0, 0, 0, 0));
    EXPECT_EQ(a.transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(a.transform().findDeep("hips", true), &hidden.transform());
    EXPECT_EQ(a.transform().findDeep("hips", false), nullptr);
}

TEST(TransformTree, RotateAroundMovesAndTurns) {
    engine::World w(test::quietWorld());
    auto& a = w.createObject("A");
    a.transform().setPosition({1, 0, 0});
    a.transform().rotateAround({0, 0, 0}, {0, 1, 0}, 90.0f);
    EXPECT_TRUE(near(a.transform().position(), {0, 0, -1}));
    EXPECT_TRUE(near(a.transform().forward(), {1, 0, 0}));

    // Around a point away from the origin, then self-space turns and look-at off the origin.
    auto& b = w.createObject("B");
    b.transform().setPosition({10, 0, 1});
    b.transform().rotateAround({10, 0, 0}, {0, 1, 0}, 90.0f);
    EXPECT_TRUE(near(b.transform().position(), {11, 0, 0}));
    b.transform().setRotation({1, 0, 0, 0});
    b.transform().rotate({0, 1, 0}, 90.0f, engine::Space::Self);
    EXPECT_TRUE(near(b.transform().forward(), {1, 0, 0}));
    b.transform().setPosition({3, 0, 0});
    b.transform().lookAt({3, 0, 5});
    EXPECT_TRUE(near(b.transform().forward(), {0, 0, 1}));

    // Vectors through a scaled parent: scale applies both ways, translation never.
    auto& parent = w.createObject("P");
    parent.transform().setPosition({5, 5, 5});
    parent.transform().setLocalScale({2, 2, 2});
    auto& child = w.createObject("C", &parent.transform());
    EXPECT_TRUE(near(child.transform().transformVector({1, 0, 0}), {2, 0, 0}));
    EXPECT_TRUE(near(child.transform().inverseTransformVector({2, 0, 4}), {1, 0, 2}));
}

}  // namespace
