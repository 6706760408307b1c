// Cost per bullet per physics step of N bullets in flight (line checks included): the kit's
// bullets on the shooter's peer (us_per_bullet) and the server's networked bullets per server
// frame (us_per_bullet with the "Networked" benchmark). Both should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/GameWorld.h"
#include "game/Register.h"
#include "game/character/Bullet.h"
#include "game/character/BulletNetworked.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "physics/Physics.h"

namespace {

// Both kinds of bullet advance by this fixed step of 0.02 s, so a timed world step is meant to
// cover one physics step.
constexpr float kStep = 0.02f;

// A ground, a ring of walls far out and `count` bullets flying level from random points in random
// directions.
struct Range {
    // The registry and the network come before the world in the declaration order, so the world,
    // which uses both, is destroyed first.
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    std::unique_ptr<engine::World> world;
    // References rather than raw pointers: get() gives null once a bullet is gone, which recycle()
    // skips and run() counts as a loss.
    std::vector<engine::Ref<engine::GameObject>> bullets;
    // The fixed seed repeats the same starts and headings in each run. Adding another draw
    // anywhere shifts the ones after it.
    std::mt19937 rng{7};

    explicit Range(bool networked) {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        engine::GameObject& ground = world->createObject("Ground");
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        // The box is 1 m high and centred at y = -0.5, so its top lies at 0, 1 m below the
        // bullets.
        ground.addComponent<physics::BoxCollider>().setSize({4000.0f, 1.0f, 4000.0f});
        for (int i = 0; i < 16; ++i) {
            // Sixteen walls stand 22.5 degrees apart at radius 1500, outside the 1200 m at which
            // recycle() takes a bullet back.
            const float a = float(i) / 16.0f * 6.2831853f;
            engine::GameObject& wall = world->createObject("Wall");
            wall.transform().setPosition({std::cos(a) * 1500.0f, 2.0f, std::sin(a) * 1500.0f});
            wall.addComponent<physics::BoxCollider>().setSize({10.0f, 4.0f, 10.0f});
        }
        // The kit run has no network manager at all, so its figure carries no networking cost.
        if (networked) {
            auto& m = world->addSystem<net::NetworkManager>(
                *world, net::NetworkManagerDesc{.transport = network.createTransport()});
            m.registerTemplate("BulletNetworked");
            m.startHost({.address = "h", .port = 1});
        }
        world->step(kStep);
    }
    // Somewhere in the arena, 1 m up.
    glm::vec3 start() {
        // The farthest corner of this square is about 1131 m from the origin (800 times the root
        // of 2), under the 1200 m limit, so a new start is not recycled at once.
        std::uniform_real_distribution<float> d(-800.0f, 800.0f);
        return {d(rng), 1.0f, d(rng)};
    }
    glm::quat heading() {
        const float a = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng);
        return engine::quat::lookRotation({std::cos(a), 0.0f, std::sin(a)});
    }
    // Braced initializers are evaluated left to right, so each bullet draws its position before
    // its heading.
    void addKit(int count) {
        for (int i = 0; i < count; ++i) {
            engine::GameObject* b = world->instantiate("Bullet", {.position = start(), .rotation = heading()});
            bullets.emplace_back(b);
        }
    }
    void addNetworked(int count) {
        auto* m = world->system<net::NetworkManager>();
        for (int i = 0; i < count; ++i) {
            net::NetworkObject* no = m->spawnTemplate("BulletNetworked", {}, {.position = start(), .rotation = heading()});
            // A failed spawn is passed over here and shows up later, when run() finds fewer live
            // bullets than it asked for.
            if (!no) continue;
            // A lifetime far longer than the run, since a bullet that ended would make the final
            // check fail.
            no->getComponent<game::character::BulletNetworked>()->life = 1e9f;
            bullets.emplace_back(&no->gameObject());
        }
    }
    // Bullets that left the arena start again inside it.
    void recycle() {
        for (auto& r : bullets)
            if (engine::GameObject* b = r.get(); b && glm::length(b->transform().position()) > 1200.0f) {
                // A bullet with a rigidbody is moved through the body, one without through its
                // transform. Only the position changes; the heading stays.
                if (auto* rb = b->getComponent<physics::Rigidbody>()) {
                    rb->setPosition(start());
                } else {
                    b->transform().setPosition(start());
                }
            }
    }
};

void run(benchmark::State& state, bool networked) {
    const int count = static_cast<int>(state.range(0));
    Range r(networked);
    if (networked)
        r.addNetworked(count);
    else
        r.addKit(count);
    r.world->step(kStep);
    double seconds = 0.0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        // Recycling happens before the clock is read, so it is left out of us_per_bullet, though
        // it still counts in the time the library reports.
        r.recycle();
        const auto t0 = std::chrono::steady_clock::now();
        r.world->step(kStep);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++steps;
    }
    int alive = 0;
    for (auto& b : r.bullets) alive += b.get() != nullptr;
    // Losing bullets would make the steps cheaper and the division by count wrong, so the run is
    // rejected.
    if (alive != count) state.SkipWithError("bullets ended in flight");
    // For example, 100 steps of 1000 bullets in 0.05 s give 0.5 us per bullet.
    state.counters["us_per_bullet"] = steps ? seconds * 1e6 / double(steps) / double(count) : 0.0;
}

void Kit(benchmark::State& state) { run(state, false); }
void Networked(benchmark::State& state) { run(state, true); }

BENCHMARK(Kit)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Networked)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
