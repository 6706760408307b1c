/*
 * Drives several in-process peers in lock step so that a test can act on one and check the result
 * on another. Construction registers the types once, adds the host as peer 0 and the clients after
 * it, then runs ten frames before the test body starts. Spawning goes through peer 0's manager and
 * yields a network id, which the lookups turn into the local copy on a chosen peer. Each frame
 * steps the worlds in order and only then advances the shared network by the same time.
 */
#pragma once
// A host and clients on one loopback network, each a world with the character test scene (its
// local spawner removed), stepped frame by frame. The host spawns "Player" objects for the
// clients it names and parked "Bike" objects with their driver and passenger seats.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/Register.h"
#include "game/world/PassengerInteraction.h"
#include "game/world/VehicleInteraction.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "platform/SceneComponents.h"

namespace world_test {

inline constexpr float kStep = 0.02f;

struct Peers {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    // Declared after the registry and the network so that the worlds are destroyed first: they
    // hold a pointer to the registry and transports made by the network.
    std::vector<std::unique_ptr<engine::World>> worlds;
    // Not owned: each manager is a system inside the world at the same index.
    std::vector<net::NetworkManager*> managers;

    explicit Peers(int clients) {
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
        step(10);
    }

    engine::World& addPeer(bool host) {
        // The name uses the count before this world is stored, so the host becomes "peer0" and the
        // first client "peer1".
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer" + std::to_string(worlds.size()),
            .echoLog = false});
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        EXPECT_TRUE(w->scenes().loadSceneFromJson(scene, "character_test"));
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Player");
        m.registerTemplate("Bike");
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 1}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 1}).ok);
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }

    // The callback runs once per frame before any world steps, so input set there is seen by all
    // peers in that same frame. An empty callback is skipped.
    void step(int frames = 1, const std::function<void()>& beforeFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            if (beforeFrame) beforeFrame();
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    // Adding a half rounds to the nearest frame instead of truncating: 0.3 s at 0.02 s a frame
    // gives 15 frames, even if the division lands just below 15.
    void run(float seconds) { step(static_cast<int>(seconds / kStep + 0.5f)); }

    // Returns 0 when nothing was spawned.
    net::NetworkObjectId spawnPlayer(net::ClientId owner, glm::vec3 at) {
        auto* no = managers[0]->spawnTemplate("Player", {.owner = owner, .playerObject = true}, {.position = at});
        return no ? no->networkObjectId() : 0;
    }
    net::NetworkObjectId spawnBike(glm::vec3 at) {
        auto* no = managers[0]->spawnTemplate("Bike", {}, {.position = at});
        return no ? no->networkObjectId() : 0;
    }
    engine::GameObject* object(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? &no->gameObject() : nullptr;
    }
    // Null when this peer has no copy of the bike, or when the copy lacks the component.
    game::world::VehicleInteraction* driver(std::size_t peer, net::NetworkObjectId bike) const {
        auto* go = object(peer, bike);
        return go ? go->getComponent<game::world::VehicleInteraction>() : nullptr;
    }
    game::world::PassengerInteraction* passenger(std::size_t peer, net::NetworkObjectId bike) const {
        auto* go = object(peer, bike);
        return go ? go->getComponent<game::world::PassengerInteraction>() : nullptr;
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one.
    std::size_t count(std::size_t peer, std::string_view text) const {
        std::size_t n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    bool logged(std::size_t peer, std::string_view text) const { return count(peer, text) > 0; }
    // The index of the first log line holding `text` (-1 when none).
    long lineOf(std::size_t peer, std::string_view text) const {
        const auto& lines = worlds[peer]->log().lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
};

}  // namespace world_test
