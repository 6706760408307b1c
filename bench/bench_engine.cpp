/*
 * Times whole frames of a world filled with turning objects, and a tag search over a world of 1000
 * objects.
 */
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0.0f;
    void update() override {
        // Scaled by the frame time to 90 degrees a second: a frame of 1/60 s adds 1.5.
        angle += world().time().deltaTime * 90.0f;
        transform().setLocalEulerAngles({0.0f, angle, 0.0f});
    }
    void fixedUpdate() override { angle += 0.001f; }
};

// One frame of a world with N objects that each turn every frame and physics step.
void BM_WorldStep(benchmark::State& state) {
    engine::World world({.echoLog = false});
    for (int i = 0; i < state.range(0); ++i) world.createObject("o").addComponent<Spinner>();
    for (auto _ : state) world.step(1.0f / 60.0f);
    // An item is one object in one frame.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000)->Arg(5000);

void BM_FindByTag(benchmark::State& state) {
    engine::World world({.echoLog = false});
    // Every hundredth object gets the searched tag, so each search has 10 matches.
    for (int i = 0; i < 1000; ++i) world.createObject("o").setTag(i % 100 == 0 ? "Spawner" : "Untagged");
    for (auto _ : state) benchmark::DoNotOptimize(world.findAllWithTag("Spawner"));
}
BENCHMARK(BM_FindByTag);

}  // namespace

BENCHMARK_MAIN();
