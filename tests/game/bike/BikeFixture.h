#pragma once
// A fixed-step headless world on the bike test scene: a local host spawns the bike owned by the
// local client, so the controller simulates in this world.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/GameWorld.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/LocalBikeSpawner.h"
#include "game/bike/MototrixControllerPro.h"
#include "physics/Physics.h"
#include "platform/SceneComponents.h"

namespace bike_test {

inline constexpr float kStep = 0.02f;  // the physics step; drive() and run() step one frame per step

inline void registerAll(engine::TypeRegistry& reg) {
    game::registerAllTypes(reg);
    platform::registerPlatformTypes(reg);
}

// The bike template as the test bikes ride it: switched on (dynamic body, input provider on),
// where the game's template starts parked until a driver takes its seat.
inline void useRidingBikeTemplate(engine::World& w) {
    engine::Json t = *w.scenes().templateData("Bike");
    for (auto& c : t["components"]) {
        if (c["type"] == "Rigidbody") c["fields"]["isKinematic"] = false;
        if (c["type"] == "BikeInputProvider") c["enabled"] = true;
    }
    w.scenes().registerTemplate("Bike", t);
}

struct BikeWorld {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    game::bike::MototrixControllerPro* bike = nullptr;
    game::bike::BikeInputProvider* provider = nullptr;
    physics::Rigidbody* rb = nullptr;

    // spawn false: the scene without its bike spawner (and so without a network game).
    explicit BikeWorld(glm::vec3 spawnAt = {0.0f, 0.45f, 0.0f}, float headingDeg = 0.0f, bool spawn = true) {
        registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        world->device().setScreenSize(1920, 1080);
        game::setUpGameWorld(*world);
        useRidingBikeTemplate(*world);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        if (!spawn)
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]["name"] == "Bike Spawn") objects.erase(i);
        for (auto& o : objects)
            if (o["name"] == "Bike Spawn") {
                o["position"] = {spawnAt.x, spawnAt.y, spawnAt.z};
                o["rotation"] = {0.0f, headingDeg, 0.0f};
            }
        EXPECT_TRUE(world->scenes().loadSceneFromJson(scene, "bike_test"));
        world->step(kStep);
        auto* spawner = world->findFirstObjectOfType<game::bike::LocalBikeSpawner>();
        if (spawner && spawner->spawned()) {
            bike = spawner->spawned()->getComponent<game::bike::MototrixControllerPro>();
            provider = spawner->spawned()->getComponent<game::bike::BikeInputProvider>();
            rb = bike ? bike->bikeReferences.BikeRb.get() : nullptr;
        }
    }

    engine::World& w() { return *world; }
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) world->step(kStep);
    }
    // Drives through the controller's input directly (the provider stays off).
    void drive(const game::bike::BikeInput& in, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) {
            bike->bikeInput = in;
            world->step(kStep);
        }
    }
    // Frames of frameDt (zero, one or several physics steps each) holding the input.
    void driveFrames(const game::bike::BikeInput& in, float frameDt, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / frameDt + 0.5f); i < n; ++i) {
            bike->bikeInput = in;
            world->step(frameDt);
        }
    }
    // One frame of dt with this input.
    void frame(const game::bike::BikeInput& in, float dt) {
        bike->bikeInput = in;
        world->step(dt);
    }
    glm::vec3 position() const { return rb->position(); }
    float heading() const { return bike->bikeReferences.Rotator->transform().eulerAngles().y; }
    float forwardSpeed() const { return bike->localBikeVelocity().z; }
};

}  // namespace bike_test
