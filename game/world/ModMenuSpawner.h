#pragma once
// The vehicle spawn menu: an on-screen button opens a panel of cards, a tap asks the server for
// that vehicle, and the server spawns it in front of the player's character, owned by the player.
// Each player has at most one menu vehicle: a new one replaces the old (its riders put out first,
// the old gone one frame after the new spawns), and a leaver's vehicle goes with them.
//
// Lifecycle:
//   awake           (every peer) the catalogue, when set, becomes the single category "Veículos";
//                   its templates are registered with the network manager.
//   onNetworkSpawn  clients: the open button, the menu hidden, the cards; server: the vehicle map
//                   and the disconnect listener.
//   update          server: a menu vehicle left by its riders goes back to the player who spawned it.
//   onNetworkDespawn  the disconnect listener is removed.
//
// Server calls: RequestVehicleSpawnServerRpc(categoryIndex, prefabIndex), from any client,
// reliable, two zigzag-packed int32. The server checks the sender's player object, the indexes,
// its own per-sender cooldown (spawnCooldown) and a per-sender rate.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "net/NetworkManager.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game::world {

class NetworkPrefabsList;

struct PrefabCategory {
    std::string name = "Categoria";
    std::vector<std::string> prefabs;  // templates; empty entries get no card
    std::vector<std::string> icons;    // parallel to prefabs, may be shorter
};

class ModMenuSpawner : public net::NetworkBehaviour {
public:
    engine::Ref<engine::GameObject> buttonPanel;
    std::string cardPrefab;
    engine::Ref<engine::GameObject> menuContent;
    engine::Ref<engine::ui::Text> categoryTitle;
    engine::Ref<engine::ui::Button> openMenuButton;
    float spawnDistanceFromPlayer = 5.0f;
    float offsetDistance = 3.0f;
    bool alignToGround = true;
    int groundMask = 0;  // layer bits; 0: no layer
    float heightOffset = 0.1f;
    float spawnCooldown = 1.0f;
    engine::Ref<NetworkPrefabsList> networkPrefabsSource;
    std::vector<PrefabCategory> categories;

    std::string networkTypeName() const override { return "ModMenuSpawner"; }

    void awake() override;
    void update() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

    void OpenMenu();
    void CloseMenu();
    void SetModMenuButtonVisible(bool visible);
    void TrySpawn(std::int32_t categoryIndex, std::int32_t prefabIndex);
    bool CanSpawn() const;
    void BuildCardsForCategory(std::int32_t catIndex);
    void UpdateCategoryTitle();
    void HandleClientDisconnect(net::ClientId clientId);

    // Server: the menu vehicle of each player.
    const std::map<net::ClientId, net::NetworkObjectId>& spawnedVehicles() const { return _playerSpawnedVehicleMap; }

private:
    void onSpawnRequest(net::ClientId sender, std::int32_t categoryIndex, std::int32_t prefabIndex);
    engine::Routine DespawnNextFrame(engine::Ref<engine::GameObject> vehicle);
    // Puts the riders of a spawned vehicle out and removes it one frame later.
    void retire(net::NetworkObjectBase& vehicle);
    net::NetworkManager* manager() const;

    std::map<net::ClientId, net::NetworkObjectId> _playerSpawnedVehicleMap;
    std::map<net::ClientId, float> lastRequestAt_;  // server: each sender's last request
    std::int32_t _currentCategory = 0;
    float _lastSpawnTime = -999.0f;
    bool _useSpawnOffset = false;
    bool fromCatalogue_ = false;
    std::vector<float> catalogueHeights_;  // the catalogue entries' offsets, parallel to category 0
    int disconnectToken_ = -1;
    std::uint64_t openListener_ = 0;

    net::ServerRpc<std::int32_t, std::int32_t> requestVehicleSpawnServerRpc_{
        *this, "ModMenuSpawner.RequestVehicleSpawnServerRpc", {.requireOwnership = false, .maxPerSecond = 2, .burst = 3},
        [this](const net::RpcContext& c, std::int32_t cat, std::int32_t prefab) { onSpawnRequest(c.sender, cat, prefab); }};

public:
    // The wire call (the card taps go through TrySpawn).
    net::ServerRpc<std::int32_t, std::int32_t>& RequestVehicleSpawnServerRpc() { return requestVehicleSpawnServerRpc_; }
};

void registerModMenuSpawnerTypes(engine::TypeRegistry& reg);

}  // namespace game::world
