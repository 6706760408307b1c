#pragma once
// A fixed-step headless world on the car test scene: a local host spawns the car owned by the
// local client, dynamic, so the controller simulates in this world. The driver input is switched
// off unless asked for, and the tests drive through ProvideInputs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/cars/GearSystem.h"
#include "game/cars/InputManager_KDR.h"
#include "game/cars/LocalCarSpawner.h"
#include "game/cars/TrakvelVehicleController.h"
#include "physics/Physics.h"
#include "platform/SceneComponents.h"

namespace car_test {

inline constexpr float kStep = 0.02f;  // one physics step per frame

inline void registerAll(engine::TypeRegistry& reg) {
    game::registerAllTypes(reg);
    platform::registerPlatformTypes(reg);
}

inline engine::Json loadScene(const char* name) {
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/" + name + ".json");
    return engine::Json::parse(in);
}

struct CarFixture {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    game::cars::TrakvelVehicleController* car = nullptr;
    game::cars::InputManager_KDR* input = nullptr;
    physics::Rigidbody* rb = nullptr;

    explicit CarFixture(glm::vec3 spawnAt = {0.0f, 0.05f, 0.0f}, glm::vec3 euler = {0.0f, 0.0f, 0.0f},
                        bool driverInput = false, float settle = 1.0f) {
        registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        world->device().setScreenSize(1920, 1080);
        game::setUpGameWorld(*world);
        engine::Json scene = loadScene("car_test");
        for (auto& o : scene["objects"])
            if (o["name"] == "Car Spawn") {
                o["position"] = {spawnAt.x, spawnAt.y, spawnAt.z};
                o["rotation"] = {euler.x, euler.y, euler.z};
            }
        EXPECT_TRUE(world->scenes().loadSceneFromJson(scene, "car_test"));
        world->step(kStep);
        auto* spawner = world->findFirstObjectOfType<game::cars::LocalCarSpawner>();
        if (spawner && spawner->spawned()) {
            car = spawner->spawned()->getComponent<game::cars::TrakvelVehicleController>();
            input = spawner->spawned()->getComponent<game::cars::InputManager_KDR>();
            rb = spawner->spawned()->getComponent<physics::Rigidbody>();
        }
        if (input && !driverInput) input->setEnabled(false);
        if (settle > 0.0f && car) drive(0, 0, 0, settle);
    }

    engine::World& w() { return *world; }
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) world->step(kStep);
    }
    // Steps with these inputs pushed each frame; `each` runs after every step (return false to stop).
    template <class F>
    int driveUntil(float throttle, float steer, float handbrake, float seconds, F each) {
        int i = 0;
        for (int n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) {
            car->ProvideInputs(throttle, steer, handbrake);
            world->step(kStep);
            if (!each()) break;
        }
        return i;
    }
    void drive(float throttle, float steer, float handbrake, float seconds) {
        driveUntil(throttle, steer, handbrake, seconds, [] { return true; });
    }
    // Sets the car moving forward at `speed` m/s (its own forward).
    void launch(float speed) { rb->setVelocity(car->transform().forward() * speed); }
    glm::vec3 position() const { return rb->position(); }
    float forwardSpeed() const { return car->localVehicleVelocity.z; }
    bool logged(const std::string& text) const { return world->log().contains(text); }
    int loggedCount(const std::string& text) const {
        int n = 0;
        for (const auto& l : world->log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace car_test
