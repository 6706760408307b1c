// Cars on the car test scene's pad, with every type the app registers:
//   CarStep/N       one frame with one physics step of N owned cars driving circles, reported per
//                   car (us_per_car) with the heap allocations per frame; fails if a car leaves
//                   the pad.
//   CarBandwidth/P  a host and three loopback clients, 16 cars circling (P = 0) or parked
//                   (P = 1): the host's bytes (payload and headers) per car per receiver per
//                   second against the floor, the sizes of the values that changed each tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "game/cars/CarSync.h"
#include "game/cars/InputManager_KDR.h"
#include "game/cars/TrakvelVehicleController.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"
#include "platform/SceneComponents.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Constant-initialised, so allocations made by other static constructors can already count on it.
std::atomic<long> gAllocations{0};
}

// Replaces the global operator new for the whole program, so allocations inside the engine and the
// libraries linked in count as well as the bench's own. Direct malloc calls and over-aligned news
// do not pass through here. Relaxed order is enough because the counter guards no other data.
// malloc(0) may return null, which would look like a failure, so at least 1 byte is asked for.
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Must pair with the malloc above; the sized form below does the same, as the compiler may pick
// either.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using game::cars::TrakvelVehicleController;
// 50 steps per simulated second, so 100 frames are 2 s.
constexpr float kStep = 0.02f;

// Without the spawner, the cars in the world are those that spawnCars() makes, which keeps the
// count under the bench's control.
engine::Json scene(bool withSpawner) {
    std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/car_test.json");
    engine::Json s = engine::Json::parse(in);
    auto& objects = s["objects"];
    if (!withSpawner)
        for (size_t k = 0; k < objects.size(); ++k)
            if (objects[k]["name"] == "Car Spawn") objects.erase(k);
    return s;
}

// One network peer with its own registry and world. The world is declared after the registry it
// points to, so it is destroyed first. The constructor does not connect: the caller starts the
// manager as host or client. The LoopbackNetwork is declared before its peers in both benchmarks
// and so outlives them.
struct World {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    net::NetworkManager* net = nullptr;

    World(net::LoopbackNetwork& network, const char* name) {
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .name = name, .echoLog = false});
        game::setUpGameWorld(*world);
        world->scenes().loadSceneFromJson(scene(false), "car_test");
        net = &world->addSystem<net::NetworkManager>(*world,
                                                     net::NetworkManagerDesc{.transport = network.createTransport()});
        net->registerTemplate("Car");
    }
};

// Spawns `count` cars owned by the host on a grid over the pad, dynamic, driven by the bench.
std::vector<TrakvelVehicleController*> spawnCars(net::NetworkManager& host, int count) {
    std::vector<TrakvelVehicleController*> cars;
    for (int i = 0; i < count; ++i) {
        // Eight cars to a row, 20 m apart: car 0 stands at (-70, -70), car 9 at (-50, -50) and car
        // 63 at (70, 70), which leaves 25 m to the limit in onPad().
        const glm::vec3 at{(i % 8) * 20.0f - 70.0f, 0.05f, (i / 8) * 20.0f - 70.0f};
        net::NetworkObject* o = host.spawnTemplate("Car", {.owner = host.session().localClientId()}, {.position = at});
        if (!o) continue;
        o->getComponent<physics::Rigidbody>()->setIsKinematic(false);
        // Switched off because drive() feeds the controller directly.
        o->getComponent<game::cars::InputManager_KDR>()->setEnabled(false);
        cars.push_back(o->getComponent<TrakvelVehicleController>());
    }
    return cars;
}

// Circles: gentle throttle at full lock keeps every car within a few metres of its start.
void drive(const std::vector<TrakvelVehicleController*>& cars, long frame) {
    // Integer division makes phases of 100 frames: 0 to 99 with throttle, 100 to 199 without, and
    // so on.
    const float throttle = (frame / 100) % 2 == 0 ? 0.4f : 0.0f;
    for (auto* c : cars) c->ProvideInputs(throttle, 1.0f, 0.0f);
}

// Looks at the positions at the time of the call. The height range catches a car that fell through
// the ground or was thrown into the air.
bool onPad(const std::vector<TrakvelVehicleController*>& cars) {
    for (auto* c : cars) {
        const glm::vec3 p = c->transform().position();
        if (std::abs(p.x) > 95.0f || std::abs(p.z) > 95.0f || p.y < -0.5f || p.y > 3.0f) return false;
    }
    return true;
}

void CarStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    net::LoopbackNetwork network;
    World w(network, "host");
    w.net->startHost({.address = "h", .port = 5});
    auto cars = spawnCars(*w.net, count);
    // Two untimed seconds let the cars settle and get moving before the clock starts.
    for (long i = 0; i < 100; ++i) {
        drive(cars, i);
        w.world->step(kStep);
    }
    long frame = 0;
    // The counter has been running since the program started, so only the difference from this
    // value belongs to the timed frames.
    const long allocs0 = gAllocations.load();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drive(cars, frame++);
        w.world->step(kStep);
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    const long allocs = gAllocations.load() - allocs0;
    if (!onPad(cars)) state.SkipWithError("a car left the pad");
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["us_per_car"] = frame > 0 ? us / (static_cast<double>(frame) * count) : 0.0;
    state.counters["allocs_per_frame"] = frame > 0 ? static_cast<double>(allocs) / static_cast<double>(frame) : 0.0;
}
// The fixed count makes each car number drive the same 30 simulated seconds, so the runs compare
// like with like.
BENCHMARK(CarStep)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond)->Iterations(1500);

void CarBandwidth(benchmark::State& state) {
    const bool parked = state.range(0) == 1;
    net::LoopbackNetwork network;
    std::vector<std::unique_ptr<World>> peers;
    peers.push_back(std::make_unique<World>(network, "host"));
    for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<World>(network, "client"));
    net::NetworkManager& host = *peers[0]->net;
    host.startHost({.address = "h", .port = 6});
    for (size_t i = 1; i < peers.size(); ++i) peers[i]->net->startClient({.address = "h", .port = 6});
    // Steps the host first, then the clients, and only then moves the network's clock by the same
    // amount.
    auto frame = [&] {
        for (auto& p : peers) p->world->step(kStep);
        network.advance(kStep);
    };
    // One simulated second for the clients to join before any car exists.
    for (int i = 0; i < 50; ++i) frame();
    auto cars = spawnCars(host, 16);
    // spawnCars() made the bodies dynamic; making them kinematic again is what parks the cars.
    if (parked)
        for (auto* c : cars) c->body()->setIsKinematic(true);
    // Keeps the spawn traffic and the first movements out of the measured bytes.
    for (long i = 0; i < 150; ++i) {
        drive(cars, i);
        frame();
    }
    // The floor: bytes of the members that changed, counted on one client's copies each tick.
    long floorBytes = 0;
    net::NetworkManager& watcher = *peers[1]->net;
    for (auto* c : cars) {
        // The host's car and the client's copy are different objects that share a network id. A
        // car without a copy on this client adds nothing to the floor.
        net::NetworkObject* copy = watcher.networkObject(c->networkObjectId());
        if (!copy) continue;
        auto* sync = copy->getComponent<game::cars::CarSync>();
        auto* input = copy->getComponent<game::cars::InputManager_KDR>();
        // Each callback adds the raw size of its value: 12 bytes for three floats, 16 for a
        // quaternion, 4 for a single float.
        sync->netPosition.onChanged.add([&](const glm::vec3&, const glm::vec3&) { floorBytes += 12; });
        sync->netRotation.onChanged.add([&](const glm::quat&, const glm::quat&) { floorBytes += 16; });
        for (auto& wv : sync->wheel) {
            wv.yPos.onChanged.add([&](const float&, const float&) { floorBytes += 4; });
            wv.yRot.onChanged.add([&](const float&, const float&) { floorBytes += 4; });
            wv.childXRot.onChanged.add([&](const float&, const float&) { floorBytes += 4; });
        }
        for (auto* m : {&input->netSteerInput, &input->netAccelerationInput, &input->netHandbrakeInput})
            m->onChanged.add([&](const float&, const float&) { floorBytes += 4; });
    }
    // Subtracted below, so joining, spawning and warm-up are not counted.
    const auto stats0 = host.session().stats();
    long frames = 0;
    for (auto _ : state) {
        // Continues from frame 150, where the warm-up ended, so the throttle rhythm is not broken.
        drive(cars, 150 + frames++);
        frame();
    }
    const auto stats = host.session().stats();
    // Simulated time, not wall time: 500 frames are 10 s.
    const double seconds = static_cast<double>(frames) * kStep;
    const double sent = static_cast<double>(stats.payloadBytes + stats.framingBytes - stats0.payloadBytes -
                                            stats0.framingBytes);
    // The host sends to three clients, hence the 3: 480000 bytes over 10 s give 480000 / (16 * 3 *
    // 10) = 1000 bytes per car, receiver and second.
    const double perCar = sent / (16.0 * 3.0 * seconds);
    // Counted on one client, so this is already per receiver and is not divided by 3.
    const double floorPerCar = static_cast<double>(floorBytes) / (16.0 * seconds);
    if (!parked && !onPad(cars)) state.SkipWithError("a car left the pad");
    state.counters["bytes_per_car_receiver_s"] = perCar;
    state.counters["floor_per_car_s"] = floorPerCar;
    // Stays 0 when no watched value changed, which avoids dividing by zero.
    state.counters["ratio_to_floor"] = floorPerCar > 0 ? perCar / floorPerCar : 0.0;
    state.counters["tick_hz"] = host.session().tickRate();
}
BENCHMARK(CarBandwidth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
