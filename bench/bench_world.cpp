// World gameplay costs on the bike test scene (a local host).
//   CrashShownAndEnded   one crash shown and ended on one peer: dummy bike and rider ragdoll
//                        spawned, posed and given the momentum, then removed with the bike back
//                        upright, and the frame that destroys them; the frame alone is measured
//                        interleaved and reported apart (crash_ms excludes it).
//   ParkedBikeCrashParts 64 parked bikes: the per-frame work of their crash parts outside the
//                        physics (the server's crash watch, the passenger's, a resting wheel
//                        contact through the impact test), per bike.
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
#include "game/world/PassengerRagdollActivator.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace {

constexpr float kStep = 0.02f;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct CrashRig {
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
        for (auto* c : world->findObjectsOfType<game::bike::RagdollActivator>()) crashes.push_back(c);
        for (int i = 0; i < parked; ++i) {
            const glm::vec3 at{(i % 8) * 6.0f - 21.0f, 0.45f, (i / 8) * 6.0f + 20.0f};
            auto* obj = network->spawnTemplate("Bike", {.owner = network->session().localClientId()},
                                               {.position = at});
            obj->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);
            crashes.push_back(obj->getComponent<game::bike::RagdollActivator>());
            auto& pa = obj->gameObject().addComponent<game::world::PassengerRagdollActivator>();
            pa.driverRagdollActivator = engine::Ref<game::bike::RagdollActivator>(crashes.back());
            passengers.push_back(&pa);
        }
        for (int i = 0; i < 25; ++i) world->step(kStep);  // settle
    }
};

void CrashShownAndEnded(benchmark::State& state) {
    CrashRig rig(0);
    game::bike::RagdollActivator* ra = rig.crashes.empty() ? nullptr : rig.crashes[0];
    if (!ra || !ra->ridden()) {
        state.SkipWithError("the scene's bike is not ridden here");
        return;
    }
    double crash = 0.0, frame = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ra->ForceActivateRagdoll();
        if (!ra->isRagdollActivated() || !ra->characterRagdollInstance()) {
            state.SkipWithError("no crash shown");
            return;
        }
        ra->ReEnableBike();
        rig.world->step(kStep);  // destroys the dummy and the ragdoll
        crash += since(t0);
        t0 = Clock::now();
        rig.world->step(kStep);
        frame += since(t0);
        if (ra->isRagdollActivated()) {
            state.SkipWithError("the crash did not end");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["crash_ms"] = (crash - frame) / n * 1e3;
    state.counters["frame_ms"] = frame / n * 1e3;
}
BENCHMARK(CrashShownAndEnded)->Unit(benchmark::kMillisecond);

void ParkedBikeCrashParts(benchmark::State& state) {
    const int bikes = static_cast<int>(state.range(0));
    CrashRig rig(bikes);
    std::vector<game::bike::RagdollActivator*> parked(rig.crashes.end() - bikes, rig.crashes.end());
    std::vector<engine::Collision> rest(parked.size());
    for (std::size_t i = 0; i < parked.size(); ++i) {
        auto* rb = parked[i]->bikeRigidbody.get();
        if (!rb || parked[i]->ridden()) {
            state.SkipWithError("a parked bike is missing or ridden");
            return;
        }
        rest[i].contacts.push_back({.point = rb->position() + glm::vec3(0, -0.45f, 0)});
        rest[i].impulse = glm::vec3(0, 1, 0) * rb->mass() * 0.2f;
    }
    const auto begin = Clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < parked.size(); ++i) {
            parked[i]->update();
            rig.passengers[i]->update();
            parked[i]->testImpact(rest[i]);
        }
        benchmark::ClobberMemory();
    }
    for (auto* ra : parked)
        if (ra->isRagdollActivated()) state.SkipWithError("a parked bike crashed");
    state.counters["bikes"] = static_cast<double>(bikes);
    state.counters["us_per_bike"] = since(begin) * 1e6 / (static_cast<double>(state.iterations()) * bikes);
}
BENCHMARK(ParkedBikeCrashParts)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
