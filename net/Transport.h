#pragma once

// The byte transport under the network manager. One Transport is one peer's end: a server
// listens and accepts many connections, a client connects to one server. Connections are named
// by a ConnectionId the transport assigns; the manager maps them to client ids.
//
// Lifecycle: listen() or connect() once; then each frame poll() until it returns false (this
// also services the link), send() any number of times, flush() to push queued sends out;
// disconnect() closes one connection (its Disconnect event follows); shutdown() closes all and
// returns the transport to its unstarted state. drop() closes one connection at once, freeing its
// slot, with no Disconnect event (for peers the server sends away). A Connect event on a client names the server's
// connection; a Disconnect event on a client after a failed connect means the attempt failed.

#include <cstdint>
#include <cstddef>
#include <span>
#include <string>

#include "net/Serializer.h"

namespace net {

using ConnectionId = std::uint32_t;
inline constexpr ConnectionId kInvalidConnection = 0xFFFFFFFFu;

enum class Delivery : std::uint8_t { Reliable, Unreliable };

struct Endpoint {
    std::string address = "127.0.0.1";
    std::uint16_t port = 7777;
};

enum class TransportEventType : std::uint8_t { Connect, Disconnect, Data };

struct TransportEvent {
    TransportEventType type = TransportEventType::Data;
    ConnectionId connection = kInvalidConnection;
    std::uint8_t channel = 0;
    Bytes data{};
};

class Transport {
public:
    virtual ~Transport() = default;

    // Starts accepting connections at `at`; false (with `error` set) if it cannot.
    virtual bool listen(const Endpoint& at, std::string& error) = 0;
    // Starts connecting to `to`; the outcome arrives as a Connect or Disconnect event.
    virtual bool connect(const Endpoint& to, std::string& error) = 0;
    // Queues `data` on `channel`; false if the connection is unknown or the data too large.
    virtual bool send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
                      Delivery delivery) = 0;
    // Takes the next received event; false when none is waiting.
    virtual bool poll(TransportEvent& out) = 0;
    virtual void disconnect(ConnectionId which) = 0;
    // Closes `which` now where the transport can, freeing its slot; what is queued for it may be
    // lost and no Disconnect event follows. The default closes it as disconnect() does (its event
    // may follow; a receiver ignores events of connections it has forgotten).
    virtual void drop(ConnectionId which) { disconnect(which); }
    // The remote peer's network address (an IP address as text), or "" where the transport
    // cannot tell (a relay shows every peer through one server).
    virtual std::string remoteAddress(ConnectionId) const { return {}; }
    // Largest packet send() accepts (the session cuts longer streams between messages).
    virtual std::size_t maxPacketBytes() const { return kMaxPacketBytes; }
    // Pushes every queued send onto the link.
    virtual void flush() = 0;
    virtual void shutdown() = 0;
    virtual std::size_t channelCount() const = 0;
    // The local UDP port really bound after listen (a port 0 picks one); 0 when none or unknown.
    virtual std::uint16_t boundPort() const { return 0; }
};

}  // namespace net
