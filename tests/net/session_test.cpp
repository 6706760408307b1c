/*
 * Runs real network sessions, a host and its clients, against each other over an in-memory network
 * whose clock moves only when a test advances it. Replicated values, lists and remote calls on a
 * Bike write a text line into their peer's Recorder, as does the session log, and the tests search
 * those lines for what happened and in which order. In the usual frame the peers first receive,
 * then flush, and then time advances. Tests that need late, forged or broken traffic bypass the
 * session and write wire bytes through a bare transport.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "net/LoopbackTransport.h"
#include "net/NetworkSession.h"
#include "net/Replicated.h"

namespace {

using namespace net;

constexpr TemplateId kBikeTemplate = 7;
constexpr double kFrame = 1.0 / 60.0;

// serialize fixes the wire order of the fields. Equality covers both fields, so removing an item
// from a list by value needs the price to match as well.
struct Item {
    std::int32_t id = 0;
    float price = 0;
    void serialize(BufferSerializer& s) {
        s.serialize(id);
        s.serialize(price);
    }
    bool operator==(const Item&) const = default;
};

// Callbacks and session log lines share this one list in order of arrival, so a test can compare
// the positions of two events. Tests clear it when older lines would match by accident.
struct Recorder {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    // Matches anywhere in a line, so "hit 9" would also find "hit 99". Use linesWith when the
    // start of the line or the number of lines matters.
    bool has(std::string_view part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Replicated members register themselves with the behaviour in declaration order, and that index
// is their bit in the wire mask: netLean is bit 0, networkHealth bit 1 and netSteer bit 4. The
// hand-written payloads further down rely on these numbers, so new members belong after netSteer.
class Bike : public NetworkBehaviourBase {
public:
    // The members are already built when this body runs, so their events can be subscribed to
    // here. The lambdas keep `this`, so a Bike must stay at its address.
    explicit Bike(Recorder& rec) : rec_(rec) {
        netLean.onChanged.add([this](float a, float b) { rec_.add("lean " + fmt(a) + "->" + fmt(b)); });
        networkHealth.onChanged.add(
            [this](std::int32_t a, std::int32_t b) { rec_.add("health " + std::to_string(a) + "->" + std::to_string(b)); });
        netSteer.onChanged.add([this](float a, float b) { rec_.add("steer " + fmt(a) + "->" + fmt(b)); });
        items.onListChanged.add([this](const ListEvent<Item>& e) {
            rec_.add("list " + std::to_string(static_cast<int>(e.type)) + "@" + std::to_string(e.index) + "=" +
                     std::to_string(e.value.id));
        });
    }
    std::string networkTypeName() const override { return "Bike"; }
    // The line carries the health so that a test can tell whether the values were in place before
    // the spawn callback ran.
    void onNetworkSpawn() override { rec_.add("spawn health=" + std::to_string(networkHealth.value())); }
    void onNetworkDespawn() override { rec_.add("despawn"); }
    void onGainedOwnership() override { rec_.add("gained"); }
    void onLostOwnership() override { rec_.add("lost"); }
    void onOwnershipChanged(ClientId a, ClientId b) override {
        rec_.add("owner " + std::to_string(a) + "->" + std::to_string(b));
    }
    // Truncates to a whole number, so 0.5f is logged as 0. Tests that look at lines use whole
    // values for that reason.
    static std::string fmt(float f) { return std::to_string(static_cast<int>(f)); }

    Recorder& rec_;
    Replicated<float> netLean{*this, 0.0f, {.write = WritePermission::Owner}};
    // Without options a value may be written by the server only.
    Replicated<std::int32_t> networkHealth{*this, 100};
    Replicated<FixedText64> netName{*this};
    ReplicatedList<Item> items{*this};
    // With everyWrite each write travels on its own, where netLean sends only the latest value of
    // a tick.
    Replicated<float> netSteer{*this, 0.0f, {.write = WritePermission::Owner, .everyWrite = true}};
    ServerRpc<std::int32_t> hitServerRpc{*this, "Bike.HitServerRpc", {.requireOwnership = true},
                                         [this](const RpcContext& c, std::int32_t dmg) {
                                             rec_.add("hit " + std::to_string(dmg) + " from " + std::to_string(c.sender));
                                         }};
    ServerRpc<> hornServerRpc{*this, "Bike.HornServerRpc", {.requireOwnership = false},
                              [this](const RpcContext& c) { rec_.add("horn from " + std::to_string(c.sender)); }};
    // The rate is counted per sender on the server. The calling client does not check it, so its
    // call still returns true.
    ServerRpc<> flashServerRpc{*this, "Bike.FlashServerRpc", {.requireOwnership = false, .maxPerSecond = 2},
                               [this](const RpcContext& c) { rec_.add("flash from " + std::to_string(c.sender)); }};
    ServerRpc<> parkServerRpc{*this, "Bike.ParkServerRpc", {.sender = RpcSender::ServerOnly},
                              [this](const RpcContext& c) { rec_.add("park from " + std::to_string(c.sender)); }};
    // The two options disagree on purpose of the test: the sender rule wins, so a client that does
    // not own the object may call this.
    ServerRpc<> boardServerRpc{*this, "Bike.BoardServerRpc", {.requireOwnership = true, .sender = RpcSender::AnyClient},
                               [this](const RpcContext& c) { rec_.add("board from " + std::to_string(c.sender)); }};
    ClientRpc<std::string> sayClientRpc{*this, "Bike.SayClientRpc",
                                        [this](const RpcContext&, std::string t) { rec_.add("say " + t); }};
    // The last argument sets the call id explicitly, where the other calls leave it to be derived
    // from the name.
    ServerRpc<std::uint64_t> spawnPlayerServerRpc{
        *this, "PlayerSpawner.SpawnPlayerServerRpc", {},
        [this](const RpcContext& c, std::uint64_t p) { rec_.add("spawnplayer " + std::to_string(p) + " from " + std::to_string(c.sender)); },
        3411413528u};
};

// bike is a member and so is constructed before the constructor body hands it to addBehaviour. As
// the first behaviour added it has index 0 on the wire.
struct TestObject : NetworkObjectBase {
    TestObject(Recorder& rec) : NetworkObjectBase(kBikeTemplate), bike(rec) { addBehaviour(bike); }
    Bike bike;
};

struct Peer {
    std::unique_ptr<NetworkSession> session;
    Recorder rec;
    std::vector<std::unique_ptr<TestObject>> objects;
    std::vector<ClientId> connected, disconnected;

    // The downcast holds because both the spawn hook and hostSpawn create TestObject instances. An
    // unknown id gives a null pointer.
    TestObject* find(NetworkObjectId id) {
        return static_cast<TestObject*>(session->spawnedObject(id));
    }
};

class HostAndClients : public testing::Test {
protected:
    // The network is declared before the peers and so outlives their sessions. A latency of 0.02 s
    // is 1.2 frames, so a message is not there on the next frame and tests step several frames
    // before they look.
    LoopbackNetwork network{LoopbackDesc{.link = {.latency = 0.02}}};
    Peer host, c1, c2;

    void SetUp() override {
        for (Peer* p : {&host, &c1, &c2}) makeSession(*p);
        ASSERT_TRUE(host.session->startHost({.address = "host", .port = 1}));
    }

    void makeSession(Peer& p) {
        // The callbacks keep references to the fixture and to this peer, so neither may move while
        // the session exists. All sessions read the network's simulated clock, which makes timing
        // repeatable.
        p.session = std::make_unique<NetworkSession>(SessionDesc{
            .transport = network.createTransport(),
            .clock = [this] { return network.time(); },
            .log = [&p](LogLevel, std::string_view t) { p.rec.add(std::string(t)); },
        });
        p.session->registerTemplate(kBikeTemplate, "Bike");
        // The peer owns the copies the session asks for, and the session gets only a raw pointer.
        // destroy therefore finds the object by address and erases its owning entry.
        p.session->setSpawnHooks({
            .instantiate = [&p](const SpawnInfo&) -> NetworkObjectBase* {
                p.objects.push_back(std::make_unique<TestObject>(p.rec));
                return p.objects.back().get();
            },
            .destroy = [&p](NetworkObjectBase& o) {
                std::erase_if(p.objects, [&](auto& u) { return u.get() == &o; });
            },
        });
        p.session->onClientConnected.add([&p](ClientId id) { p.connected.push_back(id); });
        p.session->onClientDisconnected.add([&p](ClientId id) { p.disconnected.push_back(id); });
    }

    // All peers receive before one of them flushes, so nothing sent in a frame can be read in that
    // same frame, whatever the order of the peers.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (Peer* p : {&host, &c1, &c2}) p->session->receive();
            for (Peer* p : {&host, &c1, &c2}) p->session->flush();
            network.advance(kFrame);
        }
    }

    // Twelve frames are 0.2 s, enough for the request and the answer at 0.02 s each way. Ids are
    // handed out in the order of connecting, so the first client is 1 and the second 2. A failing
    // ASSERT here leaves only this helper, not the calling test.
    void connect(Peer& p) {
        ASSERT_TRUE(p.session->startClient({.address = "host", .port = 1}));
        step(12);
        ASSERT_NE(p.session->localClientId(), kInvalidClientId);
    }

    // The returned reference survives later spawns, since the vector holds pointers and the object
    // itself does not move. It ends when the session has the object destroyed.
    TestObject& hostSpawn(SpawnDesc desc = {}) {
        host.objects.push_back(std::make_unique<TestObject>(host.rec));
        TestObject& o = *host.objects.back();
        o.bindSession(host.session.get());
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(host.session->spawn(o, desc));
        return o;
    }
};

// A join stream longer than the transport's packet limit goes out as several packets, cut between
// messages, and arrives whole.
TEST_F(HostAndClients, StreamsOverThePacketLimitArriveInSeveralPackets) {
    // The limit is set and the objects are spawned before the client connects, so all 30 spawns
    // belong to its join stream.
    network.setMaxPacketBytes(200);
    std::vector<NetworkObjectId> ids;
    for (int k = 0; k < 30; ++k) ids.push_back(hostSpawn().networkObjectId());
    connect(c1);
    for (NetworkObjectId id : ids) EXPECT_NE(c1.find(id), nullptr) << id;
    EXPECT_FALSE(host.rec.has("Could not send"));
}

TEST_F(HostAndClients, RolesIdsAndConnectionCallbacks) {
    EXPECT_EQ(c1.session->localClientId(), kInvalidClientId);
    EXPECT_TRUE(host.session->isHost());
    EXPECT_TRUE(host.session->isServer() && host.session->isClient());
    connect(c1);
    connect(c2);
    EXPECT_EQ(c1.session->localClientId(), 1u);
    EXPECT_EQ(c2.session->localClientId(), 2u);
    EXPECT_EQ(host.session->connectedClientIds(), (std::vector<ClientId>{0, 1, 2}));
    // The host counts itself as client 0 and is told about each arrival, whereas a client hears
    // only of its own.
    EXPECT_EQ(host.connected, (std::vector<ClientId>{0, 1, 2}));
    EXPECT_EQ(c1.connected, (std::vector<ClientId>{1}));  // only itself
    EXPECT_TRUE(c1.session->isClient() && !c1.session->isServer());
    // Server time on the clients tracks the host's clock.
    step(120);
    // After 120 frames, or two simulated seconds, the client's estimate may be off by 0.03 s, just
    // under two frames.
    EXPECT_NEAR(c1.session->serverTime(), host.session->serverTime(), 0.03);
    const double before = c2.session->serverTime();
    step(1);
    EXPECT_GT(c2.session->serverTime(), before);

    // A second start is refused and says why.
    auto again = c1.session->startClient({.address = "host", .port = 1});
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(again.error.empty());

    c2.session->shutdown();
    // The host learns of the departure only when the message has crossed the link, hence the extra
    // frames.
    step(5);
    EXPECT_EQ(host.disconnected, (std::vector<ClientId>{2}));
    EXPECT_EQ(host.session->connectedClientIds(), (std::vector<ClientId>{0, 1}));
    EXPECT_EQ(c2.session->localClientId(), kInvalidClientId);
}

TEST_F(HostAndClients, ApprovalHookRefusesWithReason) {
    host.session->approval = [](ClientId, std::span<const std::uint8_t> payload) {
        // The empty check comes first so that payload[0] is not read from an empty payload. This
        // client passes no payload, so it is refused.
        return ApprovalResult{.approved = !payload.empty() && payload[0] == 42, .reason = "versao errada"};
    };
    std::string failure;
    c1.session->onConnectionFailed.add([&](const std::string& why) { failure = why; });
    ASSERT_TRUE(c1.session->startClient({.address = "host", .port = 1}));
    step(12);
    EXPECT_EQ(failure, "versao errada");
    EXPECT_EQ(c1.session->localClientId(), kInvalidClientId);
    // Only the host itself is left: a refused peer never enters the list of connected clients.
    EXPECT_EQ(host.session->connectedClientIds(), (std::vector<ClientId>{0}));
}

TEST_F(HostAndClients, LateJoinerGetsCurrentValuesWithoutNotifications) {
    connect(c1);
    host.objects.push_back(std::make_unique<TestObject>(host.rec));
    TestObject& o = *host.objects.back();
    o.bike.networkHealth = 80;  // before spawn: the initial value
    o.bike.netName = "Jogador";
    o.bike.items.add({1, 2.5f});
    o.bindSession(host.session.get());
    ASSERT_TRUE(host.session->spawn(o));
    o.bike.networkHealth = 70;
    o.bike.items.add({2, 1.0f});
    // Lets c1 receive the spawn with 80 and then the change to 70 before c2 joins, so the two
    // clients take different paths to the same state.
    step(6);
    connect(c2);
    step(3);
    for (Peer* p : {&c1, &c2}) {
        TestObject* copy = p->find(o.networkObjectId());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->bike.networkHealth.value(), 70);
        EXPECT_EQ(copy->bike.netName.value().str(), "Jogador");
        EXPECT_EQ(copy->bike.items.items(), (std::vector<Item>{{1, 2.5f}, {2, 1.0f}}));
    }
    EXPECT_TRUE(c2.rec.has("spawn health=70"));  // spawn callback after the values
    // The trailing space matters: the line "spawn health=70" contains "health=" but not "health ",
    // so only change notifications would match.
    EXPECT_FALSE(c2.rec.has("health "));        // no notification for join values
    EXPECT_FALSE(c2.rec.has("list "));
    EXPECT_TRUE(c1.rec.has("spawn health=80"));
    EXPECT_TRUE(c1.rec.has("health 80->70"));
}

TEST_F(HostAndClients, ServerWritesNotifyEveryPeerAndEqualWritesAreSuppressed) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn();
    // The copies must exist on the clients before the writes, otherwise 40 could arrive as a spawn
    // value without a notification.
    step(4);
    host.rec.lines.clear();
    o.bike.networkHealth = 50;
    EXPECT_TRUE(host.rec.has("health 100->50"));  // synchronous on the writer
    o.bike.networkHealth = 40;                    // same tick: only the latest travels
    step(4);
    for (Peer* p : {&c1, &c2}) {
        EXPECT_EQ(p->find(o.networkObjectId())->bike.networkHealth.value(), 40);
        EXPECT_TRUE(p->rec.has("health 100->40"));
        EXPECT_FALSE(p->rec.has("health 100->50"));
    }
    // The counter covers the session's whole payload, so this also requires that nothing else
    // counted there is sent in the next four frames.
    const auto bytes = host.session->stats().payloadBytes;
    o.bike.networkHealth = 40;
    step(4);
    EXPECT_EQ(host.session->stats().payloadBytes, bytes);  // an equal write sends nothing
}

TEST_F(HostAndClients, OwnerWritesAndRefusedWrites) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& mine = c1.find(o.networkObjectId())->bike;
    Bike& theirs = c2.find(o.networkObjectId())->bike;
    EXPECT_TRUE(mine.isOwner());
    EXPECT_FALSE(theirs.isOwner());
    // The owner sees its own write and notification at once, before the host has heard of it.
    EXPECT_TRUE(mine.netLean.set(30.0f));
    EXPECT_TRUE(c1.rec.has("lean 0->30"));
    // The value makes two trips, from the owner to the host and from there to the other client.
    step(6);
    EXPECT_EQ(o.bike.netLean.value(), 30.0f);
    EXPECT_EQ(theirs.netLean.value(), 30.0f);

    // Non-owner and non-server writes: refused with an error, nothing changes.
    EXPECT_FALSE(theirs.netLean.set(5.0f));
    EXPECT_TRUE(c2.rec.has("only the owner may write it"));
    EXPECT_FALSE(mine.networkHealth.set(1));
    EXPECT_TRUE(c1.rec.has("only the server may write it"));
    // Write permission follows ownership alone here. Being the server gives no right to an
    // owner-written value while a client owns the object.
    EXPECT_FALSE(o.bike.netLean.set(9.0f));  // the host is not the owner either
    step(6);
    EXPECT_EQ(o.bike.netLean.value(), 30.0f);
    EXPECT_EQ(o.bike.networkHealth.value(), 100);
    EXPECT_EQ(mine.netLean.value(), 30.0f);
}

std::vector<std::string> linesWith(const Recorder& rec, std::string_view prefix) {
    std::vector<std::string> out;
    for (auto& l : rec.lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

TEST_F(HostAndClients, EveryWriteValuesOfAClientOwnerAreRelayedWriteByWrite) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& mine = c1.find(o.networkObjectId())->bike;
    Bike& theirs = c2.find(o.networkObjectId())->bike;
    // The host relays latest-per-tick values five times a second; the owner sends every frame.
    host.session->setTickRate(5.0);
    c1.session->setTickRate(60.0);
    step(12);
    host.rec.lines.clear();
    c2.rec.lines.clear();
    mine.netSteer = 1.0f;  // three writes within one tick
    mine.netSteer = 2.0f;
    mine.netSteer = 3.0f;
    for (float lean : {10.0f, 20.0f, 30.0f}) {
        mine.netLean = lean;  // one per owner tick, all within one host tick
        step(1);
    }
    step(12);
    const std::vector<std::string> steps{"steer 0->1", "steer 1->2", "steer 2->3"};
    EXPECT_EQ(linesWith(host.rec, "steer "), steps);
    EXPECT_EQ(linesWith(c2.rec, "steer "), steps);
    EXPECT_EQ(theirs.netSteer.value(), 3.0f);
    // Latest-per-tick values stay merged in the relay.
    EXPECT_EQ(linesWith(host.rec, "lean ").size(), 3u);
    // The three lean writes span three frames, or 0.05 s, against a host tick of 0.2 s. At most
    // one tick edge can fall between them, so c2 sees one or two changes, and the test asks for
    // fewer than three instead of an exact number.
    EXPECT_LT(linesWith(c2.rec, "lean ").size(), 3u);
    EXPECT_EQ(theirs.netLean.value(), 30.0f);
}

// A raw client speaks the wire to the host: batches of netLean for one object, in any order.
TEST_F(HostAndClients, UnreliableValuesKeepTheNewestAndDropLateOlderOnes) {
    connect(c2);
    auto raw = network.createTransport();
    std::string err;
    ASSERT_TRUE(raw->connect({.address = "host", .port = 1}, err));
    ConnectionId server = kInvalidConnection;
    // Runs the regular peers and drains the raw transport each frame. Only the Connect event is of
    // interest, as it names the connection to send on.
    auto pump = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            step(1);
            TransportEvent e;
            while (raw->poll(e))
                if (e.type == TransportEventType::Connect) server = e.connection;
        }
    };
    pump(4);
    ASSERT_NE(server, kInvalidConnection);
    Bytes request, packet;
    // The request carries a four-byte length of 0, meaning an empty approval payload.
    ByteWriter(request).u32(0);
    appendMessage(packet, MessageType::ConnectionRequest, request);
    raw->send(server, 0, packet, Delivery::Reliable);
    raw->flush();
    pump(4);
    // The raw client connected last, so its id is at the back of the list.
    const ClientId rawId = host.session->connectedClientIds().back();
    TestObject& o = hostSpawn({.owner = rawId});
    pump(4);
    Bike& theirs = c2.find(o.networkObjectId())->bike;
    auto lean = [&](NetworkObjectId id, float v) {
        Bytes payload;
        ByteWriter w(payload);
        w.packed(id);
        w.packed(0);       // behaviour
        w.packed(1);       // mask: netLean
        w.f32(v);
        return payload;
    };
    // An unreliable packet starts with its packed sequence number, before the first message. An id
    // of 0 stands for the object under test.
    auto batch = [&](std::uint64_t seq, float v, NetworkObjectId id = 0) {
        Bytes p;
        ByteWriter(p).packed(seq);
        appendMessage(p, MessageType::Variables, lean(id ? id : o.networkObjectId(), v));
        raw->send(server, 1, p, Delivery::Unreliable);
        raw->flush();
        pump(4);
    };
    // A reliable packet carries a ValueSequence message naming the last batch sent before it. Its
    // values rank after that batch and before the next, so "as of 4" beats batch 4 and loses to
    // batch 5.
    auto reliable = [&](std::uint64_t asOf, float v) {
        Bytes p, mark;
        ByteWriter(mark).packed(asOf);
        appendMessage(p, MessageType::ValueSequence, mark);
        appendMessage(p, MessageType::Variables, lean(o.networkObjectId(), v));
        raw->send(server, 0, p, Delivery::Reliable);
        raw->flush();
        pump(4);
    };
    // Sequence 5 is the highest number in this test, yet batch 2 is still applied afterwards. The
    // newest sequence is therefore not kept for the link as a whole.
    batch(5, 50.0f, o.networkObjectId() + 100);  // an object nobody spawned: nothing happens
    batch(2, 20.0f);
    EXPECT_EQ(o.bike.netLean.value(), 20.0f);
    batch(1, 10.0f);  // late and older
    EXPECT_EQ(o.bike.netLean.value(), 20.0f);
    EXPECT_EQ(host.session->stats().staleValuesDropped, 1u);
    batch(4, 40.0f);
    EXPECT_EQ(o.bike.netLean.value(), 40.0f);
    reliable(3, 30.0f);  // sent before batch 4 reached the link: older
    EXPECT_EQ(o.bike.netLean.value(), 40.0f);
    reliable(4, 45.0f);  // after batch 4: newer
    EXPECT_EQ(o.bike.netLean.value(), 45.0f);
    batch(4, 41.0f);  // a copy of batch 4 arriving late
    EXPECT_EQ(o.bike.netLean.value(), 45.0f);
    pump(12);
    EXPECT_EQ(theirs.netLean.value(), 45.0f);  // the relay delivers the newest
    // Exactly three changes show that dropped values did not cause a notification either.
    EXPECT_EQ(linesWith(host.rec, "lean "), (std::vector<std::string>{"lean 0->20", "lean 20->40", "lean 40->45"}));
    // Late values are normal on such a link, so they must not count as an offence that ends the
    // connection.
    EXPECT_FALSE(host.rec.has("Sent away"));
}

// Under loss, jitter and reordering, each copy only moves forward, values that arrive before
// their object's spawn are not applied, and every copy ends at the last value once writes stop.
TEST_F(HostAndClients, LatestValuesOnALossyLinkOnlyMoveForwardAndSettle) {
    // Connects while the link is still good, so the handshake is not part of what is tested.
    connect(c1);
    network.setConditions({.latency = 0.02, .jitter = 0.08, .loss = 0.3});
    std::vector<TestObject*> objects;
    for (int frame = 0; frame < 90; ++frame) {
        if (frame < 8) objects.push_back(&hostSpawn());
        // The value encodes its writer: frame 3 and object 2 give 1000 + 30 + 2 = 1032. It grows
        // with each frame, and the last digit stays the object's index as long as there are at
        // most ten objects.
        for (std::size_t k = 0; k < objects.size(); ++k)
            objects[k]->bike.networkHealth = 1000 + frame * 10 + static_cast<int>(k);
        step(1);
    }
    // A full second without writes gives the last values time to arrive despite the loss.
    step(60);
    EXPECT_GT(c1.session->stats().staleValuesDropped, 0u);  // the link did reorder
    for (TestObject* o : objects) {
        TestObject* copy = c1.find(o->networkObjectId());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->bike.networkHealth.value(), o->bike.networkHealth.value());
    }
    // The recorder is shared: the last digit of a value names its object.
    int last = 0;
    std::vector<int> lastOf(objects.size(), 0);
    for (auto& line : c1.rec.lines) {
        if (line.rfind("health ", 0) != 0) continue;
        // Takes the new value after the arrow: "health 1002->1032" gives 1032, and 1032 % 10 = 2
        // names the object.
        const int to = std::stoi(line.substr(line.find("->") + 2));
        const std::size_t k = static_cast<std::size_t>(to % 10);
        ASSERT_LT(k, objects.size());
        // Strictly greater, so applying the same value twice would fail as well as going back.
        EXPECT_GT(to, lastOf[k]) << line;
        lastOf[k] = to;
        last = to;
    }
    EXPECT_GT(last, 0);
}

// Every-write values of objects whose writers are out of phase share the tick's packets, and
// every write still arrives, in order.
TEST_F(HostAndClients, EveryWriteValuesOfManyObjectsShareOnePacketATick) {
    connect(c1);
    std::vector<TestObject*> objects;
    for (int k = 0; k < 4; ++k) objects.push_back(&hostSpawn());
    step(12);
    c1.rec.lines.clear();
    std::size_t packets = 0;
    for (int frame = 0; frame < 60; ++frame) {
        objects[static_cast<std::size_t>(frame % 4)]->bike.netSteer = static_cast<float>(frame + 1);
        // This loop replaces step() so that the host's flush can be measured alone. c2 never
        // connected here and can be left out.
        for (Peer* p : {&host, &c1}) p->session->receive();
        c1.session->flush();
        // Taken after the client's flush and right before the host's, so the difference counts
        // only packets the host sent in this frame.
        const std::size_t before = network.inFlight();
        host.session->flush();
        packets += network.inFlight() - before;
        network.advance(kFrame);
    }
    step(12);
    // There is one write in each of the 60 frames, so sending at each write would give 60 packets.
    EXPECT_LE(packets, 31u);  // one a tick interval, not one a frame
    std::vector<std::string> steer = linesWith(c1.rec, "steer ");
    // The four objects have separate old values, for example 1->5 on the first and 2->6 on the
    // second, so only the part after the arrow is compared. It must run from 1 to 60 without a
    // gap.
    ASSERT_EQ(steer.size(), 60u);
    for (int frame = 0; frame < 60; ++frame)
        EXPECT_EQ(steer[static_cast<std::size_t>(frame)].substr(steer[static_cast<std::size_t>(frame)].find("->") + 2),
                  std::to_string(frame + 1));
}

// With every unreliable packet lost, the last values still arrive: once they stop changing they
// go reliably; and a value written after a call never arrives before it, whatever the jitter.
TEST_F(HostAndClients, LastValuesArriveWithoutBatchesAndCallsKeepTheirPlace) {
    connect(c1);
    TestObject& o = hostSpawn();
    step(4);
    Bike& copy = c1.find(o.networkObjectId())->bike;
    network.setConditions({.latency = 0.02, .loss = 1.0});
    for (int v = 1; v <= 5; ++v) {
        o.bike.networkHealth = v;
        step(1);
    }
    step(8);
    // With each batch lost, 5 can only have come over the reliable channel after the writes
    // stopped.
    EXPECT_EQ(copy.networkHealth.value(), 5);
    network.setConditions({.latency = 0.02, .jitter = 0.1});
    for (int round = 1; round <= 12; ++round) {
        c1.rec.lines.clear();
        o.bike.networkHealth = round * 10 + 1;
        o.bike.sayClientRpc(std::to_string(round));
        o.bike.networkHealth = round * 10 + 2;
        // Sixteen frames are about 0.27 s, more than the latency and jitter of 0.12 s together, so
        // each round is complete before the next begins.
        step(16);
        // Gives the position of the first matching line, or the number of lines if there is none.
        // A missing line thus fails a "comes before" check, and the last check of the round proves
        // that the final value arrived. The arrow in the suffix keeps 12 from matching 112.
        auto at = [&](const std::string& suffix) {
            return std::find_if(c1.rec.lines.begin(), c1.rec.lines.end(),
                                [&](const std::string& l) { return l.ends_with(suffix); }) -
                   c1.rec.lines.begin();
        };
        const auto said = at("say " + std::to_string(round));
        EXPECT_LT(at("->" + std::to_string(round * 10 + 1)), said) << round;
        EXPECT_LT(said, at("->" + std::to_string(round * 10 + 2))) << round;
        EXPECT_LT(at("->" + std::to_string(round * 10 + 2)), static_cast<std::ptrdiff_t>(c1.rec.lines.size()));
    }
}

TEST_F(HostAndClients, OwnershipHandOverDropsStaleWritesFromTheFormerOwner) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& b1 = c1.find(o.networkObjectId())->bike;
    Bike& b2 = c2.find(o.networkObjectId())->bike;
    b1.netLean = 10.0f;
    // Flushing only this client puts the value on the link while it is still the owner. The host
    // changes the owner before it next receives, so the value arrives from a client that no longer
    // owns the object.
    c1.session->flush();  // in flight to the server
    ASSERT_TRUE(host.session->changeOwnership(o, 2));
    EXPECT_TRUE(host.rec.has("owner 1->2"));
    step(6);
    EXPECT_EQ(o.bike.netLean.value(), 0.0f);  // the stale update was dropped
    // The late write is logged and dropped, but the client stays connected: an honest peer can run
    // into this whenever a hand-over crosses its write.
    EXPECT_TRUE(host.rec.has("does not own it"));
    EXPECT_TRUE(c1.rec.has("lost"));
    EXPECT_TRUE(c2.rec.has("gained"));
    EXPECT_TRUE(c2.rec.has("owner 1->2"));
    EXPECT_FALSE(b1.isOwner());
    EXPECT_TRUE(b2.isOwner());
    EXPECT_TRUE(b2.netLean.set(20.0f));
    step(6);
    EXPECT_EQ(o.bike.netLean.value(), 20.0f);
    // The former owner still had its own 10 locally; the new owner's value replaces it.
    EXPECT_EQ(b1.netLean.value(), 20.0f);

    // Removing the owner gives the object back to the host, which then counts as its owner.
    ASSERT_TRUE(host.session->removeOwnership(o));
    step(4);
    EXPECT_TRUE(o.bike.isOwner());
    EXPECT_FALSE(b2.isOwner());
}

TEST_F(HostAndClients, RemoteCallsCarryTheTransportSenderAndTheirPermission) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& b1 = c1.find(o.networkObjectId())->bike;
    Bike& b2 = c2.find(o.networkObjectId())->bike;
    EXPECT_TRUE(b1.hitServerRpc(12));
    // The client checks the permission itself and returns false, so nothing goes on the wire. The
    // server's own check is exercised with forged packets in a later test.
    EXPECT_FALSE(b2.hitServerRpc(99));  // not the owner: refused before sending
    EXPECT_TRUE(c2.rec.has("only the owner of object"));
    EXPECT_TRUE(b2.hornServerRpc());
    EXPECT_TRUE(b1.spawnPlayerServerRpc(5));
    step(4);
    EXPECT_TRUE(host.rec.has("hit 12 from 1"));
    EXPECT_FALSE(host.rec.has("hit 99"));
    EXPECT_TRUE(host.rec.has("horn from 2"));
    EXPECT_TRUE(host.rec.has("spawnplayer 5 from 1"));
    EXPECT_EQ(b1.spawnPlayerServerRpc.id(), 3411413528u);
    // Both sides derive the id from the full name, so renaming a call changes its id.
    EXPECT_EQ(b1.hornServerRpc.id(), fnv1a32("Bike.HornServerRpc"));

    // The host's own server call runs at once, from sender 0; its call to all clients runs at
    // once locally too.
    EXPECT_FALSE(o.bike.hitServerRpc(1));  // the host does not own it
    EXPECT_TRUE(o.bike.hornServerRpc());
    EXPECT_TRUE(host.rec.has("horn from 0"));
    EXPECT_TRUE(o.bike.sayClientRpc("oi"));
    EXPECT_TRUE(host.rec.has("say oi"));
    // A target list is taken literally: the host is not in it, so the call does not run locally as
    // the broadcast above did.
    EXPECT_TRUE(o.bike.sayClientRpc.send({.only = std::vector<ClientId>{2}}, "so dois"));
    step(4);
    EXPECT_TRUE(c1.rec.has("say oi"));
    EXPECT_FALSE(c1.rec.has("say so dois"));
    EXPECT_TRUE(c2.rec.has("say so dois"));
    EXPECT_FALSE(host.rec.has("say so dois"));
    EXPECT_FALSE(b1.sayClientRpc("x"));  // clients cannot call client calls

    // Server-only calls: the owner's client is refused before sending; the server's own code
    // runs, whoever owns the object.
    EXPECT_FALSE(b1.parkServerRpc());
    EXPECT_TRUE(c1.rec.has("refused: only the server may call it"));
    EXPECT_TRUE(o.bike.parkServerRpc());
    EXPECT_TRUE(b2.boardServerRpc());  // any client, though the flag asks for the owner
    step(4);
    // Exactly one line, from the host's own call. The owner's refused attempt must not have
    // reached the server.
    EXPECT_EQ(linesWith(host.rec, "park from").size(), 1u);
    EXPECT_TRUE(host.rec.has("park from 0"));
    EXPECT_TRUE(host.rec.has("board from 2"));
}

TEST_F(HostAndClients, RefusedValuesReachNoOneAndTheServerKeepsNone) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& mine = c1.find(o.networkObjectId())->bike;
    Bike& theirs = c2.find(o.networkObjectId())->bike;
    // Only the second argument, the incoming value, is judged. The hook is set on the host's copy
    // alone, so the client's own write of 500 still succeeds locally and is refused on arrival.
    auto within90 = [](float, float v, bool) { return std::fabs(v) <= 90.0f; };
    o.bike.netLean.accept = within90;
    ASSERT_TRUE(mine.netLean.set(30.0f));
    ASSERT_TRUE(mine.netSteer.set(0.5f));  // in the same message as a refused lean below
    step(6);
    ASSERT_EQ(theirs.netLean.value(), 30.0f);
    ASSERT_TRUE(mine.netLean.set(500.0f));
    // Written in the same frame as the bad lean, so both travel in one message. 0.25 is harmless
    // by itself, yet the host keeps the earlier 0.5.
    ASSERT_TRUE(mine.netSteer.set(0.25f));
    step(6);
    EXPECT_EQ(o.bike.netLean.value(), 30.0f);
    EXPECT_EQ(theirs.netLean.value(), 30.0f);
    EXPECT_EQ(theirs.netSteer.value(), 0.5f) << "a refused member drops its whole message";
    // Late joiners get what the server kept.
    Peer late;
    makeSession(late);
    ASSERT_TRUE(late.session->startClient({.address = "host", .port = 1}));
    // step() drives only the three fixed peers, so the late one needs its own loop with the same
    // order of receive, flush and advance.
    for (int i = 0; i < 16; ++i) {
        for (Peer* p : {&host, &late}) p->session->receive();
        for (Peer* p : {&host, &late}) p->session->flush();
        network.advance(kFrame);
    }
    ASSERT_NE(late.find(o.networkObjectId()), nullptr);
    EXPECT_EQ(late.find(o.networkObjectId())->bike.netLean.value(), 30.0f);
}

TEST_F(HostAndClients, ServerCallsOverTheirRateAreDropped) {
    connect(c1);
    connect(c2);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    Bike& b1 = c1.find(o.networkObjectId())->bike;
    Bike& b2 = c2.find(o.networkObjectId())->bike;
    // The bucket holds two calls, one second's worth at a rate of 2. All ten arrive together, so
    // two run and eight are dropped.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(b1.flashServerRpc());
    EXPECT_TRUE(b2.flashServerRpc());
    step(4);
    EXPECT_EQ(linesWith(host.rec, "flash from 1").size(), 2u) << "a burst of one second's worth";
    EXPECT_EQ(linesWith(host.rec, "flash from 2").size(), 1u) << "each sender has its own bucket";
    EXPECT_TRUE(host.rec.has("over its call rate"));
    // The bucket does not fill beyond its size of two, so of the five calls below two run, which
    // makes 2 + 2 = 4 for this sender.
    step(60);  // two more tokens a second later
    for (int i = 0; i < 5; ++i) b1.flashServerRpc();
    step(4);
    EXPECT_EQ(linesWith(host.rec, "flash from 1").size(), 4u);
    // Three calls in a row exceed the burst of two, so a limit on the host would show here.
    EXPECT_TRUE(o.bike.flashServerRpc());  // the host's own calls are not limited
    EXPECT_TRUE(o.bike.flashServerRpc());
    EXPECT_TRUE(o.bike.flashServerRpc());
    EXPECT_EQ(linesWith(host.rec, "flash from 0").size(), 3u);
}

TEST_F(HostAndClients, CallsAndValuesArriveInProgramOrder) {
    connect(c1);
    TestObject& o = hostSpawn();
    step(4);
    // Without the call in between, 5 and 6 would merge into one update. The call forces the
    // pending 5 out first, so the client sees the state the server had when it made the call.
    o.bike.networkHealth = 5;
    o.bike.sayClientRpc("a");  // the object's pending delta enters the stream first
    o.bike.networkHealth = 6;
    step(4);
    // Compares whole lines, and yields the line count when nothing matches. The last check below
    // uses that to prove that the final value arrived.
    auto at = [&](std::string_view s) {
        return std::find(c1.rec.lines.begin(), c1.rec.lines.end(), s) - c1.rec.lines.begin();
    };
    EXPECT_LT(at("health 100->5"), at("say a"));
    EXPECT_LT(at("say a"), at("health 5->6"));
    EXPECT_LT(at("health 5->6"), static_cast<std::ptrdiff_t>(c1.rec.lines.size()));
}

TEST_F(HostAndClients, ListOperationsArriveInOrder) {
    connect(c1);
    TestObject& o = hostSpawn();
    step(4);
    auto& l = o.bike.items;
    // The list goes through [1], [1,2], [3,1,2], [3,4,2], [3,4] and ends as [4]. Each call depends
    // on the positions left by the one before, so a lost or swapped operation would show in the
    // copy.
    l.add({1, 0});
    l.add({2, 0});
    l.insert(0, {3, 0});
    l.set(1, {4, 0});
    l.remove({2, 0});
    l.removeAt(0);
    // An index past the end is refused, and the expected events below contain no trace of it.
    EXPECT_FALSE(l.removeAt(5));
    step(4);
    Bike& copy = c1.find(o.networkObjectId())->bike;
    EXPECT_EQ(copy.items.items(), l.items());
    std::vector<std::string> events;
    for (auto& line : c1.rec.lines)
        if (line.rfind("list ", 0) == 0) events.push_back(line);
    // A line reads type@index=id. The two removals carry the item that was taken out, found at
    // index 2 when removed by value and at index 0 when removed by position.
    const std::vector<std::string> expected = {"list 0@0=1", "list 0@1=2", "list 1@0=3",
                                               "list 4@1=4", "list 2@2=2", "list 3@0=3"};
    EXPECT_EQ(events, expected);
    l.clear();
    l.assign({{9, 1}, {8, 2}});
    step(4);
    EXPECT_EQ(copy.items.items(), l.items());
    // Clearing and assigning concern the list as a whole, so their events carry index -1 and a
    // default item with id 0.
    EXPECT_TRUE(c1.rec.has("list 5@-1=0"));
    EXPECT_TRUE(c1.rec.has("list 6@-1=0"));
    EXPECT_FALSE(copy.items.add({1, 1}));  // server-written
}

TEST_F(HostAndClients, DisconnectDespawnsThePlayerObjectAndReturnsTheRest) {
    connect(c1);
    connect(c2);
    // Both objects belong to client 1 and differ only in the playerObject flag, which decides what
    // happens to them when the client leaves.
    TestObject& player = hostSpawn({.owner = 1, .playerObject = true});
    TestObject& vehicle = hostSpawn({.owner = 1});
    step(4);
    EXPECT_EQ(host.session->playerObject(1), &player);
    EXPECT_NE(c2.session->playerObject(1), nullptr);
    EXPECT_EQ(c1.session->localPlayerObject()->networkObjectId(), player.networkObjectId());
    // The ids are copied now because `player` refers to an object that is destroyed during the
    // disconnect.
    const NetworkObjectId playerId = player.networkObjectId();
    const NetworkObjectId vehicleId = vehicle.networkObjectId();
    c1.session->shutdown();
    step(6);
    EXPECT_EQ(host.session->spawnedObject(playerId), nullptr);
    EXPECT_EQ(c2.session->spawnedObject(playerId), nullptr);
    ASSERT_NE(host.session->spawnedObject(vehicleId), nullptr);
    EXPECT_EQ(host.session->spawnedObject(vehicleId)->ownerClientId(), 0u);
    // The other client must follow both outcomes: its copy of the player object is gone and its
    // copy of the vehicle is back with client 0.
    EXPECT_EQ(c2.find(vehicleId)->ownerClientId(), 0u);
    EXPECT_TRUE(c2.rec.has("owner 1->0"));
    EXPECT_TRUE(c1.objects.empty());  // network-made copies are destroyed on shutdown
}

TEST_F(HostAndClients, NeverSpawnedObjectsAreLocalAndUnowned) {
    connect(c1);
    TestObject local(c1.rec);
    // Bound to a session but never spawned, so the object knows its role as client without having
    // a network identity.
    local.bindSession(c1.session.get());
    EXPECT_FALSE(local.bike.isSpawned());
    EXPECT_FALSE(local.bike.isOwner());
    // 0 is also the host's id, so the owner id alone does not tell whether an object is owned.
    // isOwner() above is false all the same.
    EXPECT_EQ(local.bike.ownerClientId(), 0u);
    EXPECT_TRUE(local.bike.isClient());
    EXPECT_FALSE(local.bike.isServer());
    // This value is written by the server only once the object is spawned. Before that a write
    // stays local and is allowed, which is how initial values are set.
    EXPECT_TRUE(local.bike.networkHealth.set(3));  // local write
    EXPECT_EQ(local.bike.networkHealth.value(), 3);
    // There is no spawned object to address on the server, so the call is refused.
    EXPECT_FALSE(local.bike.hornServerRpc());
    // Spawning is for the server only; an unregistered template is refused.
    EXPECT_FALSE(c1.session->spawn(local));
    TestObject stray(host.rec);
    // Replaces the registered template id that the TestObject constructor has set.
    stray.setTemplateId(999);
    EXPECT_FALSE(host.session->spawn(stray));
    EXPECT_TRUE(host.rec.has("is not registered"));
}

TEST_F(HostAndClients, DespawnWithAndWithoutDestroy) {
    connect(c1);
    TestObject& a = hostSpawn();
    TestObject& b = hostSpawn();
    step(4);
    ASSERT_EQ(c1.objects.size(), 2u);
    // Read before the despawn, which may destroy the object behind `b`.
    const NetworkObjectId bid = b.networkObjectId();
    // With false the host's object stays alive too, so `a` can still be used on the next line.
    ASSERT_TRUE(host.session->despawn(a, false));
    EXPECT_FALSE(a.isSpawned());
    ASSERT_TRUE(host.session->despawn(b, true));
    step(4);
    EXPECT_EQ(c1.session->spawnedObject(bid), nullptr);
    ASSERT_EQ(c1.objects.size(), 1u);  // the copy of `a` stays as a local object
    EXPECT_FALSE(c1.objects[0]->isSpawned());
    EXPECT_TRUE(c1.rec.has("despawn"));
}

// A raw peer that speaks the wire protocol directly, to send what a proper client never would.
class RawClient {
public:
    RawClient(LoopbackNetwork& n) : t_(n.createTransport()) {}
    // Follows the order a session would: wait for the transport's Connect event, then send the
    // approval request on that connection. The caller supplies step because the host has to run
    // for an answer to appear.
    void connect(HostAndClients& f, std::function<void()> step) {
        std::string err;
        t_->connect({.address = "host", .port = 1}, err);
        step();
        step();
        TransportEvent e;
        while (t_->poll(e))
            if (e.type == TransportEventType::Connect) conn_ = e.connection;
        Bytes req;
        ByteWriter(req).u32(0);  // empty approval payload
        sendMessage(MessageType::ConnectionRequest, req);
        for (int i = 0; i < 5; ++i) step();
        // Drops the events of the handshake, so alive() judges only what arrives afterwards.
        while (t_->poll(e)) {
        }
        (void)f;
    }
    // False once the server has closed the connection.
    bool alive() {
        // Polling removes an event from the queue, so a disconnect is remembered in gone_ and
        // later calls keep answering false.
        TransportEvent e;
        while (t_->poll(e))
            if (e.type == TransportEventType::Disconnect) gone_ = true;
        return conn_ != kInvalidConnection && !gone_;
    }
    void sendMessage(MessageType type, const Bytes& payload) {
        Bytes packet;
        appendMessage(packet, type, payload);
        sendRaw(packet);
    }
    // Sends the bytes without adding a frame, which allows packets that appendMessage would refuse
    // or could not express.
    void sendRaw(const Bytes& packet) {
        t_->send(conn_, 0, packet, Delivery::Reliable);
        t_->flush();
    }

private:
    std::unique_ptr<LoopbackTransport> t_;
    ConnectionId conn_ = kInvalidConnection;
    bool gone_ = false;
};

// A call is the packed object id, the packed behaviour index, the call id as four fixed bytes, and
// the arguments without a length of their own. Leftover argument bytes can therefore only be
// noticed when the call is decoded.
Bytes rpcPayload(NetworkObjectId id, std::uint64_t behaviour, RpcId rpc, const Bytes& args) {
    Bytes out;
    ByteWriter w(out);
    w.packed(id);
    w.packed(behaviour);
    w.u32(rpc);
    w.bytes(args);
    return out;
}

TEST_F(HostAndClients, ServerRefusesForgedAndMalformedInput) {
    connect(c1);
    TestObject& o = hostSpawn({.owner = 1});
    step(4);
    RawClient rogue(network);  // becomes client 2
    rogue.connect(*this, [this] { step(); });
    ASSERT_EQ(host.session->connectedClientIds().size(), 3u);
    const NetworkObjectId id = o.networkObjectId();
    Bytes dmg;
    ByteWriter(dmg).packedSigned(50);

    struct Case {
        const char* what;
        MessageType type;
        Bytes payload;
        const char* expectLog;
    };
    Bytes leanDelta;  // owner member 0 = 777.0f
    {
        ByteWriter w(leanDelta);
        w.packed(id);
        w.packed(0);
        // The mask has one bit per replicated member: 1 selects bit 0, netLean, and the 2 used
        // below selects bit 1, networkHealth.
        w.packed(1);
        w.f32(777.0f);
    }
    Bytes healthDelta;  // server member 1 from a client
    {
        ByteWriter w(healthDelta);
        w.packed(id);
        w.packed(0);
        w.packed(2);
        w.packedSigned(1);
    }
    // These messages all parse but ask for something that is not allowed or does not exist. The
    // server logs and drops them.
    const Case cases[] = {
        {"owner-only call from a non-owner", MessageType::ServerRpc,
         rpcPayload(id, 0, fnv1a32("Bike.HitServerRpc"), dmg), "refused: only the owner may call it"},
        {"unknown call id", MessageType::ServerRpc, rpcPayload(id, 0, 12345, {}), "unknown call id"},
        {"client call sent to the server", MessageType::ServerRpc, rpcPayload(id, 0, fnv1a32("Bike.SayClientRpc"), {}),
         "unknown call id"},
        {"unknown object", MessageType::ServerRpc, rpcPayload(999, 0, fnv1a32("Bike.HornServerRpc"), {}),
         "unknown object"},
        {"unknown behaviour", MessageType::ServerRpc, rpcPayload(id, 4, fnv1a32("Bike.HornServerRpc"), {}),
         "unknown behaviour"},
        {"trailing argument bytes", MessageType::ServerRpc, rpcPayload(id, 0, fnv1a32("Bike.HornServerRpc"), {1}),
         "malformed arguments"},
        {"values of an object it does not own", MessageType::Variables, leanDelta, "does not own it"},
        {"server-only call from a client", MessageType::ServerRpc,
         rpcPayload(id, 0, fnv1a32("Bike.ParkServerRpc"), {}), "refused: only the server may call it"},
    };
    for (const auto& c : cases) {
        network.advance(1.0);  // past the one-line-a-second hold on repeated lines
        host.rec.lines.clear();
        rogue.sendMessage(c.type, c.payload);
        step(3);
        EXPECT_TRUE(host.rec.has(c.expectLog)) << c.what;
        // A refused request must not cost the connection; only traffic that cannot be parsed does.
        EXPECT_TRUE(rogue.alive()) << c.what;
    }
    EXPECT_FALSE(host.rec.has("hit 50"));
    EXPECT_FALSE(host.rec.has("park from"));
    EXPECT_EQ(o.bike.netLean.value(), 0.0f);
    // The sender rule overrides the ownership flag: a non-owner may board.
    rogue.sendMessage(MessageType::ServerRpc, rpcPayload(id, 0, fnv1a32("Bike.BoardServerRpc"), {}));
    step(3);
    EXPECT_TRUE(host.rec.has("board from 2"));

    // Every-write values relayed at once keep the checks: a non-owner's and a non-finite one
    // go nowhere, the owner's good one reaches the other clients.
    TestObject& rogues = hostSpawn({.owner = 2});
    step(3);
    const auto steerDelta = [](NetworkObjectId object, float v) {
        Bytes out;
        ByteWriter w(out);
        w.packed(object);
        w.packed(0);
        // Bit 4 is netSteer, the fifth replicated member of Bike.
        w.packed(std::uint64_t{1} << 4);
        w.f32(v);
        return out;
    };
    const struct {
        const char* what;
        Bytes payload;
        const char* expectLog;
    } steers[] = {
        {"non-owner", steerDelta(id, 4.0f), "does not own it"},
        {"non-finite", steerDelta(rogues.networkObjectId(), std::nanf("")), "malformed Variables"},
        {"infinite", steerDelta(rogues.networkObjectId(), INFINITY), "malformed Variables"},
    };
    for (const auto& c : steers) {
        network.advance(1.0);
        host.rec.lines.clear();
        rogue.sendMessage(MessageType::Variables, c.payload);
        step(3);
        EXPECT_TRUE(host.rec.has(c.expectLog)) << c.what;
    }
    EXPECT_FALSE(c1.rec.has("steer "));
    // The same connection is used again, which shows that the refused values above did not end it.
    rogue.sendMessage(MessageType::Variables, steerDelta(rogues.networkObjectId(), 5.0f));
    step(6);
    EXPECT_TRUE(c1.rec.has("steer 0->5"));
    EXPECT_EQ(o.bike.netSteer.value(), 0.0f);

    // Fuzz: random mutations of valid messages never crash and never change state silently; a
    // mutation the server cannot parse sends the rogue away, and a new one takes its place.
    std::uint64_t seed = 99;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    // The mutations start from valid payloads, so many get past the first checks. The message type
    // is drawn separately, so a payload may also arrive under a type it was not made for.
    const Bytes seeds[] = {leanDelta, healthDelta, rpcPayload(id, 0, fnv1a32("Bike.HornServerRpc"), {})};
    const MessageType clientTypes[] = {MessageType::Variables, MessageType::ServerRpc, MessageType::TimeRequest};
    std::vector<std::unique_ptr<RawClient>> fuzzers;
    int sentAway = 0;
    for (int i = 0; i < 300; ++i) {
        // Replaces a fuzzer that was sent away. The first pass finds the list empty and adds 0 to
        // the count, since nobody has been sent away yet.
        if (fuzzers.empty() || !fuzzers.back()->alive()) {
            sentAway += !fuzzers.empty();
            fuzzers.push_back(std::make_unique<RawClient>(network));
            fuzzers.back()->connect(*this, [this] { step(); });
        }
        Bytes p = seeds[next() % 3];
        // The mask is between 1 and 255 and never 0, so the chosen byte is sure to change.
        p[next() % p.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        if (next() % 2) p.resize(next() % (p.size() + 1));
        fuzzers.back()->sendMessage(clientTypes[next() % 3], p);
        step();
    }
    step(3);
    // Without this the loop could pass even if no mutation ever led to a disconnect.
    EXPECT_GT(sentAway, 0);
    // The fuzzers own no object, so whatever their mutated values look like, none may be applied.
    EXPECT_EQ(o.bike.networkHealth.value(), 100);
    EXPECT_EQ(o.bike.netLean.value(), 0.0f);
    // Anyone may sound the horn, so a fuzzer's intact call is legitimate and logged under its own
    // id. Id 2 is the first rogue, which is still connected and sent no such call.
    EXPECT_FALSE(host.rec.has("horn from 2"));
}

// Traffic the server cannot parse sends the peer away on the first offence: its player object
// goes, the rest of its packet is never read, and honest clients carry on.
TEST_F(HostAndClients, ServerSendsAwayPeersWhoseTrafficDoesNotParse) {
    connect(c1);
    TestObject& shared = hostSpawn();
    const NetworkObjectId sharedId = shared.networkObjectId();
    const auto framed = [](MessageType type, const Bytes& payload) {
        Bytes packet;
        appendMessage(packet, type, payload);
        return packet;
    };
    // Dropping the last byte leaves a frame whose length announces one byte more than the packet
    // holds.
    Bytes cut = framed(MessageType::ServerRpc, rpcPayload(sharedId, 0, fnv1a32("Bike.HornServerRpc"), {}));
    cut.pop_back();
    // Built by hand because appendMessage refuses payloads above kMaxMessageBytes. The writer
    // continues after the type byte, and with a limit of SIZE_MAX it does not stop the oversized
    // body.
    Bytes oversize = {static_cast<std::uint8_t>(MessageType::ServerRpc)};
    {
        ByteWriter w(oversize, SIZE_MAX);
        w.packed(kMaxMessageBytes + 1);
        w.bytes(Bytes(kMaxMessageBytes + 1, 0));
    }
    Bytes request;
    ByteWriter(request).u32(0);
    Bytes nanTime;
    ByteWriter(nanTime).f64(std::nan(""));
    // In the raw packets the type byte is followed by a packed length: 0x09 with eight bytes
    // announces 2^60 bytes, and 0x01 is a length of 0. A time request is one eight-byte double, so
    // one byte is too short and nine leave one over.
    const struct {
        const char* what;
        Bytes packet;
        const char* expectLog;
    } cases[] = {
        {"frame cut short", cut, "truncated"},
        {"huge length", Bytes{static_cast<std::uint8_t>(MessageType::ServerRpc), 0x09, 0, 0, 0, 0, 0, 0, 0, 0x10},
         "truncated"},
        {"unknown type", Bytes{0x7F, 0x01}, "unknown type 127"},
        {"oversize message", oversize, "oversize"},
        {"truncated call header", framed(MessageType::ServerRpc, Bytes{0x11}), "truncated call header"},
        {"bad values header", framed(MessageType::Variables, {}), "bad Variables header"},
        {"bad time request", framed(MessageType::TimeRequest, Bytes{1}), "bad TimeRequest"},
        {"time request of NaN", framed(MessageType::TimeRequest, nanTime), "bad TimeRequest"},
        {"time request with trailing bytes", framed(MessageType::TimeRequest, Bytes(9, 0)), "bad TimeRequest"},
        {"a spawn sent to the server", framed(MessageType::Spawn, Bytes{1, 2, 3}), "is not accepted by the server"},
        {"a second approval request", framed(MessageType::ConnectionRequest, request), "second ConnectionRequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same log text, and a line repeated within a second would be
        // held back.
        network.advance(1.0);
        RawClient rogue(network);
        rogue.connect(*this, [this] { step(); });
        // The rogue of the previous case is gone from the list by now, so the last id is the new
        // one.
        const ClientId rogueId = host.session->connectedClientIds().back();
        const NetworkObjectId playerId = hostSpawn({.owner = rogueId, .playerObject = true}).networkObjectId();
        step(3);
        ASSERT_NE(c1.find(playerId), nullptr);
        host.rec.lines.clear();
        // The offence, then a call that must never run.
        Bytes packet = c.packet;
        const Bytes horn = framed(MessageType::ServerRpc, rpcPayload(sharedId, 0, fnv1a32("Bike.HornServerRpc"), {}));
        // The two unfinished frames stay alone: the horn's bytes would be taken as their missing
        // payload and, for the cut frame, complete it. In the other cases the horn is a valid
        // message, so its silence proves that reading stopped at the offence.
        if (c.packet != cut && c.packet[1] != 0x09) packet.insert(packet.end(), horn.begin(), horn.end());
        rogue.sendRaw(packet);
        step(6);
        EXPECT_TRUE(host.rec.has(c.expectLog));
        EXPECT_TRUE(host.rec.has("Sent away client " + std::to_string(rogueId)));
        EXPECT_FALSE(host.rec.has("horn from"));
        EXPECT_FALSE(rogue.alive());
        // Only the offender has left. The next case depends on this, since it takes the newest id
        // from the same list.
        EXPECT_EQ(host.session->connectedClientIds(), (std::vector<ClientId>{0, 1}));
        EXPECT_EQ(host.session->spawnedObject(playerId), nullptr);  // its player object went everywhere
        EXPECT_EQ(c1.find(playerId), nullptr);
    }
    EXPECT_NE(c1.find(sharedId), nullptr);
    EXPECT_TRUE(c1.session->isConnectedClient());
}

TEST(RpcRegistration, CollidingIdsWithinAClassAreRefused) {
    // The names differ and only the explicit id 77 is shared, so the collision is judged by id. No
    // session is needed, because registration happens while the members are constructed.
    struct Twin : NetworkBehaviourBase {
        ServerRpc<> a{*this, "Twin.A", {}, [](const RpcContext&) {}, 77};
        ServerRpc<> b{*this, "Twin.B", {}, [](const RpcContext&) {}, 77};
    } twin;
    ASSERT_EQ(twin.registrationErrors().size(), 1u);
    EXPECT_NE(twin.registrationErrors()[0].find("collides"), std::string::npos);
    // The first call keeps the id and the second is not registered. The problem is reported
    // through registrationErrors() and not thrown.
    EXPECT_EQ(twin.rpcs().size(), 1u);
}

}  // namespace
