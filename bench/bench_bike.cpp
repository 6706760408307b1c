// Cost of one frame with one physics step of N owned bikes riding circles on the test scene's
// ground, reported per bike (us_per_bike): it should grow linearly with N. The bikes are ridden
// through the player's keys (steer right held, throttle on and off every 2 s), as the game's
// input provider reads them. The run fails (SkipWithError) unless every bike, over the untimed
// warm-up ride and the timed frames, turned at least a full circle, stayed on the ground, near
// its start and below 30 m/s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiTypes.h"
#include "game/GameWorld.h"
#include "engine/anim/AnimationSystem.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/LocalBikeSpawner.h"
#include "game/bike/MototrixControllerPro.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"
#include "physics/Physics.h"

namespace {

constexpr float kStep = 0.02f;

struct Rig {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    std::vector<game::bike::MototrixControllerPro*> bikes;

    explicit Rig(int count) {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        world->scenes().loadSceneFromJson(engine::Json::parse(in), "bike_test");
        world->step(kStep);  // the spawner starts the local host and spawns its bike
        auto* network = world->system<net::NetworkManager>();
        for (auto* c : world->findObjectsOfType<game::bike::MototrixControllerPro>()) bikes.push_back(c);
        for (int i = static_cast<int>(bikes.size()); i < count; ++i) {
            const glm::vec3 at{(i % 8) * 12.0f - 42.0f, 0.45f, (i / 8) * 12.0f - 90.0f};
            auto* obj = network->spawnTemplate("Bike", {.owner = network->session().localClientId()},
                                               {.position = at});
            game::bike::switchOnTestBike(obj->gameObject());  // a spawned bike starts parked
            bikes.push_back(obj->getComponent<game::bike::MototrixControllerPro>());
        }
        for (int i = 0; i < 50; ++i) world->step(kStep);  // settle
        for (auto* b : bikes) tracks.push_back({.start = b->transform().position(), .last = b->transform().position(),
                                                .heading = heading(*b)});
        world->input().pressKey(engine::Key::D);
        for (int i = 0; i < kWarmUpFrames; ++i) step();
    }

    static constexpr int kWarmUpFrames = 300;  // one circle takes about 3 s

    // Where the bike's turning frame points, about the vertical.
    static float heading(const game::bike::MototrixControllerPro& b) {
        const engine::GameObject* rotator = b.bikeReferences.Rotator.get();
        const glm::vec3 f = (rotator ? rotator->transform() : b.transform()).forward();
        return std::atan2(f.x, f.z);
    }

    void step() {
        if (frame % 100 == 0) {
            if ((frame / 100) % 2 == 0) world->input().pressKey(engine::Key::W);
            else world->input().releaseKey(engine::Key::W);
        }
        ++frame;
        world->step(kStep);
        for (size_t i = 0; i < bikes.size(); ++i) {
            Track& t = tracks[i];
            const glm::vec3 p = bikes[i]->transform().position();
            t.topSpeed = std::max(t.topSpeed, glm::length(p - t.last) / kStep);
            t.farthest = std::max(t.farthest, glm::length(p - t.start));
            t.lowest = std::min(t.lowest, p.y);
            t.highest = std::max(t.highest, p.y);
            t.last = p;
            const float h = heading(*bikes[i]);
            t.turned += std::remainder(h - t.heading, 2.0f * std::numbers::pi_v<float>);
            t.heading = h;
        }
    }

    // Empty when every bike rode circles on the ground; else what went wrong.
    std::string ridingProblem() const {
        for (const Track& t : tracks) {
            if (std::abs(t.turned) < 2.0f * std::numbers::pi_v<float>) return "a bike did not turn a full circle";
            if (t.lowest < -0.5f || t.highest > 4.0f) return "a bike left the ground";
            if (t.farthest > 30.0f) return "a bike rode away from its circle";
            if (t.topSpeed > 30.0f) return "a bike went faster than 30 m/s";
        }
        return {};
    }

    struct Track {
        glm::vec3 start{0.0f}, last{0.0f};
        float heading = 0.0f, turned = 0.0f, topSpeed = 0.0f, farthest = 0.0f;
        float lowest = 1e9f, highest = -1e9f;
    };
    std::vector<Track> tracks;
    long frame = 0;
};

void BikeStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Rig rig(count);
    long frame = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rig.step();
        ++frame;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    if (const std::string problem = rig.ridingProblem(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.counters["bikes"] = static_cast<double>(rig.bikes.size());
    state.counters["us_per_bike"] = frame > 0 ? us / (static_cast<double>(frame) * count) : 0.0;
}
BENCHMARK(BikeStep)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// A host riding N bikes in circles and a client watching them over the loopback network; only the
// client's frame is timed, less the frame of the same peers without bikes, reported per remote
// bike (us_per_remote_bike): the copy's sync easing, its rider's pose from the replicated values
// and the rig solve. It should grow linearly with N.
struct Watched {
    engine::TypeRegistry reg;
    net::LoopbackNetwork network{net::LoopbackDesc{.seed = 3}};
    std::unique_ptr<engine::World> host, client;
    net::NetworkManager *hostNet = nullptr, *clientNet = nullptr;
    std::vector<game::bike::MototrixControllerPro*> bikes;

    std::unique_ptr<engine::World> peer(bool isHost, net::NetworkManager*& manager) {
        auto w = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        engine::Json scene = engine::Json::parse(in);
        auto& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Bike Spawn") objects.erase(i);
        w->scenes().loadSceneFromJson(scene, "bike_test");
        manager = &w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        manager->registerTemplate("Bike");
        if (isHost)
            manager->startHost({.address = "h", .port = 3});
        else
            manager->startClient({.address = "h", .port = 3});
        return w;
    }

    explicit Watched(int count) {
        game::registerAllTypes(reg);
        host = peer(true, hostNet);
        client = peer(false, clientNet);
        for (int i = 0; i < 100 && hostNet->session().connectedClientIds().size() < 2; ++i) frame(0, false);
        for (int i = 0; i < count; ++i) {
            const glm::vec3 at{(i % 8) * 12.0f - 42.0f, 0.45f, (i / 8) * 12.0f - 90.0f};
            auto* obj = hostNet->spawnTemplate("Bike", {.owner = hostNet->session().localClientId()}, {.position = at});
            // Ridden through its inputs: a dynamic body, the provider left off.
            obj->getComponent<physics::Rigidbody>()->setIsKinematic(false);
            bikes.push_back(obj->getComponent<game::bike::MototrixControllerPro>());
        }
        for (long f = 0; f < 100; ++f) frame(f, false);  // settle and start riding
    }

    // One frame of both peers; returns the client's share in microseconds.
    double frame(long f, bool timed) {
        const bool throttle = (f / 100) % 2 == 0;
        for (auto* b : bikes)
            b->bikeInput = {.Accelerate = throttle ? 1.0f : 0.0f,
                            .SteeringRight = 1.0f,
                            .RearBrake = throttle ? 0.0f : 1.0f};
        host->step(kStep);
        const auto begin = std::chrono::steady_clock::now();
        client->step(kStep);
        const double us =
            timed ? std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() : 0.0;
        network.advance(kStep);
        return us;
    }
};

void RemoteBikeFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Watched w(count);
    Watched empty(0);  // the same two peers without bikes: the baseline, stepped in turn
    // The scene it claims: every copy with its rider, animated, and moving.
    int riders = 0;
    for (auto* a : w.client->findObjectsOfType<game::bike::BikerAnimationController>()) riders += a->isOwner() ? 0 : 1;
    auto* anim = w.client->system<engine::anim::AnimationSystem>();
    if (riders != count || !anim || anim->animatorCount() < count) {
        state.SkipWithError("the client does not hold a posed rider per remote bike");
        return;
    }
    std::vector<glm::vec3> start;
    for (auto* a : w.client->findObjectsOfType<game::bike::BikerAnimationController>())
        start.push_back(a->transform().position());
    long f = 100;
    double us = 0.0, base = 0.0;
    for (auto _ : state) {
        us += w.frame(f, true);
        base += empty.frame(f, true);
        ++f;
    }
    const long frames = f - 100;
    int moved = 0, i = 0;
    for (auto* a : w.client->findObjectsOfType<game::bike::BikerAnimationController>())
        moved += glm::distance(a->transform().position(), start[static_cast<size_t>(i++)]) > 0.5f ? 1 : 0;
    if (frames > 50 && moved < count) state.SkipWithError("some remote bikes stood still");
    state.counters["bikes"] = count;
    state.counters["client_frame_us"] = frames > 0 ? us / static_cast<double>(frames) : 0.0;
    state.counters["empty_frame_us"] = frames > 0 ? base / static_cast<double>(frames) : 0.0;
    state.counters["us_per_remote_bike"] = frames > 0 ? (us - base) / (static_cast<double>(frames) * count) : 0.0;
}
BENCHMARK(RemoteBikeFrame)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
