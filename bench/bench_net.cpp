#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "net/LoopbackTransport.h"
#include "net/NetworkSession.h"
#include "net/Replicated.h"

namespace {

using namespace net;

struct Record {
    std::uint8_t kind = 1;
    std::int32_t index = -3;
    glm::vec3 at{1, 2, 3};
    glm::quat rot{1, 0, 0, 0};
    FixedText64 name = "Jogador";
    void serialize(BufferSerializer& s) {
        s.serialize(kind);
        s.serializePacked(index);
        s.serialize(at);
        s.serialize(rot);
        s.serialize(name);
    }
};

void BM_SerializeRecord(benchmark::State& state) {
    Record r;
    Bytes out;
    out.reserve(256);
    for (auto _ : state) {
        out.clear();
        ByteWriter w(out);
        BufferSerializer s(w);
        r.serialize(s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SerializeRecord);

void BM_DeserializeRecord(benchmark::State& state) {
    const Bytes wire = toBytes(Record{});
    for (auto _ : state) {
        Record r;
        benchmark::DoNotOptimize(fromBytes(wire, r));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_DeserializeRecord);

void BM_PackedRoundTrip(benchmark::State& state) {
    Bytes buf;
    buf.reserve(9 * 1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        buf.clear();
        ByteWriter w(buf);
        for (std::uint64_t v = 0; v < 1024; ++v) w.packed(v * 2654435761u);
        ByteReader r(buf);
        for (int i = 0; i < 1024; ++i) sum += r.packed();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1024));
}
BENCHMARK(BM_PackedRoundTrip);

constexpr int kObjects = 64;
constexpr int kVars = 20;
constexpr int kClients = 8;

struct Body : NetworkBehaviourBase {
    std::vector<std::unique_ptr<Replicated<float>>> vars;
    Body() {
        for (int i = 0; i < kVars; ++i) vars.push_back(std::make_unique<Replicated<float>>(*this, 0.0f));
    }
};
struct Obj : NetworkObjectBase {
    Obj() : NetworkObjectBase(1) { addBehaviour(body); }
    Body body;
};

// 64 objects x 20 floats written every tick at 30 Hz, host to 8 loopback clients.
void BM_Replicate64x20To8Clients(benchmark::State& state) {
    LoopbackNetwork network;
    std::vector<std::unique_ptr<NetworkSession>> peers;
    std::vector<std::vector<std::unique_ptr<Obj>>> made(kClients + 1);
    for (int i = 0; i <= kClients; ++i) {
        auto& list = made[static_cast<std::size_t>(i)];
        peers.push_back(std::make_unique<NetworkSession>(
            SessionDesc{.transport = network.createTransport(), .clock = [&] { return network.time(); }}));
        peers.back()->registerTemplate(1);
        peers.back()->setSpawnHooks({.instantiate = [&list](const SpawnInfo&) -> NetworkObjectBase* {
            list.push_back(std::make_unique<Obj>());
            return list.back().get();
        }});
    }
    auto& host = *peers[0];
    host.startHost({.address = "h", .port = 1});
    for (int i = 1; i <= kClients; ++i) peers[static_cast<std::size_t>(i)]->startClient({.address = "h", .port = 1});
    auto frame = [&] {
        for (auto& p : peers) p->receive();
        for (auto& p : peers) p->flush();
    };
    for (int i = 0; i < 5; ++i) {
        frame();
        network.advance(1.0 / 30.0);
    }
    std::vector<std::unique_ptr<Obj>> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<Obj>());
        host.spawn(*objects.back());
    }
    frame();
    const auto before = host.stats();
    float t = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        t += 1.0f;
        for (auto& o : objects)
            for (auto& v : o->body.vars) v->set(t);
        network.advance(1.0 / 30.0);
        frame();  // the host's send tick and every client's receive
        ++ticks;
    }
    const auto after = host.stats();
    const double payload = static_cast<double>(after.payloadBytes - before.payloadBytes);
    const double framing = static_cast<double>(after.framingBytes - before.framingBytes);
    const double valueBytes = static_cast<double>(ticks) * kObjects * kVars * 4.0 * kClients;
    const double seconds = static_cast<double>(ticks) / 30.0;
    state.counters["bytes_per_object_per_s_per_client"] =
        (payload + framing) / kObjects / kClients / (seconds > 0 ? seconds : 1);
    // Everything that is not a value: message type and length, object, behaviour, mask.
    state.counters["overhead_vs_payload_pct"] = 100.0 * (payload + framing - valueBytes) / valueBytes;
    state.counters["framing_vs_payload_pct"] = 100.0 * framing / payload;
}
BENCHMARK(BM_Replicate64x20To8Clients)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
