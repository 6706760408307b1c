// Every scene of the build list and every template in content/ loads without a warning,
// headless, with the app's full type registry.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "platform/SceneComponents.h"
#include "services/GameServices.h"

namespace {

// A complete game world with its own registry and log. Each test case builds a new one, so
// messages and objects from one scene or template cannot reach the next.
struct ContentWorld {
    // Declared before the world, which keeps a pointer to it, so it outlives the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    ContentWorld() {
        // Both sets of types are registered before the world is created and before content that
        // names them is loaded.
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        std::string err;
        services::addGameServices(*world, "", err);
    }
    // Warnings and errors.
    std::string problems() const {
        // Empty when nothing above Info was logged. Returning the text instead of a count lets a
        // failed comparison print the messages.
        std::string out;
        for (const engine::LogLine& l : world->log().lines()) {
            if (l.level == engine::LogLevel::Info) continue;
            out += l.text + "\n";
        }
        return out;
    }
};

TEST(Content, EverySceneLoadsWithoutWarnings) {
    ContentWorld probe;
    // A reference into the probe's world, so the probe has to stay alive for the whole loop. It
    // loads no scene itself.
    const auto& scenes = probe.world->scenes().buildList();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        ContentWorld cw;
        ASSERT_TRUE(cw.world->scenes().loadSceneNow(name));
        // Covers the world's set-up as well as the scene, since both write to the same log.
        EXPECT_EQ(cw.problems(), "");
    }
}

TEST(Content, EveryTemplateInstantiatesWithoutWarnings) {
    std::filesystem::path dir = std::filesystem::path(GARUPA_CONTENT_DIR) / "templates";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        // The file name without its extension is the name that instantiate takes.
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ContentWorld cw;
        // An empty scene gives the template somewhere to be placed without adding messages of its
        // own.
        ASSERT_TRUE(cw.world->scenes().loadSceneFromJson({{"objects", nlohmann::json::array()}}, "empty"));
        EXPECT_NE(cw.world->instantiate(name), nullptr);
        EXPECT_EQ(cw.problems(), "");
        ++count;
    }
    // Without this the test would pass on a folder that holds no templates.
    EXPECT_GT(count, 0);
}

TEST(Content, GameplayTownCarriesItsObjects) {
    ContentWorld cw;
    ASSERT_TRUE(cw.world->scenes().loadSceneNow("gameplay"));
    engine::World& w = *cw.world;
    ASSERT_NE(w.find("Town"), nullptr);
    // A path with slashes is followed from parent to child, so this also checks where the object
    // sits.
    EXPECT_NE(w.find("Town/Plaza/SafeZone"), nullptr);
    EXPECT_NE(w.find("Town/Plaza/Workshop"), nullptr);
    EXPECT_GE(w.findAllWithTag("Spawner").size(), 4u);
    // The ground covers a few hundred metres and every primitive built its mesh.
    auto* ground = w.find("Town/Ground");
    ASSERT_NE(ground, nullptr);
    auto* filter = ground->getComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh);
    filter->mesh->recalculateBounds();
    EXPECT_GE(filter->mesh->bounds().size().x, 300.0f);
    for (auto* p : w.findObjectsOfType<platform::Primitive>()) {
        auto* f = p->getComponent<engine::MeshFilter>();
        // Names the object at fault, since a scene has many primitives.
        ASSERT_TRUE(f && f->mesh && f->mesh->valid()) << p->gameObject().name();
    }
}

}  // namespace
