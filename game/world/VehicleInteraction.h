#pragma once
// The networked driver seat of a bike or car. A player in the seat's zone presses F (or the
// enter button) and asks the server; the server hands the vehicle to that client, records the
// driver and tells every peer, which hides the driver's body under the vehicle and shows the
// seat dummy dressed in the driver's outfit; the driver's peer switches the vehicle on (dynamic
// body, driver input) and swaps the on-foot HUD and camera for the vehicle's. Leaving reverses
// it on every peer and parks the vehicle (kinematic, input off); a seated passenger goes first.
//
// Client id 0 is both the host and "no driver": `occupied_1` decides whether anyone sits, and
// the zone and button rules rerun when either value changes.
//
// Server checks on every request: the sender's player object exists, stands within the zone
// + 1 m and sits in no seat; at most 4 requests a second per sender; only the driver leaves;
// forced exits come from the server's own code. A driver who disconnects is put out.
//
// Lifecycle:
//   start     copies the enter button, hides and marks the dummy, finds the passenger seat,
//             subscribes to the seat values.
//   update    the F key / enter button of the local player.
//   onNetworkDespawn  a body still hidden in the vehicle is put out, so it does not go with it.
#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "game/appearance/NetworkCustomizationData.h"
#include "game/world/VehicleRiders.h"
#include "net/NetworkManager.h"

namespace game::character {
class ButtonVirtual;
}

namespace game::world {

class PassengerInteraction;

class VehicleInteraction : public net::NetworkBehaviour, public VehicleRiders {
public:
    enum class VehicleType : std::int32_t { Car = 0, Bike = 1 };

    std::string networkTypeName() const override { return "VehicleInteraction"; }

    engine::Ref<engine::GameObject> VehicleGameObject;
    VehicleType vehicleType = VehicleType::Car;
    engine::Ref<engine::GameObject> vehicleCharacter;
    engine::Ref<engine::GameObject> exitPoint;
    bool inVehicle = false;
    engine::Ref<engine::GameObject> vehicleCamera;
    bool canInteract = false;
    engine::Ref<engine::GameObject> player;
    engine::Ref<game::character::ButtonVirtual> EnterVehicleButton;
    engine::Ref<PassengerInteraction> passengerInteraction;

    net::Replicated<std::uint64_t> currentDriverId{*this, 0, {.everyWrite = true}};
    net::Replicated<bool> occupied_1{*this, false, {.everyWrite = true}};
    net::Replicated<glm::vec3> driverEntryPoint{*this, glm::vec3(0.0f), {.everyWrite = true}};
    net::Replicated<bool> useEntryPointOnNextExit{*this, false, {.everyWrite = true}};

    static constexpr float kRequestsPerSecond = 4.0f;
    // How far beyond its zone a sender's player object may stand when it asks.
    static constexpr float kZoneMargin = 1.0f;

    net::ServerRpc<> EnterVehicleServerRpc{
        *this, "VehicleInteraction.EnterVehicleServerRpc",
        {.maxPerSecond = kRequestsPerSecond, .burst = kRequestsPerSecond, .sender = net::RpcSender::AnyClient},
        [this](const net::RpcContext& c) { serverEnter(c.sender); }};
    net::ServerRpc<> ExitVehicleServerRpc{
        *this, "VehicleInteraction.ExitVehicleServerRpc",
        {.maxPerSecond = kRequestsPerSecond, .burst = kRequestsPerSecond, .sender = net::RpcSender::AnyClient},
        [this](const net::RpcContext& c) { serverExit(c.sender, false); }};
    net::ServerRpc<> ForceExitDriverServerRpc{*this, "VehicleInteraction.ForceExitDriverServerRpc",
                                              {.sender = net::RpcSender::ServerOnly},
                                              [this](const net::RpcContext&) { serverExit(0, true); }};
    net::ClientRpc<std::uint64_t, appearance::OptionalOutfit> EnterVehicleClientRpc{
        *this, "VehicleInteraction.EnterVehicleClientRpc",
        [this](const net::RpcContext&, std::uint64_t driver, const appearance::OptionalOutfit& outfit) {
            clientEnter(driver, outfit);
        }};
    net::ClientRpc<> ExitVehicleClientRpc{*this, "VehicleInteraction.ExitVehicleClientRpc",
                                          [this](const net::RpcContext&) { clientExit(); }};

    bool IsDriverSeatOccupied() const { return occupied_1.value(); }
    std::uint64_t GetCurrentDriverId() const { return currentDriverId.value(); }
    // This peer's local player drives.
    bool localPlayerDrives() const;
    // The driver's body on this peer while the seat is taken here.
    engine::GameObject* driverBody() const { return driverBody_.get(); }

    void EnableVehicle();
    void DisableVehicle();
    glm::vec3 GetDynamicExitPosition() const;
    // Server: puts the passenger and then the driver out (the spawn menu, before it removes the
    // vehicle). Nothing when nobody sits.
    void PutRidersOut();
    // The spawn menu's view of the seats (server).
    bool hasRiders() const override { return occupied_1.value() || passengerSeatTaken(); }
    void putRidersOut() override { PutRidersOut(); }
    // Whether `client` sits in any seat of this world (server view).
    static bool isSeatedAnywhere(engine::World& world, net::ClientId client);

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Component& other) override;
    void onTriggerExit(engine::Component& other) override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

    // The rules, public for the tests.
    void UpdateButtonVisibility();

private:
    void serverEnter(net::ClientId sender);
    void serverExit(net::ClientId sender, bool forced);
    void clientEnter(net::ClientId driver, const appearance::OptionalOutfit& outfit);
    void clientExit();
    bool passengerSeatTaken() const;
    bool isLocalBody(const engine::GameObject* body) const;
    void releaseBody(engine::GameObject& body);
    void onSeatValueChanged();
    void watchDisconnects();

    engine::Ref<engine::GameObject> driverBody_;
    bool localInZone_ = false;  // the local player's body stands in the zone
    int disconnectToken_ = -1;
    net::NetworkSession* watched_ = nullptr;
};

void registerVehicleInteractionTypes(engine::TypeRegistry& reg);

}  // namespace game::world
