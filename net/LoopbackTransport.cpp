/*
 * Carries packets between transports of one process through a queue ordered by delivery time. send
 * parks bytes in the outbox, flush passes them to schedule, which sets their delivery time, and
 * deliverDue, run by whichever transport polls, moves what is due into the receivers' inboxes. A
 * link joins two ends under one link id, while each transport numbers its connections itself, so
 * the id is translated on delivery. A link lives until both of its ends are cleared.
 */
#include "net/LoopbackTransport.h"

#include <algorithm>

namespace net {

LoopbackNetwork::LoopbackNetwork(LoopbackDesc desc) : desc_(desc), rng_(desc.seed) {}

LoopbackNetwork::~LoopbackNetwork() = default;

std::unique_ptr<LoopbackTransport> LoopbackNetwork::createTransport(std::string address) {
    // The constructor is private, so std::make_unique could not call it; the network can, as a
    // friend.
    return std::unique_ptr<LoopbackTransport>(new LoopbackTransport(*this, std::move(address)));
}

double LoopbackNetwork::random01() {
    // splitmix64: the same sequence on every platform for a given seed.
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // lies in [0, 1) and never reaches 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

void LoopbackNetwork::schedule(std::uint64_t link, int toSide, TransportEvent event, bool ordered) {
    auto it = links_.find(link);
    if (it == links_.end()) return;
    const LinkConditions& c = desc_.link;
    // A number is drawn only for unordered packets while loss is on, and below only while jitter
    // is on, so changing the conditions also changes which draws later packets get from the same
    // seed.
    if (!ordered && c.loss > 0 && random01() < c.loss) return;
    double at = now_ + c.latency + (c.jitter > 0 ? random01() * c.jitter : 0.0);
    if (ordered) {
        double& last = it->second.lastOrdered[toSide];
        // Ordered events may not overtake each other. If the last one is due at 1.30 and this one
        // draws 1.10, it is moved to 1.30, and the lower sequence number then puts the earlier one
        // first.
        at = std::max(at, last);
        last = at;
    }
    flight_.push(Packet{.deliverAt = at,
                        .sequence = nextSequence_++,
                        .link = link,
                        .toSide = toSide,
                        .event = std::move(event)});
}

Bytes LoopbackNetwork::takeBuffer(std::span<const std::uint8_t> data) {
    Bytes out;
    if (!spare_.empty()) {
        out = std::move(spare_.back());
        spare_.pop_back();
    }
    // assign reuses the capacity of a spare buffer, so a steady flow of similar sizes needs few
    // allocations.
    out.assign(data.begin(), data.end());
    return out;
}

void LoopbackNetwork::recycle(Bytes& buffer) {
    constexpr std::size_t kMaxSpare = 256;
    // A buffer without storage is not worth keeping, and a full spare list leaves the buffer
    // untouched with its owner.
    if (buffer.capacity() == 0 || spare_.size() >= kMaxSpare) return;
    buffer.clear();
    spare_.push_back(std::move(buffer));
    buffer = Bytes();
}

void LoopbackNetwork::deliverDue() {
    // A packet due exactly now counts, so with zero latency a flushed packet arrives at the next
    // poll without the time being advanced.
    while (!flight_.empty() && flight_.top().deliverAt <= now_) {
        // Moved out of the top: the order keys stay, and pop() removes it at once.
        Packet p = std::move(const_cast<Packet&>(flight_.top()));
        flight_.pop();
        auto it = links_.find(p.link);
        // Packets can outlive their link or the end they were going to; such packets are discarded
        // here and below.
        if (it == links_.end()) continue;
        Side& to = p.toSide == 0 ? it->second.a : it->second.b;
        if (!to.transport) continue;
        LoopbackTransport& t = *to.transport;
        if (!t.links_.contains(to.connection)) continue;
        p.event.connection = to.connection;
        if (p.event.type == TransportEventType::Disconnect) {
            // The id is forgotten as the notice enters the inbox, so sends on it fail even before
            // the caller has polled the Disconnect.
            t.links_.erase(to.connection);
            t.remoteAddresses_.erase(to.connection);
            to.transport = nullptr;
            Side& other = p.toSide == 0 ? it->second.b : it->second.a;
            if (!other.transport) links_.erase(it);
        }
        t.inbox_.push_back(std::move(p.event));
    }
}

// Removes every pointer the network holds to this transport, which must happen before it is
// destroyed. Ends still attached on the other side get a Disconnect, and their links stay until it
// is delivered.
void LoopbackNetwork::detach(LoopbackTransport* t) {
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        it = it->second == t ? listeners_.erase(it) : std::next(it);
    }
    for (auto it = links_.begin(); it != links_.end();) {
        Link& l = it->second;
        if (l.a.transport == t || l.b.transport == t) {
            const int otherSide = l.a.transport == t ? 1 : 0;
            (l.a.transport == t ? l.a : l.b).transport = nullptr;
            Side& other = otherSide == 0 ? l.a : l.b;
            if (other.transport) {
                schedule(it->first, otherSide, TransportEvent{.type = TransportEventType::Disconnect}, true);
                ++it;
            } else {
                it = links_.erase(it);
            }
        } else {
            ++it;
        }
    }
}

LoopbackTransport::~LoopbackTransport() { network_.detach(this); }

bool LoopbackTransport::listen(const Endpoint& at, std::string& error) {
    if (listening_ || !links_.empty()) {
        error = "transport already started";
        return false;
    }
    auto key = std::make_pair(at.address, at.port);
    if (network_.listeners_.contains(key)) {
        error = "address already in use: " + at.address + ":" + std::to_string(at.port);
        return false;
    }
    network_.listeners_[key] = this;
    listening_ = true;
    listenAt_ = at;
    return true;
}

bool LoopbackTransport::connect(const Endpoint& to, std::string& error) {
    if (listening_ || !links_.empty()) {
        error = "transport already started";
        return false;
    }
    const ConnectionId mine = nextConnection_++;
    const std::uint64_t linkId = network_.nextLink_++;
    LoopbackNetwork::Link link;
    link.a = {this, mine};
    links_[mine] = linkId;
    auto server = network_.listeners_.find({to.address, to.port});
    const std::size_t cap = network_.desc_.maxConnections;
    // With a limit of 2 and two links held, a third connect takes this branch.
    if (server == network_.listeners_.end() || (cap > 0 && server->second->links_.size() >= cap)) {
        // Nobody listens there: the attempt fails after one trip.
        network_.links_[linkId] = link;
        network_.schedule(linkId, 0, TransportEvent{.type = TransportEventType::Disconnect}, true);
        // True although nobody answered: as with a real network, the failure reaches the caller
        // only through poll. Side b stays empty, so delivering the notice also removes the link.
        return true;
    }
    LoopbackTransport& srv = *server->second;
    const ConnectionId theirs = srv.nextConnection_++;
    link.b = {&srv, theirs};
    // Both ends are registered before anything travels. The connection counts towards the
    // listener's limit at once, and a reliable send flushed right after connect queues up behind
    // the Connect notice.
    srv.links_[theirs] = linkId;
    srv.remoteAddresses_[theirs] = address_;
    network_.links_[linkId] = link;
    network_.schedule(linkId, 1, TransportEvent{.type = TransportEventType::Connect}, true);
    network_.schedule(linkId, 0, TransportEvent{.type = TransportEventType::Connect}, true);
    return true;
}

bool LoopbackTransport::send(ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
                             Delivery delivery) {
    if (!links_.contains(to) || channel >= channelCount() || data.size() > maxPacketBytes()) return false;
    // The data is copied, so the caller may reuse its memory on return. Loss is decided later in
    // schedule, so true does not promise arrival.
    outbox_.push_back(Outgoing{to, channel, delivery, network_.takeBuffer(data)});
    return true;
}

bool LoopbackTransport::poll(TransportEvent& out) {
    network_.deliverDue();
    // Reading advances inboxHead_ instead of erasing from the front; the vector is cleared once
    // all of it has been read.
    if (inboxHead_ >= inbox_.size()) {
        inbox_.clear();
        inboxHead_ = 0;
        return false;
    }
    TransportEvent& next = inbox_[inboxHead_++];
    out.type = next.type;
    out.connection = next.connection;
    out.channel = next.channel;
    // Hands over the payload without copying. A caller that passes the same event to each poll
    // feeds its old buffer back for reuse.
    std::swap(out.data, next.data);
    network_.recycle(next.data);  // the caller's previous datagram
    return true;
}

void LoopbackTransport::flush() {
    for (std::size_t i = 0; i < outbox_.size(); ++i) {
        Outgoing o = std::move(outbox_[i]);
        auto it = links_.find(o.connection);
        // The connection may have ended between send and flush; its packets are then dropped and
        // not counted.
        if (it == links_.end()) continue;
        auto& link = network_.links_[it->second];
        // Picks the opposite end: side a sends to 1, side b to 0.
        const int toSide = link.a.transport == this && link.a.connection == o.connection ? 1 : 0;
        bytesSent_ += o.data.size();
        network_.schedule(it->second, toSide,
                          TransportEvent{.type = TransportEventType::Data,
                                         .channel = o.channel,
                                         .data = std::move(o.data)},
                          o.delivery == Delivery::Reliable);
    }
    outbox_.clear();
}

void LoopbackTransport::disconnect(ConnectionId which) {
    if (!links_.contains(which)) return;
    // Sends everything queued, for other connections too, so that reliable data to this peer
    // arrives ahead of the Disconnect.
    flush();
    close(which, true);
}

void LoopbackTransport::drop(ConnectionId which) {
    // Only unsent packets are thrown away; those flushed earlier are already in flight to the
    // peer.
    std::erase_if(outbox_, [&](const Outgoing& o) { return o.connection == which; });
    close(which, false);
}

std::string LoopbackTransport::remoteAddress(ConnectionId which) const {
    auto it = remoteAddresses_.find(which);
    return it == remoteAddresses_.end() ? std::string() : it->second;
}

// Clears this end of the link. If the other end is still attached, the link has to stay, because
// schedule and deliverDue look it up to bring the Disconnect there.
void LoopbackTransport::close(ConnectionId which, bool tellSelf) {
    auto it = links_.find(which);
    if (it == links_.end()) return;
    const std::uint64_t linkId = it->second;
    links_.erase(it);
    remoteAddresses_.erase(which);
    auto lit = network_.links_.find(linkId);
    if (lit != network_.links_.end()) {
        auto& link = lit->second;
        const bool amA = link.a.transport == this && link.a.connection == which;
        (amA ? link.a : link.b).transport = nullptr;
        if ((amA ? link.b : link.a).transport) {
            network_.schedule(linkId, amA ? 1 : 0, TransportEvent{.type = TransportEventType::Disconnect},
                              true);
        } else {
            network_.links_.erase(lit);
        }
    }
    // The local notice skips the network and its latency; it comes out of poll after the events
    // already in the inbox.
    if (tellSelf) inbox_.push_back(TransportEvent{.type = TransportEventType::Disconnect, .connection = which});
}

void LoopbackTransport::shutdown() {
    // Must come first, while the connections are still known; detach then schedules the Disconnect
    // notices behind the reliable data. nextConnection_ is not reset, so a restarted transport
    // does not reuse old ids.
    flush();
    network_.detach(this);
    links_.clear();
    remoteAddresses_.clear();
    outbox_.clear();
    inbox_.clear();
    inboxHead_ = 0;
    listening_ = false;
}

}  // namespace net
