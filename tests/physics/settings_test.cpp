// Project physics settings from content and the step length taken from the engine's clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/util/Log.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"

using namespace physics;

namespace {

// Three parent_path() calls strip the file name, physics and tests, which leaves the folder that
// holds both tests and content. Moving this source to another depth means changing the number of
// calls.
const std::filesystem::path kShippedContent =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content";

// A content folder of its own with the given physics.json.
struct ContentDir {
    std::filesystem::path dir;
    explicit ContentDir(const std::string& physicsJson) {
        // The process id keeps test runs in parallel processes apart, and the test name keeps
        // tests apart. Two instances inside one test get the same path, so the first must be
        // destroyed before the second is made, as the separate blocks in the broken-file test do.
        dir = std::filesystem::temp_directory_path() /
              ("garupa_physics_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        // Each temporary stream is closed at the end of its statement, so both files are complete
        // on disk before a World is built on the folder. The numbers here are the layers the tests
        // pass to setLayer and layersCollide.
        std::ofstream(dir / "layers.json") << R"({"8": "Terrain", "12": "Vehicle", "13": "SafePlayer"})";
        std::ofstream(dir / "physics.json") << physicsJson;
    }
    ~ContentDir() { std::filesystem::remove_all(dir); }
};

// The position is the box's centre, so its top lies at p.y + scale.y / 2: a slab at y 2 with
// height 0.2 has its top at 2.1.
engine::GameObject& staticBox(engine::World& w, const char* name, glm::vec3 p, glm::vec3 scale, int layer) {
    engine::GameObject& go = w.createObject(name);
    go.transform().setPosition(p);
    go.transform().setLocalScale(scale);
    go.setLayer(layer);
    go.addComponent<BoxCollider>();
    return go;
}

}  // namespace

TEST(PhysicsSettings, ShippedContentKeepsSafePlayersApartFromVehiclesButOnTheGround) {
    engine::World w({.contentDir = kShippedContent, .echoLog = false});
    PhysicsWorld& pw = PhysicsSystem::of(w).physics();
    int safe = nameToLayer(w, "SafePlayer");
    // A negative index would make the layersCollide calls below meaningless, so the test stops
    // here.
    ASSERT_GE(safe, 0);
    struct Case {
        const char* other;
        bool collide;
    };
    for (const Case& c : {Case{"Vehicle", false}, Case{"VehicleMeshCollider", false},
                          Case{"Character", false}, Case{"Bones", false}, Case{"SafePlayer", false},
                          Case{"Terrain", true}, Case{"Walls", true}, Case{"Default", true}}) {
        int other = nameToLayer(w, c.other);
        ASSERT_GE(other, 0) << c.other;
        EXPECT_EQ(pw.layersCollide(safe, other), c.collide) << c.other;
        // Asked in both orders, because an ignored pair has to hold whichever layer comes first.
        EXPECT_EQ(pw.layersCollide(other, safe), c.collide) << c.other;
    }
    // Vehicles and characters are each kept from the safe player but still meet one another.
    EXPECT_TRUE(pw.layersCollide(nameToLayer(w, "Vehicle"), nameToLayer(w, "Character")));
    EXPECT_TRUE(pw.queriesHitTriggers());
    EXPECT_FLOAT_EQ(gravity(w).y, -9.81f);
}

TEST(PhysicsSettings, ContentMatrixActsOnBodiesAndQueriesFollowTheTriggerSetting) {
    // Only the first pair is usable. The unknown name, the one-element array and the bare number
    // must not stop it from taking effect.
    ContentDir content(R"({"gravity": [0, -5, 0], "queriesHitTriggers": false,
                           "ignoreLayerCollisions": [["SafePlayer", "Vehicle"], ["SafePlayer", "NoSuchLayer"], [13], 7]})");
    engine::World w({.contentDir = content.dir, .echoLog = false});
    // A vehicle-layer slab above a terrain slab; a safe player passes the first and lands on the second.
    staticBox(w, "VehicleSlab", {0, 2, 0}, {10, 0.2f, 10}, 12);
    staticBox(w, "Terrain", {0, -0.5f, 0}, {10, 1, 10}, 8);
    engine::GameObject& player = w.createObject("Player");
    player.setLayer(13);
    player.transform().setPosition({0, 4, 0});
    player.addComponent<Rigidbody>();
    player.addComponent<BoxCollider>();
    engine::GameObject& other = w.createObject("Other");
    other.transform().setPosition({3, 4, 0});
    other.addComponent<Rigidbody>();
    other.addComponent<BoxCollider>();
    // 3 s in all. At 5 m/s² the player's 3.5 m fall takes about 1.2 s, which leaves time to
    // settle.
    for (int i = 0; i < 150; ++i) w.step(0.02f);
    // Terrain top 0 plus the half height 0.5. The other body, on the default layer, stops on the
    // vehicle slab instead: 2.1 + 0.5 = 2.6.
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(other.transform().position().y, 2.6f, 0.05f);
    EXPECT_FLOAT_EQ(gravity(w).y, -5.0f);

    // Triggers are skipped by default now, still hit on request.
    engine::GameObject& zone = staticBox(w, "Zone", {0, 10, 0}, {2, 2, 2}, 0);
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    // The ray ends at y 5, above the slabs and both resting bodies, so the zone, from y 9 to 11,
    // is the only thing it can meet.
    EXPECT_FALSE(raycast(w, {0, 20, 0}, {0, -1, 0}, nullptr, 15.0f));
    EXPECT_TRUE(
        raycast(w, {0, 20, 0}, {0, -1, 0}, nullptr, 15.0f, kDefaultQueryMask, QueryTriggers::Collide));

    EXPECT_TRUE(w.log().contains("NoSuchLayer", engine::LogLevel::Warning));
    EXPECT_TRUE(w.log().contains("[13]", engine::LogLevel::Warning));
}

TEST(PhysicsSettings, BrokenOrMissingFileLeavesTheDefaults) {
    {
        ContentDir content("{not json");
        engine::World w({.contentDir = content.dir, .echoLog = false});
        PhysicsWorld& pw = PhysicsSystem::of(w).physics();
        EXPECT_TRUE(pw.layersCollide(13, 12));
        EXPECT_TRUE(pw.queriesHitTriggers());
        EXPECT_TRUE(w.log().contains("physics.json is not valid JSON", engine::LogLevel::Error));
    }
    {
        ContentDir content(R"({"gravity": [0, "down", 0], "queriesHitTriggers": 1})");
        engine::World w({.contentDir = content.dir, .echoLog = false});
        EXPECT_FLOAT_EQ(gravity(w).y, -9.81f);
        EXPECT_TRUE(PhysicsSystem::of(w).physics().queriesHitTriggers());
        EXPECT_TRUE(w.log().contains("bad gravity", engine::LogLevel::Warning));
    }
    // With no content folder, even the SafePlayer pair that the shipped content switches off
    // collides.
    engine::World bare({.echoLog = false});
    EXPECT_TRUE(PhysicsSystem::of(bare).physics().layersCollide(13, 13));
}

// The engine's fixed step, changed at run time (slow motion), is the step Bullet integrates.
TEST(PhysicsStepLength, BulletFollowsTheEnginesFixedStepEveryStep) {
    engine::World w({.echoLog = false});
    engine::GameObject& ball = w.createObject("Ball");
    ball.transform().setPosition({0, 100, 0});
    auto& rb = ball.addComponent<Rigidbody>();
    ball.addComponent<SphereCollider>();
    PhysicsWorld& pw = PhysicsSystem::of(w).physics();

    struct Phase {
        float fixedDt;
        int frames;
    };
    // The lengths go down, up and down again, so a step length remembered from an earlier phase
    // would show.
    for (const Phase& p :
         {Phase{0.02f, 5}, Phase{0.015f, 7}, Phase{0.001f, 3}, Phase{0.333f, 2}, Phase{0.005f, 4}}) {
        w.time().setFixedDeltaTime(p.fixedDt);
        for (int i = 0; i < p.frames; ++i) {
            uint64_t before = pw.stepCount();
            // Taken before the step, so the check sees this step's gain alone: at 0.02 s it is
            // -9.81 · 0.02 = -0.1962 m/s, whatever speed the earlier phases left.
            float v0 = rb.velocity().y;
            w.step(p.fixedDt);  // one frame of one fixed step
            ASSERT_EQ(pw.stepCount(), before + 1) << p.fixedDt;
            EXPECT_FLOAT_EQ(pw.lastStepDt(), w.time().fixedDeltaTime) << p.fixedDt;
            EXPECT_NEAR(rb.velocity().y - v0, -9.81f * p.fixedDt, 1e-4f) << p.fixedDt;
        }
    }
}
