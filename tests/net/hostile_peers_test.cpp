// Cheap attacks on a dedicated server, run over the loopback transport with an injected clock:
// a flood packet from a peer that was never approved, idle peers that hold every slot, many
// connections from one address and a flood of refused calls. After each, an honest client must
// still get in quickly, the server's memory must not grow with the attack and its log must stay
// short.

#include <gtest/gtest.h>
#include <malloc.h>

#include "engine/util/Log.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkSession.h"

namespace {

using namespace net;

constexpr double kFrame = 1.0 / 60.0;
constexpr std::size_t kSlots = 64;

std::size_t heapInUse() { return mallinfo2().uordblks; }

// A peer that speaks the wire protocol by hand.
class RawPeer {
public:
    RawPeer(LoopbackNetwork& n, std::string address) : t_(n.createTransport(std::move(address))) {}
    void connect() {
        std::string err;
        t_->connect({.address = "server", .port = 1}, err);
    }
    // Takes the connect and disconnect notices that have arrived.
    void poll() {
        TransportEvent e;
        while (t_->poll(e)) {
            if (e.type == TransportEventType::Connect) conn_ = e.connection;
            if (e.type == TransportEventType::Disconnect) gone_ = true;
        }
    }
    bool connected() {
        poll();
        return conn_ != kInvalidConnection && !gone_;
    }
    void send(const Bytes& packet) {
        poll();
        t_->send(conn_, 0, packet, Delivery::Reliable);
        t_->flush();
    }
    void sendMessage(MessageType type, const Bytes& payload) {
        Bytes packet;
        appendMessage(packet, type, payload);
        send(packet);
    }
    void requestApproval() {
        Bytes req;
        ByteWriter(req).u32(0);
        sendMessage(MessageType::ConnectionRequest, req);
    }

private:
    std::unique_ptr<LoopbackTransport> t_;
    ConnectionId conn_ = kInvalidConnection;
    bool gone_ = false;
};

class HostilePeers : public testing::Test {
protected:
    LoopbackNetwork network{LoopbackDesc{.link = {.latency = 0.02}, .seed = 7, .maxConnections = kSlots}};
    engine::Log log{{.console = false, .captureLimit = 0}};  // every line, to count them
    NetworkSession server{SessionDesc{
        .transport = network.createTransport(),
        .clock = [this] { return network.time(); },
        .log = [this](LogLevel level, std::string_view t) { log.write(static_cast<engine::LogLevel>(level), t); },
    }};
    std::unique_ptr<NetworkSession> honest;

    void SetUp() override {
        ASSERT_TRUE(server.startServer({.address = "server", .port = 1}));
        log.clear();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            server.receive();
            if (honest) honest->receive();
            server.flush();
            if (honest) honest->flush();
            network.advance(kFrame);
        }
    }

    // Starts an honest client and returns the frames until it is approved (-1: refused or never).
    int framesToApproval(int limit = 600) {
        honest = std::make_unique<NetworkSession>(SessionDesc{
            .transport = network.createTransport("192.168.0.10"),
            .clock = [this] { return network.time(); },
        });
        bool failed = false;
        honest->onConnectionFailed.add([&](const std::string&) { failed = true; });
        if (!honest->startClient({.address = "server", .port = 1})) return -1;
        for (int frame = 1; frame <= limit && !failed; ++frame) {
            step();
            if (honest->isConnectedClient()) return frame;
        }
        return -1;
    }

    std::size_t approvedClients() const { return server.connectedClientIds().size(); }
};

// One packet of 16 MB of two-byte messages from a peer that never asked for approval, while 63
// idle peers hold the other slots: the sender goes at its first message, the idle ones at the
// deadline, and an honest client then gets in within a second.
TEST_F(HostilePeers, FloodPacketAndIdlePeersLeaveTheServerAnsweringAnHonestClient) {
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (std::size_t k = 0; k + 1 < kSlots; ++k) {
        idle.push_back(std::make_unique<RawPeer>(network, "10.0." + std::to_string(k / 200) + "." + std::to_string(k % 200)));
        idle.back()->connect();
    }
    RawPeer flooder(network, "10.9.9.9");
    flooder.connect();
    step(3);
    ASSERT_TRUE(flooder.connected());
    for (auto& p : idle) ASSERT_TRUE(p->connected());
    EXPECT_EQ(framesToApproval(30), -1) << "every slot is taken";

    const std::size_t heapBefore = heapInUse();
    {
        Bytes flood(16u << 20);
        for (std::size_t i = 0; i + 1 < flood.size(); i += 2) {
            flood[i] = static_cast<std::uint8_t>(MessageType::Variables);
            flood[i + 1] = 0x01;  // packed length 0
        }
        flooder.send(flood);
    }
    step(6);
    EXPECT_FALSE(flooder.connected());
    EXPECT_TRUE(log.contains("Sent away connection"));
    EXPECT_TRUE(log.contains("Variables before approval"));
    EXPECT_LT(heapInUse(), heapBefore + (1u << 20)) << "the flood left memory behind";
    EXPECT_LE(log.lines().size(), 2u);

    // The idle peers go at the deadline, five seconds after they connected.
    while (network.time() < 4.9) step();
    for (auto& p : idle) EXPECT_TRUE(p->connected());
    while (network.time() < 5.1) step();
    for (auto& p : idle) EXPECT_FALSE(p->connected());
    EXPECT_TRUE(log.contains("no approval request within 5 s"));

    const int frames = framesToApproval();
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 60) << "approved within a second of the attack ending";
    EXPECT_EQ(approvedClients(), 1u);
    EXPECT_LE(log.lines().size(), kSlots + 8) << "one line per peer sent away, a few more";
    EXPECT_EQ(server.stats().connectionsRejected, kSlots);
}

// Peers that ask for approval in time keep their slot; a refused peer cannot ask again.
TEST_F(HostilePeers, TheDeadlineSparesApprovedPeersAndRefusalsAreFinal) {
    int asked = 0;
    server.approval = [&](ClientId, std::span<const std::uint8_t>) {
        return ApprovalResult{.approved = ++asked == 1, .reason = "cheio"};
    };
    RawPeer good(network, "10.0.0.1"), refused(network, "10.0.0.2");
    good.connect();
    refused.connect();
    step(3);
    good.requestApproval();
    refused.requestApproval();
    step(3);
    refused.requestApproval();  // again, before its connection is gone
    step(600);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(good.connected());
    EXPECT_FALSE(refused.connected());
    EXPECT_EQ(approvedClients(), 1u);
}

// One address holds at most maxConnectionsPerAddress connections; others still get in.
TEST_F(HostilePeers, ConnectionsPerAddressAreLimited) {
    std::vector<std::unique_ptr<RawPeer>> same;
    for (int k = 0; k < 10; ++k) {
        same.push_back(std::make_unique<RawPeer>(network, "10.1.1.1"));
        same.back()->connect();
    }
    step(6);
    int connected = 0;
    for (auto& p : same) connected += p->connected();
    EXPECT_EQ(connected, 8);
    EXPECT_TRUE(log.contains("too many connections from 10.1.1.1"));
    EXPECT_EQ(log.lines().size(), 1u) << "the second refusal is held back";
    const int frames = framesToApproval();
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 60);
    // A slot the address gave back can be taken again.
    same.front().reset();
    step(6);
    RawPeer again(network, "10.1.1.1");
    again.connect();
    step(6);
    EXPECT_TRUE(again.connected());
}

// An approved peer flooding calls the server refuses costs one line a second, with a count of
// the lines held back; another peer's line still shows at once.
TEST_F(HostilePeers, RepeatedRefusalsAreHeldToOneLineASecondPerPeer) {
    RawPeer a(network, "10.0.0.1"), b(network, "10.0.0.2");
    for (RawPeer* p : {&a, &b}) p->connect();
    step(3);
    for (RawPeer* p : {&a, &b}) p->requestApproval();
    step(3);
    ASSERT_EQ(approvedClients(), 2u);
    log.clear();

    Bytes call;  // a call to an object that does not exist
    {
        ByteWriter w(call);
        w.packed(999);
        w.packed(0);
        w.u32(12345);
    }
    Bytes packet;
    std::size_t calls = 0;
    while (packet.size() + call.size() + 2 <= kMaxPacketBytes) {
        appendMessage(packet, MessageType::ServerRpc, call);
        ++calls;
    }
    a.send(packet);
    step(3);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("call to unknown object 999"));
    b.sendMessage(MessageType::ServerRpc, call);
    step(3);
    EXPECT_EQ(log.lines().size(), 2u) << "the other peer's line is not held back";

    network.advance(1.0);
    a.sendMessage(MessageType::ServerRpc, call);
    step(3);
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines().back().text.find("(" + std::to_string(calls - 1) + " similar lines suppressed)"),
              std::string::npos)
        << log.lines().back().text;
    EXPECT_TRUE(a.connected() && b.connected());
    EXPECT_EQ(server.stats().messagesDropped, calls + 2);
}

}  // namespace
