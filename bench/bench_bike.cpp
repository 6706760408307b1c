// Cost of one frame with one physics step of N owned bikes riding circles on the test scene's
// ground, reported per bike (us_per_bike): it should grow linearly with N.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "game/bike/MototrixControllerPro.h"
#include "net/NetworkManager.h"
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
            bikes.push_back(obj->getComponent<game::bike::MototrixControllerPro>());
        }
        for (int i = 0; i < 50; ++i) world->step(kStep);  // settle
    }

    void step(long frame) {
        // Circles: throttle then rear brake, steering right throughout, so speeds stay bounded.
        const bool throttle = (frame / 100) % 2 == 0;
        for (auto* b : bikes)
            b->bikeInput = {.Accelerate = throttle ? 1.0f : 0.0f,
                            .SteeringRight = 1.0f,
                            .RearBrake = throttle ? 0.0f : 1.0f};
        world->step(kStep);
    }
};

void BikeStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Rig rig(count);
    long frame = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) rig.step(frame++);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    state.counters["bikes"] = static_cast<double>(rig.bikes.size());
    state.counters["us_per_bike"] = frame > 0 ? us / (static_cast<double>(frame) * count) : 0.0;
}
BENCHMARK(BikeStep)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
