#pragma once
// Players of the "Player" template on one loopback network: a host and clients, each a world
// with the character test scene and the gameplay HUD's emote buttons, stepped frame by frame.
#include <gtest/gtest.h>

#include "../character/CharacterFixture.h"
#include "ChatFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace appearance_test {

// The character test scene (its spawner removed) with the gameplay HUD's emote buttons; the
// host spawns "Player" objects owned by the clients it names, and test vehicles. "GuardedPlayer" adds three
// canvases to the player: one tagged "EmoteUI" with a button, one tagged "ChatBubble" and an
// untagged world-space one, all switched off.
struct PlayerPeers {
    static constexpr float kStep = 0.02f;
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;

    explicit PlayerPeers(int clients) {
        character_test::registerAll(reg);
        for (int i = 0; i <= clients; ++i) addPeer(i == 0);
        step(10);
    }

    static void addCanvas(engine::GameObject& player, const char* name, const char* tag, bool world, bool button) {
        auto& w = player.world();
        auto& go = w.createObject(name, &player.transform());
        go.setTag(tag);
        go.addComponent<engine::ui::RectTransform>();
        auto& c = go.addComponent<engine::ui::Canvas>();
        c.renderMode = world ? engine::ui::RenderMode::WorldSpace : engine::ui::RenderMode::ScreenSpaceOverlay;
        c.setEnabled(false);
        if (button) {
            auto& b = w.createObject("Button", &go.transform());
            b.addComponent<engine::ui::RectTransform>();
            b.addComponent<engine::ui::Button>();
        }
    }

    engine::World& addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = "peer" + std::to_string(worlds.size()),
            .echoLog = false});
        game::setUpGameWorld(*w);
        w->device().setScreenSize(1920, 1080);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        objects.push_back(gameplayObject("EmoteUI"));
        EXPECT_TRUE(w->scenes().loadSceneFromJson(scene, "character_test"));
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Player");
        m.registerTemplate("GuardedPlayer", [](engine::World& world, const net::SpawnInfo&) {
            engine::GameObject* go = world.instantiate("Player");
            addCanvas(*go, "EmoteCanvas", "EmoteUI", true, true);
            addCanvas(*go, "Bubble", "ChatBubble", false, false);
            addCanvas(*go, "WorldLabel", "", true, false);
            return go;
        });
        // Vehicles with and without a "NameAnchor" 1.9 m over their origin.
        for (bool anchor : {true, false})
            m.registerTemplate(anchor ? "TestVehicle" : "TestVehicleBare", [anchor](engine::World& world, const net::SpawnInfo&) {
                auto& go = world.createObject("TestVehicle");
                go.addComponent<net::NetworkObject>();
                auto& body = world.createObject("Body", &go.transform());
                if (anchor) world.createObject("NameAnchor", &body.transform()).transform().setLocalPosition({0, 1.9f, 0});
                return &go;
            });
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 1}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 1}).ok);
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    void run(float seconds) { step(static_cast<int>(seconds / kStep + 0.5f)); }

    net::NetworkObjectId spawn(net::ClientId owner, const char* templ = "Player") {
        auto* no = managers[0]->spawnTemplate(std::string(templ), {.owner = owner, .playerObject = true},
                                              {.position = glm::vec3(3.0f * static_cast<float>(owner), 0.02f, 0.0f)});
        return no ? no->networkObjectId() : 0;
    }
    // Placed at `at` on the host only.
    net::NetworkObject* spawnVehicle(bool anchor, glm::vec3 at) {
        auto* no = managers[0]->spawnTemplate(anchor ? "TestVehicle" : "TestVehicleBare");
        if (no) no->transform().setPosition(at);
        return no;
    }
    template <class T>
    T* get(std::size_t peer, net::NetworkObjectId id) const {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<T>() : nullptr;
    }
    engine::ui::Button* hudButton(std::size_t peer, const char* tag) const {
        auto* go = worlds[peer]->findWithTag(tag);
        return go ? go->getComponent<engine::ui::Button>() : nullptr;
    }
    int logged(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace appearance_test
