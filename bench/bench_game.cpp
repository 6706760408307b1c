/*
 * Measures the time and the heap allocations of sending object transforms. Replacement allocation
 * operators feed one process-wide counter, and the benchmarks read it before and after the work
 * they want to charge. One benchmark encodes and decodes a single packet in memory, one runs the
 * half-float conversions alone, and the last steps a host and a client world in turn. Since the
 * counter cannot tell who allocated, the split between sending and receiving rests on that strict
 * order of steps.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#include <cstdlib>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/menu/AdvancedNetworkTransform.h"
#include "game/menu/MenuNetTypes.h"
#include "game/menu/TransformPkt.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

// Counts heap allocations made by this process, over every form of operator new (the hook has
// to be process-wide). GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Relaxed order is enough, as the value is only a tally and guards no other data.
std::atomic<long> gAllocations{0};

// Over-aligned requests go to aligned_alloc, with the size rounded up to a multiple of the
// alignment: 70 bytes at 64 become 128. Other requests use malloc, where a size of 0 becomes 1
// because operator new may not return null for it. The result can still be null, and the callers
// deal with that.
void* counted(std::size_t n, std::size_t align = 0) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                                : std::malloc(n ? n : 1);
    return p;
}
}  // namespace

// The throwing forms turn a null into bad_alloc, while the nothrow forms below hand it back to the
// caller.
void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted(n, static_cast<std::size_t>(a));
}
// Memory from malloc and from aligned_alloc is released by the same free, so every form of delete
// can ignore its size and alignment arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace game;

TransformPkt samplePacket(CompressionMode mode) {
    TransformPkt p;
    // The coding is held by a shared pointer, so copies of the packet refer to this one object
    // instead of allocating their own.
    p.coding = std::make_shared<TransformCoding>(TransformCoding{.compression = mode});
    p.flags = pkt::Position | pkt::Rotation | pkt::Velocity;
    p.pos = {123.4f, 5.6f, -78.9f};
    // The short form is derived from pos and does not follow it by itself; code that changes pos
    // has to set it again.
    p.posS = Vec3Short(p.pos, 512.0f);
    // The four components have a length of about 0.97, so they are normalized before packing.
    p.rot = QuatHalf(glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, -0.2f)));
    p.velocity = {10.0f, 0.0f, -2.5f};
    return p;
}

// One send and one receive of a packet: build, encode into a reused buffer, decode.
void BM_TransformPktEncodeDecode(benchmark::State& state) {
    const auto mode = static_cast<CompressionMode>(state.range(0));
    const TransformPkt source = samplePacket(mode);
    net::Bytes buffer;
    // Reserved before the counter is read, so the buffer's first allocation is not charged to the
    // packets.
    buffer.reserve(128);
    TransformPkt into;
    // The receiving packet uses the same coding object as the sender, so both ends agree on the
    // compression.
    into.coding = source.coding;
    const long before = gAllocations.load();
    for (auto _ : state) {
        TransformPkt p = source;  // the builder's copy
        p.pos.x += 0.001f;
        // Keeps the short position in step with the moved pos in the mode that uses it; otherwise
        // the packet would hold the old place.
        if (mode == CompressionMode::Short16) p.posS = Vec3Short(p.pos, 512.0f);
        buffer.clear();
        net::ByteWriter w(buffer);
        net::BufferSerializer ws(w);
        // The same method serves both directions: over a writer it encodes, and over a reader,
        // below, it decodes.
        p.networkSerialize(ws);
        net::ByteReader r(buffer);
        net::BufferSerializer rs(r);
        into.networkSerialize(rs);
        benchmark::DoNotOptimize(into.pos);
    }
    // An average over one copy, one encode and one decode together, not a separate figure for
    // each.
    state.counters["allocs_per_packet"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
    // The buffer is cleared in each iteration, so this is the size of the last packet alone.
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_TransformPktEncodeDecode)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode");

void BM_HalfConversion(benchmark::State& state) {
    float v = 0.1f;
    for (auto _ : state) {
        const std::uint16_t h = floatToHalfBits(v);
        // Each result feeds the next conversion, so the calls form a dependent chain and cannot be
        // worked out ahead.
        v = halfBitsToFloat(h) + 0.37f;
        if (v > 60000.0f) v = 0.1f;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_HalfConversion);

// The real send and receive path of AdvancedNetworkTransform: a host world owning 16 moving,
// turning objects and a client world with their copies, over the loopback transport, one frame
// per iteration. Counts allocations (every operator new) in the host's frame (send) and the
// client's frame (receive) once warm. Goal: 0 per send and per receive.
void BM_TransformSendReceive(benchmark::State& state) {
    constexpr int kMovers = 16;
    constexpr float kDt = 1.0f / 60.0f;
    engine::TypeRegistry reg;
    registerMenuNetTypes(reg);
    net::LoopbackNetwork network;
    // Declared after the registry and the network, so the worlds are destroyed before what they
    // use. Index 0 is the host and 1 the client, in both vectors.
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;
    for (int peer = 0; peer < 2; ++peer) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        // Both peers register the same builder, so the client's copy gets the same components as
        // the host's object, placed at the pose in the spawn info.
        m.registerTemplate("Mover", [](engine::World& world, const net::SpawnInfo& info) -> engine::GameObject* {
            auto& go = world.createObject("Mover");
            go.transform().setPositionAndRotation(info.position, info.rotation);
            go.addComponent<net::NetworkObject>();
            go.addComponent<AdvancedNetworkTransform>();
            return &go;
        });
        if (peer == 0) m.startHost({.address = "h", .port = 1});
        else m.startClient({.address = "h", .port = 1});
        worlds.push_back(std::move(w));
        // The manager belongs to its world, and moving the unique_ptr does not move the world, so
        // this address stays valid.
        managers.push_back(&m);
    }
    auto frame = [&](int which) {
        worlds[static_cast<std::size_t>(which)]->step(kDt);
    };
    // Half a second of frames lets the client connect before anything is spawned.
    for (int i = 0; i < 30; ++i) {
        frame(0);
        frame(1);
        network.advance(kDt);
    }
    std::vector<engine::Transform*> movers;
    for (int i = 0; i < kMovers; ++i)
        movers.push_back(&managers[0]->spawnTemplate("Mover", {}, {.position = glm::vec3(i * 3.0f, 0, 0)})
                              ->gameObject()
                              .transform());
    float t = 0.0f;
    auto move = [&] {
        t += kDt;
        for (std::size_t i = 0; i < movers.size(); ++i) {
            // Movers sit 1 radian apart on a circle of radius 20: at t = 0.5, mover 2 is at angle
            // 2.5. The angle also sets the rotation, so position and rotation both change in each
            // frame.
            const float a = t + static_cast<float>(i);
            movers[i]->setPositionAndRotation({std::cos(a) * 20.0f, 0.0f, std::sin(a) * 20.0f},
                                              glm::angleAxis(a, glm::vec3(0, 1, 0)));
        }
    };
    for (int i = 0; i < 120; ++i) {  // spawned, buffers grown, interpolation running
        move();
        frame(0);
        frame(1);
        network.advance(kDt);
    }
    long sendAllocs = 0, receiveAllocs = 0;
    for (auto _ : state) {
        move();
        // Moving the objects comes before the first reading and advancing the network after the
        // last, so neither is counted. The first difference belongs to the host's frame, the
        // second to the client's.
        const long a0 = gAllocations.load();
        frame(0);
        const long a1 = gAllocations.load();
        frame(1);
        const long a2 = gAllocations.load();
        network.advance(kDt);
        sendAllocs += a1 - a0;
        receiveAllocs += a2 - a1;
    }
    const double frames = static_cast<double>(state.iterations());
    // Per frame, the stricter figure (a host frame sends at sendHz, not every frame). The
    // session's clock sync (a request a second, its answer) is the only other traffic here.
    state.counters["allocs_per_host_frame"] = static_cast<double>(sendAllocs) / frames;
    // Averaged over the frames, so a rare allocation shows as a small fraction and not as 0.
    state.counters["allocs_per_client_frame"] = static_cast<double>(receiveAllocs) / frames;
    state.counters["movers"] = kMovers;
}
BENCHMARK(BM_TransformSendReceive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
