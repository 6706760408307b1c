/*
 * Splits the plate's data in two: replicated members that the server alone writes, and local
 * handles that each peer derives from them. Owners ask for changes through the three server calls,
 * and the change callbacks registered at spawn turn the new values into text, parenting and
 * visibility. Nothing local is sent back, so peers agree on name and vehicle while each handles
 * its own plate.
 */
#pragma once
// A player's floating name plate: the server writes the name (the owner's, through the name
// rule) and the vehicle the player rides; every peer places its plate copy over the head or the
// vehicle's anchor and turns it to the camera after the frame's updates.
#include <optional>
#include <string>

#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class Camera;
namespace ui {
class Text;
}
}  // namespace engine

namespace game::menu {

class CharacterNameHandler_Net_Vehicle : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "CharacterNameHandler_Net_Vehicle"; }

    std::string NamePlatePrefab;
    engine::Ref<engine::GameObject> customAnchor;
    float verticalOffset = 0.25f;
    // Consulted only when there is neither a custom anchor nor a head bone.
    bool parentToAnchor = true;
    std::string vehicleAnchorChildName = "NameAnchor";
    float vehicleVerticalOffset = 0.0f;
    bool parentToVehicleAnchor = true;
    bool showOwnName = false;
    bool hideWhenCharacterDeactivates = true;
    bool hideInVehicle = true;
    // Smallest height of the plate above the character anchor; not applied at a vehicle anchor.
    float minDistanceToHead = 0.05f;

    // The initial value gives the plate a text before the owner's name arrives.
    net::Replicated<net::FixedText<61>> playerName{*this, net::FixedText<61>("Player"),
                                                   {.write = net::WritePermission::Server}};
    net::Replicated<net::NetworkObjectReference> currentVehicleRef{*this, {}, {.write = net::WritePermission::Server}};

    // For the owner only; null acts as leaving the vehicle.
    void EnterVehicle(net::NetworkObject* vehicleNO);
    void ExitVehicle();
    void SendNameToServer();

    engine::GameObject* plate() const { return plate_.get(); }
    engine::Transform* vehicleAnchor() const;
    // The anchor position the plate follows.
    glm::vec3 GetAnchorWorldPos() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;
    void onDestroy() override;

    // Remote calls; public so tests can forge them.
    bool SetPlayerName(const std::optional<std::string>& n) { return setPlayerNameServerRpc_(n); }
    bool SetVehicle(net::NetworkObjectReference r) { return setVehicleServerRpc_(r); }
    bool ClearVehicle() { return clearVehicleServerRpc_(); }

private:
    void ResolveVehicleAnchorAndReparent();
    void ApplyVisibility();
    engine::Transform* characterAnchor() const;
    void showName();
    void onSetName(const net::RpcContext& ctx, const std::optional<std::string>& n);

    // Created at spawn and destroyed by this component, whatever its parent is at that time.
    engine::Ref<engine::GameObject> plate_;
    engine::Ref<engine::ui::Text> textUI_;
    engine::Ref<engine::GameObject> headBone_;
    // Rebuilt together with vehicleAnchor_ from currentVehicleRef. This one decides hiding, the
    // anchor decides placement, and it can be set while the anchor is empty.
    engine::Ref<engine::GameObject> vehicle_;
    engine::Ref<engine::GameObject> vehicleAnchor_;
    engine::Camera* cam_ = nullptr;
    // Negative means not subscribed yet.
    int nameToken_ = -1, vehicleToken_ = -1;

    net::ServerRpc<std::optional<std::string>> setPlayerNameServerRpc_{
        *this, "CharacterNameHandler_Net_Vehicle.SetPlayerNameServerRpc", {.requireOwnership = true},
        [this](const net::RpcContext& c, std::optional<std::string> n) { onSetName(c, n); }, 1384729855u};
    // The handler stores the reference as received; turning the id into an object happens on each
    // peer in ResolveVehicleAnchorAndReparent.
    net::ServerRpc<net::NetworkObjectReference> setVehicleServerRpc_{
        *this, "CharacterNameHandler_Net_Vehicle.SetVehicleServerRpc",
        {.requireOwnership = true, .maxPerSecond = 10},
        [this](const net::RpcContext&, net::NetworkObjectReference r) {
            if (isServer()) currentVehicleRef = r;
        },
        4096657169u};
    net::ServerRpc<> clearVehicleServerRpc_{
        *this, "CharacterNameHandler_Net_Vehicle.ClearVehicleServerRpc", {.requireOwnership = true, .maxPerSecond = 10},
        [this](const net::RpcContext&) {
            // An empty reference means on foot.
            if (isServer()) currentVehicleRef = net::NetworkObjectReference{};
        },
        711387382u};
};

void registerCharacterNameHandlerTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
