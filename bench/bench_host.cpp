// One host frame (one physics step) of the bike test ground with N owned bikes riding back and
// forth around their spawn points, steering, and N humanoids (the Humanoid template: rig,
// animator, ragdoll) walking circles on a character controller, no window. Fails when one
// leaves the ground. Goal: 64 + 64 under 4 ms per frame on one core, cost linear in N
// (us_per_pair stays flat).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/GameWorld.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiTypes.h"
#include "game/Register.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/MototrixControllerPro.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"
#include "net/Register.h"
#include "net/anim/NetworkAnimator.h"
#include "physics/CharacterController.h"
#include "physics/Physics.h"
#include "physics/ragdoll/Ragdoll.h"

namespace {

constexpr float kStep = 0.02f;

// Walks a circle of its own through the character controller, with gravity.
struct CircleWalker : engine::Component {
    float phase = 0.0f;
    float fall = 0.0f;
    void update() override {
        auto* cc = getComponent<physics::CharacterController>();
        if (!cc) return;
        const float dt = world().time().deltaTime;
        phase += dt * 0.8f;
        fall = cc->isGrounded() ? -1.0f : fall - 9.81f * dt;
        const glm::vec3 v{std::cos(phase) * 1.5f, fall, std::sin(phase) * 1.5f};
        cc->move(v * dt);
    }
};

struct Host {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    std::vector<game::bike::MototrixControllerPro*> bikes;
    std::vector<engine::GameObject*> people;

    explicit Host(int count) {
        game::registerAllTypes(reg);
        reg.add<CircleWalker>("CircleWalker");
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
            bikes.push_back(obj->getComponent<game::bike::MototrixControllerPro>());
        }
        // Ridden by the bench's inputs, not the (idle) player keys the input provider would
        // write over them before the controller steers.
        for (auto* b : bikes) {
            if (auto* p = b->getComponent<game::bike::BikeInputProvider>()) p->setEnabled(false);
            // A spawned bike starts parked: its body is made dynamic here.
            if (auto* rb = b->getComponent<physics::Rigidbody>()) rb->setIsKinematic(false);
        }
        for (int i = 0; i < count; ++i) {
            const glm::vec3 at{(i % 8) * 12.0f - 36.0f, 0.05f, (i / 8) * 12.0f - 84.0f};
            engine::GameObject* go = world->instantiate("Humanoid", {.position = at});
            auto& cc = go->addComponent<physics::CharacterController>();
            cc.setHeight(1.75f);
            cc.setRadius(0.3f);
            cc.center_ = {0.0f, 0.9f, 0.0f};
            go->addComponent<CircleWalker>().phase = static_cast<float>(i);
            people.push_back(go);
        }
        for (int i = 0; i < 50; ++i) step(i);  // settle
    }

    void step(long frame) {
        (void)frame;
        // Back and forth around where each bike started, steering right: forward until 6 m
        // ahead, then reverse until 6 m behind, so the load is the same however long the run.
        if (starts.size() != bikes.size()) {
            starts.clear();
            for (auto* b : bikes) starts.push_back(b->transform().position());
            forward.assign(bikes.size(), true);
        }
        for (size_t i = 0; i < bikes.size(); ++i) {
            const float ahead = bikes[i]->transform().position().z - starts[i].z;
            if (ahead > 6.0f) forward[i] = false;
            if (ahead < -6.0f) forward[i] = true;
            bikes[i]->bikeInput = {.Accelerate = forward[i] ? 0.6f : 0.0f,
                                   .Reverse = forward[i] ? 0.0f : 1.0f,
                                   .SteeringRight = 1.0f};
        }
        world->step(kStep);
    }

    // False when a bike or a person left the ground or got too fast: the run would time a
    // different scene.
    bool onTheGround() const {
        for (auto* b : bikes) {
            const glm::vec3 p = b->transform().position();
            if (p.y < -0.5f || p.y > 4.0f || std::abs(p.z) > 150.0f) return false;
        }
        for (auto* g : people) {
            const glm::vec3 p = g->transform().position();
            if (p.y < -0.5f || p.y > 2.0f) return false;
        }
        return true;
    }

    std::vector<glm::vec3> starts;
    std::vector<bool> forward;
};

void HostFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Host host(count);
    long frame = 0;
    const auto begin = std::chrono::steady_clock::now();
    bool grounded = true;
    for (auto _ : state) {
        host.step(frame++);
        if (frame % 16 == 0) grounded = grounded && host.onTheGround();
    }
    if (!grounded || !host.onTheGround()) {
        state.SkipWithError("a bike or a person left the ground: the scene is not the one described");
        return;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    state.counters["bikes"] = static_cast<double>(host.bikes.size());
    state.counters["people"] = static_cast<double>(host.people.size());
    state.counters["us_per_pair"] = frame > 0 ? us / (static_cast<double>(frame) * count) : 0.0;
}
BENCHMARK(HostFrame)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
