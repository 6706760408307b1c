/*
 * Carries game traffic over one ENet peer, the relay, and turns the relay's frames into events
 * queued in inbox_. poll() drives the receiving side: with an empty inbox it runs service(), which
 * passes each packet to handle(). There the bind challenge is answered first, and later frames are
 * opened and checked for sequence before they become events. Host and client share the code and
 * differ by isHost_: a host keeps its client slots in peers_, a client knows only kHostConnection.
 */
#include "services/RelayTransport.h"

#include <enet/enet.h>

#include <algorithm>

namespace services {

using namespace relay;

// The fields are filled by position, so the order must follow RelayData. A host has no other host
// to name, so its own connectionData fills both connection fields.
RelayData hostRelayData(const Allocation& a, bool secure) {
    return {a.relayServer.ipv4,
            a.relayServer.port,
            a.allocationIdBytes,
            a.key,
            a.connectionData,
            a.connectionData,
            secure};
}

RelayData clientRelayData(const JoinAllocation& a, bool secure) {
    return {a.relayServer.ipv4,
            a.relayServer.port,
            a.allocationIdBytes,
            a.key,
            a.connectionData,
            a.hostConnectionData,
            secure};
}

RelayTransport::RelayTransport(RelayTransportDesc desc) : desc_(desc) {
    // Game channel n travels on ENet channel n + 1, because ENet channel 0 carries the bind
    // exchange.
    if (desc_.channels > kGameChannels) desc_.channels = kGameChannels;
    initialized_ = enet_initialize() == 0;
}

RelayTransport::~RelayTransport() {
    // The socket must be destroyed while ENet is still initialised.
    shutdown();
    if (initialized_) enet_deinitialize();
}

void RelayTransport::setHostRelayData(RelayData data) {
    data_ = std::move(data);
    isHost_ = true;
}

void RelayTransport::setClientRelayData(RelayData data) {
    data_ = std::move(data);
    isHost_ = false;
}

bool RelayTransport::listen(const net::Endpoint&, std::string& error) {
    if (!data_ || !isHost_) {
        error = "host relay data not set";
        return false;
    }
    return start(true, error);
}

bool RelayTransport::connect(const net::Endpoint&, std::string& error) {
    if (!data_ || isHost_) {
        error = "client relay data not set";
        return false;
    }
    return start(false, error);
}

bool RelayTransport::start(bool host, std::string& error) {
    if (!initialized_ || host_) {
        error = initialized_ ? "transport already started" : "ENet failed to initialise";
        return false;
    }
    if (data_->allocationIdBytes.size() != kIdBytes || data_->key.empty()) {
        error = "relay data incomplete";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, data_->ipv4.c_str()) != 0) {
        error = "relay address is not IPv4: " + data_->ipv4;
        return false;
    }
    address.port = data_->port;
    // One outgoing peer and no bind address, so the system picks the local port.
    host_ = enet_host_create(nullptr, 1, kEnetChannels, 0, 0);
    if (!host_) {
        error = "cannot create relay socket";
        return false;
    }
    // This only begins the connection. A true result from start() does not mean bound: that comes
    // with kBound in handle(), and send() returns false until then.
    relay_ = enet_host_connect(host_, &address, kEnetChannels, 0);
    if (!relay_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        error = "cannot reach the relay";
        return false;
    }
    isHost_ = host;
    error_.clear();
    return true;
}

// Ends the connection but keeps data_ and the queued events, so poll() still delivers the
// Disconnects added here. The first reason stays in error_ until the next successful start(). A
// client gets its Disconnect even if it was never bound and so saw no Connect.
void RelayTransport::lost(const std::string& why) {
    if (error_.empty()) error_ = why;
    if (isHost_) {
        for (auto& [id, cd] : peers_) inbox_.push_back({net::TransportEventType::Disconnect, id, 0, {}});
        peers_.clear();
    } else {
        inbox_.push_back({net::TransportEventType::Disconnect, kHostConnection, 0, {}});
    }
    bound_ = false;
    if (host_) {
        // Destroying the host also frees its peer, so relay_ must be cleared with it. The null
        // host_ then ends the loop in service().
        enet_host_destroy(host_);
        host_ = nullptr;
        relay_ = nullptr;
    }
}

void RelayTransport::handle(std::uint8_t channel, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // The challenge and the refusal are read unsealed only before the bind; once bound_ is set,
    // the same bytes have to pass open() like other frames. The reply is kBind, the allocation id
    // and a mac over the id and the relay's nonce, which proves the key without sending it.
    if (!bound_ && channel == 0 && bytes[0] == kChallenge && bytes.size() == 1 + kNonceBytes) {
        Bytes frame{kBind};
        frame.insert(frame.end(), data_->allocationIdBytes.begin(), data_->allocationIdBytes.end());
        Mac m = bindMac(data_->key, data_->allocationIdBytes, bytes.subspan(1));
        frame.insert(frame.end(), m.begin(), m.end());
        ENetPacket* p = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
        // ENet owns the packet once the send succeeds; after a failed send it is still ours to
        // destroy.
        if (p && enet_peer_send(relay_, 0, p) != 0) enet_packet_destroy(p);
        return;
    }
    if (!bound_ && channel == 0 && bytes[0] == kRefused) {
        // The relay's reason is outside text: bounded and escaped before it reaches any log.
        std::string_view why(reinterpret_cast<const char*>(bytes.data()) + 1, std::min<std::size_t>(bytes.size() - 1, 200));
        lost(printable(why));
        return;
    }
    auto f = open(data_->key, kToPeer, channel, bytes);
    // accept() runs only on a frame that opened, so a forged frame cannot move the sequence
    // window.
    if (!f || !in_.accept(channel, f->unreliable, f->seq)) {
        ++dropped_;
        return;
    }
    switch (f->type) {
        case kBound:
            bound_ = true;
            // A client is connected as soon as it is bound. A host waits for kPeerJoined, which
            // brings one Connect per client slot.
            if (!isHost_) inbox_.push_back({net::TransportEventType::Connect, kHostConnection, 0, {}});
            break;
        case kPeerJoined:
            if (isHost_ && !peers_.count(f->peer)) {
                peers_[f->peer] = Bytes(f->payload.begin(), f->payload.end());
                inbox_.push_back({net::TransportEventType::Connect, f->peer, 0, {}});
            }
            break;
        case kPeerLeft:
            // erase() finds nothing if disconnect() already removed the slot, so the game does not
            // get a second Disconnect.
            if (isHost_ && peers_.erase(f->peer))
                inbox_.push_back({net::TransportEventType::Disconnect, f->peer, 0, {}});
            break;
        case kData:
            // With two game channels, ENet channels 1 and 2 become game channels 0 and 1, and data
            // on channel 3 is ignored.
            if (channel == 0 || channel > desc_.channels) break;
            if (isHost_ && !peers_.count(f->peer)) break;
            inbox_.push_back({net::TransportEventType::Data, isHost_ ? f->peer : kHostConnection,
                              static_cast<std::uint8_t>(channel - 1),
                              Bytes(f->payload.begin(), f->payload.end())});
            break;
        default:
            ++dropped_;
            break;
    }
}

void RelayTransport::service() {
    if (!host_) return;
    ENetEvent ev;
    // host_ is tested on each pass because handle() and the disconnect case can call lost(), which
    // destroys it.
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_RECEIVE:
                handle(ev.channelID, std::span<const std::uint8_t>(ev.packet->data, ev.packet->dataLength));
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                lost(bound_ ? "relay connection lost" : "relay unreachable");
                break;
            default:
                break;
        }
    }
}

bool RelayTransport::send(net::ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
                          net::Delivery delivery) {
    if (!bound_ || !relay_ || channel >= desc_.channels || data.size() > kMaxPayloadBytes) return false;
    if (isHost_ ? !peers_.count(to) : to != kHostConnection) return false;
    const auto enetChannel = static_cast<std::uint8_t>(channel + 1);
    const bool unreliable = delivery == net::Delivery::Unreliable;
    Bytes frame = seal(data_->key, kToServer, enetChannel, kData, unreliable, isHost_ ? to : 0,
                       out_.take(enetChannel, unreliable), data);
    ENetPacket* p =
        enet_packet_create(frame.data(), frame.size(), unreliable ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (!p) return false;
    if (enet_peer_send(relay_, enetChannel, p) != 0) {
        enet_packet_destroy(p);
        return false;
    }
    return true;
}

bool RelayTransport::poll(net::TransportEvent& out) {
    if (inbox_.empty()) service();
    if (inbox_.empty()) return false;
    out = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
}

void RelayTransport::disconnect(net::ConnectionId which) {
    // The relay keeps the client bound; the host only stops listening to it.
    if (isHost_ && peers_.erase(which)) inbox_.push_back({net::TransportEventType::Disconnect, which, 0, {}});
    if (!isHost_ && which == kHostConnection && host_) {
        // ENet raises no local event for this kind of disconnect, so lost() has to queue it.
        enet_peer_disconnect_now(relay_, 0);
        lost("disconnected");
    }
}

std::uint16_t RelayTransport::boundPort() const {
    ENetAddress address{};
    if (!host_ || enet_socket_get_address(host_->socket, &address) != 0) return 0;
    return address.port;
}

void RelayTransport::flush() {
    if (host_) enet_host_flush(host_);
}

// Queued events are discarded and no Disconnect is raised. The sequence state starts afresh for
// the next connection, while data_ and isHost_ stay, so listen() or connect() can be called again
// without setting the relay data anew.
void RelayTransport::shutdown() {
    if (host_) {
        if (relay_) {
            enet_peer_disconnect_now(relay_, 0);
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
    host_ = nullptr;
    relay_ = nullptr;
    bound_ = false;
    peers_.clear();
    inbox_.clear();
    in_ = {};
    out_ = {};
}

}  // namespace services
