#pragma once

// One peer's networking state: role, connections, client ids, the spawned-object table, time
// synchronisation, and the message protocol. The engine's NetworkManager owns one per World;
// tests can drive one directly. Nothing here is global, so one process holds many peers.
//
// Per frame: receive() (at the network receive phase) handles every transport event; game code
// then writes values, calls remote calls, spawns; flush() (at the network flush phase) sends
// variable deltas when a network tick is due, then pushes each connection's ordered stream.
//
// Each connection has a reliable ordered stream (channel 0) and, per network tick, a batch of
// unreliable values (channel 1). Latest-per-tick variables changed in a tick go in the batch,
// whose packets start with the connection's value sequence (packed, one higher per batch); a
// receiver keeps per behaviour the sequence of the newest values it applied and drops older
// ones, and values of objects it has not spawned. Everything else is reliable: every-write
// members and lists, spawn data, calls, ownership, despawns; and the latest-per-tick values an
// object has pending before its calls, ownership changes and despawns (so receivers see each
// object's changes in program order), and once more, the tick after they stop changing, the
// values whose last batch may have been lost. Reliable values that carry latest-per-tick members
// follow a ValueSequence message naming the last batch sent, so a late batch cannot undo them.
// The server relays a client owner's every-write members at once, write by write; other relayed
// values at its next tick. A stream holding only values goes out at most once a tick interval,
// with the tick's batch where there is one, so a peer sends one tick's traffic in as few packets
// as the size allows; other messages go out in the frame.
// A stream larger than the transport's packet limit goes out as several packets, cut between
// messages.
//
// Hostile peers (server side): a connection must send its approval request first and within
// approvalTimeout; anything else before approval, traffic that cannot be parsed (a broken frame,
// an unknown message type, a message no client sends, a header that does not decode) at any time,
// and a connection over the per-address limit are sent away at once, the packet's remaining
// messages unread. Messages that parse but are refused (unknown objects, calls the sender may not
// make, values out of range) are dropped, since honest peers send those in races. Every line
// about what a peer sent is held to one a second per peer and kind of line, with a count of the
// lines held back.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/util/LogThrottle.h"
#include "net/Log.h"
#include "net/Message.h"
#include "net/NetworkObjectBase.h"
#include "net/Transport.h"

namespace net {

enum class NetworkRole : std::uint8_t { None, Server, Host, Client };

struct ApprovalResult {
    bool approved = true;
    std::string reason;
};

struct StartResult {
    bool ok = false;
    std::string error;
    explicit operator bool() const { return ok; }
};

struct SessionDesc {
    std::unique_ptr<Transport> transport;
    // Seconds, monotonic; the peer's own clock (injected in tests).
    std::function<double()> clock;
    LogSink log;
    double tickRate = 30.0;
    // Client: sent with the connection request, shown to the approval hook.
    Bytes connectionPayload;
    // Client: seconds between time-sync requests.
    double timeSyncInterval = 1.0;
    // Server: seconds a connection may stay without approval before it is sent away (0: no limit).
    double approvalTimeout = 5.0;
    // Server: connections one network address may hold at once (0: no limit). Applies where the
    // transport tells addresses (not through a relay).
    std::size_t maxConnectionsPerAddress = 8;
};

// Creates and destroys objects for spawns that arrive from the server.
struct SpawnHooks {
    // Returns the new object (its behaviours in place, woken and enabled), or null to refuse.
    std::function<NetworkObjectBase*(const SpawnInfo&)> instantiate;
    // Destroys an object the network created or despawned with destroy = true.
    std::function<void(NetworkObjectBase&)> destroy;
};

struct SpawnDesc {
    ClientId owner = kServerClientId;
    bool playerObject = false;
    bool destroyWithScene = true;
};

// Objects with values waiting for the tick, each listed once: marking, unmarking and the
// membership test cost the same however many are listed (the object keeps its place).
class DirtyObjectList {
public:
    bool insert(NetworkObjectBase* o);
    std::size_t erase(NetworkObjectBase* o);  // 1 when it was listed
    void clear();
    bool empty() const { return list_.empty(); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

private:
    std::vector<NetworkObjectBase*> list_;
};

class NetworkSession {
public:
    explicit NetworkSession(SessionDesc desc);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    void setSpawnHooks(SpawnHooks hooks) { hooks_ = std::move(hooks); }
    void setTransport(std::unique_ptr<Transport> t);
    Transport* transport() const { return transport_.get(); }
    const LogSink& log() const { return desc_.log; }
    void setLog(LogSink log) { desc_.log = std::move(log); }
    // Client: the payload of the next connection request.
    void setConnectionPayload(Bytes payload) { desc_.connectionPayload = std::move(payload); }

    // ---- Roles ----
    StartResult startServer(const Endpoint& listenAt);
    StartResult startHost(const Endpoint& listenAt);
    StartResult startClient(const Endpoint& server);
    // Ends the session; with sendQueued, queued messages are pushed out first. Spawned objects
    // are despawned locally (their despawn callbacks run; network-created ones are destroyed).
    void shutdown(bool sendQueued = true);

    NetworkRole role() const { return role_; }
    bool isServer() const { return role_ == NetworkRole::Server || role_ == NetworkRole::Host; }
    bool isHost() const { return role_ == NetworkRole::Host; }
    bool isClient() const { return role_ == NetworkRole::Client || role_ == NetworkRole::Host; }
    bool isDedicatedServer() const { return role_ == NetworkRole::Server; }
    bool isListening() const { return role_ != NetworkRole::None && (isServer() || clientApproved_); }
    bool isConnectedClient() const { return role_ == NetworkRole::Client && clientApproved_; }
    ClientId localClientId() const { return localId_; }
    // Server: every connected client id, ascending (the host's 0 included). Client: its own.
    std::vector<ClientId> connectedClientIds() const;

    // ---- Hooks and notifications ----
    std::function<ApprovalResult(ClientId, std::span<const std::uint8_t>)> approval;
    // Server: every client (the host's own 0 when it starts). Client: itself only.
    CallbackList<ClientId> onClientConnected;
    CallbackList<ClientId> onClientDisconnected;
    // Client: the connection attempt ended without approval (refused or unreachable).
    CallbackList<const std::string&> onConnectionFailed;

    // ---- Frame phases ----
    void receive();
    void flush();

    // ---- Time ----
    double localTime() const { return desc_.clock ? desc_.clock() : 0.0; }
    // Server: its own clock. Client: smoothed estimate of the server's clock; never goes back.
    double serverTime() const;
    float serverTimeFloat() const { return static_cast<float>(serverTime()); }
    double tickRate() const { return desc_.tickRate; }
    void setTickRate(double hz);

    // ---- Templates ----
    void registerTemplate(TemplateId id, std::string name = {});
    bool isTemplateRegistered(TemplateId id) const { return templates_.contains(id); }
    const std::map<TemplateId, std::string>& templates() const { return templates_; }

    // ---- Objects (server only; refused with an error log elsewhere) ----
    bool spawn(NetworkObjectBase& object, SpawnDesc desc = {});
    bool spawnAsPlayerObject(NetworkObjectBase& object, ClientId client, bool destroyWithScene = true) {
        return spawn(object, {.owner = client, .playerObject = true, .destroyWithScene = destroyWithScene});
    }
    bool despawn(NetworkObjectBase& object, bool destroy = true);
    bool changeOwnership(NetworkObjectBase& object, ClientId newOwner);
    bool removeOwnership(NetworkObjectBase& object) { return changeOwnership(object, kServerClientId); }

    NetworkObjectBase* spawnedObject(NetworkObjectId id) const;
    NetworkObjectBase* resolve(NetworkObjectReference ref) const { return spawnedObject(ref.id); }
    const std::map<NetworkObjectId, NetworkObjectBase*>& spawnedObjects() const { return spawned_; }
    // Server: any client's; client: known player objects by owner.
    NetworkObjectBase* playerObject(ClientId client) const;
    NetworkObjectBase* localPlayerObject() const { return playerObject(localId_); }
    const std::map<ClientId, NetworkObjectId>& playerObjects() const { return players_; }

    // An object is being destroyed by other means (engine destroy, scene unload) while its
    // components are still alive: it is despawned here with its despawn callbacks, and on the
    // server every client destroys its copy.
    void objectDestroying(NetworkObjectBase& object);
    // Forgets an object whose memory is going (no callbacks; a no-op after objectDestroying).
    void objectDestroyed(NetworkObjectBase& object);

    // ---- Scene-placed objects ----
    // Registers an object that is part of a loaded scene under its scene-stable id (refused, with
    // an error log, for id 0 or an id another live object holds). On the server, registered
    // objects spawn (server-owned, destroyed with the scene) at the first flush where the network
    // runs and readyForSceneSpawn() holds. On a client, a spawn from the server that carries a
    // scene id binds to the registered object of that id instead of creating one; a scene spawn
    // without a local match is dropped with a warning.
    bool registerSceneObject(NetworkObjectBase& object, SceneObjectId id);
    NetworkObjectBase* sceneObject(SceneObjectId id) const;
    const std::map<SceneObjectId, NetworkObjectBase*>& sceneObjects() const { return sceneObjects_; }

    // ---- Used by behaviours ----
    void markDirty(NetworkBehaviourBase& b, ReplicatedBase& member, bool everyWrite);
    bool sendServerRpc(NetworkBehaviourBase& b, const RpcEntry& rpc, const Bytes& args);
    bool sendClientRpc(NetworkBehaviourBase& b, const RpcEntry& rpc, const Bytes& args,
                       const ClientRpcTargets& targets);

    // Bytes of payload and of framing put into the streams (for measurements).
    struct Stats {
        std::uint64_t payloadBytes = 0;
        std::uint64_t framingBytes = 0;
        std::uint64_t messagesDropped = 0;
        std::uint64_t connectionsRejected = 0;  // server: connections sent away
        std::uint64_t staleValuesDropped = 0;   // unreliable values older than ones applied
    };
    const Stats& stats() const { return stats_; }

private:
    struct Remote {
        ConnectionId connection = kInvalidConnection;
        ClientId client = kInvalidClientId;
        bool approved = false;
        bool closing = false;  // refused or sent away: whatever it sends is ignored
        bool dropped = false;  // sent away: forgotten once the current packet is done
        double connectedAt = 0;
        std::string address{};
        Bytes stream{};       // framed messages waiting for the next flush
        bool urgent = false;  // the stream holds more than values: it goes out this frame
        double nextPushAt = 0;  // a stream of values alone waits until then
        Bytes batch{};        // this tick's unreliable values, framed
        std::uint64_t sentSeq = 0;    // sender: the last batch sent
        std::uint64_t markedSeq = 0;  // sender: the last ValueSequence put in the stream
        std::uint64_t markSeq = 0;    // receiver: the last ValueSequence read
        std::uint64_t seenSeq = 0;    // receiver: the newest batch read
    };

    void info(const std::string& t) const { logTo(desc_.log, LogLevel::Info, t); }
    void warn(const std::string& t) const { logTo(desc_.log, LogLevel::Warning, t); }
    void error(const std::string& t) const { logTo(desc_.log, LogLevel::Error, t); }

    StartResult startListening(const Endpoint& at, NetworkRole role);
    void reset();
    void handleEvent(TransportEvent& e);
    void handleMessage(Remote& from, MessageType type, std::span<const std::uint8_t> payload);
    void dropped(const std::string& why);
    // Logs a line about what `from` sent: one a second per peer and kind of line.
    void peerLog(const Remote& from, LogLevel level, const std::string& text);
    // Server: sends `r` away at once for `why` (an approved client leaves as on disconnect).
    void reject(Remote& r, const std::string& why);
    void forgetRemote(ConnectionId connection);
    void onConnect(ConnectionId connection);
    void onData(TransportEvent& e);
    void dropUnapprovedPastDeadline();
    void sendStream(Remote& r);
    void sendBatch(Remote& r);
    void onBatch(Remote& from, std::span<const std::uint8_t> packet);

    // Server side.
    void onRequest(Remote& from, std::span<const std::uint8_t> payload);
    void disconnectClient(Remote& r);
    void onServerRpc(Remote& from, std::span<const std::uint8_t> payload);
    // Server: the sender's rate bucket for the call has a token (and takes it).
    bool allowCall(RpcEntry& rpc, ClientId sender);
    // Why `sender` may not make this server call on `o`, or null when it may.
    static const char* refusedSender(const RpcEntry& rpc, const NetworkObjectBase& o, ClientId sender,
                                     bool senderIsServer);
    Bytes encodeSpawn(NetworkObjectBase& o);
    // Client side.
    void onApproved(std::span<const std::uint8_t> payload);
    void onSpawn(std::span<const std::uint8_t> payload);
    void onDespawn(std::span<const std::uint8_t> payload);
    void onOwnership(std::span<const std::uint8_t> payload);
    void onClientRpc(std::span<const std::uint8_t> payload);
    void onTimeReply(std::span<const std::uint8_t> payload);
    void sendTimeRequest();
    // Both.
    // `seq`: the batch's sequence for unreliable values, 0 for reliable ones.
    void onVariables(Remote& from, std::span<const std::uint8_t> payload, std::uint64_t seq = 0);

    void queue(Remote& to, MessageType type, const Bytes& payload);
    void queueAll(MessageType type, const Bytes& payload, ClientId except = kInvalidClientId);
    Remote* remoteOf(ClientId client);
    Remote* serverRemote();
    // Puts an object's pending deltas into the streams now (`tick`: latest-per-tick values into
    // the batches).
    void flushObject(NetworkObjectBase& o, bool tick = false);
    // The same before a call, ownership change or despawn of `o`: its values stay reliable until
    // the next tick, so none written after it arrives before it.
    void flushBeforeOrdered(NetworkObjectBase& o);
    void sendDeltas(NetworkObjectBase& o, NetworkBehaviourBase& b, std::uint64_t mask, bool unreliable);
    void flushDirty();
    void indexBehaviours(NetworkObjectBase& o);
    void setOwner(NetworkObjectBase& o, ClientId owner);
    void localDespawn(NetworkObjectBase& o, bool destroy);
    void forgetObject(NetworkObjectBase& o);
    void spawnPendingSceneObjects();
    bool canSendFromHere(const char* what) const;

    SessionDesc desc_;
    std::unique_ptr<Transport>& transport_ = desc_.transport;
    SpawnHooks hooks_;
    NetworkRole role_ = NetworkRole::None;
    ClientId localId_ = kInvalidClientId;
    bool clientApproved_ = false;
    ClientId nextClientId_ = 1;
    NetworkObjectId nextObjectId_ = 1;
    std::map<ConnectionId, Remote> remotes_;
    std::map<TemplateId, std::string> templates_;
    std::map<NetworkObjectId, NetworkObjectBase*> spawned_;
    std::set<NetworkObjectBase*> networkCreated_;
    std::map<ClientId, NetworkObjectId> players_;
    std::map<SceneObjectId, NetworkObjectBase*> sceneObjects_;
    std::set<SceneObjectId> pendingSceneSpawns_;  // server: registered, not yet spawned this run
    DirtyObjectList dirtyObjects_;
    Bytes receiveBuffer_;
    std::vector<NetworkObjectBase*> flushing_;  // the dirty list while a tick flushes it
    // Reused by sendDeltas: members' deltas back to back, where each ends, the built messages.
    Bytes deltaBytes_;
    std::vector<std::size_t> deltaEnds_;
    Bytes deltasForAll_, deltasForOthers_;
    Bytes packet_;         // reused by sendBatch
    Bytes sequenceBytes_;  // reused for ValueSequence payloads
    double nextTick_ = 0;
    // Client time estimate.
    std::optional<double> timeOffset_;
    double nextTimeSync_ = 0;
    mutable double lastServerTime_ = 0;
    Stats stats_;
    engine::LogThrottle throttle_;
    Remote* receiving_ = nullptr;  // whose packet is being read
};

}  // namespace net
