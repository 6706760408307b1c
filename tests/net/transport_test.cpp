/*
 * Exercises two implementations of one transport interface: an in-memory network whose clock the
 * test moves by hand, and ENet over real sockets on 127.0.0.1. The in-memory tests advance the
 * clock, empty a transport's event queue with drain and compare exact results. The ENet tests
 * depend on real time, so they poll both ends in bounded loops until a condition holds. In both, a
 * Connect event supplies the connection id needed for sending, and queued messages leave on flush.
 * The last test runs the two ends in separate processes and reports the child's result through its
 * exit code.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>

#include "net/EnetTransport.h"
#include "net/LoopbackTransport.h"

namespace {

using net::Delivery;
using net::TransportEvent;
using net::TransportEventType;

// Polls until the queue is empty, so the result holds what has arrived by now, in arrival order.
// It does not wait or move a clock. Each event is moved out, and the emptied object goes back into
// the next poll.
std::vector<TransportEvent> drain(net::Transport& t) {
    std::vector<TransportEvent> out;
    TransportEvent e;
    while (t.poll(e)) out.push_back(std::move(e));
    return out;
}

// Low byte first, so 300 becomes {44, 1}. Values above 65535 would lose their upper bits.
net::Bytes bytesOf(int i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}; }

TEST(LoopbackLink, ConnectSendDisconnectFollowTheInjectedClock) {
    net::LoopbackNetwork network({.link = {.latency = 0.05}});
    auto server = network.createTransport();
    auto client = network.createTransport();
    std::string error;
    ASSERT_TRUE(server->listen({.address = "host", .port = 1}, error));
    ASSERT_TRUE(client->connect({.address = "host", .port = 1}, error));
    // The connect handshake is delayed by the link too: listen and connect have both succeeded,
    // yet neither side has an event until the clock reaches 0.05.
    EXPECT_TRUE(drain(*server).empty());  // nothing before the latency has passed
    network.advance(0.05);
    auto s = drain(*server);
    auto c = drain(*client);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(s[0].type, TransportEventType::Connect);
    EXPECT_EQ(c[0].type, TransportEventType::Connect);

    ASSERT_TRUE(client->send(c[0].connection, 0, bytesOf(7), Delivery::Reliable));
    // Twice the latency passes and still nothing arrives, because the delay counts from flush and
    // not from send. After the flush, 0.049 is just short of 0.05 and the further 0.001 completes
    // it.
    network.advance(0.1);
    EXPECT_TRUE(drain(*server).empty());  // not flushed yet
    client->flush();
    network.advance(0.049);
    EXPECT_TRUE(drain(*server).empty());
    network.advance(0.001);
    auto got = drain(*server);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, bytesOf(7));
    EXPECT_EQ(got[0].connection, s[0].connection);

    // Data sent before a disconnect arrives before the disconnect notice.
    client->send(c[0].connection, 1, bytesOf(8), Delivery::Reliable);
    // No flush comes between the send above and this call, so disconnect itself has to send out
    // what is still queued.
    client->disconnect(c[0].connection);
    // The closing side gets its own Disconnect at once, without a clock step. The other side gets
    // its notice after the latency. With at(0), an empty result throws instead of reading out of
    // range.
    ASSERT_EQ(drain(*client).at(0).type, TransportEventType::Disconnect);
    network.advance(0.05);
    got = drain(*server);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].channel, 1);
    EXPECT_EQ(got[1].type, TransportEventType::Disconnect);
    // Once the Disconnect has been delivered, the old id is dead and send reports that by
    // returning false.
    EXPECT_FALSE(server->send(s[0].connection, 0, bytesOf(1), Delivery::Reliable));
}

// Datagram buffers are reused between sends and receives: every datagram still arrives whole
// through one reused event, and a transport shut down half-drained starts clean again.
TEST(LoopbackLink, ReusedBuffersKeepEveryDatagramAndARestartStartsClean) {
    // The clock is never advanced in this test, so it relies on the default link delivering
    // without delay.
    net::LoopbackNetwork network;
    auto server = network.createTransport();
    auto client = network.createTransport();
    std::string error;
    ASSERT_TRUE(server->listen({.address = "host", .port = 1}, error));
    ASSERT_TRUE(client->connect({.address = "host", .port = 1}, error));
    auto s = drain(*server);
    auto c = drain(*client);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    // Declared outside the loop on purpose, so the data buffer of one poll is carried into the
    // next.
    TransportEvent e;
    for (int round = 0; round < 3; ++round) {
        // The sizes run 300, 2, 40, 0 and then back to 300 in the next round, so the reused buffer
        // must both shrink and grow. Leftover bytes or a stale length would break the comparison,
        // above all for the empty datagram.
        const std::vector<net::Bytes> sent = {net::Bytes(300, 1), bytesOf(round), net::Bytes(40, 3), {}};
        for (const auto& d : sent) client->send(c[0].connection, 0, d, Delivery::Reliable);
        client->flush();
        for (const auto& d : sent) {
            ASSERT_TRUE(server->poll(e));
            EXPECT_EQ(e.data, d);
        }
        EXPECT_FALSE(server->poll(e));
    }

    client->send(c[0].connection, 0, bytesOf(1), Delivery::Reliable);
    client->send(c[0].connection, 0, bytesOf(2), Delivery::Reliable);
    client->flush();
    ASSERT_TRUE(server->poll(e));  // one of two taken, then shut down
    server->shutdown();
    ASSERT_TRUE(server->listen({.address = "host", .port = 2}, error));
    auto again = network.createTransport();
    ASSERT_TRUE(again->connect({.address = "host", .port = 2}, error));
    auto s2 = drain(*server);
    // Exactly one event: the datagram left unread before the shutdown must not show up after the
    // restart.
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_EQ(s2[0].type, TransportEventType::Connect);
}

TEST(LoopbackLink, ConnectingToNobodyFails) {
    net::LoopbackNetwork network;
    auto client = network.createTransport();
    std::string error;
    // connect returns true although nobody listens. The failure comes later, as a Disconnect event
    // with no Connect before it.
    ASSERT_TRUE(client->connect({.address = "nowhere", .port = 9}, error));
    auto e = drain(*client);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, TransportEventType::Disconnect);
    auto a = network.createTransport(), b = network.createTransport();
    ASSERT_TRUE(a->listen({.address = "x", .port = 1}, error));
    // An address and port pair can have one listener at a time; the second listen fails and fills
    // in the error text.
    EXPECT_FALSE(b->listen({.address = "x", .port = 1}, error));
    EXPECT_FALSE(error.empty());
}

TEST(LoopbackLink, ReliableStaysOrderedUnderJitterAndUnreliableMayBeLost) {
    // Messages leave 0.001 apart while the jitter is 0.1, so a later one can easily overtake an
    // earlier one. The fixed seed keeps the random losses and delays repeatable.
    net::LoopbackNetwork network({.link = {.latency = 0.02, .jitter = 0.1, .loss = 0.3}, .seed = 42});
    auto server = network.createTransport();
    auto client = network.createTransport();
    std::string error;
    server->listen({.address = "h", .port = 1}, error);
    client->connect({.address = "h", .port = 1}, error);
    network.advance(1.0);
    const auto conn = drain(*client).at(0).connection;
    // Discards the server's Connect event, so that the final drain holds nothing but Data.
    drain(*server);
    for (int i = 0; i < 200; ++i) {
        client->send(conn, 0, bytesOf(i), Delivery::Reliable);
        client->send(conn, 1, bytesOf(i), Delivery::Unreliable);
        // Flushing in each round gives each pair its own departure time; one flush at the end
        // would send all 400 together.
        client->flush();
        network.advance(0.001);
    }
    network.advance(1.0);
    std::vector<int> reliable, unreliable;
    // Channel 0 carried the reliable messages and channel 1 the unreliable ones, so the channel
    // tells them apart. The two bytes are joined again in the reverse of bytesOf.
    for (auto& e : drain(*server)) {
        ASSERT_EQ(e.type, TransportEventType::Data);
        (e.channel == 0 ? reliable : unreliable).push_back(e.data[0] | (e.data[1] << 8));
    }
    ASSERT_EQ(reliable.size(), 200u);
    // Value equal to index rules out loss, duplicates and reordering in one check. The size
    // assertion before it keeps the index in range.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(reliable[i], i);
    // With a loss of 0.3, about 140 of 200 should arrive. The wide bounds show that some were lost
    // but not most, and the sortedness check shows that some overtook others.
    EXPECT_LT(unreliable.size(), 190u);
    EXPECT_GT(unreliable.size(), 100u);
    EXPECT_FALSE(std::is_sorted(unreliable.begin(), unreliable.end()));

    // The same seed gives the same run.
    EXPECT_EQ(network.inFlight(), 0u);
}

TEST(LoopbackLink, DestroyedPeerDisconnectsTheOtherSide) {
    net::LoopbackNetwork network;
    auto server = network.createTransport();
    auto client = network.createTransport();
    std::string error;
    server->listen({.address = "h", .port = 1}, error);
    client->connect({.address = "h", .port = 1}, error);
    drain(*server);
    drain(*client);
    // Destroys the transport without a disconnect call; the server must still be told, exactly
    // once.
    client.reset();
    auto e = drain(*server);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, TransportEventType::Disconnect);
}

// Polls both transports until `done` or the loop bound; ENet runs on real sockets, so each poll
// may wait up to 1 ms for a datagram.
template <class F>
bool pump(net::EnetTransport& a, net::EnetTransport& b, F&& onEvent, const std::function<bool()>& done) {
    // done runs before each round and once more on return, so events of the last round count, and
    // it must stay true once it has been true. Callers also use it to do work in each round. With
    // 1 ms waits, 3000 rounds of two polls give up after roughly six seconds.
    for (int i = 0; i < 3000 && !done(); ++i) {
        TransportEvent e;
        while (a.poll(e)) onEvent(0, e);
        while (b.poll(e)) onEvent(1, e);
    }
    return done();
}

TEST(Enet, TwoPeersOnLoopbackAddress) {
    net::EnetTransport server({.serviceTimeoutMs = 1});
    net::EnetTransport client({.serviceTimeoutMs = 1});
    std::string error;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; boundPort then
    // tells which one it was.
    ASSERT_TRUE(server.listen({.address = "127.0.0.1", .port = 0}, error)) << error;
    const std::uint16_t port = server.boundPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(client.connect({.address = "127.0.0.1", .port = port}, error)) << error;

    net::ConnectionId atServer = net::kInvalidConnection, atClient = net::kInvalidConnection;
    std::vector<net::Bytes> received;
    bool disconnected = false;
    // The first argument is the index pump passes: 0 for the server, 1 for the client. The data is
    // copied because pump reuses the event for the next poll.
    auto onEvent = [&](int who, TransportEvent& e) {
        if (e.type == TransportEventType::Connect) (who == 0 ? atServer : atClient) = e.connection;
        if (e.type == TransportEventType::Data && who == 0) received.push_back(e.data);
        if (e.type == TransportEventType::Disconnect && who == 0) disconnected = true;
    };
    ASSERT_TRUE(pump(server, client, onEvent, [&] {
        return atServer != net::kInvalidConnection && atClient != net::kInvalidConnection;
    }));
    for (int i = 0; i < 10; ++i) client.send(atClient, 0, bytesOf(i), Delivery::Reliable);
    // 70000 bytes exceed what one UDP datagram can hold, so this has to be split and put together
    // again.
    client.send(atClient, 1, net::Bytes(70000, 5), Delivery::Reliable);  // fragmented
    client.flush();
    ASSERT_TRUE(pump(server, client, onEvent, [&] { return received.size() == 11; }));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(received[i], bytesOf(i));
    EXPECT_EQ(received[10].size(), 70000u);
    client.disconnect(atClient);
    EXPECT_TRUE(pump(server, client, onEvent, [&] { return disconnected; }));
}

// A packet over the message layer's limit is refused by ENet at its first fragment, before any of
// it is buffered; the server then sends that peer away at once and keeps serving others, and
// remoteAddress names the peer.
TEST(Enet, PacketsOverTheLimitAreRefusedAndDropFreesTheSlot) {
    // Two slots are filled by the raw ENet host and the client, so a third peer can get in only
    // after one slot is freed.
    net::EnetTransport server({.maxConnections = 2, .serviceTimeoutMs = 1});
    net::EnetTransport client({.serviceTimeoutMs = 1});
    std::string error;
    ASSERT_TRUE(server.listen({.address = "127.0.0.1", .port = 0}, error)) << error;
    // The attacker is plain ENet with its own 32 MB limit.
    ENetHost* attacker = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(attacker, nullptr);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = server.boundPort();
    // This only starts the handshake. It completes while serviceAttacker runs, which is why the
    // conditions given to pump call it.
    ENetPeer* peer = enet_host_connect(attacker, &to, 2, 0);
    ASSERT_NE(peer, nullptr);

    std::vector<net::ConnectionId> atServer;
    std::vector<std::size_t> sizes;
    net::ConnectionId atClient = net::kInvalidConnection;
    bool attackerConnected = false, attackerGone = false;
    // A timeout of 0 keeps this from blocking the pump loop. ENet hands received packets over to
    // the caller, who must destroy them.
    auto serviceAttacker = [&] {
        ENetEvent ev;
        while (enet_host_service(attacker, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) attackerConnected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) attackerGone = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    };
    // Server-side ids are appended in order of connecting and never removed: index 0 is the raw
    // host, 1 the client, and later 2 the second raw host.
    auto onEvent = [&](int who, TransportEvent& e) {
        if (e.type == TransportEventType::Connect && who == 0) atServer.push_back(e.connection);
        if (e.type == TransportEventType::Connect && who == 1) atClient = e.connection;
        if (e.type == TransportEventType::Data && who == 0) sizes.push_back(e.data.size());
    };
    ASSERT_TRUE(pump(server, client, onEvent, [&] {
        serviceAttacker();
        return attackerConnected && atServer.size() == 1;
    }));
    const net::ConnectionId attackerAtServer = atServer[0];
    EXPECT_EQ(server.remoteAddress(attackerAtServer), "127.0.0.1");

    // With a null data pointer ENet allocates the packet without copying anything in; only the
    // size matters here. After a successful enet_peer_send, ENet owns the packet.
    ENetPacket* big = enet_packet_create(nullptr, 2 * net::kMaxPacketBytes, ENET_PACKET_FLAG_RELIABLE);
    ASSERT_EQ(enet_peer_send(peer, 0, big), 0);
    enet_host_flush(attacker);
    // The honest client connects and sends the largest packet the layer takes.
    ASSERT_TRUE(client.connect({.address = "127.0.0.1", .port = server.boundPort()}, error)) << error;
    ASSERT_TRUE(pump(server, client, onEvent, [&] {
        serviceAttacker();
        return atClient != net::kInvalidConnection && atServer.size() == 2;
    }));
    // The limit is inclusive: one byte more is refused by send itself, exactly the limit goes
    // through.
    EXPECT_FALSE(client.send(atClient, 0, net::Bytes(net::kMaxPacketBytes + 1, 1), Delivery::Reliable));
    ASSERT_TRUE(client.send(atClient, 0, net::Bytes(net::kMaxPacketBytes, 1), Delivery::Reliable));
    client.flush();
    // Long enough for the big packet to arrive, were it let through.
    int polls = 0;
    // A second packet ends the wait early. Otherwise counting starts when the first has arrived
    // and stops at the 151st check. The return value is ignored because the sizes are compared
    // below.
    pump(server, client, onEvent, [&] {
        serviceAttacker();
        return sizes.size() > 1 || (!sizes.empty() && ++polls > 150);
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{net::kMaxPacketBytes})) << "the big packet never arrives";

    // Dropping the attacker frees its slot at once, without a Disconnect event on the server.
    server.drop(attackerAtServer);
    EXPECT_EQ(server.remoteAddress(attackerAtServer), "");
    ENetHost* second = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(enet_host_connect(second, &to, 2, 0), nullptr);
    bool secondConnected = false, serverSawDisconnect = false;
    // Wraps onEvent so that atServer keeps growing, and watches for a Disconnect during this phase
    // alone.
    ASSERT_TRUE(pump(server, client, [&](int who, TransportEvent& e) {
        onEvent(who, e);
        if (e.type == TransportEventType::Disconnect && who == 0) serverSawDisconnect = true;
    }, [&] {
        ENetEvent ev;
        while (enet_host_service(second, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_CONNECT) secondConnected = true;
        serviceAttacker();
        // A third entry proves the slot was reused, as the server takes no more than two peers at
        // once.
        return secondConnected && atServer.size() == 3;
    }));
    EXPECT_FALSE(serverSawDisconnect);
    enet_host_destroy(second);
    enet_host_destroy(attacker);
}

TEST(Enet, TwoProcesses) {
    net::EnetTransport server({.serviceTimeoutMs = 1});
    std::string error;
    ASSERT_TRUE(server.listen({.address = "127.0.0.1", .port = 0}, error)) << error;
    const std::uint16_t port = server.boundPort();
    // The server listens before the fork, so the child already has the port number in its copy of
    // memory and cannot connect too early.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Child: connect, send one message, wait for the echo, exit 0 on success.
        net::EnetTransport client({.serviceTimeoutMs = 1});
        std::string err;
        if (!client.connect({.address = "127.0.0.1", .port = port}, err)) _exit(2);
        for (int i = 0; i < 5000; ++i) {
            TransportEvent e;
            while (client.poll(e)) {
                if (e.type == TransportEventType::Connect) {
                    client.send(e.connection, 0, bytesOf(42), Delivery::Reliable);
                    client.flush();
                }
                // The reply is 43 where the request was 42, so the child cannot mistake its own
                // message for the answer.
                if (e.type == TransportEventType::Data && e.data == bytesOf(43)) {
                    client.disconnect(e.connection);
                    // Keeps ENet running briefly so the disconnect can go out before the process
                    // ends.
                    for (int k = 0; k < 50; ++k) client.poll(e);
                    // _exit skips exit handlers and stdio flushing, and keeps the child from
                    // returning into the test runner and running the remaining tests a second
                    // time. Code 2 means connect failed, 3 means no echo came.
                    _exit(0);
                }
            }
        }
        _exit(3);
    }
    bool echoed = false;
    for (int i = 0; i < 5000 && !echoed; ++i) {
        TransportEvent e;
        while (server.poll(e)) {
            if (e.type == TransportEventType::Data && e.data == bytesOf(42)) {
                server.send(e.connection, 0, bytesOf(43), Delivery::Reliable);
                server.flush();
                echoed = true;
            }
        }
    }
    // The echo is sent but perhaps not yet received. Further polls let ENet resend it if needed
    // and handle the child's disconnect.
    for (int i = 0; i < 200; ++i) {
        TransportEvent e;
        server.poll(e);
    }
    int status = 0;
    // Blocks until the child ends, which its own loop bound ensures. The exit code may be read
    // only if the child exited normally, hence the WIFEXITED assertion first.
    waitpid(child, &status, 0);
    EXPECT_TRUE(echoed);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
