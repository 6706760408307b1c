#pragma once

// In-process transport: several peers of one process exchange packets through a shared
// LoopbackNetwork, with optional latency, jitter and loss drawn from a seed. Time is whatever the
// owner sets with advance()/setTime(); nothing reads the wall clock.
//
// Delivery: reliable packets (and connect/disconnect notices) arrive in send order per
// direction, never lost; unreliable packets may be lost and, with jitter, reordered. Sends wait
// in the sender's queue until flush(). The network must outlive its transports.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <vector>

#include "net/Transport.h"

namespace net {

struct LinkConditions {
    double latency = 0.0;  // seconds, one way
    double jitter = 0.0;   // extra delay, uniform in [0, jitter)
    double loss = 0.0;     // probability an unreliable packet is dropped
};

struct LoopbackDesc {
    LinkConditions link{};
    std::uint64_t seed = 1;
    std::size_t channels = 2;
    // Connections one listener holds at a time (0: no limit); a connect to a full listener fails
    // as if nobody listened.
    std::size_t maxConnections = 0;
    // Largest packet send() takes (0: any size, so tests can send what no real link would).
    std::size_t maxPacketBytes = 0;
};

class LoopbackTransport;

class LoopbackNetwork {
public:
    explicit LoopbackNetwork(LoopbackDesc desc = {});
    ~LoopbackNetwork();
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    // `address` is what the listener's remoteAddress() reports for this peer's connections
    // ("" = unknown).
    std::unique_ptr<LoopbackTransport> createTransport(std::string address = {});

    void advance(double seconds) { now_ += seconds; }
    void setTime(double seconds) { now_ = seconds; }
    double time() const { return now_; }
    void setConditions(const LinkConditions& link) { desc_.link = link; }
    void setMaxPacketBytes(std::size_t bytes) { desc_.maxPacketBytes = bytes; }
    const LoopbackDesc& desc() const { return desc_; }
    // Packets sent but not yet delivered.
    std::size_t inFlight() const { return flight_.size(); }

private:
    friend class LoopbackTransport;

    struct Side {
        LoopbackTransport* transport = nullptr;
        ConnectionId connection = kInvalidConnection;
    };
    struct Link {
        Side a, b;  // a = client, b = server
        double lastOrdered[2] = {0, 0};  // per direction: latest scheduled ordered delivery
    };
    struct Packet {
        double deliverAt = 0;
        std::uint64_t sequence = 0;
        std::uint64_t link = 0;
        int toSide = 0;  // 0 -> a, 1 -> b
        TransportEvent event;
    };
    struct Later {
        bool operator()(const Packet& x, const Packet& y) const {
            return x.deliverAt != y.deliverAt ? x.deliverAt > y.deliverAt : x.sequence > y.sequence;
        }
    };

    double random01();
    void schedule(std::uint64_t link, int toSide, TransportEvent event, bool ordered);
    void deliverDue();
    void detach(LoopbackTransport* t);
    // Datagram buffers are reused: sending takes a spare one, receiving gives the last one back.
    Bytes takeBuffer(std::span<const std::uint8_t> data);
    void recycle(Bytes& buffer);

    LoopbackDesc desc_;
    double now_ = 0;
    std::uint64_t rng_;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t nextLink_ = 1;
    std::map<std::uint64_t, Link> links_;
    std::map<std::pair<std::string, std::uint16_t>, LoopbackTransport*> listeners_;
    std::priority_queue<Packet, std::vector<Packet>, Later> flight_;
    std::vector<Bytes> spare_;
};

class LoopbackTransport final : public Transport {
public:
    ~LoopbackTransport() override;

    bool listen(const Endpoint& at, std::string& error) override;
    bool connect(const Endpoint& to, std::string& error) override;
    bool send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
              Delivery delivery) override;
    bool poll(TransportEvent& out) override;
    void disconnect(ConnectionId which) override;
    void drop(ConnectionId which) override;
    std::string remoteAddress(ConnectionId which) const override;
    void flush() override;
    void shutdown() override;
    std::size_t channelCount() const override { return network_.desc_.channels; }
    std::size_t maxPacketBytes() const override {
        return network_.desc_.maxPacketBytes ? network_.desc_.maxPacketBytes : SIZE_MAX;
    }

    // Bytes handed to flush() so far (payload only).
    std::uint64_t bytesSent() const { return bytesSent_; }

private:
    friend class LoopbackNetwork;
    LoopbackTransport(LoopbackNetwork& network, std::string address)
        : network_(network), address_(std::move(address)) {}
    void close(ConnectionId which, bool tellSelf);

    struct Outgoing {
        ConnectionId connection;
        std::uint8_t channel;
        Delivery delivery;
        Bytes data;
    };

    LoopbackNetwork& network_;
    std::string address_;
    bool listening_ = false;
    Endpoint listenAt_;
    ConnectionId nextConnection_ = 1;
    std::map<ConnectionId, std::uint64_t> links_;  // connection -> link
    std::map<ConnectionId, std::string> remoteAddresses_;
    std::vector<Outgoing> outbox_;
    std::vector<TransportEvent> inbox_;  // from inboxHead_ on
    std::size_t inboxHead_ = 0;
    std::uint64_t bytesSent_ = 0;
};

}  // namespace net
