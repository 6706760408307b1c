#pragma once
// The networked passenger seat beside a driver seat. A second player may take it while someone
// drives; the server records the passenger's client id and player object, every peer hides that
// body (pinned to the seat point after every frame's updates) and shows the passenger dummy in
// the passenger's outfit; the passenger's peer swaps the HUD and camera. The passenger neither
// owns nor steers the vehicle; the driver seat puts the passenger out when the driver leaves.
//
// Id 0 is both the host and "no passenger": `passengerSeatOccupied` decides, and the rules rerun
// when either changes. Server checks: the sender's player object within the zone + 1 m, seated
// nowhere (the driver included), at most 4 requests a second; forced exits from the server's
// own code only; a passenger who disconnects is put out.
//
// Lifecycle:
//   start       copies the passenger button, hides and marks the dummy, finds the driver seat.
//   update      the F key / passenger button of the local player.
//   lateUpdate  pins the hidden passenger body to the seat point.
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "game/appearance/NetworkCustomizationData.h"
#include "net/NetworkManager.h"

namespace game::character {
class ButtonVirtual;
}

namespace game::world {

class VehicleInteraction;

class PassengerInteraction : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "PassengerInteraction"; }

    engine::Ref<VehicleInteraction> vehicleInteraction;
    engine::Ref<engine::GameObject> vehicleCamera;
    engine::Ref<engine::GameObject> passengerCharacter;
    engine::Ref<engine::GameObject> passengerSeatPoint;
    engine::Ref<engine::GameObject> passengerExitPoint;
    engine::Ref<engine::GameObject> player;
    engine::Ref<game::character::ButtonVirtual> PassengerEnterVehicleButton;
    bool canInteract = false;
    bool inPassengerSeat = false;
    engine::Ref<engine::GameObject> cachedPassengerPlayer;

    net::Replicated<std::uint64_t> currentPassengerId{*this, 0, {.everyWrite = true}};
    net::Replicated<bool> passengerSeatOccupied{*this, false, {.everyWrite = true}};
    net::Replicated<std::uint64_t> currentPassengerObjectId{*this, 0, {.everyWrite = true}};
    net::Replicated<glm::vec3> passengerEntryPoint{*this, glm::vec3(0.0f), {.everyWrite = true}};
    net::Replicated<bool> useEntryPointOnNextExit{*this, false, {.everyWrite = true}};

    static constexpr float kRequestsPerSecond = 4.0f;

    net::ServerRpc<> EnterPassengerSeatServerRpc{
        *this, "PassengerInteraction.EnterPassengerSeatServerRpc",
        {.maxPerSecond = kRequestsPerSecond, .burst = kRequestsPerSecond, .sender = net::RpcSender::AnyClient},
        [this](const net::RpcContext& c) { serverEnter(c.sender); }};
    net::ServerRpc<> ExitPassengerSeatServerRpc{
        *this, "PassengerInteraction.ExitPassengerSeatServerRpc",
        {.maxPerSecond = kRequestsPerSecond, .burst = kRequestsPerSecond, .sender = net::RpcSender::AnyClient},
        [this](const net::RpcContext& c) { serverExit(c.sender); }};
    net::ServerRpc<> ForceExitPassengerInternalServerRpc{*this, "PassengerInteraction.ForceExitPassengerInternalServerRpc",
                                                         {.sender = net::RpcSender::ServerOnly},
                                                         [this](const net::RpcContext&) { forcedExit(); }};
    net::ClientRpc<std::uint64_t, std::uint64_t, appearance::OptionalOutfit> EnterPassengerSeatClientRpc{
        *this, "PassengerInteraction.EnterPassengerSeatClientRpc",
        [this](const net::RpcContext&, std::uint64_t client, std::uint64_t object,
               const appearance::OptionalOutfit& outfit) { clientEnter(client, object, outfit); }};
    net::ClientRpc<std::uint64_t> ExitPassengerSeatClientRpc{
        *this, "PassengerInteraction.ExitPassengerSeatClientRpc",
        [this](const net::RpcContext&, std::uint64_t object) { clientExit(object); }};

    bool IsPassengerSeatOccupied() const { return passengerSeatOccupied.value(); }
    std::uint64_t GetCurrentPassengerId() const { return currentPassengerId.value(); }
    // The seat's state for lookups by name (the passenger's crash reads them).
    std::int64_t currentPassengerIdField() const { return static_cast<std::int64_t>(currentPassengerId.value()); }
    // This peer's local player is the seated passenger.
    bool localPlayerIsPassenger() const;

    // Server: puts the passenger out (the driver seat's exits).
    void ForceExitPassenger();
    glm::vec3 GetDynamicPassengerExitPosition() const;
    void UpdateButtonVisibility();

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onTriggerEnter(engine::Component& other) override;
    void onTriggerExit(engine::Component& other) override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

private:
    void serverEnter(net::ClientId sender);
    void serverExit(net::ClientId sender);
    void forcedExit();
    void sendExit();
    void clientEnter(net::ClientId client, net::NetworkObjectId object, const appearance::OptionalOutfit& outfit);
    void clientExit(net::NetworkObjectId object);
    bool driverPresent() const;
    bool localIsVehicleOwner() const;
    bool isLocalBody(const engine::GameObject* body) const;
    void onSeatValueChanged();

    bool localInZone_ = false;  // the local player's body stands in the zone
    int disconnectToken_ = -1;
    net::NetworkSession* watched_ = nullptr;
};

void registerPassengerInteractionTypes(engine::TypeRegistry& reg);

}  // namespace game::world
