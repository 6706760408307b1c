// World gameplay costs on a host with two clients (loopback) on the character test scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/bike/BikeInputProvider.h"
#include "game/world/ModMenuSpawner.h"
#include "game/world/NetworkPrefabsList.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace {

constexpr float kStep = 0.02f;

// ---- Spawn menu: one replacement of a player's menu bike

// Host, two clients, a player character for client 1 and the spawn menu with the real "Bike".
struct MenuRig {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;
    net::NetworkObjectId menuId = 0;

    MenuRig() {
        game::registerAllTypes(reg);
        for (int i = 0; i < 3; ++i) addPeer(i == 0);
        step(10);
        managers[0]->spawnTemplate("Player", {.owner = 1, .playerObject = true}, {.position = glm::vec3(0, 0.02f, 0)});
        menuId = managers[0]->spawnTemplate("Menu")->networkObjectId();
        step(10);
    }

    void addPeer(bool host) {
        auto w = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/character_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Player Spawn") objects.erase(i);
        w->scenes().loadSceneFromJson(scene, "character_test");
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Player");
        m.registerTemplate("Menu", [](engine::World& world, const net::SpawnInfo&) {
            auto& go = world.createObject("ModMenuSpawner");
            go.setActive(false);
            auto& list = go.addComponent<game::world::NetworkPrefabsList>();
            list.PrefabList = {{.Prefab = "Bike"}};
            go.addComponent<net::NetworkObject>();
            auto& menu = go.addComponent<game::world::ModMenuSpawner>();
            menu.networkPrefabsSource = &list;
            menu.groundMask = 1;
            go.setActive(true);
            return &go;
        });
        if (host)
            m.startHost({.address = "h", .port = 1});
        else
            m.startClient({.address = "h", .port = 1});
        worlds.push_back(std::move(w));
        managers.push_back(&m);
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    game::world::ModMenuSpawner* menu(std::size_t peer) {
        auto* no = managers[peer]->networkObject(menuId);
        return no ? no->getComponent<game::world::ModMenuSpawner>() : nullptr;
    }
    net::NetworkObjectId bikeOf(net::ClientId c) {
        const auto& map = menu(0)->spawnedVehicles();
        auto it = map.find(c);
        return it == map.end() ? 0 : it->second;
    }
};

void MenuReplacement(benchmark::State& state) {
    MenuRig rig;
    if (!rig.menu(1)) {
        state.SkipWithError("the client has no spawn menu");
        return;
    }
    rig.menu(1)->RequestVehicleSpawnServerRpc()(0, 0);
    rig.step(10);
    if (rig.bikeOf(1) == 0) {
        state.SkipWithError("no first bike");
        return;
    }
    double serverSeconds = 0.0, idleSeconds = 0.0;
    std::uint64_t bytes = 0, idleBytes = 0;
    std::int64_t replacements = 0;
    for (auto _ : state) {
        rig.step(55);  // past the server's cooldown
        // The same two host frames without a request: the baseline.
        auto t0 = std::chrono::steady_clock::now();
        std::uint64_t b0 = rig.managers[0]->session().stats().payloadBytes;
        for (int i = 0; i < 2; ++i) {
            rig.worlds[0]->step(kStep);
            rig.network.advance(kStep);
        }
        idleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        idleBytes += rig.managers[0]->session().stats().payloadBytes - b0;
        rig.step(2);

        const net::NetworkObjectId old = rig.bikeOf(1);
        rig.menu(1)->RequestVehicleSpawnServerRpc()(0, 0);
        rig.worlds[1]->step(kStep);
        rig.network.advance(kStep);
        // The frame that handles the call (spawns the new bike) and the next (the old one goes).
        t0 = std::chrono::steady_clock::now();
        b0 = rig.managers[0]->session().stats().payloadBytes;
        for (int i = 0; i < 2; ++i) {
            rig.worlds[0]->step(kStep);
            rig.network.advance(kStep);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        serverSeconds += s;
        bytes += rig.managers[0]->session().stats().payloadBytes - b0;
        state.SetIterationTime(s);
        rig.step(3);
        if (rig.bikeOf(1) == old || rig.managers[1]->networkObject(old) || rig.managers[2]->networkObject(old)) {
            state.SkipWithError("the bike was not replaced on every peer");
            return;
        }
        auto* fresh = rig.managers[2]->networkObject(rig.bikeOf(1));
        if (!fresh || !fresh->getComponentInChildren<game::bike::BikeInputProvider>(true)) {
            state.SkipWithError("the new bike is not the real template");
            return;
        }
        ++replacements;
    }
    const double n = double(std::max<std::int64_t>(replacements, 1));
    state.counters["server_ms"] = serverSeconds * 1e3 / n;
    state.counters["idle_server_ms"] = idleSeconds * 1e3 / n;
    state.counters["bytes_per_client"] = double(bytes) / 2.0 / n;
    state.counters["idle_bytes_per_client"] = double(idleBytes) / 2.0 / n;
}
BENCHMARK(MenuReplacement)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
