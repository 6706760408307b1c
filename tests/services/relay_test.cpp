// Game traffic through the relay between a host and clients on loopback addresses.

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

INSTANTIATE_TEST_SUITE_P(Services, Relay, ::testing::Values(Kind::Embedded, Kind::Daemon),
                         [](const auto& info) { return std::string(kindName(info.param)); });

}  // namespace
