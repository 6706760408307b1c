#pragma once
// Lets a client ask the server for its player object: a template chosen by the bike preference
// "selected", at a random "Spawner" point; and to be moved to another spawn point later.
//
// Lifecycle:
//   start           every peer looks the spawn points up; the owner sends its spawn request.
//   onNetworkDespawn every peer forgets the owner's player object.
// The server takes the player from the call's sender, refuses a spawn while that client's
// player lives, and allows one respawn a second per client.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
class Transform;
}  // namespace engine

namespace game::menu {

class PlayerSpawner : public net::NetworkBehaviour {
public:
    PlayerSpawner();
    std::string networkTypeName() const override { return "PlayerSpawner"; }

    std::vector<std::string> prefabs;  // player templates, by bike

    // Shared by every spawner of the world (the process's statics, kept per world).
    static std::vector<engine::Ref<engine::GameObject>>& spawners(engine::World& world);
    static std::unordered_map<net::ClientId, engine::Ref<engine::GameObject>>& spawnedPlayers(engine::World& world);
    static engine::Transform* GetRandomSpawnPoint(engine::World& world);

    // A spawn point index for a first spawn: any of them, [0, count).
    static std::int32_t DrawSpawnIndex(engine::World& world, int count);
    // The owner's requests (the spawn is sent once by itself when the spawner starts).
    void SendSpawnRequest();
    void SendRespawnRequest(std::uint64_t playerId);

    void start() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

private:
    void requestSpawn();
    void spawnOnServer(net::ClientId client, std::int32_t motoId, std::int32_t spawner);
    void respawnOnServer(net::ClientId client);

    net::ServerRpc<std::uint64_t, std::int32_t, std::int32_t> spawnPlayerServerRpc_;
    net::ServerRpc<std::uint64_t> respawnPlayerServerRpc_;
    bool started_ = false, requested_ = false;
};

void registerPlayerSpawnerTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
