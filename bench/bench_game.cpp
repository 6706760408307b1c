#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/menu/TransformPkt.h"

// Counts heap allocations made by this process (the hook has to be process-wide). GCC cannot see
// that these new/delete replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace game;

TransformPkt samplePacket(CompressionMode mode) {
    TransformPkt p;
    p.coding = std::make_shared<TransformCoding>(TransformCoding{.compression = mode});
    p.flags = pkt::Position | pkt::Rotation | pkt::Velocity;
    p.pos = {123.4f, 5.6f, -78.9f};
    p.posS = Vec3Short(p.pos, 512.0f);
    p.rot = QuatHalf(glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, -0.2f)));
    p.velocity = {10.0f, 0.0f, -2.5f};
    return p;
}

// One send and one receive of a packet: build, encode into a reused buffer, decode.
void BM_TransformPktEncodeDecode(benchmark::State& state) {
    const auto mode = static_cast<CompressionMode>(state.range(0));
    const TransformPkt source = samplePacket(mode);
    net::Bytes buffer;
    buffer.reserve(128);
    TransformPkt into;
    into.coding = source.coding;
    const long before = gAllocations.load();
    for (auto _ : state) {
        TransformPkt p = source;  // the builder's copy
        p.pos.x += 0.001f;
        if (mode == CompressionMode::Short16) p.posS = Vec3Short(p.pos, 512.0f);
        buffer.clear();
        net::ByteWriter w(buffer);
        net::BufferSerializer ws(w);
        p.networkSerialize(ws);
        net::ByteReader r(buffer);
        net::BufferSerializer rs(r);
        into.networkSerialize(rs);
        benchmark::DoNotOptimize(into.pos);
    }
    state.counters["allocs_per_packet"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_TransformPktEncodeDecode)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode");

void BM_HalfConversion(benchmark::State& state) {
    float v = 0.1f;
    for (auto _ : state) {
        const std::uint16_t h = floatToHalfBits(v);
        v = halfBitsToFloat(h) + 0.37f;
        if (v > 60000.0f) v = 0.1f;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_HalfConversion);

}  // namespace

BENCHMARK_MAIN();
