#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "services/Backend.h"

namespace {

using namespace services;

std::string installation(std::int64_t i) {
    return "installation-bench-" + std::to_string(1000000 + i);
}

// New identities when `range(0)` already exist: the cost must not grow with the store (in memory
// here, so the figure is the store's work without the disk's sync).
void BM_SignInNewIdentity(benchmark::State& state) {
    Backend backend;
    std::int64_t next = 0;
    for (; next < state.range(0); ++next) backend.signInAnonymously(installation(next));
    for (auto _ : state) benchmark::DoNotOptimize(backend.signInAnonymously(installation(next++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignInNewIdentity)->Arg(1000)->Arg(20000);

// The same on disk: one durable transaction (WAL, full sync) per sign-in.
void BM_SignInNewIdentityOnDisk(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "garupa-bench-identities";
    std::filesystem::remove_all(dir);
    {
        Backend backend{BackendDesc{.dataDir = dir}};
        std::int64_t next = 0;
        for (auto _ : state) benchmark::DoNotOptimize(backend.signInAnonymously(installation(next++)));
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SignInNewIdentityOnDisk)->UseRealTime();

// A request's session check with `range(0)` live sessions.
void BM_AuthenticateAmongSessions(benchmark::State& state) {
    Backend backend;
    std::string token;
    for (std::int64_t i = 0; i < state.range(0); ++i) token = backend.signInAnonymously(installation(i)).sessionToken;
    for (auto _ : state) benchmark::DoNotOptimize(backend.authenticate(token));
}
BENCHMARK(BM_AuthenticateAmongSessions)->Arg(100)->Arg(75000);

}  // namespace

BENCHMARK_MAIN();
