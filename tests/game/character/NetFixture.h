/*
 * Runs several worlds in lockstep so that a test can compare the same character on each of them.
 * Peer 0 is the host and the clients follow from 1; worlds and managers share this index. Each
 * frame steps every world in that order and then advances the network by the same time. Characters
 * are created through the host with spawn, and copy finds the one with the same network id on any
 * peer.
 */
#pragma once
// A host and clients on one loopback network, each a world with the character test scene (its
// local spawner removed), stepped frame by frame. The host spawns "Player" objects owned by
// the clients it names.
#include <memory>
#include <vector>

#include "game/GameWorld.h"
#include "CharacterFixture.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace character_test {

struct NetPeers {
    engine::TypeRegistry reg;
    // The registry and the network are declared before the worlds so that they outlive them: each
    // world points to the registry and its manager uses a transport made by this network.
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;

    // The host is added first, since the clients connect to it and spawn relies on it being
    // manager 0. The ten frames, 0.2 s, give the clients time to connect.
    explicit NetPeers(int clients) {
        registerAll(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
        step(10);
    }

    engine::World& addPeer(bool host) {
        // The name uses the count before this world is added, so the host is peer0 and the first
        // client peer1.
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
        // Every peer registers the template before it starts, so no spawn can reach it under a
        // name it does not know yet.
        m.registerTemplate("Player");
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 1}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 1}).ok);
        // Moving the pointer does not move the world itself, so m and references returned earlier
        // stay valid as the list grows.
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }

    void step(int frames = 1, const std::function<void()>& beforeFrame = {}) {
        for (int i = 0; i < frames; ++i) {
            // Called once per frame, before any world moves, and not once per world.
            if (beforeFrame) beforeFrame();
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    void run(float seconds, const std::function<void()>& beforeFrame = {}) {
        step(static_cast<int>(seconds / kStep + 0.5f), beforeFrame);
    }

    // Returns the host's own character, or null if the spawn failed. Frames must pass before the
    // clients have their copies.
    KQCharacterController* spawn(net::ClientId owner, glm::vec3 at = {0.0f, 0.02f, 0.0f}) {
        auto* no = managers[0]->spawnTemplate("Player", {.owner = owner, .playerObject = true}, {.position = at});
        return no ? no->getComponent<KQCharacterController>() : nullptr;
    }
    // Null as long as the peer has no object with this id, for instance just after the spawn.
    KQCharacterController* copy(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<KQCharacterController>() : nullptr;
    }
    bool logged(std::size_t peer, std::string_view text) const {
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    std::uint64_t payloadBytes(std::size_t peer) const { return managers[peer]->session().stats().payloadBytes; }
};

}  // namespace character_test
