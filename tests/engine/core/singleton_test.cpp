/*
 * Checks that at most one component of a type holds the singleton role in a world, and that
 * per-world state is kept apart. Manager claims the role in awake and gives it up in onDestroy, so
 * creating and destroying objects drives the whole cycle.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/core/Scene.h"
#include "engine/core/Singleton.h"

namespace {

struct Manager : engine::Component {
    bool claimed = false;
    void awake() override { claimed = engine::claimSingleton(*this, true); }
    void onDestroy() override { engine::releaseSingleton(*this); }
};

TEST(Singleton, FirstToWakeWinsPerWorldAndSurvivesLoads) {
    engine::World a(test::quietWorld());
    engine::World b(test::quietWorld());
    auto& first = a.createObject("GM").addComponent<Manager>();
    auto& second = a.createObject("GM2").addComponent<Manager>();
    auto& other = b.createObject("GM").addComponent<Manager>();
    EXPECT_TRUE(first.claimed);
    EXPECT_FALSE(second.claimed);
    EXPECT_TRUE(other.claimed);  // each world has its own instance
    EXPECT_EQ(a.instance<Manager>(), &first);
    EXPECT_EQ(b.instance<Manager>(), &other);
    // After this step the losing object can no longer be found, so second is not touched again.
    a.step();
    EXPECT_EQ(a.find("GM2"), nullptr);
    a.scenes().loadSceneFromJson(engine::Json::parse(R"({"objects": []})"), "next");
    EXPECT_EQ(a.instance<Manager>(), &first);
    // Destruction runs onDestroy, whose release empties the slot before the next query.
    a.destroyImmediate(first.gameObject());
    EXPECT_EQ(a.instance<Manager>(), nullptr);
}

TEST(Singleton, PerWorldStateIsSeparate) {
    struct Settings {
        int mode = 1;
    };
    engine::World a(test::quietWorld());
    engine::World b(test::quietWorld());
    a.state<Settings>().mode = 3;
    EXPECT_EQ(a.state<Settings>().mode, 3);
    EXPECT_EQ(b.state<Settings>().mode, 1);
}

}  // namespace
