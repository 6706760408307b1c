#pragma once

// net::Transport through the relay. The host side gives it the host relay data and calls
// listen(); each client that binds to an allocation joined with the host's join code appears as
// a Connect event. A client gives it the client relay data and calls connect(); its Connect
// event names the host. The endpoint arguments of listen()/connect() are ignored: the relay
// address comes from the relay data. Every frame is authenticated with the allocation key; the
// `secure` flag of the relay data is accepted and ignored (traffic is always authenticated).
//
// Lifecycle: set relay data, listen() or connect(), then poll() every frame (it services the
// socket and never blocks); a refused bind or a lost relay ends in Disconnect events and
// lastError(). shutdown() returns it to the unstarted state.

#include <deque>
#include <map>
#include <optional>

#include "net/Transport.h"
#include "services/RelayProtocol.h"
#include "services/Types.h"

struct _ENetHost;
struct _ENetPeer;

namespace services {

struct RelayData {
    std::string ipv4;
    std::uint16_t port = 0;
    Bytes allocationIdBytes;
    Bytes key;
    Bytes connectionData;
    Bytes hostConnectionData;  // clients only
    bool secure = false;       // ignored
};

RelayData hostRelayData(const Allocation& a, bool secure = false);
RelayData clientRelayData(const JoinAllocation& a, bool secure = false);

struct RelayTransportDesc {
    std::size_t channels = 2;  // game channels, at most relay::kGameChannels
};

class RelayTransport final : public net::Transport {
public:
    explicit RelayTransport(RelayTransportDesc desc = {});
    ~RelayTransport() override;
    RelayTransport(const RelayTransport&) = delete;
    RelayTransport& operator=(const RelayTransport&) = delete;

    void setHostRelayData(RelayData data);
    void setClientRelayData(RelayData data);

    bool listen(const net::Endpoint& at, std::string& error) override;
    bool connect(const net::Endpoint& to, std::string& error) override;
    bool send(net::ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
              net::Delivery delivery) override;
    bool poll(net::TransportEvent& out) override;
    void disconnect(net::ConnectionId which) override;
    void flush() override;
    void shutdown() override;
    std::size_t channelCount() const override { return desc_.channels; }
    std::size_t maxPacketBytes() const override { return relay::kMaxPayloadBytes; }
    // The local port of the socket to the relay.
    std::uint16_t boundPort() const override;

    bool bound() const { return bound_; }
    const std::string& lastError() const { return error_; }
    // Frames dropped for a bad mac or an old sequence number.
    std::uint64_t droppedFrames() const { return dropped_; }

    // The connection id a client uses for the host.
    static constexpr net::ConnectionId kHostConnection = 0;

private:
    bool start(bool host, std::string& error);
    void service();
    void handle(std::uint8_t channel, std::span<const std::uint8_t> bytes);
    void lost(const std::string& why);

    RelayTransportDesc desc_;
    std::optional<RelayData> data_;
    bool isHost_ = false;
    bool initialized_ = false;
    _ENetHost* host_ = nullptr;
    _ENetPeer* relay_ = nullptr;
    bool bound_ = false;
    std::string error_;
    std::deque<net::TransportEvent> inbox_;
    std::map<net::ConnectionId, Bytes> peers_;  // host: client slot -> connection data
    relay::SeqWindow in_;
    relay::SeqCounter out_;
    std::uint64_t dropped_ = 0;
};

}  // namespace services
