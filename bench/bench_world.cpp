// World gameplay costs.
//   CrashShownAndEnded   (bike test scene, a local host) one crash shown and ended on one peer:
//                        dummy bike and rider ragdoll spawned, posed and given the momentum, then
//                        removed with the bike back upright, and the frame that destroys them; the
//                        frame alone is measured interleaved and reported apart (crash_ms excludes it).
//   ParkedBikeCrashParts 64 parked bikes: the per-frame work of their crash parts outside the
//                        physics (the server's crash watch, the passenger's, a resting wheel
//                        contact through the impact test), per bike.
//   MenuReplacement      (a host with two clients on loopback) one replacement of a player's menu
//                        bike: server frames and bytes per client.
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
#include "game/bike/MototrixControllerPro.h"
#include "game/bike/RagdollActivator.h"
#include "game/world/ModMenuSpawner.h"
#include "game/world/NetworkPrefabsList.h"
#include "game/world/PassengerRagdollActivator.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace {

namespace crash {

constexpr float kStep = 0.02f;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct CrashRig {
    // The world is given a pointer to this registry, so it is declared first and outlives the
    // world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    std::vector<game::bike::RagdollActivator*> crashes;
    std::vector<game::world::PassengerRagdollActivator*> passengers;

    // `parked` more bikes beside the scene's ridden one, their input off.
    explicit CrashRig(int parked) {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        world->scenes().loadSceneFromJson(engine::Json::parse(in), "bike_test");
        world->step(kStep);  // the spawner starts the local host and spawns its bike
        auto* network = world->system<net::NetworkManager>();
        // Collected before the parked bikes are spawned, so the scene's own come first and the
        // parked ones take up the end of the list. ParkedBikeCrashParts relies on that order.
        for (auto* c : world->findObjectsOfType<game::bike::RagdollActivator>()) crashes.push_back(c);
        for (int i = 0; i < parked; ++i) {
            // Rows of 8, spaced 6 apart: x runs from -21 to 21, and 64 bikes fill z from 20 to 62.
            const glm::vec3 at{(i % 8) * 6.0f - 21.0f, 0.45f, (i / 8) * 6.0f + 20.0f};
            auto* obj = network->spawnTemplate("Bike", {.owner = network->session().localClientId()},
                                               {.position = at});
            obj->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);
            crashes.push_back(obj->getComponent<game::bike::RagdollActivator>());
            auto& pa = obj->gameObject().addComponent<game::world::PassengerRagdollActivator>();
            pa.driverRagdollActivator = engine::Ref<game::bike::RagdollActivator>(crashes.back());
            // Pushed in step with the parked bikes, so passengers[i] belongs to the i-th parked
            // bike, not to crashes[i].
            passengers.push_back(&pa);
        }
        // 25 steps are half a second of simulated time.
        for (int i = 0; i < 25; ++i) world->step(kStep);  // settle
    }
};

void CrashShownAndEnded(benchmark::State& state) {
    CrashRig rig(0);
    game::bike::RagdollActivator* ra = rig.crashes.empty() ? nullptr : rig.crashes[0];
    // An unridden bike would not give the crash being measured, so the run stops here instead of
    // reporting a misleading figure.
    if (!ra || !ra->ridden()) {
        state.SkipWithError("the scene's bike is not ridden here");
        return;
    }
    double crash = 0.0, frame = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The crash is started and ended within one timed span, with no frame in between. Both the
        // dummy and the rider's ragdoll therefore have to exist as soon as this call returns,
        // which the next test checks.
        ra->ForceActivateRagdoll();
        if (!ra->isRagdollActivated() || !ra->characterRagdollInstance()) {
            state.SkipWithError("no crash shown");
            return;
        }
        ra->ReEnableBike();
        rig.world->step(kStep);  // destroys the dummy and the ragdoll
        crash += since(t0);
        // A plain frame straight after the crash serves as its baseline. Measuring the two in turn
        // lets slow changes in the machine's speed affect both alike.
        t0 = Clock::now();
        rig.world->step(kStep);
        frame += since(t0);
        if (ra->isRagdollActivated()) {
            state.SkipWithError("the crash did not end");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    // The crash span contains one world step, so one frame is taken off: 5 ms in the span and 3 ms
    // for the frame are reported as 2 ms. The benchmark's own time contains both steps.
    state.counters["crash_ms"] = (crash - frame) / n * 1e3;
    state.counters["frame_ms"] = frame / n * 1e3;
}
BENCHMARK(CrashShownAndEnded)->Unit(benchmark::kMillisecond);

void ParkedBikeCrashParts(benchmark::State& state) {
    const int bikes = static_cast<int>(state.range(0));
    CrashRig rig(bikes);
    // The last `bikes` entries are the parked ones; the scene's ridden bike at the front is left
    // out.
    std::vector<game::bike::RagdollActivator*> parked(rig.crashes.end() - bikes, rig.crashes.end());
    std::vector<engine::Collision> rest(parked.size());
    for (std::size_t i = 0; i < parked.size(); ++i) {
        auto* rb = parked[i]->bikeRigidbody.get();
        if (!rb || parked[i]->ridden()) {
            state.SkipWithError("a parked bike is missing or ridden");
            return;
        }
        // The bikes are spawned at height 0.45, so a point 0.45 below the body lies at ground
        // level.
        rest[i].contacts.push_back({.point = rb->position() + glm::vec3(0, -0.45f, 0)});
        // Scaled by mass so that a heavy and a light bike get the same change of speed: a mass of
        // 100 receives an impulse of 20, which is 0.2 of speed.
        rest[i].impulse = glm::vec3(0, 1, 0) * rb->mass() * 0.2f;
    }
    const auto begin = Clock::now();
    for (auto _ : state) {
        // The three calls are made directly and the world is not stepped, which keeps physics out
        // of the figure. The contacts were built before the loop and are reused.
        for (std::size_t i = 0; i < parked.size(); ++i) {
            parked[i]->update();
            rig.passengers[i]->update();
            parked[i]->testImpact(rest[i]);
        }
        benchmark::ClobberMemory();
    }
    // A resting contact must not count as a crash. If one did, the loop would have timed a
    // different path, so the result is marked as an error.
    for (auto* ra : parked)
        if (ra->isRagdollActivated()) state.SkipWithError("a parked bike crashed");
    state.counters["bikes"] = static_cast<double>(bikes);
    // An iteration covers the whole group, so the total is divided by the iterations and by the
    // number of bikes.
    state.counters["us_per_bike"] = since(begin) * 1e6 / (static_cast<double>(state.iterations()) * bikes);
}
BENCHMARK(ParkedBikeCrashParts)->Arg(64);

}  // namespace crash

namespace menu {

constexpr float kStep = 0.02f;

// ---- Spawn menu: one replacement of a player's menu bike

// Host, two clients, a player character for client 1 and the spawn menu with the real "Bike".
struct MenuRig {
    // The registry and the network are declared before the worlds, which hold pointers to them
    // through their descriptors and transports, and so are destroyed after them.
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<engine::World>> worlds;
    // Not owned: a manager lives in the world of the same index. Peer 0 is the host, 1 and 2 are
    // the clients.
    std::vector<net::NetworkManager*> managers;
    net::NetworkObjectId menuId = 0;

    MenuRig() {
        game::registerAllTypes(reg);
        // The host starts first, so its address exists when the clients connect. The ten frames
        // after it let them join before anything is spawned.
        for (int i = 0; i < 3; ++i) addPeer(i == 0);
        step(10);
        // Owner 1 is the client whose menu makes the requests, peer 1 in this rig.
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
        // The manager is added here with a loopback transport, and the templates are registered on
        // each peer before it starts.
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        m.registerTemplate("Player");
        m.registerTemplate("Menu", [](engine::World& world, const net::SpawnInfo&) {
            auto& go = world.createObject("ModMenuSpawner");
            // Kept inactive while it is put together, so the list is filled and linked and the
            // mask set before the object becomes active.
            go.setActive(false);
            auto& list = go.addComponent<game::world::NetworkPrefabsList>();
            // A single entry, so "Bike" is at index 0.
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

    // One frame steps the worlds in peer order and then moves the shared network clock once.
    // Moving the clock per world would make network time run three times as fast as the game.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            network.advance(kStep);
        }
    }
    // Null when that peer has no copy of the menu; the result is fetched anew from the network id
    // each time.
    game::world::ModMenuSpawner* menu(std::size_t peer) {
        auto* no = managers[peer]->networkObject(menuId);
        return no ? no->getComponent<game::world::ModMenuSpawner>() : nullptr;
    }
    // Reads the host's own table of spawned vehicles, so it needs the menu to exist there. 0 means
    // that the client has no bike.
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
    // The first bike is spawned outside the loop, so each timed request replaces a bike instead of
    // adding the first.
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
        // 55 frames of 0.02 s are 1.1 s of simulated time.
        rig.step(55);  // past the server's cooldown
        // The same two host frames without a request: the baseline.
        auto t0 = std::chrono::steady_clock::now();
        std::uint64_t b0 = rig.managers[0]->session().stats().payloadBytes;
        // The host steps alone here, so the clients' work does not enter the time; the two frames
        // for all peers afterwards let the clients catch up.
        for (int i = 0; i < 2; ++i) {
            rig.worlds[0]->step(kStep);
            rig.network.advance(kStep);
        }
        idleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        idleBytes += rig.managers[0]->session().stats().payloadBytes - b0;
        rig.step(2);

        const net::NetworkObjectId old = rig.bikeOf(1);
        rig.menu(1)->RequestVehicleSpawnServerRpc()(0, 0);
        // Only the calling client steps, which sends its request, and the clock then moves on. The
        // host has not run yet, so handling the call falls entirely inside the timed frames.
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
        // Reports the two host frames as the iteration's time. The waiting frames and the checks
        // are left out, which works together with UseManualTime at the registration.
        state.SetIterationTime(s);
        rig.step(3);
        // Checked after three more frames for all peers: the host must list another bike for
        // client 1, and the old one must be gone from both clients.
        if (rig.bikeOf(1) == old || rig.managers[1]->networkObject(old) || rig.managers[2]->networkObject(old)) {
            state.SkipWithError("the bike was not replaced on every peer");
            return;
        }
        // Looked up on client 2, which did not ask for the bike, so the test also shows that the
        // spawn reached a bystander.
        auto* fresh = rig.managers[2]->networkObject(rig.bikeOf(1));
        if (!fresh || !fresh->getComponentInChildren<game::bike::BikeInputProvider>(true)) {
            state.SkipWithError("the new bike is not the real template");
            return;
        }
        ++replacements;
    }
    // At least 1, so the divisions hold even without a finished replacement.
    const double n = double(std::max<std::int64_t>(replacements, 1));
    state.counters["server_ms"] = serverSeconds * 1e3 / n;
    state.counters["idle_server_ms"] = idleSeconds * 1e3 / n;
    // The host's payload goes to two clients, hence the half. Comparing with the idle figure shows
    // what the replacement itself adds.
    state.counters["bytes_per_client"] = double(bytes) / 2.0 / n;
    state.counters["idle_bytes_per_client"] = double(idleBytes) / 2.0 / n;
}
BENCHMARK(MenuReplacement)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace menu

}  // namespace

BENCHMARK_MAIN();
