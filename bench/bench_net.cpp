/*
 * Measures the networking layer at three levels: encoding a record or packed integers, replicating
 * many values over an in-memory network, and relaying rider poses over real ENet sockets. The
 * replication cases build a host and its clients, let them connect and spawn under a simulated
 * clock, and take the transport or session counters as a baseline before timing. In a frame the
 * peers receive first and flush afterwards, so what one sends is read by the others in a later
 * frame. The counters then turn the growth since the baseline into bytes per object or rider and
 * per simulated second, not per second of real time.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <chrono>
#include <thread>

#include "net/EnetTransport.h"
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
    // The order of these calls is the wire layout, and the same routine serves writing and
    // reading. Moving a field changes the bytes for both directions at once.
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
        // clear() keeps the reserved capacity, so while the record fits in 256 bytes the loop
        // times the writing and not the allocator.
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
    // Room for 1024 values of up to 9 bytes, so the buffer need not grow inside the timed loop.
    buf.reserve(9 * 1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        buf.clear();
        ByteWriter w(buf);
        // v is 64 bits wide, so the product does not wrap: the largest is 1023 x 2654435761 =
        // 2,715,487,783,503, which needs 42 bits. From v = 2 on the values no longer fit in 32
        // bits, so the run is mostly about long encodings.
        for (std::uint64_t v = 0; v < 1024; ++v) w.packed(v * 2654435761u);
        ByteReader r(buf);
        for (int i = 0; i < 1024; ++i) sum += r.packed();
    }
    // The sum may wrap on a long run, which is defined for unsigned values; it exists to keep the
    // reads from being optimized away.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1024));
}
BENCHMARK(BM_PackedRoundTrip);

constexpr int kObjects = 64;
constexpr int kVars = 20;
constexpr int kClients = 8;

struct Body : NetworkBehaviourBase {
    // Held by pointer so that a variable keeps its address while the vector grows.
    std::vector<std::unique_ptr<Replicated<float>>> vars;
    Body() {
        for (int i = 0; i < kVars; ++i) vars.push_back(std::make_unique<Replicated<float>>(*this, 0.0f));
    }
};
struct Obj : NetworkObjectBase {
    // The body member is fully built before this constructor body runs, so its 20 variables exist
    // when it is added. The 1 is the number the sessions register as a template.
    Obj() : NetworkObjectBase(1) { addBehaviour(body); }
    Body body;
};

// 64 objects x 20 floats written every tick at 30 Hz, host to 8 loopback clients.
void BM_Replicate64x20To8Clients(benchmark::State& state) {
    LoopbackNetwork network;
    std::vector<std::unique_ptr<NetworkSession>> peers;
    // Sized once for the host and 8 clients and not resized later: the spawn hooks below keep
    // references to its elements, which a reallocation would leave dangling.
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
    // Five ticks for the clients to connect before anything is spawned.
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
    // Read after the frame that follows the spawns, so connecting and that frame's traffic stay
    // out of the figures.
    const auto before = host.stats();
    float t = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        // A new number each tick, so all 1,280 variables really change and have to be sent.
        t += 1.0f;
        for (auto& o : objects)
            for (auto& v : o->body.vars) v->set(t);
        // The clock moves a full network tick before the frame, so a send is due when the host
        // flushes.
        network.advance(1.0 / 30.0);
        frame();  // the host's send tick and every client's receive
        ++ticks;
    }
    const auto after = host.stats();
    const double payload = static_cast<double>(after.payloadBytes - before.payloadBytes);
    const double framing = static_cast<double>(after.framingBytes - before.framingBytes);
    // Four bytes per float: one tick is 64 x 20 x 4 x 8 = 40,960 bytes of bare values across the
    // clients.
    const double valueBytes = static_cast<double>(ticks) * kObjects * kVars * 4.0 * kClients;
    const double seconds = static_cast<double>(ticks) / 30.0;
    // The host's stats cover its 8 clients together, hence the division by kClients. The values
    // alone would come to 20 x 4 x 30 = 2,400 bytes, the figure to hold this one against.
    state.counters["bytes_per_object_per_s_per_client"] =
        (payload + framing) / kObjects / kClients / (seconds > 0 ? seconds : 1);
    // Everything that is not a value: message type and length, object, behaviour, mask.
    state.counters["overhead_vs_payload_pct"] = 100.0 * (payload + framing - valueBytes) / valueBytes;
    state.counters["framing_vs_payload_pct"] = 100.0 * framing / payload;
}
BENCHMARK(BM_Replicate64x20To8Clients)->Unit(benchmark::kMicrosecond);

// ---- Riders over a real ENet socket pair on 127.0.0.1 ----

constexpr int kRiders = 16;
// 20 bytes of IPv4 header without options and 8 of UDP.
constexpr std::size_t kUdpIpBytes = 28;

// Counts what the session hands the transport (the datagram payloads); with `oneChannel` it
// shows the session a transport of one channel, so every value goes reliable on channel 0.
class CountingTransport final : public Transport {
public:
    CountingTransport(std::unique_ptr<EnetTransport> inner, bool oneChannel)
        : inner_(std::move(inner)), oneChannel_(oneChannel) {}
    bool listen(const Endpoint& at, std::string& e) override { return inner_->listen(at, e); }
    bool connect(const Endpoint& to, std::string& e) override { return inner_->connect(to, e); }
    // Counted before the packet is passed on, so a send that the inner transport refuses is
    // counted too.
    bool send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data, Delivery d) override {
        payloadBytes += data.size();
        ++datagrams;
        return inner_->send(to, channel, data, d);
    }
    bool poll(TransportEvent& out) override { return inner_->poll(out); }
    void disconnect(ConnectionId c) override { inner_->disconnect(c); }
    std::size_t maxPacketBytes() const override { return inner_->maxPacketBytes(); }
    void flush() override { inner_->flush(); }
    void shutdown() override { inner_->shutdown(); }
    std::size_t channelCount() const override { return oneChannel_ ? 1 : inner_->channelCount(); }
    std::uint16_t boundPort() const override { return inner_->boundPort(); }

    EnetTransport& enet() { return *inner_; }
    std::uint64_t payloadBytes = 0;
    std::uint64_t datagrams = 0;

private:
    std::unique_ptr<EnetTransport> inner_;
    bool oneChannel_;
};

// A rider's pose: owner-written, latest per tick.
struct Pose : NetworkBehaviourBase {
    // Owner permission lets the client write its own pose; the host then relays it.
    Replicated<glm::vec3> position{*this, glm::vec3(0), {.write = WritePermission::Owner}};
    Replicated<glm::quat> rotation{*this, glm::quat(1, 0, 0, 0), {.write = WritePermission::Owner}};
};
struct Rider : NetworkObjectBase {
    Rider() : NetworkObjectBase(2) { addBehaviour(pose); }
    Pose pose;
};

struct RiderPeer {
    // Points into the transport that the session owns, so it is valid only while the session
    // lives. Moving a RiderPeer leaves it valid, because the transport itself stays where it is on
    // the heap.
    CountingTransport* transport = nullptr;
    std::unique_ptr<NetworkSession> session;
    std::vector<std::unique_ptr<Rider>> riders;
};

// 16 riders, each a client that writes its pose every frame (60 Hz, network tick 30 Hz); the
// host relays every pose to the other 15. Wire bytes are what every ENet host put on its socket
// (ENet's headers and acknowledgements) plus UDP/IP's 28 bytes per datagram; the floor is the
// datagram payload the sessions handed to ENet. Goal, with channels (arg 1): wire per rider per
// second <= 1.5 x the floor, and datagrams per second per rider close to the send ticks (no
// acknowledgements for unreliable traffic). Arg 0 shows every value reliable, as before.
// wire_vs_pose_bytes compares with the poses alone, without any message header.
void BM_RidersOverEnet(benchmark::State& state) {
    const bool oneChannel = state.range(0) == 0;
    double now = 0;
    auto makePeer = [&] {
        RiderPeer p;
        auto t = std::make_unique<CountingTransport>(std::make_unique<EnetTransport>(), oneChannel);
        p.transport = t.get();
        // The clock reads the shared `now` by reference, so the peers agree on the time and it
        // moves only in frame().
        p.session = std::make_unique<NetworkSession>(SessionDesc{.transport = std::move(t), .clock = [&] { return now; }});
        p.session->registerTemplate(2);
        return p;
    };
    std::vector<RiderPeer> peers;
    peers.push_back(makePeer());
    for (int i = 0; i < kRiders; ++i) peers.push_back(makePeer());
    // The hooks are set once `peers` is complete, because they hold the address of a peer's
    // `riders`. Adding a peer after this point could reallocate the vector and break those
    // pointers.
    for (auto& p : peers) {
        auto* list = &p.riders;
        p.session->setSpawnHooks({.instantiate = [list](const SpawnInfo&) -> NetworkObjectBase* {
            list->push_back(std::make_unique<Rider>());
            return list->back().get();
        }});
    }
    NetworkSession& host = *peers[0].session;
    // Port 0 lets the system choose a free port, which is read back below for the clients. With
    // startServer rather than startHost the server takes no rider's place, so the wait below
    // expects exactly 16 client ids.
    if (!host.startServer({.address = "127.0.0.1", .port = 0})) return state.SkipWithError("no server socket");
    const std::uint16_t port = peers[0].transport->boundPort();
    for (int i = 1; i <= kRiders; ++i)
        peers[static_cast<std::size_t>(i)].session->startClient({.address = "127.0.0.1", .port = port});
    auto frame = [&] {
        for (auto& p : peers) p.session->receive();
        for (auto& p : peers) p.session->flush();
        now += 1.0 / 60.0;
    };
    // Runs up to 3000 frames until `done` holds. The 1 ms sleep gives the sockets real time to
    // deliver, since the sessions' own clock is simulated; the timed loop does not sleep.
    auto settle = [&](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    if (!settle([&] { return host.connectedClientIds().size() == kRiders; }))
        return state.SkipWithError("riders did not connect");
    for (ClientId c : host.connectedClientIds()) {
        // The server's copies are made by hand and kept here, while the clients' copies come from
        // their spawn hooks.
        peers[0].riders.push_back(std::make_unique<Rider>());
        host.spawnAsPlayerObject(*peers[0].riders.back(), c);
    }
    auto allSpawned = [&] {
        // A client is ready when it knows all 16 riders and which one is its own; the timed loop
        // uses localPlayerObject() without a null check.
        for (std::size_t i = 1; i < peers.size(); ++i)
            if (peers[i].session->spawnedObjects().size() != kRiders || !peers[i].session->localPlayerObject()) return false;
        return true;
    };
    if (!settle(allSpawned)) return state.SkipWithError("riders did not spawn");
    // Half a second of simulated time for the spawn traffic to die down before the baseline is
    // read.
    for (int i = 0; i < 30; ++i) frame();
    std::uint64_t wire0 = 0, dgrams0 = 0, payload0 = 0, sent0 = 0;
    for (auto& p : peers) {
        sent0 += p.transport->datagrams;
        wire0 += p.transport->enet().wireStats().bytes;
        dgrams0 += p.transport->enet().wireStats().datagrams;
        payload0 += p.transport->payloadBytes;
    }
    std::int64_t frames = 0;
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (std::size_t i = 1; i < peers.size(); ++i) {
            // The cast holds because the hooks create nothing but Rider objects.
            auto* me = static_cast<Rider*>(peers[i].session->localPlayerObject());
            me->pose.position = glm::vec3(static_cast<float>(i) + t, 0.5f, t * 2.0f);
            // Components are w, x, y, z, and cos² + sin² = 1 keeps the rotation at unit length.
            me->pose.rotation = glm::quat(std::cos(t), 0, std::sin(t), 0);
        }
        frame();
        ++frames;
    }
    std::uint64_t wire = 0, dgrams = 0, payload = 0;
    for (auto& p : peers) {
        wire += p.transport->enet().wireStats().bytes;
        dgrams += p.transport->enet().wireStats().datagrams;
        payload += p.transport->payloadBytes;
    }
    wire -= wire0;
    dgrams -= dgrams0;
    payload -= payload0;
    const double seconds = static_cast<double>(frames) / 60.0;
    // Rider-seconds: 1200 frames are 20 s, times 16 riders = 320.
    const double perRider = seconds * kRiders;
    const double wireBytes = static_cast<double>(wire) + kUdpIpBytes * static_cast<double>(dgrams);
    state.counters["wire_bytes_per_rider_s"] = wireBytes / perRider;
    state.counters["payload_bytes_per_rider_s"] = static_cast<double>(payload) / perRider;
    state.counters["wire_vs_payload"] = payload ? wireBytes / static_cast<double>(payload) : 0;
    // The poses alone (28 bytes at 30 Hz, to the host and from it to 15 riders).
    const double poseBytes = 28.0 * 30.0 * kRiders;
    // kRiders stands here for the copies of one pose: one up to the host and 15 relayed. That
    // makes 28 x 30 x 16 = 13,440 bytes per rider and second.
    state.counters["wire_vs_pose_bytes"] = wireBytes / perRider / poseBytes;
    state.counters["datagrams_per_rider_s"] = static_cast<double>(dgrams) / perRider;
    // Datagrams beyond the packets the sessions sent: acknowledgements and ENet's pings (ENet
    // may also bundle several packets, so this is a lower bound).
    std::uint64_t sent = 0;
    for (auto& p : peers) sent += p.transport->datagrams;
    sent -= sent0;
    // The counts are unsigned, so the test keeps bundling from turning a small negative difference
    // into a huge number.
    state.counters["extra_datagrams_per_rider_s"] =
        dgrams > sent ? static_cast<double>(dgrams - sent) / perRider : 0.0;
    for (auto& p : peers) p.session->shutdown(false);
}
// The fixed count gives both arguments the same 20 s of simulated riding.
BENCHMARK(BM_RidersOverEnet)->Arg(0)->Arg(1)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
