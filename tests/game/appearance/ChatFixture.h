/*
 * Runs a chat host and its clients in one process and lets a test drive them by whole frames. Peer
 * 0 is the host and peer i is client id i, so worlds, managers and events are all read with the
 * same number. addPeer puts a peer together, step moves every peer and the network on, and the
 * remaining helpers look at one peer by its index. Players are spawned through the host, and a
 * test has to step before it looks for the effect on another peer.
 */
#pragma once
// A host and clients on one loopback network, each a game world with a scene-placed "Chat"
// object, stepped frame by frame. The host spawns "ChatPlayer" objects (a network object with a
// synced name) as the player objects of the clients it names.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMPlayerNameSync.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace appearance_test {

using game::appearance::QMChatMessageNet;
using game::appearance::QMChatNetwork;
using game::appearance::QMPlayerNameSync;

// The gameplay scene's chat panel.
inline engine::Json gameplayObject(const std::string& name) {
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/gameplay.json");
    engine::Json scene = engine::Json::parse(in);
    for (const auto& o : scene["objects"])
        if (o["name"] == name) return o;
    // Does not end the test: the caller still gets an empty object and goes on with it.
    ADD_FAILURE() << name << " missing from the gameplay scene";
    return engine::Json::object();
}

inline engine::Json chatScene(int chatObjects = 1, bool panel = false) {
    engine::Json objects = engine::Json::array();
    for (int i = 0; i < chatObjects; ++i)
        objects.push_back(engine::Json::parse(
            R"({"name": "Chat", "components": [{"type": "NetworkObject"}, {"type": "QMChatNetwork"}]})"));
    if (panel) objects.push_back(gameplayObject("ChatHUD"));
    engine::Json scene = engine::Json::object();
    scene["objects"] = objects;
    return scene;
}

struct ChatPeers {
    static constexpr float kStep = 1.0f / 60.0f;
    // Members are destroyed in reverse order, so the worlds go before the network and the registry
    // they were built on.
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;
    std::vector<int> events;  // OnMessageListChanged calls per peer

    // Kept so that a peer added later in a test loads the same scene as the first ones.
    bool panel = false;

    // The host has to come first: it takes index 0, and it is already started when the clients
    // start. The ten frames let the clients connect.
    explicit ChatPeers(int clients, bool withPanel = false) : panel(withPanel) {
        game::registerAllTypes(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
        step(10);
    }

    engine::World& addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer" + std::to_string(worlds.size()),
            .echoLog = false});
        game::setUpGameWorld(*w);
        w->device().setScreenSize(1920, 1080);
        EXPECT_TRUE(w->scenes().loadSceneFromJson(chatScene(1, panel), "chat_test"));
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("ChatPlayer", [](engine::World& world, const net::SpawnInfo&) {
            auto& go = world.createObject("ChatPlayer");
            go.addComponent<net::NetworkObject>();
            go.addComponent<QMPlayerNameSync>();
            return &go;
        });
        // Taken before the world is pushed, so it is the index this peer is about to get.
        const std::size_t index = worlds.size();
        // The counter exists before the handler is added, and the handler is added before the
        // manager starts, so events raised while joining are counted too. The handler keeps an
        // index because a later push_back may move the vector's elements.
        events.push_back(0);
        QMChatNetwork::OnMessageListChanged(*w).add([this, index] { ++events[index]; });
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 1}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 1}).ok);
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        // w has been moved from by now, so the world is reached through the vector.
        return *worlds.back();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }

    QMChatNetwork& chat(std::size_t peer) const {
        auto* c = QMChatNetwork::Instance(*worlds[peer]);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // The player object of `client` (peer index = client id); its owner submits `name` (the
    // preference "PlayerName", absent when empty) once it is spawned there.
    QMPlayerNameSync* spawnPlayer(net::ClientId client, const std::string& name = {}) {
        // Preferences belong to one world, so the name goes into the owner's. It is written before
        // the spawn, since the owner reads it once the object appears there.
        auto& prefs = worlds[static_cast<std::size_t>(client)]->prefs();
        if (name.empty())
            prefs.deleteKey("PlayerName");
        else
            prefs.setString("PlayerName", name);
        auto* no = managers[0]->spawnTemplate("ChatPlayer", {.owner = client, .playerObject = true});
        return no ? no->getComponent<QMPlayerNameSync>() : nullptr;
    }
    // The copy on `peer` of the player object of `client`.
    QMPlayerNameSync* names(std::size_t peer, net::ClientId client) const {
        // Only the host's session is asked who owns what; the network object id then finds the
        // copy on the other peer. Null when that peer has no copy yet.
        auto* po = managers[0]->session().playerObject(client);
        auto* no = po ? managers[peer]->networkObject(po->networkObjectId()) : nullptr;
        return no ? no->getComponent<QMPlayerNameSync>() : nullptr;
    }
    std::vector<std::string> lines(std::size_t peer) const {
        std::vector<std::string> out;
        for (const auto& m : chat(peer).Messages.items()) out.push_back(m.Sender.str() + ": " + m.Body.str());
        return out;
    }
    int logged(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace appearance_test
