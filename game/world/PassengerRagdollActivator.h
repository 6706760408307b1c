#pragma once
// Throws a bike's passenger off as a ragdoll on every peer when the bike crashes, and puts the
// passenger back on the seat when the bike is re-enabled. The bike's owner asks the server once
// per crash with the collision pose; the server checks the passenger against its own copy of
// the seat and tells every client to show a local ragdoll (the passenger's own peer moves its
// view to it).
//
// The seat is read by field name through the type registry ("passengerSeatOccupied",
// "currentPassengerId", "passengerCharacter"), so any seat component that carries them serves.
//
// Lifecycle:
//   start           validates (a component that fails disables itself), listens to the crash
//                   component's events.
//   onNetworkSpawn  registers with the ragdoll registry under the owner at spawn.
//   update          server: ends a shown ragdoll that outlives kServerTimeout.
//   onDestroy       unregisters, stops listening, removes this peer's ragdoll.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/bike/RagdollActivator.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}

namespace game::world {

// What the passenger seat says.
struct PassengerSeatView {
    bool occupied = false;
    net::ClientId passenger = 0;
    engine::GameObject* body = nullptr;  // the dummy shown on the seat
};

class PassengerRagdollActivator : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "PassengerRagdollActivator"; }

    static constexpr float kServerTimeout = 5.0f;

    engine::Ref<bike::RagdollActivator> driverRagdollActivator;
    engine::Ref<engine::Component> passengerInteraction;  // the passenger seat
    std::string passengerRagdollPrefab;                   // template name
    engine::Ref<engine::GameObject> passengerRagdollSpawnPoint;

    net::Replicated<bool> netIsPassengerRagdollActive{*this, false};
    net::Replicated<std::uint64_t> netPassengerRagdollClientId{*this, 0};

    engine::Ref<engine::GameObject> passengerRagdollInstance;
    bool isPassengerRagdollActivated() const { return isPassengerRagdollActivated_; }

    // The seat as this peer's copy holds it; none without a seat.
    std::optional<PassengerSeatView> readSeat() const;

    void OnDriverRagdollActivated();
    void OnDriverBikeReEnabled();
    void ActivatePassengerRagdollAtCollisionPosition(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                                     glm::vec3 angularVelocity);
    void ForceActivatePassengerRagdoll();
    void ForceDeactivatePassengerRagdoll();
    bool ValidateComponents();
    void ActivatePassengerRagdollLocal(net::ClientId passengerId, glm::vec3 position, glm::quat rotation,
                                       glm::vec3 velocity, glm::vec3 angularVelocity);
    void DeactivatePassengerRagdollLocal();

    void start() override;
    void update() override;
    void onDestroy() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;
    void onOwnershipChanged(net::ClientId previous, net::ClientId current) override;

private:
    bool serverAccepts(const net::RpcContext& c, net::ClientId passengerId);
    void serverActivateFromSource(const net::RpcContext& c, net::ClientId passengerId);
    void serverActivateAt(const net::RpcContext& c, net::ClientId passengerId, bike::CrashPose pose);
    void serverDeactivate(const char* why);
    void onActivateReceived(net::ClientId passengerId, bike::CrashPose pose);
    void onDeactivateReceived();
    void sendAtPosition(net::ClientId passengerId, bike::CrashPose pose);
    void unhook();

    bool isPassengerRagdollActivated_ = false;
    bool requestedThisCrash_ = false;
    bool hooked_ = false;
    engine::Ref<engine::GameObject> hiddenSeatBody_;
    float serverAge_ = 0.0f;
    bool registered_ = false;
    net::ClientId registeredKey_ = 0;
    std::uint64_t crashListener_ = 0, reEnableListener_ = 0;
    engine::Ref<bike::RagdollActivator> listenedTo_;
    int disconnectToken_ = -1;
    int stateToken_ = -1, clientToken_ = -1;

    static constexpr net::RpcDesc kOwnerCall{.maxPerSecond = 2.0f, .burst = 2.0f};
    net::ServerRpc<std::uint64_t> activateServerRpc_{
        *this, "PassengerRagdollActivator.ActivatePassengerRagdollServerRpc", kOwnerCall,
        [this](const net::RpcContext& c, std::uint64_t id) { serverActivateFromSource(c, id); }};
    net::ServerRpc<std::uint64_t, glm::vec3, glm::quat, glm::vec3, glm::vec3> activateAtServerRpc_{
        *this, "PassengerRagdollActivator.ActivatePassengerRagdollAtPositionServerRpc", kOwnerCall,
        [this](const net::RpcContext& c, std::uint64_t id, glm::vec3 p, glm::quat r, glm::vec3 v, glm::vec3 w) {
            serverActivateAt(c, id, {p, r, v, w});
        }};
    net::ServerRpc<> deactivateServerRpc_{*this, "PassengerRagdollActivator.DeactivatePassengerRagdollServerRpc",
                                          kOwnerCall, [this](const net::RpcContext&) {
                                              if (netIsPassengerRagdollActive) serverDeactivate("re-enabled");
                                          }};
    net::ClientRpc<std::uint64_t, glm::vec3, glm::quat, glm::vec3, glm::vec3> activateClientRpc_{
        *this, "PassengerRagdollActivator.ActivatePassengerRagdollClientRpc",
        [this](const net::RpcContext&, std::uint64_t id, glm::vec3 p, glm::quat r, glm::vec3 v, glm::vec3 w) {
            onActivateReceived(id, {p, r, v, w});
        }};
    net::ClientRpc<> deactivateClientRpc_{*this, "PassengerRagdollActivator.DeactivatePassengerRagdollClientRpc",
                                          [this](const net::RpcContext&) { onDeactivateReceived(); }};
};

void registerPassengerRagdollTypes(engine::TypeRegistry& reg);

}  // namespace game::world
