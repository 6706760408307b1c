/*
 * Forwards game traffic between a host and its clients over ENet, from one thread that runs run().
 * A new peer receives a nonce and must answer with a bind frame whose mac matches the backend's
 * grant. From then on each data frame is opened with the sender's key and sealed again with the
 * receiver's. Peer and host tables live on that thread's stack, so they need no lock. start()
 * binds the socket and publishes the endpoint before the thread begins, and stop() joins the
 * thread before it destroys the ENet host.
 */
#include "services/RelayServer.h"

#include <enet/enet.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "services/RelayProtocol.h"

namespace services {

using namespace relay;

namespace {

// One per ENet connection, made on connect. Until `bound` is true, `grant` and `slot` hold nothing
// usable.
struct PeerState {
    // Drawn anew for each connection and covered by the bind mac, so a bind frame made for one
    // connection does not fit another.
    Bytes nonce;
    double connectedAt = 0;
    bool bound = false;
    RelayGrant grant;
    std::uint32_t slot = 0;  // clients: their slot on the host
    SeqWindow in;
    SeqCounter out;
};

// Present while a host allocation is bound. The peer pointers belong to ENet, so dropPeer must
// remove them when a peer disconnects.
struct HostEntry {
    ENetPeer* peer = nullptr;
    // Starts at 1 because 0 stands for the host on a client's side. Slots are not handed out
    // again: if clients 1 and 2 join and 1 leaves, the next one gets 3.
    std::uint32_t nextSlot = 1;
    std::map<std::uint32_t, ENetPeer*> clients;
};

// ENet copies the bytes, so the buffer may be temporary. It takes over the packet only when the
// send succeeds; otherwise the packet must be destroyed here.
void sendRaw(ENetPeer* peer, std::uint8_t channel, const Bytes& bytes, bool reliable) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (p && enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

}  // namespace

struct RelayServer::State {
    std::map<ENetPeer*, std::unique_ptr<PeerState>> peers;
    std::map<std::string, HostEntry> hosts;  // host allocation id -> entry

    PeerState* of(ENetPeer* p) {
        auto it = peers.find(p);
        return it == peers.end() ? nullptr : it->second.get();
    }
    // Uses the receiver's key and the receiver's own counter, so each peer sees one rising
    // sequence however many senders feed it.
    void sendSealed(ENetPeer* to, std::uint8_t channel, std::uint8_t type, bool unreliable,
                    std::uint32_t peerField, std::span<const std::uint8_t> payload) {
        PeerState* s = of(to);
        if (!s) return;
        Bytes frame = seal(s->grant.key, kToPeer, channel, type, unreliable, peerField,
                           s->out.take(channel, unreliable), payload);
        sendRaw(to, channel, frame, !unreliable);
    }
    // Sent unsealed, as a type byte and text, because the peer has no accepted grant yet. The
    // later disconnect lets the queued reason go out first.
    void refuse(ENetPeer* to, std::string_view why) {
        const Bytes text(why.begin(), why.end());
        Bytes frame{kRefused};
        frame.insert(frame.end(), text.begin(), text.end());
        sendRaw(to, 0, frame, true);
        enet_peer_disconnect_later(to, 0);
    }
};

RelayServer::RelayServer(Backend& backend, RelayServerDesc desc)
    : backend_(backend), desc_(std::move(desc)) {}

RelayServer::~RelayServer() {
    stop();
}

bool RelayServer::start(std::string& error) {
    // A joinable thread is the mark of a running relay, so a second start succeeds without doing
    // anything.
    if (thread_.joinable()) return true;
    if (enet_initialize() != 0) {
        error = "ENet failed to initialise";
        return false;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, desc_.address.c_str()) != 0) {
        error = "relay address must be an IPv4 address: " + desc_.address;
        return false;
    }
    address.port = desc_.port;
    host_ = enet_host_create(&address, desc_.maxPeers, kEnetChannels, 0, 0);
    if (!host_) {
        error = "cannot bind the relay to " + desc_.address + ":" + std::to_string(desc_.port);
        return false;
    }
    // ENet refuses a connect from an address that already holds this many peers.
    host_->duplicatePeers = desc_.maxPeersPerAddress;
    // With port 0 the system picks one, so the real port is read back before it is published.
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    backend_.setRelayEndpoint({desc_.address, port_});
    // Cleared before the thread starts; after an earlier stop() the loop would otherwise end at
    // once.
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void RelayServer::stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    // run() uses host_ until it returns, so the host can be destroyed only after the join. The
    // wait can last about one service timeout.
    thread_.join();
    enet_host_destroy(host_);
    host_ = nullptr;
    backend_.setRelayEndpoint({desc_.address, 0});
    enet_deinitialize();
}

void RelayServer::run() {
    State st;
    auto now = [this] {
        if (desc_.clock) return desc_.clock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    // Forgets a disconnected peer. A client's departure is reported to its host, while a host's
    // departure disconnects all of its clients.
    auto dropPeer = [&](ENetPeer* p) {
        auto it = st.peers.find(p);
        if (it == st.peers.end()) return;
        PeerState& s = *it->second;
        if (s.bound) {
            backend_.relayUnbound(s.grant.allocationId);
            if (s.grant.host) {
                auto h = st.hosts.find(s.grant.allocationId);
                if (h != st.hosts.end()) {
                    for (auto& [slot, c] : h->second.clients) {
                        // Marking the client unbound keeps its own disconnect event from releasing
                        // the allocation a second time.
                        if (PeerState* cs = st.of(c)) cs->bound = false;
                        backend_.relayUnbound(st.of(c) ? st.of(c)->grant.allocationId : std::string());
                        enet_peer_disconnect_later(c, 0);
                    }
                    st.hosts.erase(h);
                }
            } else if (auto h = st.hosts.find(s.grant.hostAllocationId); h != st.hosts.end()) {
                h->second.clients.erase(s.slot);
                st.sendSealed(h->second.peer, 0, kPeerLeft, false, s.slot, s.grant.connectionData);
            }
        }
        // Must come last, since `s` refers into the entry being erased.
        st.peers.erase(it);
    };
    auto onBind = [&](ENetPeer* p, PeerState& s, std::span<const std::uint8_t> data) {
        if (data.size() != 1 + kIdBytes + kMacBytes || s.bound) {
            ++dropped_;
            return;
        }
        // Byte 0 is the type, bytes 1 to 16 are the id and the mac starts at byte 17.
        Bytes id(data.begin() + 1, data.begin() + 1 + kIdBytes);
        auto grant = backend_.relayGrant(id);
        if (!grant || !macEqual(bindMac(grant->key, id, s.nonce), data.subspan(1 + kIdBytes))) {
            ++dropped_;
            st.refuse(p, "bind refused: unknown allocation or wrong key");
            return;
        }
        // One live peer per allocation: a second one would replace the host's pointer or take
        // another slot for the same client. The scan follows the mac check, so this reason is
        // given only to a holder of the key.
        for (auto& [other, os] : st.peers)
            if (os->bound && os->grant.allocationId == grant->allocationId) {
                st.refuse(p, "bind refused: allocation already bound");
                return;
            }
        if (!grant->host) {
            auto h = st.hosts.find(grant->hostAllocationId);
            if (h == st.hosts.end()) {
                st.refuse(p, "bind refused: the host is not connected");
                return;
            }
            s.slot = h->second.nextSlot++;
            h->second.clients[s.slot] = p;
        } else {
            st.hosts[grant->allocationId].peer = p;
        }
        // `grant` must not be read after this move. The sends below take the key from s.grant, so
        // it has to be in place first.
        s.grant = std::move(*grant);
        s.bound = true;
        backend_.relayBound(s.grant.allocationId);
        st.sendSealed(p, 0, kBound, false, s.slot, s.grant.connectionData);
        if (!s.grant.host)
            st.sendSealed(st.hosts[s.grant.hostAllocationId].peer, 0, kPeerJoined, false, s.slot,
                          s.grant.connectionData);
    };
    auto onFrame = [&](PeerState& s, std::uint8_t channel, std::span<const std::uint8_t> data) {
        auto f = open(s.grant.key, kToServer, channel, data);
        // accept() comes last because it advances the window, and a forged frame must not do that.
        // After 5 is accepted, another 5 or a 4 on the same channel and delivery kind is dropped.
        // Channel 0 is refused because peers send only data once bound.
        if (!f || f->type != kData || channel == 0 || !s.in.accept(channel, f->unreliable, f->seq)) {
            ++dropped_;
            return;
        }
        if (s.grant.host) {
            auto h = st.hosts.find(s.grant.allocationId);
            if (h == st.hosts.end()) return;
            auto c = h->second.clients.find(f->peer);
            if (c == h->second.clients.end()) return;
            st.sendSealed(c->second, channel, kData, f->unreliable, 0, f->payload);
        } else {
            auto h = st.hosts.find(s.grant.hostAllocationId);
            if (h == st.hosts.end()) return;
            // The slot comes from the server's record and the client's own peer field is ignored,
            // so a client cannot speak for another. A frame from slot 2 reaches the host marked 2,
            // and the host's answer to 2 reaches the client marked 0.
            st.sendSealed(h->second.peer, channel, kData, f->unreliable, s.slot, f->payload);
        }
    };

    while (!stop_) {
        ENetEvent ev;
        int r = enet_host_service(host_, &ev, desc_.serviceTimeoutMs);
        while (r > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    auto s = std::make_unique<PeerState>();
                    s->nonce = randomBytes(kNonceBytes);
                    s->connectedAt = now();
                    Bytes challenge{kChallenge};
                    challenge.insert(challenge.end(), s->nonce.begin(), s->nonce.end());
                    sendRaw(ev.peer, 0, challenge, true);
                    st.peers[ev.peer] = std::move(s);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    // A view into the packet, valid until the destroy below; sealing copies the
                    // payload before then.
                    std::span<const std::uint8_t> data(ev.packet->data, ev.packet->dataLength);
                    PeerState* s = st.of(ev.peer);
                    if (!s || data.empty())
                        ++dropped_;
                    else if (!s->bound) {
                        if (data[0] == kBind && ev.channelID == 0)
                            onBind(ev.peer, *s, data);
                        else
                            ++dropped_;
                    } else if (s->bound) {
                        onFrame(*s, ev.channelID, data);
                    }
                    enet_packet_destroy(ev.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                    dropPeer(ev.peer);
                    break;
                default:
                    break;
            }
            // Takes further events already queued without waiting, so the sweep below runs once
            // per batch.
            r = enet_host_check_events(host_, &ev);
        }
        // Allocations that expired or were released elsewhere close their peers; peers that
        // never bound in time are dropped at once.
        double t = now();
        std::vector<ENetPeer*> late;
        // Bound peers keep their entry until the disconnect event, since dropPeer still has to
        // tell the other side. Late ones are collected first because erasing inside the loop would
        // invalidate its iterator.
        for (auto& [p, s] : st.peers) {
            if (s->bound && !backend_.allocationAlive(s->grant.allocationId))
                enet_peer_disconnect_later(p, 0);
            else if (!s->bound && t - s->connectedAt > desc_.bindDeadline)
                late.push_back(p);
        }
        for (ENetPeer* p : late) {
            st.peers.erase(p);
            // This form of disconnect raises no event, so dropPeer will not run and the entry is
            // erased by hand above.
            enet_peer_disconnect_now(p, 0);
            ++unboundDropped_;
        }
        peers_ = st.peers.size();
        // Sends what this pass queued now instead of at the next service call.
        enet_host_flush(host_);
    }
    // Releases the allocations still bound, so the backend does not count them as connected. A
    // reset sends the far end nothing; it notices by timeout.
    for (auto& [p, s] : st.peers) {
        if (s->bound) backend_.relayUnbound(s->grant.allocationId);
        enet_peer_reset(p);
    }
}

}  // namespace services
