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
}

}  // namespace
