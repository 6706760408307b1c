/*
 * Maps ENet peers and events onto connection ids and TransportEvents. Each live connection's id is
 * held twice, as the key in peers_ and inside peer->data, so it can be found from either side; the
 * two must be set and cleared together. One host exists at a time: listen or connect creates it,
 * poll drives it and shutdown destroys it, after which either may be called again.
 */
#include "net/EnetTransport.h"

#include <enet/enet.h>

namespace net {

namespace {

// The id is stored in the pointer value itself, nothing is pointed to. Null reads as 0, which
// stands for a peer without an id, so real ids start at 1.
ConnectionId idOf(ENetPeer* peer) {
    return static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

// Has to run after enet_host_create, which fills these fields with ENet's own defaults.
void applyLimits(ENetHost* host, const EnetDesc& desc) {
    host->maximumPacketSize = desc.maxPacketBytes;
    host->maximumWaitingData = desc.maxWaitingBytes;
}

}  // namespace

EnetTransport::EnetTransport(EnetDesc desc) : desc_(desc) { initialized_ = enet_initialize() == 0; }

EnetTransport::~EnetTransport() {
    shutdown();
    // The host must be destroyed before the library closes, and only a successful enet_initialize
    // is paired with this call.
    if (initialized_) enet_deinitialize();
}

bool EnetTransport::listen(const Endpoint& at, std::string& error) {
    if (!initialized_ || host_) {
        error = initialized_ ? "transport already started" : "ENet failed to initialise";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, at.address.c_str()) != 0) {
        error = "cannot resolve listen address " + at.address;
        return false;
    }
    address.port = at.port;
    // The two zeros leave incoming and outgoing bandwidth unlimited.
    host_ = enet_host_create(&address, desc_.maxConnections, desc_.channels, 0, 0);
    if (!host_) {
        error = "cannot listen on " + at.address + ":" + std::to_string(at.port);
        return false;
    }
    applyLimits(host_, desc_);
    return true;
}

bool EnetTransport::connect(const Endpoint& to, std::string& error) {
    if (!initialized_ || host_) {
        error = initialized_ ? "transport already started" : "ENet failed to initialise";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, to.address.c_str()) != 0) {
        error = "cannot resolve server address " + to.address;
        return false;
    }
    address.port = to.port;
    // A null address makes a host that accepts no incoming connections; its single peer slot is
    // for the server.
    host_ = enet_host_create(nullptr, 1, desc_.channels, 0, 0);
    if (!host_) {
        error = "cannot create client socket";
        return false;
    }
    applyLimits(host_, desc_);
    // This only begins the handshake. A true result means the attempt is under way; poll later
    // reports Connect, or Disconnect if it fails.
    ENetPeer* peer = enet_host_connect(host_, &address, desc_.channels, 0);
    if (!peer) {
        error = "cannot start connection to " + to.address + ":" + std::to_string(to.port);
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    const ConnectionId id = nextConnection_++;
    // Set before the first poll, so that the connect event finds a nonzero id and does not allot a
    // second one.
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    peers_[id] = peer;
    return true;
}

bool EnetTransport::send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
                         Delivery delivery) {
    auto it = peers_.find(to);
    if (it == peers_.end() || channel >= desc_.channels || data.size() > desc_.maxPacketBytes) return false;
    // Without the reliable flag ENet still sequences packets: one that arrives after a newer one
    // on its channel is discarded.
    const enet_uint32 flags = delivery == Delivery::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
    if (!packet) return false;
    if (enet_peer_send(it->second, channel, packet) != 0) {
        // ENet takes ownership of the packet only when the send succeeds, so a refused one is
        // freed here.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

bool EnetTransport::poll(TransportEvent& out) {
    if (!host_) return false;
    ENetEvent ev;
    // Events that mean nothing to the caller are skipped by continuing this loop, so one call may
    // consume several ENet events but returns at most one.
    while (enet_host_service(host_, &ev, desc_.serviceTimeoutMs) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            ConnectionId id = idOf(ev.peer);
            if (id == 0) {  // an incoming connection
                id = nextConnection_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                peers_[id] = ev.peer;
            }
            out = TransportEvent{.type = TransportEventType::Connect, .connection = id};
            return true;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const ConnectionId id = idOf(ev.peer);
            ev.peer->data = nullptr;
            // Reported only while the id is still in peers_, so a connection yields no second
            // Disconnect.
            if (id == 0 || !peers_.erase(id)) continue;
            out = TransportEvent{.type = TransportEventType::Disconnect, .connection = id};
            return true;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            const ConnectionId id = idOf(ev.peer);
            out = TransportEvent{.type = TransportEventType::Data,
                                 .connection = id,
                                 .channel = ev.channelID,
                                 .data = Bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength)};
            // The bytes were copied into the event above. The packet belongs to this code once
            // received and must be freed even when the peer has no id.
            enet_packet_destroy(ev.packet);
            if (id == 0) continue;
            return true;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    return false;
}

void EnetTransport::disconnect(ConnectionId which) {
    auto it = peers_.find(which);
    if (it == peers_.end()) return;
    // Packets already queued go out first. For a connected peer the entry stays in peers_ until
    // poll sees ENet's disconnect event and reports it.
    enet_peer_disconnect_later(it->second, 0);
}

void EnetTransport::drop(ConnectionId which) {
    auto it = peers_.find(which);
    if (it == peers_.end()) return;
    ENetPeer* peer = it->second;
    // Unlike disconnect, this forgets the id at once, discards queued packets and gives the local
    // caller no Disconnect event.
    peers_.erase(it);
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, 0);  // resets the peer: its slot is free at once
}

std::string EnetTransport::remoteAddress(ConnectionId which) const {
    auto it = peers_.find(which);
    if (it == peers_.end()) return {};
    char text[64] = {};
    if (enet_address_get_host_ip(&it->second->address, text, sizeof text) != 0) return {};
    return text;
}

void EnetTransport::flush() {
    if (host_) enet_host_flush(host_);
}

void EnetTransport::shutdown() {
    if (!host_) return;
    for (auto& [id, peer] : peers_) {
        // Sends the notice without waiting for an answer, since the host is about to go and could
        // not receive one.
        enet_peer_disconnect_now(peer, 0);
        peer->data = nullptr;
    }
    peers_.clear();
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
}

std::uint16_t EnetTransport::boundPort() const {
    if (!host_) return 0;
    ENetAddress address{};
    // Asks the socket, not the requested endpoint, so a listen on port 0 reports the port the
    // system chose.
    if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
    return address.port;
}

EnetTransport::WireStats EnetTransport::wireStats() const {
    if (!host_) return {};
    return {host_->totalSentData, host_->totalSentPackets};
}

}  // namespace net
