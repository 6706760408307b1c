/*
 * Builds a host and its clients in one process and moves them in lockstep, so a test can compare
 * the same bike on several peers. The constructor adds the host first, then the clients, and steps
 * until the host counts them all as connected. Bikes are spawned through the host, and the lookups
 * then find each peer's copy by its network id.
 */
#pragma once
// A host and clients on one loopback network, each a world with the bike test scene (its local
// spawner removed), stepped frame by frame. The host spawns "Bike" objects owned by the clients
// it names.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "game/bike/BikeSync.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "net/NetworkSession.h"

namespace bike_test {

struct SyncPeers {
    // The registry and the network are declared before the worlds and so outlive them. The manager
    // pointers refer to systems owned by the worlds.
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;

    explicit SyncPeers(int clients, net::LinkConditions link = {})
        : network(net::LoopbackDesc{.link = link, .seed = 11}) {
        registerAll(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
        step(10);
        // The host's own client is in the list, hence the extra one. The wait ends after 200
        // frames at most, 4 s of simulated time.
        for (int i = 0; i < 200 && managers[0]->session().connectedClientIds().size() < std::size_t(clients) + 1; ++i)
            step();
    }

    engine::World& addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer" + std::to_string(worlds.size()),
            .echoLog = false});
        w->device().setScreenSize(1920, 1080);
        game::setUpGameWorld(*w);
        useRidingBikeTemplate(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        // Without its spawner the scene brings no bike of its own, so the bikes in a test are
        // those that spawn() creates.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Bike Spawn") objects.erase(i);
        EXPECT_TRUE(w->scenes().loadSceneFromJson(scene, "bike_test"));
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Bike");
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 3}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 3}).ok);
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }

    // All worlds step before the network clock moves, so every peer works at the same network time
    // within a frame.
    void step(int frames = 1, const std::function<void()>& beforeFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            if (beforeFrame) beforeFrame();
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    void run(float seconds, const std::function<void()>& beforeFrame = {}) {
        // Adding a half before truncating keeps a quotient such as 4.9999 from losing a frame: it
        // gives 5, not 4.
        step(static_cast<int>(seconds / kStep + 0.5f), beforeFrame);
    }

    // Returns 0 on failure. It does not step, so a client needs some frames before sync() or
    // bike() finds the object there.
    net::NetworkObjectId spawn(net::ClientId owner, glm::vec3 at = {0.0f, 0.45f, 0.0f}, float headingDeg = 0.0f) {
        auto* no = managers[0]->spawnTemplate(
            "Bike", {.owner = owner},
            {.position = at, .rotation = glm::quat(glm::radians(glm::vec3(0.0f, headingDeg, 0.0f)))});
        return no ? no->networkObjectId() : 0;
    }
    game::bike::BikeSync* sync(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<game::bike::BikeSync>() : nullptr;
    }
    game::bike::MototrixControllerPro* bike(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<game::bike::MototrixControllerPro>() : nullptr;
    }
    bool logged(std::size_t peer, std::string_view text) const {
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace bike_test
