/*
 * Sets up one world with a player standing on the ground, ready for a test to steer. The
 * constructor registers the types, builds the world, edits the scene in memory and loads it, then
 * steps once and keeps pointers to the spawned character and its body. From there a test sets keys
 * with hold, release or tap, moves time with run or tap, and reads the result through the
 * accessors. Without a spawned player those pointers stay null, and the accessors that use them
 * must not be called.
 */
#pragma once
// A fixed-step headless world on the character test scene: a local host spawns the "Player"
// template owned by the local client, so its controller simulates here. Keys are pressed
// through the world's input and read by the kit's input layer.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

#include "game/GameWorld.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/Register.h"
#include "game/bike/LocalBikeSpawner.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQHealth.h"
#include "game/character/KQInventory.h"
#include "net/Register.h"
#include "net/anim/NetworkAnimator.h"
#include "physics/Physics.h"
#include "physics/ragdoll/Ragdoll.h"
#include "platform/SceneComponents.h"

namespace character_test {

inline constexpr float kStep = 0.02f;  // one physics step per frame

inline void registerAll(engine::TypeRegistry& reg) {
    game::registerAllTypes(reg);
    platform::registerPlatformTypes(reg);
}

using game::character::KQCharacterController;

struct CharacterWorld {
    // The world keeps the address of this registry, so reg must stay declared before it: members
    // are destroyed in reverse order, and the registry then outlives the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    // Neither pointer owns anything. Both belong to the spawned object and are valid only while it
    // exists in the world.
    KQCharacterController* ch = nullptr;
    physics::Rigidbody* rb = nullptr;

    // spawn false: the scene without its player spawner.
    explicit CharacterWorld(glm::vec3 spawnAt = {0.0f, 0.02f, 0.0f}, float headingDeg = 0.0f, bool spawn = true) {
        registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        world->device().setScreenSize(1920, 1080);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        // The scene is changed as parsed JSON before loading, so the player appears at the wanted
        // place from the start and the file on disk stays as it is.
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        if (!spawn)
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        for (auto& o : objects)
            if (o["name"] == "Player Spawn") {
                o["position"] = {spawnAt.x, spawnAt.y, spawnAt.z};
                o["rotation"] = {0.0f, headingDeg, 0.0f};
            }
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(world->scenes().loadSceneFromJson(scene, "character_test"));
        // The spawner gets this one frame to create the player; looking for it before the step
        // would be too early.
        world->step(kStep);
        auto* spawner = world->findFirstObjectOfType<game::bike::LocalBikeSpawner>();
        if (spawner && spawner->spawned()) {
            ch = spawner->spawned()->getComponent<KQCharacterController>();
            rb = spawner->spawned()->getComponent<physics::Rigidbody>();
        }
        if (spawn) run(0.5f);  // settle on the ground; the first jump is allowed after 0.2 s
    }

    engine::World& w() { return *world; }
    engine::GameObject* find(const char* name) { return world->find(name); }
    // Adding 0.5 rounds to the nearest number of frames, so a quotient like 5.9999 still gives 6
    // and not 5. Less than half a step runs no frame. The callback comes before each step, so keys
    // it presses count in that same frame.
    void run(float seconds, const std::function<void()>& each = {}) {
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) {
            if (each) each();
            world->step(kStep);
        }
    }
    void hold(std::initializer_list<engine::Key> keys) {
        for (engine::Key k : keys) world->input().pressKey(k);
    }
    void release(std::initializer_list<engine::Key> keys) {
        for (engine::Key k : keys) world->input().releaseKey(k);
    }
    // One frame with the keys down, then one with them released.
    void tap(std::initializer_list<engine::Key> keys) {
        // The step between press and release is needed for a frame to see the key down. The second
        // step lets the release be seen too, so two taps in a row are two presses.
        hold(keys);
        world->step(kStep);
        release(keys);
        world->step(kStep);
    }
    glm::vec3 position() const { return ch->transform().position(); }
    // The vertical part is left out, so falling or jumping does not count as speed.
    float horizontalSpeed() const {
        const glm::vec3 v = rb->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    engine::anim::Animator* animator() const { return ch->getComponent<engine::anim::Animator>(); }
    game::character::AdvancedRagdollController* ragdoll() const {
        return ch->getComponent<game::character::AdvancedRagdollController>();
    }
    game::character::KQHealth* health() const { return ch->getComponent<game::character::KQHealth>(); }
};

}  // namespace character_test
