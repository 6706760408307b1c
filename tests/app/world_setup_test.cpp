// The game's own world setup (the one the app, the fixtures and the benchmarks use) runs every
// system the game's content needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "game/GameWorld.h"
#include "physics/PhysicsSystem.h"
#include "platform/SceneComponents.h"

namespace {

struct GameWorldFixture : ::testing::Test {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    GameWorldFixture() {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
    }
};

TEST_F(GameWorldFixture, AnAnimatorOfTheContentAdvances) {
    engine::GameObject* body = world->instantiate("Humanoid");
    ASSERT_NE(body, nullptr);
    auto* animator = body->getComponent<engine::anim::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->hasController()) << "the controller resolves through the world's animation library";
    world->step(0.02f);
    const float before = animator->getCurrentStateInfo(0).normalizedTime;
    for (int i = 0; i < 25; ++i) world->step(0.02f);
    const engine::anim::AnimatorStateInfo now = animator->getCurrentStateInfo(0);
    ASSERT_GT(now.length, 0.0f);
    EXPECT_NEAR(now.normalizedTime - before, 0.5f / now.length, 0.02f / now.length);
}

TEST_F(GameWorldFixture, InstallsEachSystemOnceEvenWhenCalledAgain) {
    const size_t count = world->systems().size();
    EXPECT_NE(world->system<engine::anim::AnimationSystem>(), nullptr);
    EXPECT_NE(world->system<engine::AudioSystem>(), nullptr);
    EXPECT_NE(world->system<engine::ui::UiSystem>(), nullptr);
    EXPECT_NE(world->system<physics::PhysicsSystem>(), nullptr);
    game::setUpGameWorld(*world);
    EXPECT_EQ(world->systems().size(), count);
}

// Component type names used anywhere in a scene or template file.
void collectTypes(const engine::Json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto c = j.find("components"); c != j.end() && c->is_array())
            for (const auto& comp : *c)
                if (comp.is_object() && comp.contains("type") && comp["type"].is_string())
                    out.insert(comp["type"].get<std::string>());
        for (const auto& [key, v] : j.items()) collectTypes(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collectTypes(v, out);
    }
}

TEST_F(GameWorldFixture, RegistersEveryComponentTypeTheContentNames) {
    // The drawing layer's content components come from the platform module (added by the app).
    engine::TypeRegistry drawing;
    platform::registerPlatformTypes(drawing);
    std::set<std::string> types;
    for (const char* dir : {"scenes", "templates"})
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GARUPA_CONTENT_DIR) / dir))
            if (e.path().extension() == ".json") {
                std::ifstream in(e.path());
                collectTypes(engine::Json::parse(in), types);
            }
    ASSERT_GT(types.size(), 10u);
    for (const std::string& t : types)
        EXPECT_TRUE(reg.find(t) || drawing.find(t)) << t << " is named by the content but not registered";
    for (const char* t : {"Rigidbody", "AudioSource", "Button", "NetworkObject", "MototrixControllerPro", "Ragdoll"})
        EXPECT_NE(reg.find(t), nullptr) << t;
}

}  // namespace
