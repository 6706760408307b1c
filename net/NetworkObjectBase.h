#pragma once

// The engine-free core of network objects and networked behaviours. The engine binding
// (NetworkObject, NetworkBehaviour) adds these as bases of engine components; tests can use them
// directly.
//
// Lifecycle of a behaviour:
//   construction   replicated members register with it in declaration order (= wire order);
//                  their write permission is fixed here.
//   before spawn   writes are local on any peer; isSpawned() false, isOwner() false, ownerClientId()
//                  0, isServer()/isClient() from the peer's role.
//   indexing       at spawn the object lists its behaviours; behaviours added later take no part.
//   onNetworkSpawn runs once the initial values are in place (server: inside spawn(); client: on
//                  arrival of the spawn message, after the values are applied).
//   ownership      onGainedOwnership / onLostOwnership on the peers concerned, then
//                  onOwnershipChanged(previous, current) on every peer.
//   onNetworkDespawn runs before the object leaves the spawned table (values still readable).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/NetworkTypes.h"
#include "net/RpcId.h"

namespace net {

class NetworkSession;
class NetworkBehaviourBase;
class NetworkObjectBase;

// One replicated member (variable or list) of a behaviour.
class ReplicatedBase {
public:
    virtual ~ReplicatedBase() = default;
    ReplicatedBase(const ReplicatedBase&) = delete;
    ReplicatedBase& operator=(const ReplicatedBase&) = delete;

    WritePermission permission() const { return permission_; }
    bool isList() const { return isList_; }
    // Every write travels, in order (also when the server relays an owner's writes); otherwise
    // only the latest value per network tick.
    bool everyWrite() const { return everyWrite_; }

protected:
    friend class NetworkSession;
    friend class NetworkBehaviourBase;
    ReplicatedBase(NetworkBehaviourBase& owner, WritePermission permission, bool isList,
                   bool everyWrite = false);

    // Whole current state (spawn data).
    virtual void writeState(BufferSerializer& s) = 0;
    // Decodes a state or delta into a pending slot without touching the value.
    virtual void readPending(BufferSerializer& s, bool fullState) = 0;
    // Applies the pending slot; `notify` false for the spawn values.
    virtual void applyPending(bool notify) = 0;
    virtual void dropPending() = 0;
    // Variables: the current value. Lists: the operations since the last delta (then cleared).
    virtual void writeDelta(BufferSerializer& s) = 0;

    NetworkBehaviourBase& owner_;
    WritePermission permission_;
    bool isList_;
    bool everyWrite_;
    std::uint8_t index_ = 0;
    // Receiver: the value sequence of the newest value applied (older unreliable ones drop).
    std::uint64_t valueSeq_ = 0;
};

enum class RpcKind : std::uint8_t { Server, Client };

// Who may make a server call.
enum class RpcSender : std::uint8_t {
    Owner,       // the client that owns the object
    AnyClient,   // any connected client (the handler sees who)
    ServerOnly,  // the server's own code; every remote client is refused
};

struct RpcDesc {
    // Server calls: only the owner of the object may call (checked on sender and server). Read
    // only when `sender` is not set: true means Owner, false AnyClient.
    bool requireOwnership = true;
    // Server calls: calls per second allowed from one sender (0: no limit); bursts up to
    // `burst` calls (0: one second's worth). Calls over the rate are dropped by the server.
    float maxPerSecond = 0;
    float burst = 0;
    // Server calls: the sender rule; overrides requireOwnership when set.
    std::optional<RpcSender> sender;

    RpcSender senderRule() const {
        if (sender) return *sender;
        return requireOwnership ? RpcSender::Owner : RpcSender::AnyClient;
    }
};

// Who receives a client call: every client (the host's own included), or the listed ids.
struct ClientRpcTargets {
    std::optional<std::vector<ClientId>> only;
};

// What a handler learns about the call.
struct RpcContext {
    ClientId sender = kServerClientId;  // from the transport, never the payload
};

struct RpcEntry {
    RpcId id = 0;
    RpcKind kind = RpcKind::Server;
    RpcDesc desc{};
    std::string name;
    // Decodes the arguments (all of them, then checks for leftovers) and runs the handler; false
    // if the payload is malformed.
    std::function<bool(std::span<const std::uint8_t>, const RpcContext&)> invoke;
    // Server: the rate bucket of each sender (tokens, last refill time).
    struct Bucket {
        double tokens = 0;
        double at = 0;
        bool started = false;
    };
    std::unordered_map<ClientId, Bucket> buckets;
};

class NetworkBehaviourBase {
public:
    NetworkBehaviourBase() = default;
    virtual ~NetworkBehaviourBase();
    NetworkBehaviourBase(const NetworkBehaviourBase&) = delete;
    NetworkBehaviourBase& operator=(const NetworkBehaviourBase&) = delete;

    // Role and ownership.
    bool isSpawned() const;
    bool isServer() const;
    bool isClient() const;
    bool isHost() const;
    bool isOwner() const;
    bool isOwnedByServer() const;
    ClientId ownerClientId() const;
    ClientId localClientId() const;
    NetworkObjectId networkObjectId() const;
    NetworkObjectBase* networkObjectBase() const { return object_; }
    NetworkSession* session() const;
    // Name used in logs ("Class").
    virtual std::string networkTypeName() const { return "NetworkBehaviour"; }

    // Callbacks (see the lifecycle above).
    virtual void onNetworkSpawn() {}
    virtual void onNetworkDespawn() {}
    virtual void onGainedOwnership() {}
    virtual void onLostOwnership() {}
    virtual void onOwnershipChanged(ClientId /*previous*/, ClientId /*current*/) {}

    // Registers a remote call; refuses (false, with an error log) an id already used on this
    // behaviour. `id` 0: derived from "Class.Method" with FNV-1a 32.
    bool registerRpc(RpcEntry entry);
    const std::vector<std::unique_ptr<RpcEntry>>& rpcs() const { return rpcs_; }
    // Problems found while members and calls registered (logged again when the object spawns).
    const std::vector<std::string>& registrationErrors() const { return registrationErrors_; }
    bool isIndexed() const { return indexed_; }

    // Used by the call wrappers.
    bool sendServerRpc(const RpcEntry& rpc, const Bytes& args);
    bool sendClientRpc(const RpcEntry& rpc, const Bytes& args, const ClientRpcTargets& targets);

    // Used by replicated members.
    bool checkWrite(const ReplicatedBase& member, std::string_view what) const;
    void markDirty(ReplicatedBase& member, bool everyWrite);
    void logError(std::string_view text) const;

protected:
    // The engine binding finds the world's session for never-spawned behaviours.
    virtual NetworkSession* findSession() const { return nullptr; }

private:
    friend class NetworkSession;
    friend class NetworkObjectBase;
    friend class ReplicatedBase;

    NetworkObjectBase* object_ = nullptr;
    std::uint16_t index_ = 0;
    bool indexed_ = false;
    std::vector<ReplicatedBase*> members_;
    std::vector<std::unique_ptr<RpcEntry>> rpcs_;
    std::vector<std::string> registrationErrors_;
    std::uint64_t dirty_ = 0;
    // Sender: latest-per-tick members last sent unsequenced, not yet followed by a reliable copy.
    std::uint64_t unsettled_ = 0;
    // Members that travel unreliable and sequenced: latest-per-tick variables.
    std::uint64_t sequencedMembers() const;
};

struct SpawnInfo {
    TemplateId templateId = 0;
    ClientId owner = kServerClientId;
    bool playerObject = false;
    bool destroyWithScene = true;
    SceneObjectId sceneObjectId = kNoSceneObject;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class NetworkObjectBase {
public:
    explicit NetworkObjectBase(TemplateId templateId = 0) : templateId_(templateId) {}
    virtual ~NetworkObjectBase();
    NetworkObjectBase(const NetworkObjectBase&) = delete;
    NetworkObjectBase& operator=(const NetworkObjectBase&) = delete;

    NetworkObjectId networkObjectId() const { return id_; }
    TemplateId templateId() const { return templateId_; }
    void setTemplateId(TemplateId id) { templateId_ = id; }
    bool isSpawned() const { return spawned_; }
    ClientId ownerClientId() const { return spawned_ ? owner_ : kServerClientId; }
    bool isOwner() const;
    bool isPlayerObject() const { return playerObject_; }
    bool destroyWithScene() const { return destroyWithScene_; }
    // Scene-placed objects: the id every peer derives for it from the loaded scene (0 for
    // objects that are not part of a scene). Set by NetworkSession::registerSceneObject.
    SceneObjectId sceneObjectId() const { return sceneId_; }
    bool isSceneObject() const { return sceneId_ != kNoSceneObject; }
    NetworkSession* session() const { return session_; }
    const std::vector<NetworkBehaviourBase*>& behaviours() const { return behaviours_; }

    // The behaviours of this object in a stable order, equal on every peer (engine binding:
    // component order of the object and its children).
    virtual std::vector<NetworkBehaviourBase*> collectBehaviours() { return manual_; }
    // Pose carried in the spawn message, and applied on arrival.
    virtual glm::vec3 spawnPosition() const { return {0, 0, 0}; }
    virtual glm::quat spawnRotation() const { return {1, 0, 0, 0}; }
    // A registered scene object spawns at the server's first flush where this is true (engine
    // binding: once its start has run).
    virtual bool readyForSceneSpawn() const { return true; }
    // Called when the object spawns with destroyWithScene false, on every peer (engine binding:
    // its root is kept across scene loads).
    virtual void keepAcrossSceneLoads() {}

    // Without an engine: behaviours listed by hand, in order.
    void addBehaviour(NetworkBehaviourBase& b) {
        manual_.push_back(&b);
        if (!b.object_) b.object_ = this;
    }
    void bindSession(NetworkSession* s) { session_ = s; }

private:
    friend class NetworkSession;
    friend class NetworkBehaviourBase;
    friend class DirtyObjectList;

    NetworkSession* session_ = nullptr;
    std::size_t dirtySlot_ = SIZE_MAX;  // place in the session's dirty list
    bool orderedSinceTick_ = false;     // a call, ownership change or despawn went since the tick
    NetworkObjectId id_ = kNoNetworkObject;
    TemplateId templateId_;
    ClientId owner_ = kServerClientId;
    bool spawned_ = false;
    bool playerObject_ = false;
    bool destroyWithScene_ = true;
    SceneObjectId sceneId_ = kNoSceneObject;
    std::vector<NetworkBehaviourBase*> behaviours_;
    std::vector<NetworkBehaviourBase*> manual_;
};

}  // namespace net
