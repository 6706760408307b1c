// Game traffic through the relay between a host and clients on loopback addresses.

#include <enet/enet.h>

#include <functional>

#include "Support.h"
#include "services/RelayTransport.h"

using namespace services;
using namespace services::testing;

namespace {

using Events = std::vector<net::TransportEvent>;

// Polls every transport until `done` holds (bounded: the relay runs on real sockets).
bool pumpUntil(std::vector<std::pair<RelayTransport*, Events*>> peers, const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
        for (auto& [t, events] : peers) {
            net::TransportEvent e;
            while (t->poll(e)) events->push_back(e);
            t->flush();
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool has(const Events& events, net::TransportEventType type, std::size_t count = 1) {
    std::size_t n = 0;
    for (const auto& e : events) n += e.type == type;
    return n >= count;
}

class Relay : public ::testing::TestWithParam<Kind> {
protected:
    ServiceUnderTest service{GetParam()};
    Peer host = service.ready("host");
    Allocation allocation = await(*host.world, host.services->createAllocation(2));
    std::string code = await(*host.world, host.services->getJoinCode(allocation.allocationId));

    JoinAllocation join(Peer& p) { return await(*p.world, p.services->joinAllocation(code)); }
};

TEST_P(Relay, HostAndTwoClientsExchangeTraffic) {
    RelayTransport hostT;
    hostT.setHostRelayData(hostRelayData(allocation, true));
    std::string error;
    ASSERT_TRUE(hostT.listen({}, error)) << error;
    Events hostEvents, aEvents, bEvents;
    ASSERT_TRUE(pumpUntil({{&hostT, &hostEvents}}, [&] { return hostT.bound(); }));

    Peer a = service.ready("a"), b = service.ready("b");
    RelayTransport aT, bT;
    aT.setClientRelayData(clientRelayData(join(a)));
    bT.setClientRelayData(clientRelayData(join(b), true));
    ASSERT_TRUE(aT.connect({}, error)) << error;
    ASSERT_TRUE(bT.connect({}, error)) << error;
    auto all = std::vector<std::pair<RelayTransport*, Events*>>{
        {&hostT, &hostEvents}, {&aT, &aEvents}, {&bT, &bEvents}};
    ASSERT_TRUE(pumpUntil(all, [&] {
        return has(hostEvents, net::TransportEventType::Connect, 2) &&
               has(aEvents, net::TransportEventType::Connect) &&
               has(bEvents, net::TransportEventType::Connect);
    }));
    // A third client is refused: the allocation was made for two connections.
    Peer c = service.ready("c");
    EXPECT_EQ(failureOf(*c.world, c.services->joinAllocation(code)), Reason::LobbyFull);

    const std::vector<std::uint8_t> ping = {1, 2, 3}, pong = {9, 8};
    ASSERT_TRUE(aT.send(RelayTransport::kHostConnection, 1, ping, net::Delivery::Reliable));
    ASSERT_TRUE(pumpUntil(all, [&] { return has(hostEvents, net::TransportEventType::Data); }));
    const auto& got = hostEvents.back();
    EXPECT_EQ(got.data, ping);
    EXPECT_EQ(got.channel, 1);
    net::ConnectionId aOnHost = got.connection;
    ASSERT_TRUE(hostT.send(aOnHost, 0, pong, net::Delivery::Unreliable));
    ASSERT_TRUE(pumpUntil(all, [&] { return has(aEvents, net::TransportEventType::Data); }));
    EXPECT_EQ(aEvents.back().data, pong);
    EXPECT_FALSE(has(bEvents, net::TransportEventType::Data));  // only the addressed client hears it

    bT.shutdown();
    ASSERT_TRUE(pumpUntil(all, [&] { return has(hostEvents, net::TransportEventType::Disconnect); }));
    EXPECT_NE(hostEvents.back().connection, aOnHost);
    hostT.shutdown();
    ASSERT_TRUE(pumpUntil(all, [&] { return has(aEvents, net::TransportEventType::Disconnect); }));
    EXPECT_EQ(hostT.droppedFrames() + aT.droppedFrames(), 0u);
    aT.shutdown();
    EXPECT_TRUE(pumpUntil(all, [&] { return service.relay().peerCount() == 0; }));  // every slot given back
}

TEST_P(Relay, BindWithAWrongKeyIsRefused) {
    RelayTransport hostT;
    hostT.setHostRelayData(hostRelayData(allocation));
    std::string error;
    ASSERT_TRUE(hostT.listen({}, error));
    Events hostEvents, intruderEvents;
    ASSERT_TRUE(pumpUntil({{&hostT, &hostEvents}}, [&] { return hostT.bound(); }));

    Peer a = service.ready("a");
    RelayData forged = clientRelayData(join(a));
    forged.key[0] ^= 0x5A;
    RelayTransport intruder;
    intruder.setClientRelayData(forged);
    ASSERT_TRUE(intruder.connect({}, error));
    ASSERT_TRUE(pumpUntil({{&hostT, &hostEvents}, {&intruder, &intruderEvents}},
                          [&] { return has(intruderEvents, net::TransportEventType::Disconnect); }));
    EXPECT_FALSE(intruder.bound());
    EXPECT_NE(intruder.lastError().find("refused"), std::string::npos) << intruder.lastError();
    EXPECT_FALSE(intruder.send(RelayTransport::kHostConnection, 0, std::vector<std::uint8_t>{1},
                               net::Delivery::Reliable));
    EXPECT_FALSE(has(hostEvents, net::TransportEventType::Connect));

    // A host allocation id with a made-up key is refused the same way.
    RelayData fake = hostRelayData(allocation);
    fake.key.assign(32, 7);
    RelayTransport impostor;
    impostor.setHostRelayData(fake);
    ASSERT_TRUE(impostor.listen({}, error));
    ASSERT_TRUE(pumpUntil({{&impostor, &intruderEvents}}, [&] { return !impostor.lastError().empty(); }));
    EXPECT_FALSE(impostor.bound());
}

// 512 peers that connect and never bind: the relay lets one address hold only a few, drops them
// at the bind deadline, and then carries an honest game.
TEST_P(Relay, PeersThatNeverBindAreCappedPerAddressAndDroppedAtTheDeadline) {
    ASSERT_EQ(enet_initialize(), 0);
    ENetHost* attacker = enet_host_create(nullptr, 512, 1, 0, 0);
    ASSERT_TRUE(attacker);
    ENetAddress relayAddress{};
    enet_address_set_host_ip(&relayAddress, "127.0.0.1");
    relayAddress.port = allocation.relayServer.port;
    for (int i = 0; i < 512; ++i) ASSERT_TRUE(enet_host_connect(attacker, &relayAddress, 1, 0));
    int connected = 0, disconnected = 0;
    auto serviceAttacker = [&](int ms) {
        for (int i = 0; i < ms; ++i) {
            ENetEvent ev;
            while (enet_host_service(attacker, &ev, 0) > 0) {
                connected += ev.type == ENET_EVENT_TYPE_CONNECT;
                disconnected += ev.type == ENET_EVENT_TYPE_DISCONNECT;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto cap = static_cast<int>(RelayServerDesc{}.maxPeersPerAddress);
    for (int i = 0; i < 3000 && connected < cap; i += 10) serviceAttacker(10);
    serviceAttacker(200);  // time for any more to get in
    EXPECT_EQ(connected, cap);
    EXPECT_EQ(service.relay().peerCount(), static_cast<std::size_t>(cap));
    // The refused ones stop trying; the accepted ones sit idle past the bind deadline.
    for (std::size_t i = 0; i < attacker->peerCount; ++i)
        if (attacker->peers[i].state != ENET_PEER_STATE_CONNECTED) enet_peer_reset(&attacker->peers[i]);
    service.now += RelayServerDesc{}.bindDeadline + 1;
    for (int i = 0; i < 2000 && disconnected < connected; i += 10) serviceAttacker(10);
    EXPECT_EQ(disconnected, connected);
    EXPECT_EQ(service.relay().unboundDropped(), static_cast<std::uint64_t>(connected));
    enet_host_destroy(attacker);
    enet_deinitialize();

    RelayTransport hostT, clientT;
    hostT.setHostRelayData(hostRelayData(allocation));
    std::string error;
    ASSERT_TRUE(hostT.listen({}, error)) << error;
    Events hostEvents, clientEvents;
    ASSERT_TRUE(pumpUntil({{&hostT, &hostEvents}}, [&] { return hostT.bound(); }));
    Peer a = service.ready("a");
    clientT.setClientRelayData(clientRelayData(join(a)));
    ASSERT_TRUE(clientT.connect({}, error)) << error;
    auto all = std::vector<std::pair<RelayTransport*, Events*>>{{&hostT, &hostEvents}, {&clientT, &clientEvents}};
    ASSERT_TRUE(pumpUntil(all, [&] { return has(clientEvents, net::TransportEventType::Connect); }));
    // Bound peers are not held to the bind deadline, nor their allocations to the bind timeout.
    service.now += BackendDesc{}.allocationBindTimeout + 1;
    service.backend().lobbyCount();  // runs the expiry sweep
    ASSERT_TRUE(clientT.send(RelayTransport::kHostConnection, 1, std::vector<std::uint8_t>{7}, net::Delivery::Reliable));
    ASSERT_TRUE(pumpUntil(all, [&] { return has(hostEvents, net::TransportEventType::Data); }));
    EXPECT_EQ(hostEvents.back().data, std::vector<std::uint8_t>{7});
    EXPECT_FALSE(has(clientEvents, net::TransportEventType::Disconnect));
}

INSTANTIATE_TEST_SUITE_P(Services, Relay, ::testing::Values(Kind::Embedded, Kind::Daemon),
                         [](const auto& info) { return std::string(kindName(info.param)); });

}  // namespace
