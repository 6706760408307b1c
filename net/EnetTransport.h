#pragma once

// UDP transport over ENet, for peers in separate processes or machines. Channel c of the
// interface is ENet channel c; reliable sends are reliable and ordered per channel.
// poll() services the host with `serviceTimeoutMs` (0: never blocks).

#include <cstdint>
#include <deque>
#include <map>

#include "net/Message.h"
#include "net/Transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace net {

struct EnetDesc {
    std::size_t channels = 2;
    std::size_t maxConnections = 64;
    std::uint32_t serviceTimeoutMs = 0;
    // Largest packet sent or accepted: what the message layer takes. ENet refuses the first
    // fragment of anything larger, before it buffers any of it.
    std::size_t maxPacketBytes = kMaxPacketBytes;
    // Bytes one peer may have received and not yet handed over (ENet holds back the rest).
    std::size_t maxWaitingBytes = 16 * kMaxPacketBytes;
};

class EnetTransport final : public Transport {
public:
    explicit EnetTransport(EnetDesc desc = {});
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // Port 0 picks a free port; boundPort() then tells which.
    bool listen(const Endpoint& at, std::string& error) override;
    bool connect(const Endpoint& to, std::string& error) override;
    bool send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
              Delivery delivery) override;
    bool poll(TransportEvent& out) override;
    void disconnect(ConnectionId which) override;
    void drop(ConnectionId which) override;
    std::string remoteAddress(ConnectionId which) const override;
    std::size_t maxPacketBytes() const override { return desc_.maxPacketBytes; }
    void flush() override;
    void shutdown() override;
    std::size_t channelCount() const override { return desc_.channels; }

    std::uint16_t boundPort() const override;

    // What this host put on its UDP socket: bytes (ENet's headers and acknowledgements
    // included, UDP/IP's not) and datagrams.
    struct WireStats {
        std::uint64_t bytes = 0;
        std::uint64_t datagrams = 0;
    };
    WireStats wireStats() const;

private:
    EnetDesc desc_;
    bool initialized_ = false;
    _ENetHost* host_ = nullptr;
    ConnectionId nextConnection_ = 1;
    std::map<ConnectionId, _ENetPeer*> peers_;
};

}  // namespace net
