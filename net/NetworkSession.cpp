/*
 * Runs one peer of an object replication session, as server, host or client, over an exchangeable
 * transport. Each frame, receive turns transport events into messages and dispatches them by type,
 * then flush gathers changed members and hands each connection's bytes to the transport. Messages
 * wait in a per-connection reliable stream whose order matters: spawns precede values, and values
 * precede the calls or ownership changes that follow them. Frequently changing values may travel
 * in unreliable batches instead, ordered by a sequence number. The server checks what clients send
 * and sends offenders away, while a client drops the message and carries on.
 */
#include "net/NetworkSession.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/util/Format.h"
#include "net/Replicated.h"

namespace net {

namespace {

// Everything except batched values travels here with reliable delivery, so the receiver can rely
// on the order of the stream.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBatchChannel = 1;  // unreliable: each packet is a value sequence, then values
// Bits of the flags byte in a Spawn message; both peers must agree on them. A player object that
// goes with its scene is sent as 1 | 2 = 3.
constexpr std::uint8_t kFlagPlayerObject = 1;
constexpr std::uint8_t kFlagDestroyWithScene = 2;
constexpr std::uint8_t kFlagSceneObject = 4;  // followed by the scene id (u64)

std::string idText(std::uint64_t v) { return std::to_string(v); }

// Writes a message payload with one visit function.
template <class F>
Bytes encode(F&& f) {
    // The serializer is the type the readers use too, so each lambda must visit fields in the
    // order the matching handler reads them. That shared interface works on variables, which is
    // why callers copy fields into locals first.
    Bytes out;
    ByteWriter w(out);
    BufferSerializer s(w);
    f(s);
    return out;
}

}  // namespace

NetworkSession::NetworkSession(SessionDesc desc) : desc_(std::move(desc)) {}

NetworkSession::~NetworkSession() {
    if (transport_) transport_->shutdown();
    // Objects outlive the session in some owners; detach them without callbacks.
    for (auto& [id, o] : spawned_) {
        o->spawned_ = false;
        o->session_ = nullptr;
    }
    // Registered scene objects hold a session pointer even when they are not spawned, so the loop
    // over spawned_ does not reach all of them.
    for (auto& [id, o] : sceneObjects_) o->session_ = nullptr;
}

void NetworkSession::setTransport(std::unique_ptr<Transport> t) {
    // The connection ids in remotes_ belong to the current transport, so it can be swapped only
    // while no role is active.
    if (role_ != NetworkRole::None) {
        error("[Network] Cannot change the transport while running");
        return;
    }
    transport_ = std::move(t);
}

// ---------------------------------------------------------------- roles

StartResult NetworkSession::startListening(const Endpoint& at, NetworkRole role) {
    // Shared by server and host. Nothing in the session changes until listen succeeds, so after a
    // failure it is still stopped and can be started again.
    if (role_ != NetworkRole::None) return {false, "the network is already running"};
    if (!transport_) return {false, "no transport"};
    std::string err;
    if (!transport_->listen(at, err)) return {false, err};
    role_ = role;
    localId_ = kServerClientId;
    // Makes the first flush a tick instead of waiting a whole interval.
    nextTick_ = localTime();
    // Scene objects registered before the start were not marked pending, because
    // registerSceneObject does that only on a running server. They are collected here and spawned
    // by the next flush.
    for (auto& [id, o] : sceneObjects_)
        if (!o->spawned_) pendingSceneSpawns_.insert(id);
    // The log shows the port the transport reports, or the requested one when it reports 0.
    const std::uint16_t bound = transport_->boundPort();
    info(std::string("[Network] ") + (role == NetworkRole::Host ? "Host" : "Server") + " started on " +
         at.address + ":" + std::to_string(bound ? bound : at.port));
    return {true, {}};
}

StartResult NetworkSession::startServer(const Endpoint& listenAt) { return startListening(listenAt, NetworkRole::Server); }

StartResult NetworkSession::startHost(const Endpoint& listenAt) {
    StartResult r = startListening(listenAt, NetworkRole::Host);
    // The host has no Remote for its own client, so no connection request will announce it. The
    // callback runs once the role is set, so it may already spawn objects.
    if (r) onClientConnected(kServerClientId);
    return r;
}

// Success means only that connecting has begun. The id stays invalid until onApproved, and a later
// failure arrives through onConnectionFailed.
StartResult NetworkSession::startClient(const Endpoint& server) {
    if (role_ != NetworkRole::None) return {false, "the network is already running"};
    if (!transport_) return {false, "no transport"};
    std::string err;
    if (!transport_->connect(server, err)) return {false, err};
    role_ = NetworkRole::Client;
    localId_ = kInvalidClientId;
    clientApproved_ = false;
    timeOffset_.reset();
    // serverTime does not let its result fall below this value, so a leftover from an earlier
    // session would hold the new clock at the old time.
    lastServerTime_ = 0;
    nextTick_ = localTime();
    return {true, {}};
}

void NetworkSession::shutdown(bool sendQueued) {
    if (role_ == NetworkRole::None) return;
    if (sendQueued) {
        // Works on a copy, since flushObject removes objects from dirtyObjects_. Flushing outside
        // a tick puts the values in the reliable stream, which sendStream then empties before the
        // connections are closed.
        for (auto* o : std::vector<NetworkObjectBase*>(dirtyObjects_.begin(), dirtyObjects_.end())) flushObject(*o);
        for (auto& [conn, r] : remotes_) sendStream(r);
        transport_->flush();
    }
    for (auto& [conn, r] : remotes_) transport_->disconnect(conn);
    transport_->flush();
    transport_->shutdown();
    reset();
}

// Returns the session to its stopped state and can run inside a message handler. Despawns come
// first, while role_ and localId_ are still set, so onNetworkDespawn callbacks see the session
// they belonged to.
void NetworkSession::reset() {
    std::vector<NetworkObjectBase*> objects;
    // Copied because localDespawn erases from spawned_.
    for (auto& [id, o] : spawned_) objects.push_back(o);
    // Only objects this peer instantiated for a Spawn message are destroyed. Scene objects and
    // those handed to spawn by the application are merely despawned.
    for (auto* o : objects) localDespawn(*o, networkCreated_.contains(o));
    remotes_.clear();
    // This may point into remotes_, which has just been cleared; a log line written later in the
    // same handler must not follow it.
    receiving_ = nullptr;
    players_.clear();
    dirtyObjects_.clear();
    networkCreated_.clear();
    pendingSceneSpawns_.clear();
    role_ = NetworkRole::None;
    localId_ = kInvalidClientId;
    clientApproved_ = false;
    timeOffset_.reset();
}

// A server lists its approved clients, and a host puts itself among them. A client knows only its
// own id and returns an empty list until it is approved. The server's list is sorted because
// remotes_ is keyed by connection, not by client.
std::vector<ClientId> NetworkSession::connectedClientIds() const {
    std::vector<ClientId> ids;
    if (isServer()) {
        if (isHost()) ids.push_back(kServerClientId);
        for (auto& [conn, r] : remotes_)
            if (r.approved) ids.push_back(r.client);
        std::sort(ids.begin(), ids.end());
    } else if (clientApproved_) {
        ids.push_back(localId_);
    }
    return ids;
}

void NetworkSession::setTickRate(double hz) {
    // flush divides by the rate, so zero must not get in. The isfinite test also stops NaN, which
    // would pass hz <= 0 as false.
    if (!std::isfinite(hz) || hz <= 0) {
        error("[Network] Tick rate must be positive");
        return;
    }
    desc_.tickRate = hz;
}

// A client adds the estimated offset to its own clock and returns 0 before approval. The maximum
// keeps time from running backwards when onTimeReply lowers the offset: after returning 10.00, an
// estimate of 9.98 still yields 10.00.
double NetworkSession::serverTime() const {
    if (isServer()) return localTime();
    if (!timeOffset_) return 0.0;
    lastServerTime_ = std::max(lastServerTime_, localTime() + *timeOffset_);
    return lastServerTime_;
}

// The table decides which ids may be spawned: spawn refuses an unregistered template on the
// server, and onSpawn does so on a client. Registering an id again replaces its name.
void NetworkSession::registerTemplate(TemplateId id, std::string name) { templates_[id] = std::move(name); }

// ---------------------------------------------------------------- frame phases

void NetworkSession::receive() {
    // A handler can end the session, for example when the server refuses the connection, so the
    // loop tests the role again before each poll.
    if (!transport_ || role_ == NetworkRole::None) return;
    TransportEvent e;
    e.data.swap(receiveBuffer_);  // the transport may reuse the last datagram's buffer
    while (role_ != NetworkRole::None && transport_->poll(e)) handleEvent(e);
    receiveBuffer_.swap(e.data);
    // Runs after polling, so a request that has already arrived still counts before the deadline
    // is applied.
    if (isServer()) dropUnapprovedPastDeadline();
}

// The order matters: pending scene objects spawn first, then due values are gathered, then each
// connection's bytes are sent, so all of it can leave in the same frame.
void NetworkSession::flush() {
    if (!transport_ || role_ == NetworkRole::None) return;
    if (isServer()) spawnPendingSceneObjects();
    const double now = localTime();
    if (isConnectedClient() && now >= nextTimeSync_) sendTimeRequest();
    const bool tick = now >= nextTick_;
    if (tick) {
        flushDirty();
        // Adding the interval to the planned time keeps the average rate despite uneven frames;
        // after a long stall the missed ticks are skipped, not caught up. At 20 Hz with a tick
        // planned for 1.00, a frame at 1.01 plans 1.05, while a frame at 1.30 finds 1.05 already
        // past and plans 1.35.
        nextTick_ += 1.0 / desc_.tickRate;
        if (nextTick_ <= now) nextTick_ = now + 1.0 / desc_.tickRate;
    }
    for (auto& [conn, r] : remotes_) {
        // Values alone go at most once a tick interval (with the tick's batch when there is one),
        // so writes of many objects out of phase share packets; a lone write goes at once.
        const bool batch = tick && !r.batch.empty();
        // Messages other than values mark the stream urgent in queue and leave with this flush.
        // Values alone wait for nextPushAt: at 20 Hz, one written 10 ms after the last push waits
        // for the next tick that has a batch, or until the interval has passed.
        if (!r.stream.empty() && (r.urgent || batch || now >= r.nextPushAt)) {
            sendStream(r);
            // The microsecond taken off lets a frame that comes exactly one interval later pass
            // the comparison despite rounding.
            r.nextPushAt = now + 1.0 / desc_.tickRate - 1e-6;
        }
        if (batch) sendBatch(r);
    }
    transport_->flush();
}

// Sends the values gathered for this connection as one sequence step. If they need several
// packets, all of them carry the same number, which works because the receiver compares sequences
// per member.
void NetworkSession::sendBatch(Remote& r) {
    if (r.batch.empty()) return;
    // Incremented before use, because the receiver refuses sequence 0 and uses it internally to
    // mean the reliable channel.
    ++r.sentSeq;
    packet_.clear();
    ByteWriter w(packet_, SIZE_MAX);
    w.packed(r.sentSeq);
    // A packed number varies in length, so the header is measured and each packet's room for
    // values shrinks by that amount.
    const std::size_t header = packet_.size();
    const std::size_t max = transport_->maxPacketBytes() - header;
    bool sent = true;
    for (auto [begin, end] : splitPackets(r.batch, max)) {
        // Cuts back to the sequence number, which stays in place for every packet, and drops the
        // previous packet's values.
        packet_.resize(header);
        w.bytes(std::span(r.batch).subspan(begin, end - begin));
        // The send stands to the left of &&, so one failure does not stop the remaining packets
        // from being tried.
        sent = transport_->send(r.connection, kBatchChannel, packet_, Delivery::Unreliable) && sent;
    }
    if (!sent) warn("[Network] Could not send to connection " + std::to_string(r.connection));
    // Cleared even after a failed send. Lost values are covered by flushObject, which sends a
    // member once more reliably after it stops changing.
    r.batch.clear();
}

// onData reads each packet on its own and keeps no bytes between them, so a long stream is divided
// by splitPackets and not at arbitrary offsets. The stream and its urgent mark are cleared whether
// or not the send succeeds.
void NetworkSession::sendStream(Remote& r) {
    if (r.stream.empty()) return;
    const std::size_t max = transport_->maxPacketBytes();
    bool sent = true;
    if (r.stream.size() <= max) {
        sent = transport_->send(r.connection, kChannel, r.stream, Delivery::Reliable);
    } else {
        for (auto [begin, end] : splitPackets(r.stream, max))
            sent = transport_->send(r.connection, kChannel, std::span(r.stream).subspan(begin, end - begin),
                                    Delivery::Reliable) && sent;
    }
    if (!sent) warn("[Network] Could not send to connection " + std::to_string(r.connection));
    r.stream.clear();
    r.urgent = false;
}

void NetworkSession::handleEvent(TransportEvent& e) {
    switch (e.type) {
    case TransportEventType::Connect:
        return onConnect(e.connection);
    case TransportEventType::Disconnect: {
        if (role_ == NetworkRole::Client) {
            // Both are saved because reset clears them. Callbacks run after the reset, so they
            // find a stopped session and may start a new one. Losing the link before approval
            // counts as a failed connection, not as a disconnect.
            const bool wasApproved = clientApproved_;
            const ClientId self = localId_;
            reset();
            if (wasApproved) {
                info("[Network] Disconnected from the server");
                onClientDisconnected(self);
            } else {
                onConnectionFailed("could not connect to the server");
            }
            return;
        }
        auto it = remotes_.find(e.connection);
        if (it == remotes_.end()) return;
        // Only an approved client has objects and a connect callback to undo. A refused or
        // unfinished connection is simply forgotten.
        if (it->second.approved) disconnectClient(it->second);
        forgetRemote(e.connection);
        break;
    }
    case TransportEventType::Data:
        return onData(e);
    }
}

void NetworkSession::onConnect(ConnectionId connection) {
    Remote r{.connection = connection, .connectedAt = localTime()};
    if (role_ == NetworkRole::Client) {
        // The server is the client's only remote. Its approved mark says nothing about this peer's
        // own admission, which clientApproved_ tracks.
        r.client = kServerClientId;
        r.approved = true;  // the server's stream
        Remote& server = remotes_[connection] = std::move(r);
        Bytes payload = desc_.connectionPayload;
        // The request is the first message in the stream; a server sends away a connection that
        // begins with anything else.
        queue(server, MessageType::ConnectionRequest, encode([&](BufferSerializer& s) { s.serializeBlob(payload); }));
        return;
    }
    r.address = transport_->remoteAddress(connection);
    Remote& added = remotes_[connection] = std::move(r);
    if (desc_.maxConnectionsPerAddress == 0 || added.address.empty()) return;
    // The new connection is already in remotes_ and counts itself, hence the strict comparison.
    // With a limit of 2, a third connection from one address counts 3 and is sent away. Entries
    // already dropped are left out. A limit of 0, or an unknown address, skips the check.
    const auto sameAddress = std::count_if(remotes_.begin(), remotes_.end(), [&](const auto& kv) {
        return !kv.second.dropped && kv.second.address == added.address;
    });
    if (static_cast<std::size_t>(sameAddress) > desc_.maxConnectionsPerAddress) {
        reject(added, "too many connections from " + added.address);
        // No packet of this connection is being read here, so its entry can go at once instead of
        // waiting for onData to remove it.
        forgetRemote(connection);
    }
}

void NetworkSession::onData(TransportEvent& e) {
    auto it = remotes_.find(e.connection);
    // A closing connection may still deliver packets; they are ignored, so a refused client cannot
    // try again on the same connection.
    if (it == remotes_.end() || it->second.closing) return;
    const ConnectionId conn = e.connection;
    // The remote may go while its packet is read (sent away, or a reset on a refusal).
    auto live = [&]() -> Remote* {
        auto r = remotes_.find(conn);
        return r != remotes_.end() && !r->second.closing && role_ != NetworkRole::None ? &r->second : nullptr;
    };
    // While this is set, dropped attributes its log lines to this peer and throttles them.
    receiving_ = &it->second;
    std::span<const std::uint8_t> packet = e.data;
    std::uint64_t seq = 0;  // a batch's value sequence; 0 on the reliable channel
    if (e.channel == kBatchChannel) {
        ByteReader r(packet);
        seq = r.packed();
        if (r.failed() || seq == 0) {
            ++stats_.messagesDropped;
            if (isServer()) reject(it->second, "bad value sequence");
            else peerLog(it->second, LogLevel::Warning, "[Network] Dropped a packet with a bad value sequence");
            receiving_ = nullptr;
            // reject only marks the entry, so it is removed here, after the last use of the
            // reference.
            if (auto d = remotes_.find(conn); d != remotes_.end() && d->second.dropped) forgetRemote(conn);
            return;
        }
        packet = packet.subspan(r.position());
        // Datagrams can arrive out of order, so the highest number is kept. changeOwnership uses
        // it as the floor for a new owner's values.
        it->second.seenSeq = std::max(it->second.seenSeq, seq);
    }
    visitMessages(packet, {
        .message = [&](MessageType type, std::span<const std::uint8_t> payload) {
            // Looked up anew for each message, because the previous handler may have removed the
            // connection or ended the session.
            Remote* r = live();
            if (!r) return false;
            if (!seq) {
                handleMessage(*r, type, payload);
            } else if (isServer() && !r->approved) {
                // A batch may carry nothing but Variables. Any other type there would escape the
                // ordering of the reliable stream, so the server sends the peer away and a client
                // skips the message.
                reject(*r, "values before approval");
            } else if (type != MessageType::Variables) {
                if (isServer()) reject(*r, std::string(messageTypeName(type)) + " on the value channel");
                else dropped(std::string(messageTypeName(type)) + " on the value channel");
            } else {
                onVariables(*r, payload, seq);
            }
            // Returning false stops the reading of the packet, so nothing behind a fatal message
            // is handled.
            return live() != nullptr;
        },
        .problem = [&](FrameProblem problem, std::uint64_t detail) {
            Remote* r = live();
            if (!r) return false;
            // A framing error costs a client its connection to the server's side, while a client
            // reading from the server logs it and goes on.
            ++stats_.messagesDropped;
            if (isServer()) {
                reject(*r, frameProblemText(problem, detail));
                return false;
            }
            peerLog(*r, LogLevel::Warning, "[Network] " + frameProblemText(problem, detail));
            return true;
        },
    });
    // Cleared before the entry is erased, so it does not point at a removed Remote.
    receiving_ = nullptr;
    if (auto r = remotes_.find(conn); r != remotes_.end() && r->second.dropped) forgetRemote(conn);
}

void NetworkSession::dropUnapprovedPastDeadline() {
    // Written as a negated comparison so that NaN, like zero or a negative value, turns the
    // deadline off.
    if (!(desc_.approvalTimeout > 0)) return;
    const double now = localTime();
    // Collected first, since forgetRemote erases from the map being walked. With a timeout of 10
    // s, a connection made at 3.0 is dropped by the first receive at or after 13.0.
    std::vector<ConnectionId> late;
    for (auto& [conn, r] : remotes_)
        if (!r.approved && now - r.connectedAt >= desc_.approvalTimeout) late.push_back(conn);
    for (ConnectionId conn : late) {
        Remote& r = remotes_.at(conn);
        if (r.closing) {
            transport_->drop(conn);  // refused, and still not gone
        } else {
            reject(r, "no approval request within " + engine::format("{0}", desc_.approvalTimeout) + " s");
        }
        forgetRemote(conn);
    }
}

void NetworkSession::forgetRemote(ConnectionId connection) {
    remotes_.erase(connection);
    // The bar ends the number, so the key for connection 1 does not match lines kept for
    // connection 12. Lines that reject keys by address are left alone and stay throttled when the
    // peer reconnects.
    const std::string key = "c" + std::to_string(connection) + "|";
    if (const std::uint64_t held = throttle_.forget(key))
        warn("[Network] " + std::to_string(held) + " more lines about connection " + std::to_string(connection) +
             " were suppressed");
}

// Lines are limited per connection and kind of text, so a peer repeating one mistake cannot flood
// the log or hide a different message. When a line is admitted, it reports how many were held
// back.
void NetworkSession::peerLog(const Remote& from, LogLevel level, const std::string& text) {
    std::uint64_t held = 0;
    const std::string key = "c" + std::to_string(from.connection) + "|" + engine::LogThrottle::kindOf(text);
    if (throttle_.admit(key, localTime(), held)) logTo(desc_.log, level, engine::LogThrottle::withSuppressed(text, held));
}

// Sends a peer away at once, dropping whatever was queued for it. The entry stays in remotes_,
// marked as dropped, because callers up the stack still hold references to it; onData, onConnect
// or the deadline check erases it. A second call for the same peer does nothing.
void NetworkSession::reject(Remote& r, const std::string& why) {
    if (r.dropped) return;
    ++stats_.connectionsRejected;
    // Set before disconnectClient runs its callbacks, so reading stops and a nested reject returns
    // early.
    r.closing = true;
    r.dropped = true;
    // Lines about peers that cycle connections are held back per address where it is known.
    const std::string peer = r.approved ? "client " + idText(r.client) : "connection " + std::to_string(r.connection);
    const std::string text = "[Network] Sent away " + peer + (r.address.empty() ? "" : " (" + r.address + ")") + ": " + why;
    const std::string key = (r.address.empty() ? "c" + std::to_string(r.connection) : "a" + r.address) + "|reject|" +
                            engine::LogThrottle::kindOf(why);
    std::uint64_t held = 0;
    if (throttle_.admit(key, localTime(), held)) warn(engine::LogThrottle::withSuppressed(text, held));
    r.stream.clear();
    // Clears the approval before the departure is announced, so the despawn and ownership messages
    // it causes are not queued for this peer.
    if (r.approved) disconnectClient(r);
    transport_->drop(r.connection);
}

// Discards one message and keeps the connection, unlike reject. It suits messages that timing
// alone can invalidate, such as a call to an object that has just been despawned.
void NetworkSession::dropped(const std::string& why) {
    ++stats_.messagesDropped;
    if (receiving_) return peerLog(*receiving_, LogLevel::Warning, "[Network] Dropped message: " + why);
    warn("[Network] Dropped message: " + why);
}

void NetworkSession::handleMessage(Remote& from, MessageType type, std::span<const std::uint8_t> payload) {
    const bool server = isServer();
    // Until approval the server accepts only ConnectionRequest, so the handlers below can rely on
    // a valid client id.
    if (server && !from.approved && type != MessageType::ConnectionRequest) {
        return reject(from, std::string(messageTypeName(type)) + " before approval");
    }
    // A case that breaks instead of returning got a message meant for the other role. It ends in
    // the refusal below the switch: the server sends the peer away, a client drops the message.
    switch (type) {
    case MessageType::ConnectionRequest:
        if (server) return onRequest(from, payload);
        break;
    case MessageType::TimeRequest:
        if (server) {
            double clientTime = 0;
            ByteReader r(payload);
            BufferSerializer s(r);
            s.serialize(clientTime);
            if (r.failed() || !r.atEnd() || !std::isfinite(clientTime)) return reject(from, "bad TimeRequest");
            double now = localTime();
            // The client's own timestamp is echoed, so the client can work out the round trip
            // without remembering its requests.
            queue(from, MessageType::TimeReply, encode([&](BufferSerializer& w) {
                      w.serialize(clientTime);
                      w.serialize(now);
                  }));
            return;
        }
        break;
    case MessageType::Variables:
        return onVariables(from, payload);
    case MessageType::ValueSequence: {
        ByteReader r(payload);
        const std::uint64_t seq = r.packed();
        if (r.failed() || !r.atEnd()) {
            if (server) return reject(from, "bad ValueSequence");
            return dropped("bad ValueSequence");
        }
        // Reliable values that follow in this stream are treated as newer than batch seq and older
        // than the next one; onVariables compares against this mark.
        from.markSeq = seq;
        return;
    }
    case MessageType::ServerRpc:
        if (server) return onServerRpc(from, payload);
        break;
    case MessageType::ConnectionApproved:
        if (!server) return onApproved(payload);
        break;
    case MessageType::ConnectionRefused:
        if (!server) {
            std::optional<std::string> reason;
            ByteReader r(payload);
            BufferSerializer s(r);
            s.serializeText(reason);
            // Copied out before reset, which destroys the connection this message came from.
            // Nothing may use from after that, hence the immediate return.
            const std::string why = reason.value_or("refused");
            info("[Network] Connection refused: " + why);
            reset();
            onConnectionFailed(why);
            return;
        }
        break;
    case MessageType::TimeReply:
        if (!server) return onTimeReply(payload);
        break;
    case MessageType::Spawn:
        if (!server) return onSpawn(payload);
        break;
    case MessageType::Despawn:
        if (!server) return onDespawn(payload);
        break;
    case MessageType::Ownership:
        if (!server) return onOwnership(payload);
        break;
    case MessageType::ClientRpc:
        if (!server) return onClientRpc(payload);
        break;
    case MessageType::SceneObjectsDone:
        // This closes the initial run of Spawn messages, so the connect callback finds the objects
        // already in place. Before approval it is dropped as unexpected.
        if (!server && clientApproved_) {
            info("[Network] Connected as client " + idText(localId_));
            onClientConnected(localId_);
            return;
        }
        break;
    }
    if (server) return reject(from, std::string(messageTypeName(type)) + " is not accepted by the server");
    dropped(std::string(messageTypeName(type)) + " is not accepted by this peer");
}

// ---------------------------------------------------------------- server side

void NetworkSession::onRequest(Remote& from, std::span<const std::uint8_t> payload) {
    if (from.approved) return reject(from, "second ConnectionRequest");
    Bytes data;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serializeBlob(data);
    if (r.failed() || !r.atEnd()) return reject(from, "bad ConnectionRequest");
    // The callback sees the id the client would get, but the counter moves only on approval, so a
    // refusal uses up no id.
    const ClientId candidate = nextClientId_;
    ApprovalResult result = approval ? approval(candidate, data) : ApprovalResult{};
    if (!result.approved) {
        peerLog(from, LogLevel::Info, "[Network] Connection refused: " + result.reason);
        std::optional<std::string> reason = result.reason;
        queue(from, MessageType::ConnectionRefused, encode([&](BufferSerializer& w) { w.serializeText(reason); }));
        // Sent at once, because the connection is closed right after and the regular flush would
        // come too late for the reason to arrive.
        sendStream(from);
        from.closing = true;  // what it sends until it is gone is ignored
        transport_->disconnect(from.connection);
        return;
    }
    ++nextClientId_;
    // Earlier changes go to the clients that already have the objects, so the joiner's spawn
    // copies are not followed by operations they already contain.
    for (auto* o : std::vector<NetworkObjectBase*>(dirtyObjects_.begin(), dirtyObjects_.end())) flushObject(*o);
    // Must follow the flush above: sendDeltas skips unapproved connections, so the joiner receives
    // those changes only as part of the spawn copies.
    from.client = candidate;
    from.approved = true;
    double now = localTime();
    double rate = desc_.tickRate;
    ClientId id = candidate;
    // Goes first, so the client knows its own id when the following spawns and ownership changes
    // are handled.
    queue(from, MessageType::ConnectionApproved, encode([&](BufferSerializer& w) {
              w.serializePacked(id);
              w.serialize(now);
              w.serialize(rate);
          }));
    for (auto& [oid, o] : spawned_) queue(from, MessageType::Spawn, encodeSpawn(*o));
    queue(from, MessageType::SceneObjectsDone, {});
    info("[Network] Client " + idText(candidate) + " connected");
    onClientConnected(candidate);
}

// Undoes everything a client holds in the session. reject calls it for approved peers, and so does
// a disconnect event.
void NetworkSession::disconnectClient(Remote& r) {
    const ClientId id = r.client;
    // Cleared first, so queueAll and remoteOf no longer find the leaving client while its objects
    // are being dealt with.
    r.approved = false;
    // Its player object goes; everything else it owned returns to the server.
    if (auto* player = playerObject(id)) despawn(*player, true);
    // Collected before any change, because ownership callbacks can spawn or despawn objects and so
    // alter spawned_.
    std::vector<NetworkObjectBase*> owned;
    for (auto& [oid, o] : spawned_)
        if (o->owner_ == id) owned.push_back(o);
    for (auto* o : owned) changeOwnership(*o, kServerClientId);
    players_.erase(id);
    info("[Network] Client " + idText(id) + " disconnected");
    onClientDisconnected(id);
}

// Writes the whole current state, so a receiver needs no earlier messages. The field order is that
// of onSpawn, and the scene id is present only when its flag is set.
Bytes NetworkSession::encodeSpawn(NetworkObjectBase& o) {
    return encode([&](BufferSerializer& s) {
        NetworkObjectId id = o.id_;
        TemplateId tid = o.templateId_;
        ClientId owner = o.owner_;
        std::uint8_t flags = static_cast<std::uint8_t>((o.playerObject_ ? kFlagPlayerObject : 0) |
                                                       (o.destroyWithScene_ ? kFlagDestroyWithScene : 0) |
                                                       (o.isSceneObject() ? kFlagSceneObject : 0));
        SceneObjectId sceneId = o.sceneId_;
        glm::vec3 pos = o.spawnPosition();
        glm::quat rot = o.spawnRotation();
        s.serializePacked(id);
        s.serialize(tid);
        s.serializePacked(owner);
        s.serialize(flags);
        if (o.isSceneObject()) s.serialize(sceneId);
        s.serialize(pos);
        s.serialize(rot);
        std::uint32_t count = static_cast<std::uint32_t>(o.behaviours_.size());
        s.serializePacked(count);
        for (auto* b : o.behaviours_) {
            // Each behaviour's members form one length-prefixed blob, which lets the reader check
            // each behaviour separately. An empty slot still writes an empty blob, so later ones
            // keep their index.
            Bytes state;
            if (b) {
                ByteWriter w(state);
                BufferSerializer bs(w);
                for (auto* m : b->members_) m->writeState(bs);
            }
            s.serializeBlob(state);
        }
    });
}

bool NetworkSession::canSendFromHere(const char* what) const {
    if (isServer()) return true;
    error(std::string("[Network] ") + what + " refused: only the server may do this");
    return false;
}

void NetworkSession::indexBehaviours(NetworkObjectBase& o) {
    // The order returned here becomes the behaviour index used in messages, so every peer must
    // collect an object's behaviours in the same order.
    o.behaviours_ = o.collectBehaviours();
    for (std::size_t i = 0; i < o.behaviours_.size(); ++i) {
        auto* b = o.behaviours_[i];
        b->object_ = &o;
        b->index_ = static_cast<std::uint16_t>(i);
        b->indexed_ = true;
        // A spawn carries the complete state, so changes noted earlier need not be sent again.
        // Clearing valueSeq_ as well lets values of a new life be accepted whatever sequence the
        // last one reached.
        b->dirty_ = 0;
        b->unsettled_ = 0;
        for (auto* m : b->members_) m->valueSeq_ = 0;
        for (auto& e : b->registrationErrors_) error(e);
    }
}

// All checks come before the first change, so a refused spawn leaves the object and the session as
// they were.
bool NetworkSession::spawn(NetworkObjectBase& o, SpawnDesc desc) {
    if (!canSendFromHere("Spawn")) return false;
    if (o.spawned_) {
        error("[Network] Spawn refused: object " + idText(o.id_) + " is already spawned");
        return false;
    }
    if (!o.isSceneObject() && !templates_.contains(o.templateId_)) {
        error("[Network] Spawn refused: template " + idText(o.templateId_) + " is not registered");
        return false;
    }
    // remoteOf finds approved clients only, so an object cannot be given to a connection still
    // waiting for approval.
    if (desc.owner != kServerClientId && !remoteOf(desc.owner)) {
        error("[Network] Spawn refused: client " + idText(desc.owner) + " is not connected");
        return false;
    }
    if (desc.playerObject && players_.contains(desc.owner)) {
        error("[Network] Spawn refused: client " + idText(desc.owner) + " already has a player object");
        return false;
    }
    o.session_ = this;
    indexBehaviours(o);
    // Ids only count upward, and reset does not rewind them, so a late message cannot reach a
    // newer object that reuses an old id.
    o.id_ = nextObjectId_++;
    o.owner_ = desc.owner;
    o.playerObject_ = desc.playerObject;
    o.destroyWithScene_ = desc.destroyWithScene;
    o.spawned_ = true;
    spawned_[o.id_] = &o;
    if (o.isSceneObject()) pendingSceneSpawns_.erase(o.sceneId_);
    if (desc.playerObject) players_[desc.owner] = o.id_;
    if (!desc.destroyWithScene) o.keepAcrossSceneLoads();
    // Queued before the callbacks run, so values written or calls made in onNetworkSpawn come
    // after the Spawn in the stream and find the object there.
    queueAll(MessageType::Spawn, encodeSpawn(o));
    for (auto* b : o.behaviours_)
        if (b) b->onNetworkSpawn();
    return true;
}

bool NetworkSession::despawn(NetworkObjectBase& o, bool destroy) {
    if (!canSendFromHere("Despawn")) return false;
    if (!o.spawned_ || o.session_ != this) {
        error("[Network] Despawn refused: the object is not spawned");
        return false;
    }
    // Puts the last changed values into the stream ahead of the Despawn; afterwards the receivers
    // no longer know the object.
    flushBeforeOrdered(o);
    // Copied because localDespawn clears the id.
    NetworkObjectId id = o.id_;
    queueAll(MessageType::Despawn, encode([&](BufferSerializer& s) {
                 s.serializePacked(id);
                 s.serialize(destroy);
             }));
    localDespawn(o, destroy);
    return true;
}

// Requires a spawned object of this session and a connected new owner. Naming the present owner
// succeeds without sending anything.
bool NetworkSession::changeOwnership(NetworkObjectBase& o, ClientId newOwner) {
    if (!canSendFromHere("Ownership change")) return false;
    if (!o.spawned_ || o.session_ != this) {
        error("[Network] Ownership change refused: the object is not spawned");
        return false;
    }
    if (newOwner != kServerClientId && !remoteOf(newOwner)) {
        error("[Network] Ownership change refused: client " + idText(newOwner) + " is not connected");
        return false;
    }
    if (o.owner_ == newOwner) return true;
    // Pending values go out while the old owner is still recorded, since sendDeltas leaves the
    // owner's own members out of what the owner receives.
    flushBeforeOrdered(o);
    NetworkObjectId id = o.id_;
    queueAll(MessageType::Ownership, encode([&](BufferSerializer& s) {
                 s.serializePacked(id);
                 s.serializePacked(newOwner);
             }));
    setOwner(o, newOwner);
    // The new owner's values count in its own value sequence.
    const Remote* owner = remoteOf(newOwner);
    for (auto* b : o.behaviours_)
        if (b)
            for (auto* m : b->members_) m->valueSeq_ = owner ? owner->seenSeq : 0;
    return true;
}

void NetworkSession::setOwner(NetworkObjectBase& o, ClientId owner) {
    const ClientId previous = o.owner_;
    if (previous == owner) return;
    // Changed before the callbacks, so they already see the new owner. Each runs on a copy of the
    // list, which a callback may alter.
    o.owner_ = owner;
    for (auto* b : std::vector<NetworkBehaviourBase*>(o.behaviours_)) {
        if (!b) continue;
        // localId_ is this peer's own id, so the same code serves server and client. Lost comes
        // before gained, and the general notice with both ids comes last.
        if (previous == localId_) b->onLostOwnership();
        if (owner == localId_) b->onGainedOwnership();
        b->onOwnershipChanged(previous, owner);
    }
}

// Takes an object out of the session on this peer without sending anything. Callbacks run first,
// while id, owner and spawned_ are still valid.
void NetworkSession::localDespawn(NetworkObjectBase& o, bool destroy) {
    for (auto* b : std::vector<NetworkBehaviourBase*>(o.behaviours_))
        if (b) b->onNetworkDespawn();
    spawned_.erase(o.id_);
    // Must precede the reset of id_ and owner_ below, which the lookup needs. The comparison
    // leaves the entry alone when the client's player is a different object.
    auto p = players_.find(o.owner_);
    if (p != players_.end() && p->second == o.id_) players_.erase(p);
    dirtyObjects_.erase(&o);
    for (auto* b : o.behaviours_)
        if (b) b->dirty_ = b->unsettled_ = 0;
    o.spawned_ = false;
    o.id_ = kNoNetworkObject;
    o.owner_ = kServerClientId;
    o.playerObject_ = false;
    const bool created = networkCreated_.erase(&o) > 0;
    (void)created;
    // Comes last because the hook may free the object; nothing here touches it afterwards.
    if (destroy && hooks_.destroy) hooks_.destroy(o);
}

// Called while the object can still run its callbacks. The server first announces the end to its
// clients, and then the object leaves the session.
void NetworkSession::objectDestroying(NetworkObjectBase& o) {
    if (o.spawned_ && o.session_ == this) {
        if (isServer()) {
            flushObject(o);
            NetworkObjectId id = o.id_;
            bool destroy = true;
            queueAll(MessageType::Despawn, encode([&](BufferSerializer& s) {
                         s.serializePacked(id);
                         s.serialize(destroy);
                     }));
        }
        // The object is already being destroyed by its owner, so the destroy hook must not run for
        // it.
        localDespawn(o, false);
    }
    forgetObject(o);
}

void NetworkSession::forgetObject(NetworkObjectBase& o) {
    if (!o.isSceneObject()) return;
    auto it = sceneObjects_.find(o.sceneId_);
    // The id may meanwhile belong to another object, so the entry goes only if it points to this
    // one.
    if (it != sceneObjects_.end() && it->second == &o) {
        sceneObjects_.erase(it);
        pendingSceneSpawns_.erase(o.sceneId_);
    }
}

// Registering an object again under its present id is allowed, and under a new id it moves. An id
// held by another object is refused, as it must lead to one object when a Spawn is bound.
bool NetworkSession::registerSceneObject(NetworkObjectBase& o, SceneObjectId id) {
    if (id == kNoSceneObject) {
        error("[Network] Scene object refused: id 0 is not a scene id");
        return false;
    }
    if (auto* other = sceneObject(id); other && other != &o) {
        error("[Network] Scene object id " + idText(id) + " is already taken by another object");
        return false;
    }
    if (o.spawned_) {
        error("[Network] Scene object refused: object " + idText(o.id_) + " is already spawned");
        return false;
    }
    forgetObject(o);
    o.sceneId_ = id;
    o.session_ = this;
    sceneObjects_[id] = &o;
    // On a running server the object spawns in a coming flush. One registered before the start is
    // picked up by startListening, and on a client it waits for a Spawn with this scene id.
    if (isServer()) pendingSceneSpawns_.insert(id);
    return true;
}

NetworkObjectBase* NetworkSession::sceneObject(SceneObjectId id) const {
    auto it = sceneObjects_.find(id);
    return it == sceneObjects_.end() ? nullptr : it->second;
}

void NetworkSession::spawnPendingSceneObjects() {
    // In scene-id order, so ids are handed out the same way on every run.
    for (SceneObjectId id : std::vector<SceneObjectId>(pendingSceneSpawns_.begin(), pendingSceneSpawns_.end())) {
        auto* o = sceneObject(id);
        if (!o || o->spawned_) {
            pendingSceneSpawns_.erase(id);
            continue;
        }
        // Stays pending, so it is asked again at the next flush.
        if (!o->readyForSceneSpawn()) continue;
        // Removed before spawning, so a refused spawn is not retried and logged in every frame.
        pendingSceneSpawns_.erase(id);
        spawn(*o, {});
    }
}

// Does the bookkeeping of localDespawn without calling onNetworkDespawn or the destroy hook. After
// objectDestroying the object is no longer spawned, and the early return applies.
void NetworkSession::objectDestroyed(NetworkObjectBase& o) {
    forgetObject(o);
    if (!o.spawned_) return;
    if (isServer() && role_ != NetworkRole::None) {
        // Destroying a spawned object on the server despawns it everywhere.
        flushObject(o);
        NetworkObjectId id = o.id_;
        bool destroy = true;
        queueAll(MessageType::Despawn, encode([&](BufferSerializer& s) {
                     s.serializePacked(id);
                     s.serialize(destroy);
                 }));
    }
    spawned_.erase(o.id_);
    auto p = players_.find(o.owner_);
    if (p != players_.end() && p->second == o.id_) players_.erase(p);
    dirtyObjects_.erase(&o);
    networkCreated_.erase(&o);
    o.spawned_ = false;
}

NetworkObjectBase* NetworkSession::spawnedObject(NetworkObjectId id) const {
    auto it = spawned_.find(id);
    return it == spawned_.end() ? nullptr : it->second;
}

NetworkObjectBase* NetworkSession::playerObject(ClientId client) const {
    auto it = players_.find(client);
    return it == players_.end() ? nullptr : spawnedObject(it->second);
}

// ---------------------------------------------------------------- client side

void NetworkSession::onApproved(std::span<const std::uint8_t> payload) {
    if (clientApproved_) return dropped("second ConnectionApproved");
    ClientId id = 0;
    double serverNow = 0, rate = 0;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serializePacked(id);
    s.serialize(serverNow);
    s.serialize(rate);
    // The id must be a real client's, and the rate must be usable as a divisor in flush. Nothing
    // is stored until the whole message has passed.
    if (r.failed() || !r.atEnd() || id == kServerClientId || id == kInvalidClientId || !std::isfinite(serverNow) ||
        !std::isfinite(rate) || rate <= 0)
        return dropped("bad ConnectionApproved");
    localId_ = id;
    clientApproved_ = true;
    desc_.tickRate = rate;
    // A first estimate that ignores travel time, so serverTime works at once; the request below
    // brings the first corrected sample.
    timeOffset_ = serverNow - localTime();
    sendTimeRequest();
}

void NetworkSession::sendTimeRequest() {
    Remote* server = serverRemote();
    if (!server) return;
    double now = localTime();
    queue(*server, MessageType::TimeRequest, encode([&](BufferSerializer& s) { s.serialize(now); }));
    // Counted from the sending, so a lost or slow reply does not hold up the next request.
    nextTimeSync_ = now + desc_.timeSyncInterval;
}

void NetworkSession::onTimeReply(std::span<const std::uint8_t> payload) {
    double sentAt = 0, serverNow = 0;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serialize(sentAt);
    s.serialize(serverNow);
    const double now = localTime();
    // sentAt is this peer's own clock echoed back, so it cannot lie in the future.
    if (r.failed() || !r.atEnd() || !std::isfinite(sentAt) || !std::isfinite(serverNow) || sentAt > now)
        return dropped("bad TimeReply");
    // Assumes the reply took half the round trip. Sent at 10.0, received at 10.2 with server time
    // 50.0: the server is now near 50.1, so the offset is 39.9.
    const double sample = serverNow + (now - sentAt) / 2.0 - now;
    // Each sample moves the offset a quarter of the way, which damps jitter: from 40.0, a sample
    // of 39.9 gives 39.975.
    timeOffset_ = timeOffset_ ? *timeOffset_ + (sample - *timeOffset_) * 0.25 : sample;
}

void NetworkSession::onSpawn(std::span<const std::uint8_t> payload) {
    SpawnInfo info;
    NetworkObjectId id = 0;
    std::uint8_t flags = 0;
    std::uint32_t count = 0;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serializePacked(id);
    s.serialize(info.templateId);
    s.serializePacked(info.owner);
    s.serialize(flags);
    if (flags & kFlagSceneObject) s.serialize(info.sceneObjectId);
    s.serialize(info.position);
    s.serialize(info.rotation);
    s.serializePacked(count);
    // Checked before the vector is allocated, since count comes straight from the message.
    if (r.failed() || count > 1024 || !isFiniteValue(info.position) || !isFiniteValue(info.rotation))
        return dropped("bad Spawn header");
    std::vector<Bytes> states(count);
    for (auto& st : states) s.serializeBlob(st);
    if (r.failed() || !r.atEnd()) return dropped("bad Spawn states");
    // Checked before anything is instantiated, so a repeated Spawn leaves no stray object behind.
    if (id == kNoNetworkObject || spawned_.contains(id)) return dropped("Spawn of a known object " + idText(id));
    info.playerObject = (flags & kFlagPlayerObject) != 0;
    info.destroyWithScene = (flags & kFlagDestroyWithScene) != 0;
    const bool sceneObject = (flags & kFlagSceneObject) != 0;
    NetworkObjectBase* o = nullptr;
    if (sceneObject) {
        // The object is part of the scene this peer loaded: bind, never create a second one.
        o = this->sceneObject(info.sceneObjectId);
        if (!o) return dropped("Spawn of scene object " + idText(info.sceneObjectId) + ", which is not in the loaded scene");
        if (o->spawned_) return dropped("Spawn of scene object " + idText(info.sceneObjectId) + ", which is already spawned");
    } else {
        if (!templates_.contains(info.templateId))
            return dropped("Spawn of unregistered template " + idText(info.templateId));
        if (!hooks_.instantiate) return dropped("Spawn without an instantiate hook");
        o = hooks_.instantiate(info);
        if (!o) return dropped("template " + idText(info.templateId) + " could not be instantiated");
    }
    o->session_ = this;
    o->templateId_ = info.templateId;
    indexBehaviours(*o);
    // The behaviours must match the sender's in number, and each blob must be used up exactly.
    // Values are only read as pending here, so a mismatch found late has not changed any member.
    bool ok = o->behaviours_.size() == count;
    for (std::size_t i = 0; ok && i < count; ++i) {
        ByteReader br(states[i]);
        BufferSerializer bs(br);
        for (auto* m : o->behaviours_[i]->members_) m->readPending(bs, true);
        ok = !br.failed() && br.atEnd();
    }
    if (!ok) {
        // Some members may already hold decoded values, and these must not be applied by a later
        // message.
        for (auto* b : o->behaviours_)
            for (auto* m : b->members_) m->dropPending();
        // A scene object belongs to the loaded scene and stays; one made by the hook just now is
        // destroyed again.
        if (sceneObject) return dropped("Spawn values do not match scene object " + idText(info.sceneObjectId));
        if (hooks_.destroy) hooks_.destroy(*o);
        return dropped("Spawn values do not match template " + idText(info.templateId));
    }
    o->id_ = id;
    o->owner_ = info.owner;
    o->playerObject_ = info.playerObject;
    o->destroyWithScene_ = info.destroyWithScene;
    o->spawned_ = true;
    spawned_[id] = o;
    // Records that this peer made the object, which is how reset knows to destroy it.
    if (!sceneObject) networkCreated_.insert(o);
    if (info.playerObject) players_[info.owner] = id;
    if (!info.destroyWithScene) o->keepAcrossSceneLoads();
    // All members get their values before the first onNetworkSpawn, so a callback can read any
    // behaviour of the object in its complete state.
    for (auto* b : o->behaviours_)
        for (auto* m : b->members_) m->applyPending(false);
    for (auto* b : std::vector<NetworkBehaviourBase*>(o->behaviours_))
        if (b) b->onNetworkSpawn();
}

void NetworkSession::onDespawn(std::span<const std::uint8_t> payload) {
    NetworkObjectId id = 0;
    bool destroy = true;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serializePacked(id);
    s.serialize(destroy);
    if (r.failed() || !r.atEnd()) return dropped("bad Despawn");
    auto* o = spawnedObject(id);
    if (!o) return dropped("Despawn of unknown object " + idText(id));
    localDespawn(*o, destroy);
}

void NetworkSession::onOwnership(std::span<const std::uint8_t> payload) {
    NetworkObjectId id = 0;
    ClientId owner = 0;
    ByteReader r(payload);
    BufferSerializer s(r);
    s.serializePacked(id);
    s.serializePacked(owner);
    if (r.failed() || !r.atEnd()) return dropped("bad Ownership");
    auto* o = spawnedObject(id);
    if (!o) return dropped("Ownership of unknown object " + idText(id));
    setOwner(*o, owner);
}

// ---------------------------------------------------------------- replicated members

bool DirtyObjectList::insert(NetworkObjectBase* o) {
    // The object stores its own position in the list, and SIZE_MAX means it is not listed. That
    // rules out duplicates and spares insert and erase a search.
    if (o->dirtySlot_ != SIZE_MAX) return false;
    o->dirtySlot_ = list_.size();
    list_.push_back(o);
    return true;
}

std::size_t DirtyObjectList::erase(NetworkObjectBase* o) {
    const std::size_t at = o->dirtySlot_;
    if (at == SIZE_MAX || at >= list_.size() || list_[at] != o) return 0;
    // The last entry fills the gap, so order is not kept: erasing A from A, B, C leaves C, B, with
    // C at slot 0. If the erased object is itself last, it gets its slot rewritten here, which is
    // why SIZE_MAX is stored only after the pop.
    list_[at] = list_.back();
    list_[at]->dirtySlot_ = at;
    list_.pop_back();
    o->dirtySlot_ = SIZE_MAX;
    return 1;
}

void DirtyObjectList::clear() {
    // The slots live in the objects, so each must be reset, or insert would later take the object
    // for listed.
    for (NetworkObjectBase* o : list_) o->dirtySlot_ = SIZE_MAX;
    list_.clear();
}

// Member index i sets bit i, so one 64-bit word describes a behaviour's changes. Writes to a
// member normally merge until the next tick; with everyWrite each one is sent as its own message,
// so the receivers see the steps in between.
void NetworkSession::markDirty(NetworkBehaviourBase& b, ReplicatedBase& member, bool everyWrite) {
    NetworkObjectBase& o = *b.object_;
    b.dirty_ |= std::uint64_t{1} << member.index_;
    dirtyObjects_.insert(&o);
    if (everyWrite) flushObject(o);
}

void NetworkSession::flushDirty() {
    // Without a second channel all values go through the reliable stream.
    const bool batches = transport_->channelCount() > kBatchChannel;
    // flushObject removes objects from the list and may put them back for the next tick, so the
    // loop needs a copy.
    flushing_.assign(dirtyObjects_.begin(), dirtyObjects_.end());
    for (NetworkObjectBase* o : flushing_) flushObject(*o, batches);
    flushing_.clear();
}

// Called before a message whose place among the values matters. The mark keeps later values
// reliable as well: with 5 written, a call made and 6 written, an unreliable batch holding 6 could
// overtake the call.
void NetworkSession::flushBeforeOrdered(NetworkObjectBase& o) {
    o.orderedSinceTick_ = true;
    flushObject(o);
}

void NetworkSession::flushObject(NetworkObjectBase& o, bool tick) {
    if (tick) {
        // Values written after a call, ownership change or despawn stay behind it in the stream.
        tick = !o.orderedSinceTick_;
        // Holds for one tick only. flushDirty visits just the dirty objects, so the mark lasts
        // until a tick finds this one changed.
        o.orderedSinceTick_ = false;
    }
    if (!dirtyObjects_.erase(&o)) return;
    bool unsettled = false;
    for (auto* b : o.behaviours_) {
        if (!b || !(b->dirty_ | b->unsettled_)) continue;
        const std::uint64_t dirty = b->dirty_;
        b->dirty_ = 0;
        if (!tick) {
            // Everything reliable, before what follows in the stream.
            const std::uint64_t mask = dirty | b->unsettled_;
            b->unsettled_ = 0;
            sendDeltas(o, *b, mask, false);
            continue;
        }
        // Values that stopped changing go once more, reliably, in case their last batch was lost.
        const std::uint64_t sequenced = dirty & b->sequencedMembers();
        const std::uint64_t reliable = (dirty & ~sequenced) | (b->unsettled_ & ~dirty);
        b->unsettled_ = sequenced;
        if (reliable) sendDeltas(o, *b, reliable, false);
        if (sequenced) sendDeltas(o, *b, sequenced, true);
        unsettled = unsettled || sequenced;
    }
    if (unsettled) dirtyObjects_.insert(&o);  // visited again at the next tick
}

void NetworkSession::sendDeltas(NetworkObjectBase& o, NetworkBehaviourBase& b, std::uint64_t mask, bool unreliable) {
    // Each member's delta is encoded once (a list's operation log is consumed by it), back to
    // back in one reused buffer; the messages are built in reused buffers too.
    deltaBytes_.clear();
    // Holds the end offset of each member's bytes; a member outside the mask gets an empty range.
    deltaEnds_.assign(b.members_.size(), 0);
    std::uint64_t ownerMembers = 0;
    for (std::size_t i = 0; i < b.members_.size(); ++i) {
        const std::size_t start = deltaBytes_.size();
        deltaEnds_[i] = start;
        if (!(mask >> i & 1)) continue;
        // The writer's limit counts from the start of the shared buffer, so the earlier members'
        // bytes are added to it.
        ByteWriter w(deltaBytes_, start + kMaxMessageBytes);
        BufferSerializer s(w);
        b.members_[i]->writeDelta(s);
        if (w.overflowed()) {
            error("[Network] Value of " + b.networkTypeName() + " member " + std::to_string(i) + " is too large to send");
            // Only this member is left out: its bit goes and its partial bytes are cut off, while
            // the others are still sent.
            mask &= ~(std::uint64_t{1} << i);
            deltaBytes_.resize(start);
        }
        deltaEnds_[i] = deltaBytes_.size();
        if (b.members_[i]->permission() == WritePermission::Owner) ownerMembers |= std::uint64_t{1} << i;
    }
    // Writes object id, behaviour index, mask and then the chosen deltas in member order, the
    // layout onVariables reads.
    auto build = [&](std::uint64_t m, Bytes& out) -> const Bytes& {
        out.clear();
        ByteWriter w(out, SIZE_MAX);
        w.packed(o.id_);
        w.packed(b.index_);
        w.packed(m);
        for (std::size_t i = 0; i < b.members_.size(); ++i) {
            // A range starts where the previous one ends. With 3 bytes for member 0, none for 1
            // and 5 for 2, the ends are 3, 3, 8, and member 2 takes 5 bytes from offset 3.
            const std::size_t start = i == 0 ? 0 : deltaEnds_[i - 1];
            if (m >> i & 1) w.bytes(std::span<const std::uint8_t>(deltaBytes_).subspan(start, deltaEnds_[i] - start));
        }
        return out;
    };
    const std::uint64_t sequenced = b.sequencedMembers();
    // A batch value too large for one datagram with its headers goes reliably.
    auto put = [&](Remote& r, std::uint64_t m, const Bytes& message) {
        // With packets of 1200 bytes, a message of 1184 still fits the batch and one of 1185 goes
        // to the stream.
        if (unreliable && message.size() + 16 <= transport_->maxPacketBytes()) {
            if (appendMessage(r.batch, MessageType::Variables, message)) {
                stats_.payloadBytes += message.size();
                stats_.framingBytes += framingBytes(message.size());
            }
            return;
        }
        // Tells the receiver which batch these reliable values follow, so a late copy of that
        // batch cannot overwrite them. The mark is sent only when the sequence has moved since the
        // last one, and it must precede the values in the stream.
        if ((m & sequenced) && r.markedSeq != r.sentSeq) {
            sequenceBytes_.clear();
            ByteWriter w(sequenceBytes_);
            w.packed(r.sentSeq);
            queue(r, MessageType::ValueSequence, sequenceBytes_);
            r.markedSeq = r.sentSeq;
        }
        queue(r, MessageType::Variables, message);
    };
    if (isServer()) {
        bool builtAll = false, builtOthers = false;
        for (auto& [conn, r] : remotes_) {
            if (!r.approved) continue;
            const bool isOwnerClient = r.client == o.owner_;
            // The owner wrote the owner-permission members itself, so echoing them could put back
            // an older value. It still receives the server-written ones.
            const std::uint64_t m = isOwnerClient ? mask & ~ownerMembers : mask;
            if (!m) continue;
            // At most two different messages exist per call, one for the owner and one for
            // everyone else, and each is built on first need.
            bool& built = isOwnerClient ? builtOthers : builtAll;
            Bytes& message = isOwnerClient ? deltasForOthers_ : deltasForAll_;
            if (!built) build(m, message);
            built = true;
            put(r, m, message);
        }
    } else if (Remote* server = serverRemote()) {
        // A client sends only the members it may write as owner; the server would refuse a message
        // containing others.
        const std::uint64_t m = mask & ownerMembers;
        if (m) put(*server, m, build(m, deltasForAll_));
    }
}

void NetworkSession::onVariables(Remote& from, std::span<const std::uint8_t> payload, std::uint64_t seq) {
    NetworkObjectId id = 0;
    std::uint64_t behaviour = 0, mask = 0;
    ByteReader r(payload);
    id = r.packed();
    behaviour = r.packed();
    mask = r.packed();
    if (r.failed()) {
        if (isServer()) return reject(from, "bad Variables header");
        return dropped("bad Variables header");
    }
    auto* o = spawnedObject(id);
    if (!o) return;  // may have been despawned in the same stream; nothing to apply
    if (behaviour >= o->behaviours_.size() || !o->behaviours_[behaviour]) return dropped("Variables of unknown behaviour");
    NetworkBehaviourBase& b = *o->behaviours_[behaviour];
    // Shifting a 64-bit word by 64 is undefined, so the test is skipped for 64 members, where
    // every bit is valid anyway.
    if (mask == 0 || (b.members_.size() < 64 && (mask >> b.members_.size()) != 0))
        return dropped("Variables of unknown members");
    if (isServer()) {
        // Only the current owner may send, and only owner-written members; this also drops
        // updates still in flight from a former owner.
        if (from.client != o->owner_) {
            ++stats_.messagesDropped;
            peerLog(from, LogLevel::Warning,
                    "[Network] Dropped values for object " + idText(id) + " from client " + idText(from.client) +
                        ", which does not own it");
            return;
        }
        // One forbidden member refuses the whole message, before anything is decoded.
        for (std::size_t i = 0; i < b.members_.size(); ++i) {
            if ((mask >> i & 1) && b.members_[i]->permission() != WritePermission::Owner) {
                ++stats_.messagesDropped;
                peerLog(from, LogLevel::Error,
                        "[Network] Refused a write of server member " + std::to_string(i) + " of " +
                            b.networkTypeName() + " from client " + idText(from.client));
                return;
            }
        }
    }
    const std::uint64_t sequenced = mask & b.sequencedMembers();
    // Members outside the sequenced set need every delta in order, which an unreliable channel
    // does not give.
    if (seq && mask != sequenced) return dropped("Variables of ordered members on the value channel");
    // A batch's values are as of its sequence; reliable ones as of the last ValueSequence read
    // (newer than that batch, older than the next). Members holding newer values keep them.
    const std::uint64_t asOf = seq ? seq : from.markSeq;
    std::uint64_t stale = 0;
    for (std::size_t i = 0; i < b.members_.size(); ++i) {
        if (!(sequenced >> i & 1)) continue;
        const std::uint64_t held = b.members_[i]->valueSeq_;
        // The comparisons differ on purpose. With 7 held, batch 7 is old, as a duplicate or
        // overtaken by a reliable value marked 7, and only 8 is newer. A reliable value marked 7
        // was written after batch 7, so it is taken.
        if (seq ? seq <= held : asOf < held) stale |= std::uint64_t{1} << i;
    }
    if (stale) stats_.staleValuesDropped += static_cast<std::uint64_t>(std::popcount(stale));
    if (stale == mask) return;
    BufferSerializer s(r);
    // Stale members are decoded too, because the values lie back to back without lengths; their
    // results are discarded below.
    for (std::size_t i = 0; i < b.members_.size() && !r.failed(); ++i)
        if (mask >> i & 1) b.members_[i]->readPending(s, false);
    if (r.failed() || !r.atEnd()) {
        // Nothing has been applied yet, so a malformed message leaves all members unchanged.
        for (auto* m : b.members_) m->dropPending();
        return dropped("malformed Variables for object " + idText(id));
    }
    // From here the mask holds only what is really applied, so the server does not relay outdated
    // values.
    mask &= ~stale;
    std::uint64_t everyWriteMembers = 0;
    for (std::size_t i = 0; i < b.members_.size(); ++i) {
        ReplicatedBase& m = *b.members_[i];
        if (stale >> i & 1) m.dropPending();
        if (!(mask >> i & 1)) continue;
        if (m.everyWrite()) everyWriteMembers |= std::uint64_t{1} << i;
        if (sequenced >> i & 1) m.valueSeq_ = std::max(m.valueSeq_, asOf);
        m.applyPending(true);
    }
    if (isServer() && o->spawned_) {
        // Relay to the other clients: each message of an every-write member goes on at once, so
        // every write reaches them in order; the rest merges into the next tick.
        b.dirty_ |= mask;
        dirtyObjects_.insert(o);
        if (everyWriteMembers) flushObject(*o);
    }
}

// ---------------------------------------------------------------- remote calls

bool NetworkSession::sendServerRpc(NetworkBehaviourBase& b, const RpcEntry& rpc, const Bytes& args) {
    NetworkObjectBase& o = *b.object_;
    // The same rule the server applies on arrival, tested here so a refused call is logged at the
    // caller and sends nothing.
    if (const char* why = refusedSender(rpc, o, localId_, isServer())) {
        if (rpc.desc.senderRule() == RpcSender::Owner)
            error("[Network] " + rpc.name + " refused: only the owner of object " + idText(o.id_) + " may call it");
        else
            error("[Network] " + rpc.name + " refused: " + why);
        return false;
    }
    if (isServer()) {
        // A server call made on the host runs here, now, from sender 0.
        if (!rpc.invoke(args, RpcContext{.sender = kServerClientId})) error("[Network] " + rpc.name + " failed to decode");
        return true;
    }
    Remote* server = serverRemote();
    if (!server || !clientApproved_) {
        error("[Network] " + rpc.name + " refused: not connected");
        return false;
    }
    // Values written before the call reach the server before it, so the called code sees them.
    flushBeforeOrdered(o);
    Bytes payload;
    ByteWriter w(payload, SIZE_MAX);
    w.packed(o.id_);
    w.packed(b.index_);
    // The header of object, behaviour and fixed-width call id is what findCall reads; the rest of
    // the payload is arguments.
    w.u32(rpc.id);
    w.bytes(args);
    queue(*server, MessageType::ServerRpc, payload);
    return true;
}

bool NetworkSession::sendClientRpc(NetworkBehaviourBase& b, const RpcEntry& rpc, const Bytes& args,
                                   const ClientRpcTargets& targets) {
    if (!isServer()) {
        error("[Network] " + rpc.name + " refused: only the server may call it");
        return false;
    }
    NetworkObjectBase& o = *b.object_;
    flushBeforeOrdered(o);
    Bytes payload;
    ByteWriter w(payload, SIZE_MAX);
    w.packed(o.id_);
    w.packed(b.index_);
    w.u32(rpc.id);
    w.bytes(args);
    // Without a target list everyone is wanted; an empty list selects no one.
    auto wanted = [&](ClientId c) {
        return !targets.only || std::find(targets.only->begin(), targets.only->end(), c) != targets.only->end();
    };
    for (auto& [conn, r] : remotes_)
        if (r.approved && wanted(r.client)) queue(r, MessageType::ClientRpc, payload);
    // The host has no Remote for itself, so its copy of the call runs directly, after the messages
    // to the others are queued.
    if (isHost() && wanted(kServerClientId)) rpc.invoke(args, RpcContext{.sender = kServerClientId});
    return true;
}

namespace {

// The result of looking up a call. If rpc is null, problem says why; object and behaviour may
// still be set, as far as the search got. args points into the payload and is valid only as long
// as that is.
struct CallTarget {
    NetworkObjectBase* object = nullptr;
    NetworkBehaviourBase* behaviour = nullptr;
    RpcEntry* rpc = nullptr;
    std::span<const std::uint8_t> args;
    std::string problem;
    bool headerBroken = false;  // the call header itself does not decode
};

CallTarget findCall(const NetworkSession& session, std::span<const std::uint8_t> payload, RpcKind kind) {
    CallTarget t;
    ByteReader r(payload);
    const NetworkObjectId id = r.packed();
    const std::uint64_t behaviour = r.packed();
    const RpcId rpc = r.u32();
    if (r.failed()) {
        // Broken bytes are told apart from a call that came too late for its object. onServerRpc
        // sends the peer away for the first and only drops the second.
        t.problem = "truncated call header";
        t.headerBroken = true;
        return t;
    }
    t.args = payload.subspan(r.position());
    t.object = session.spawnedObject(id);
    if (!t.object) {
        t.problem = "call to unknown object " + idText(id);
        return t;
    }
    if (behaviour >= t.object->behaviours().size() || !t.object->behaviours()[behaviour]) {
        t.problem = "call to unknown behaviour";
        return t;
    }
    t.behaviour = t.object->behaviours()[behaviour];
    // The kind must match too, so a client cannot start a client call on the server by sending its
    // id.
    for (auto& e : t.behaviour->rpcs())
        if (e->id == rpc && e->kind == kind) t.rpc = e.get();
    if (!t.rpc) t.problem = "unknown call id " + idText(rpc) + " on " + t.behaviour->networkTypeName();
    return t;
}

}  // namespace

// Checks run from target to sender rule to call rate, and only then are the arguments decoded. A
// call refused by its sender rule therefore uses none of the client's allowance.
void NetworkSession::onServerRpc(Remote& from, std::span<const std::uint8_t> payload) {
    CallTarget t = findCall(*this, payload, RpcKind::Server);
    if (t.headerBroken) return reject(from, t.problem);
    if (!t.rpc) return dropped(t.problem);
    // Passes false because the caller is a remote client, so calls reserved for the server are
    // refused whatever the client claims.
    if (const char* why = refusedSender(*t.rpc, *t.object, from.client, false)) {
        ++stats_.messagesDropped;
        peerLog(from, LogLevel::Error,
                "[Network] " + t.rpc->name + " from client " + idText(from.client) + " refused: " + why);
        return;
    }
    if (!allowCall(*t.rpc, from.client)) {
        ++stats_.messagesDropped;
        peerLog(from, LogLevel::Warning,
                "[Network] " + t.rpc->name + " from client " + idText(from.client) + " refused: over its call rate");
        return;
    }
    if (!t.rpc->invoke(t.args, RpcContext{.sender = from.client})) dropped("malformed arguments of " + t.rpc->name);
}

// Returns the reason for a refusal, or null if the sender may call. It serves both the calling
// side and the receiving server, so the two agree.
const char* NetworkSession::refusedSender(const RpcEntry& rpc, const NetworkObjectBase& o, ClientId sender,
                                          bool senderIsServer) {
    switch (rpc.desc.senderRule()) {
        case RpcSender::Owner:
            return o.owner_ == sender ? nullptr : "only the owner may call it";
        case RpcSender::AnyClient:
            return nullptr;
        case RpcSender::ServerOnly:
            return senderIsServer ? nullptr : "only the server may call it";
    }
    return "unknown sender rule";
}

// A token bucket per call and client: each accepted call takes one token, and tokens return at the
// allowed rate up to the capacity. A rate that is not positive means no limit.
bool NetworkSession::allowCall(RpcEntry& rpc, ClientId sender) {
    const float rate = rpc.desc.maxPerSecond;
    if (!(rate > 0)) return true;
    // Without a burst the capacity is one second's worth, but at least 1: at a rate of 0.5 a
    // bucket capped at 0.5 would not ever hold a whole token.
    const double capacity = rpc.desc.burst > 0 ? rpc.desc.burst : std::max(1.0f, rate);
    const double now = localTime();
    auto& b = rpc.buckets[sender];
    if (!b.started) {
        b = {capacity, now, true};
    } else {
        // At rate 5 with no burst, five calls at once pass and a sixth is refused; 0.2 s later one
        // token is back. The inner maximum keeps a clock that steps back from taking tokens away.
        b.tokens = std::min(capacity, b.tokens + std::max(0.0, now - b.at) * rate);
        b.at = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void NetworkSession::onClientRpc(std::span<const std::uint8_t> payload) {
    CallTarget t = findCall(*this, payload, RpcKind::Client);
    if (!t.rpc) return dropped(t.problem);
    if (!t.rpc->invoke(t.args, RpcContext{.sender = kServerClientId})) dropped("malformed arguments of " + t.rpc->name);
}

// ---------------------------------------------------------------- streams

void NetworkSession::queue(Remote& to, MessageType type, const Bytes& payload) {
    // An oversize message is not added and not counted, and the messages around it are unaffected.
    if (!appendMessage(to.stream, type, payload)) {
        error("[Network] Refused to send an oversize " + std::string(messageTypeName(type)) + " message of " +
              std::to_string(payload.size()) + " bytes");
        return;
    }
    stats_.payloadBytes += payload.size();
    stats_.framingBytes += framingBytes(payload.size());
    // Value messages may wait to share a packet; everything else makes the next flush send the
    // stream, including the values queued ahead of it.
    if (type != MessageType::Variables && type != MessageType::ValueSequence) to.urgent = true;
}

// Unapproved connections are passed over; they get the current state as Spawn messages once they
// are approved.
void NetworkSession::queueAll(MessageType type, const Bytes& payload, ClientId except) {
    for (auto& [conn, r] : remotes_)
        if (r.approved && r.client != except) queue(r, type, payload);
}

// Finds approved connections only. On a server the result is null for the server's own id, so
// callers test kServerClientId separately.
NetworkSession::Remote* NetworkSession::remoteOf(ClientId client) {
    for (auto& [conn, r] : remotes_)
        if (r.approved && r.client == client) return &r;
    return nullptr;
}

NetworkSession::Remote* NetworkSession::serverRemote() {
    // The entry appears only with the Connect event, so this is null between startClient and that
    // event. A client has a single remote, hence the first.
    if (role_ != NetworkRole::Client || remotes_.empty()) return nullptr;
    return &remotes_.begin()->second;
}

}  // namespace net
