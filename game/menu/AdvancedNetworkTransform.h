#pragma once

// Replicates one object's pose (position, rotation, scale, rigid-body velocities) from the peer
// with authority over it to every other peer through one replicated TransformPkt.
//
// Lifecycle:
//   awake           the coding (compression, Euler choice, ranges) and the write permission of the
//                   replicated members are fixed from the settings; later changes to those
//                   settings are ignored (a spawn logs a warning when they differ).
//   onNetworkSpawn  the authority writes its first packet (against an all-zero baseline) and the
//                   current parent; other peers attach to the replicated parent and take the
//                   replicated packet as their first target.
//   update          the authority sends changed parts at a distance-dependent rate; other peers
//                   smooth (Lerp) or extrapolate toward the last good packet. Authority is
//                   evaluated at each use.
//   despawn         nothing.
// A received packet with non-finite or out-of-range values is ignored (the last good pose stays)
// and reported once per object.
//
// The server decides what an owner may send (owner authority): a packet that moves the object
// farther than `maxTeleportDistance` x the time since its last accepted pose (teleports aside),
// names a parent that is not a spawned object, or carries a
// zero, negative or non-finite scale is refused whole: it is neither applied, relayed nor kept
// for late joiners. After a refused move the server sends the owner its accepted pose, and the
// owner's reconciliation snaps back to it when its own history disagrees by more than
// 2 x `posThreshold`. The owner's own motion is never overridden otherwise.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "game/menu/TransformPkt.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

enum class AxisMask : std::uint8_t { None = 0, X = 1, Y = 2, Z = 4, All = 7 };
enum class InterpMode : std::int32_t { None = 0, Lerp = 1, Extrapolate = 2 };
enum class AuthorityType : std::int32_t { Server = 0, Owner = 1 };

// Velocities of a rigid body; angular in radians per second.
struct BodyVelocities {
    glm::vec3 linear{0.0f};
    glm::vec3 angular{0.0f};
};

// Another way to reach the body whose velocities the component sends and sets (in place of
// `targetRigidbody`). Without either there is no body: velocity parts are neither sent nor
// applied and prediction does nothing.
struct VelocityBodyHooks {
    std::function<BodyVelocities()> read;
    std::function<void(const glm::vec3* linear, const glm::vec3* angular)> write;
};

struct HistoryEntry {
    float timestamp = 0.0f;  // network server time (the clock the reconciliation looks it up by)
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // radians per second
};

class AdvancedNetworkTransform : public net::NetworkBehaviour {
public:
    // ---- Settings ----
    bool serverAuthoritative = true;
    bool syncPosition = true;
    AxisMask positionAxes = AxisMask::All;
    bool syncRotation = true;
    AxisMask rotationAxes = AxisMask::All;  // Euler mode only
    bool syncScale = false;
    AxisMask scaleAxes = AxisMask::All;
    bool inLocalSpace = true;
    bool useEulerRotation = false;
    float posThreshold = 0.005f;
    float rotThreshold = 0.25f;
    float scaleThreshold = 0.01f;
    float sendHz = 20.0f;
    float maxDistanceForFullSendRate = 50.0f;
    float minSendHz = 2.0f;
    CompressionMode compression = CompressionMode::Float32;
    float shortPositionRange = 512.0f;
    float shortScaleRange = 16.0f;
    InterpMode interpMode = InterpMode::Lerp;
    float interpTime = 0.08f;
    // The body whose velocities are sent and set; when none is set, the one on the same object.
    engine::Ref<physics::Rigidbody> targetRigidbody;
    bool syncRigidbodyVelocity = false;
    bool syncRigidbodyAngularVelocity = false;
    float maxLinearVelocity = 100.0f;
    float maxAngularVelocity = 720.0f;
    float maxTeleportDistance = 1000.0f;
    float maxRotationPerSecond = 3600.0f;
    AuthorityType positionXAuthority = AuthorityType::Owner;
    AuthorityType rotationXAuthority = AuthorityType::Owner;
    AuthorityType scaleAuthority = AuthorityType::Owner;
    bool enablePrediction = true;
    std::int32_t maxHistoryEntries = 60;

    // ---- Read-outs ----
    float currentSendRate = 0.0f;
    float estimatedBandwidthBytesPerSecond = 0.0f;

    std::string networkTypeName() const override { return "AdvancedNetworkTransform"; }

    void awake() override;
    void update() override;
    void onNetworkSpawn() override;

    // ---- Operations (each does nothing without its authority) ----
    void teleport(const glm::vec3& newPosition, const glm::quat& newRotation, const glm::vec3& newScale);
    void setState(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
    // Null: detach.
    void setParent(net::NetworkObject* parentNetworkObject, bool worldPositionStays = true);
    void transferAxisAuthority(AxisMask axisMask, AuthorityType newAuthority);  // server only
    void forceSend();

    // Velocity access other than a Rigidbody (takes precedence over targetRigidbody).
    void setVelocityBody(VelocityBodyHooks hooks) { body_ = std::move(hooks); }

    // ---- Inspection ----
    const TransformPkt& state() const;
    const TransformPkt& lastSent() const { return _lastSent; }
    const TransformPkt& lastReceived() const { return _lastRecv; }
    const TransformCoding& coding() const { return *coding_; }
    const std::vector<HistoryEntry>& predictionHistory() const { return _predictionHistory; }
    int rejectedPackets() const { return rejected_; }
    int refusedPackets() const { return refused_; }  // server: owner packets refused
    int corrections() const { return corrections_; }  // owner: server corrections applied
    int sentPackets() const { return sent_; }
    bool isAuthoritative() const;

private:
    bool isAxisAuthoritative(AuthorityType a) const;
    void updateInterestManagement();
    // The send rate of an object at `position` in the synchronised space.
    float sendRateAt(const glm::vec3& position) const;
    void updateBandwidthEstimation();
    void checkParentChange();
    void trySend();
    TransformPkt buildPacket();
    bool validateMovement(const glm::vec3& p, const glm::quat& q);
    void rebaseValidation();
    void storePredictionHistory();
    void onStateChanged(const TransformPkt& previous, const TransformPkt& current);
    void onParentChanged(const net::NetworkObjectReference& current);
    // True when the parent changed.
    bool applyParentChange(std::uint64_t networkObjectId);
    void apply(const TransformPkt& p);
    void replayRemote(float dt);
    // Snaps to the server's state when the history entry at `taken` (network server time) is
    // farther from it than 2 x posThreshold; true when it did.
    bool reconcileWithServer(const TransformPkt& s, double taken);
    // Server: whether an owner's packet is acceptable (updates the accepted pose when it is).
    bool acceptPacket(const TransformPkt& p);
    bool acceptableParent(std::uint64_t networkObjectId) const;
    glm::vec3 worldPositionOf(const glm::vec3& p, std::uint64_t parentId) const;
    void refuse(const std::string& why);
    void onCorrection(std::uint32_t flags, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scl,
                      double at);
    void writeCurrentToState();
    // Writes a packet into `_state` and makes its parts the new send baselines.
    void writeState(const TransformPkt& p);
    void writeParent(std::uint64_t id);

    TransformCoding codingFromSettings() const;
    bool hasBody() const;
    BodyVelocities readBody() const;
    void writeBody(const glm::vec3* linear, const glm::vec3* angular);
    double serverTime() const;
    double localTime() const;  // this peer's own clock: the playout timeline
    std::uint64_t parentIdOf(engine::Transform* parent) const;
    engine::Transform* parentTransform() const;
    glm::vec3 readPosition() const;
    glm::quat readRotation() const;
    glm::vec3 readScale() const;
    void writePosition(const glm::vec3& p);
    void writeRotation(const glm::quat& q);
    void writeScale(const glm::vec3& s);
    glm::quat packetRotation(const TransformPkt& p) const;
    TransformPkt emptyPacket() const;

    std::shared_ptr<TransformCoding> coding_ = std::make_shared<TransformCoding>();
    // Built at wake (their write permission follows serverAuthoritative); the parent comes
    // first so a receiver attaches before it applies a pose in the new parent's space.
    std::optional<net::Replicated<net::NetworkObjectReference>> _parent;
    std::optional<net::Replicated<TransformPkt>> _state;

    TransformPkt _lastSent;
    TransformPkt _lastRecv;
    double _lastRecvTime = 0.0;
    float _accum = 0.0f;
    float _currentSendHz = 0.0f;
    engine::Ref<engine::GameObject> _lastParent;
    std::uint64_t _parentNetworkObjectId = 0;
    glm::vec3 _lastValidPosition{0.0f};
    glm::quat _lastValidRotation{1, 0, 0, 0};
    double _lastValidTime = 0.0;
    std::vector<HistoryEntry> _predictionHistory;

    // Send baselines per part: the value last sent for that part (zero before the first send).
    glm::vec3 sentPos_{0.0f};
    QuatHalf sentRot_{};
    glm::vec3 sentEuler_{0.0f};
    glm::vec3 sentScl_{0.0f};
    glm::vec3 sentVel_{0.0f};
    glm::vec3 sentAngVel_{0.0f};

    // Received poses on a playout timeline: each packet gets the time the sender's cadence
    // says it belongs to (the earliest arrival seen, not its own jittered arrival), and copies
    // show the pose interpTime behind the newest such time.
    struct Snapshot {
        double time = 0.0;
        std::uint8_t flags = 0;  // parts this snapshot knows (carried now or earlier)
        glm::vec3 pos{0.0f};
        glm::quat rot{1, 0, 0, 0};
        glm::vec3 scl{1.0f};
        glm::vec3 vel{0.0f};
        glm::vec3 angVel{0.0f};  // radians per second
    };
    static constexpr std::size_t kSnapshots = 16;
    void pushSnapshot(const TransformPkt& p, double arrival, bool restart);
    float expectedInterval(const glm::vec3& position) const;
    std::array<Snapshot, kSnapshots> snapshots_{};
    std::size_t snapshotCount_ = 0;
    std::size_t snapshotHead_ = 0;  // index of the oldest

    // Server side of an owner-written object: the pose it accepted last (world position), and
    // the time up to which the movement allowance is spent.
    TransformPkt accepted_;
    glm::vec3 guardPos_{0.0f};
    double guardTime_ = 0.0;
    net::ClientRpc<std::uint32_t, glm::vec3, glm::quat, glm::vec3, double> correctClientRpc_{
        *this, "AdvancedNetworkTransform.CorrectClientRpc",
        [this](const net::RpcContext&, std::uint32_t flags, glm::vec3 pos, glm::quat rot, glm::vec3 scl, double at) {
            onCorrection(flags, pos, rot, scl, at);
        }};

    VelocityBodyHooks body_;
    int refused_ = 0;
    int corrections_ = 0;
    bool warnedRefused_ = false;
    int rejected_ = 0;
    int sent_ = 0;
    bool warnedRejected_ = false;
    bool spawned_ = false;
};

}  // namespace game
