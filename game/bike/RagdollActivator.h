#pragma once
// The crash of one bike and its rider. On the peer that rides the bike a hard contact above the
// collision body's centre switches the controller and the visible model off, spawns a local
// dummy bike and rider ragdoll carrying the bike's momentum, moves the view to the ragdoll and
// asks the server to replay the crash on every other client; 3 s later the owner brings the bike
// back upright where the dummy lies and the server has every other client do the same. The
// server keeps a crash flag so a client joining during a crash can ask for it.
//
// Lifecycle:
//   start           validates the references (a bike that fails never crashes), finds the body
//                   and the collision body, hooks the ragdoll camera to onRagdollActivated.
//   onNetworkSpawn  registers with the ragdoll registry under the owner at spawn; a client that
//                   joins during a crash asks the server for it.
//   onCollisionEnter  the impact test (only the riding owner reacts).
//   update          server: ends a crash that outlives kServerCrashTimeout.
//   onDestroy       unregisters, removes this peer's dummy and ragdoll, gives the view back.
// Every peer shows its own dummy and ragdoll (plain local objects); while a peer shows the crash
// the bike's body is kinematic with its colliders off.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
namespace anim {
class Animator;
}
}  // namespace engine

namespace physics {
class Rigidbody;
class Collider;
}  // namespace physics

namespace game::bike {

class MototrixControllerPro;

// Pose and momentum of a crash as it travels: position, rotation, linear and angular velocity.
struct CrashPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
};

inline constexpr float kCrashMaxSpeed = 50.0f;     // m/s
inline constexpr float kCrashMaxSpin = 50.0f;      // rad/s
inline constexpr float kCrashWorldLimit = 1.0e5f;  // metres from the origin on any axis

// Bounds a received pose: false when a value is not finite, the position is outside the world or
// the rotation is not a rotation; otherwise the rotation is normalised and both velocities are
// clamped to kCrashMaxSpeed / kCrashMaxSpin.
bool boundCrashPose(CrashPose& pose);
// "(x, y, z)" with two decimals, for the crash logs.
std::string vectorText(glm::vec3 v);

class RagdollActivator : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "RagdollActivator"; }

    static constexpr float kReEnableDelay = 3.0f;
    static constexpr float kServerCrashTimeout = 5.0f;
    // Metres below the collision body's centre that still count as above it (head-on contacts).
    static constexpr float kHeadOnBand = 0.01f;

    // Designer-set.
    engine::Ref<MototrixControllerPro> bikeController;
    std::string dummyBikePrefab;        // template names
    std::string characterRagdollPrefab;
    engine::Ref<engine::anim::Animator> characterAnimator;  // the rider body on the bike
    float impactThreshold = 10.0f;      // contact impulse per unit of bike mass
    bool IgnoreBottomCollision = true;
    engine::DesignerEvent<> onRagdollActivated;
    engine::DesignerEvent<> onBikeReEnabled;

    // Found at start.
    engine::Ref<physics::Rigidbody> bikeRigidbody;
    engine::Ref<physics::Collider> bikeCollider;

    // This peer's crash objects.
    engine::Ref<engine::GameObject> bikeRagdollInstance;
    engine::Ref<engine::GameObject> characterRagdollInstanceRef;

    // The server's crash flag.
    net::Replicated<bool> netIsRagdollActive{*this, false};

    bool isRagdollActivated() const { return isRagdollActivated_; }
    engine::GameObject* characterRagdollInstance() const { return characterRagdollInstanceRef.get(); }
    // The bike is ridden here: spawned, owned by this peer and its input provider on.
    bool ridden() const;

    bool ValidateRagdollComponents();
    void ActivateRagdollImmediately(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                    glm::vec3 angularVelocity);
    void NotifyAllClientsDirectly(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                  glm::vec3 angularVelocity);
    void CheckAndActivatePassengerRagdoll(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                          glm::vec3 angularVelocity);
    void ActivateRagdollLocal(glm::vec3 position, glm::quat rotation, glm::vec3 velocity, glm::vec3 angularVelocity,
                              net::ClientId ownerId);
    void ForceActivateRagdoll();
    void ReEnableBike();
    void NotifyAllClientsReEnableBike();
    void ReEnableBikeLocal();
    void ResetBike();
    // Server: forgets the crash flag of a crash ended on every client by other means (the
    // registry's forced re-enable), so the next crash is relayed.
    void serverForgetCrash();
    // The impact test of one contact report.
    void testImpact(const engine::Collision& collision);

    void start() override;
    void update() override;
    void onDestroy() override;
    void onCollisionEnter(const engine::Collision& collision) override { testImpact(collision); }
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;
    void onOwnershipChanged(net::ClientId previous, net::ClientId current) override;

private:
    std::string prefix() const;  // "[SERVER]" or "[CLIENT]"
    CrashPose currentPose() const;
    void crashFromCurrentPose();
    void freezeBike();
    void releaseBike();
    void placeUprightAtDummy();
    void enableRagdollCamera();
    void giveViewBack();
    void serverSync(const net::RpcContext& c, CrashPose pose, net::ClientId ownerId);
    void serverReEnable(const net::RpcContext& c);
    void serverStateRequest(const net::RpcContext& c, net::ClientId clientId);
    void serverEndCrash(const char* why);
    std::vector<net::ClientId> othersThanOwner() const;
    void onActivateReceived(CrashPose pose, net::ClientId ownerId);
    void onReEnableReceived();

    bool valid_ = false;
    bool isRagdollActivated_ = false;
    bool viewTaken_ = false;  // this peer's third-person camera is off for this crash
    float restHeight_ = 0.5f;  // the bike's height above the ground when it crashed
    float serverCrashAge_ = 0.0f;
    std::set<net::ClientId> answered_;  // late joiners answered during the current crash
    bool registered_ = false;
    net::ClientId registeredKey_ = 0;
    int disconnectToken_ = -1;
    int flagToken_ = -1;
    bool wasKinematic_ = false;
    std::vector<engine::Ref<physics::Collider>> disabledColliders_;

    using PoseArgs = net::ServerRpc<glm::vec3, glm::quat, glm::vec3, glm::vec3, std::uint64_t>;
    PoseArgs requestSyncServerRpc_{
        *this, "RagdollActivator.RequestRagdollSyncToOthersServerRpc", {.maxPerSecond = 2.0f, .burst = 2.0f},
        [this](const net::RpcContext& c, glm::vec3 p, glm::quat r, glm::vec3 v, glm::vec3 w, std::uint64_t id) {
            serverSync(c, {p, r, v, w}, id);
        },
        3219528302u};
    net::ServerRpc<bool> updateFlagServerRpc_{*this, "RagdollActivator.UpdateRagdollFlagServerRpc", {},
                                              [this](const net::RpcContext& c, bool) {
                                                  world().log().warning(
                                                      "[SERVER] [RagdollActivator] UpdateRagdollFlagServerRpc from "
                                                      "client {0} refused: the crash flag follows the crash calls",
                                                      c.sender);
                                              },
                                              2120278018u};
    net::ServerRpc<std::uint64_t> requestStateServerRpc_{
        *this, "RagdollActivator.RequestRagdollStateServerRpc",
        {.requireOwnership = false, .maxPerSecond = 2.0f, .burst = 2.0f},
        [this](const net::RpcContext& c, std::uint64_t id) { serverStateRequest(c, id); }, 897151650u};
    net::ClientRpc<glm::vec3, glm::quat, glm::vec3, glm::vec3, std::uint64_t> activateClientRpc_{
        *this, "RagdollActivator.ActivateRagdollClientRpc",
        [this](const net::RpcContext&, glm::vec3 p, glm::quat r, glm::vec3 v, glm::vec3 w, std::uint64_t id) {
            onActivateReceived({p, r, v, w}, id);
        },
        392693292u};
    net::ServerRpc<> requestReEnableServerRpc_{*this, "RagdollActivator.RequestReEnableSyncToOthersServerRpc",
                                               {.maxPerSecond = 2.0f, .burst = 2.0f},
                                               [this](const net::RpcContext& c) { serverReEnable(c); }, 308622501u};
    net::ClientRpc<> reEnableClientRpc_{*this, "RagdollActivator.ReEnableBikeClientRpc",
                                        [this](const net::RpcContext&) { onReEnableReceived(); }, 788195438u};
};

void registerCrashTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
