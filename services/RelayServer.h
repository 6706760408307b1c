#pragma once

// The relay: a UDP (ENet) server that carries game traffic between a host and the clients that
// joined its allocation. A peer must bind with an allocation id and prove the allocation's key
// (challenge and mac); frames from unbound or forged peers are dropped. A peer that has not
// bound within the bind deadline is dropped, and each address may hold only so many peers.
// Runs on its own thread between start() and stop() (or destruction); allocations come from the
// Backend.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "services/Backend.h"

struct _ENetHost;

namespace services {

struct RelayServerDesc {
    std::string address = "127.0.0.1";  // bound and advertised in allocations
    std::uint16_t port = 0;             // 0: a free port
    std::size_t maxPeers = 512;
    std::size_t maxPeersPerAddress = 32;
    double bindDeadline = 5.0;  // seconds from connecting to a good bind
    std::uint32_t serviceTimeoutMs = 5;
    std::function<double()> clock;  // seconds; empty: a steady clock
};

class RelayServer {
public:
    RelayServer(Backend& backend, RelayServerDesc desc = {});
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool start(std::string& error);
    void stop();
    bool running() const { return thread_.joinable(); }
    std::uint16_t port() const { return port_; }
    // Frames dropped for a missing bind, a bad mac or an old sequence number.
    std::uint64_t droppedFrames() const { return dropped_.load(); }
    // Connected peers, bound or not, and peers dropped for missing the bind deadline.
    std::size_t peerCount() const { return peers_.load(); }
    std::uint64_t unboundDropped() const { return unboundDropped_.load(); }

private:
    struct State;
    void run();

    Backend& backend_;
    RelayServerDesc desc_;
    _ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::size_t> peers_{0};
    std::atomic<std::uint64_t> unboundDropped_{0};
    std::thread thread_;
};

}  // namespace services
