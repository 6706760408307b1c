/*
 * Carries a spawn or respawn request from a client to the server and keeps track of which player
 * object belongs to which client. The owner draws a spawn point and sends it with its bike choice;
 * the server checks both against its own lists, spawns the template and records the result. A
 * respawn moves the recorded object instead of creating another. Spawn points and records live in
 * per-world state shared by all spawners, so both must be read through the world.
 */
#include "game/menu/PlayerSpawner.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQHealth.h"
#include "physics/Components.h"

namespace game::menu {

namespace {

struct SpawnerStatics {
    std::vector<engine::Ref<engine::GameObject>> spawners;
    std::unordered_map<net::ClientId, engine::Ref<engine::GameObject>> spawned;
};

// Clears before filling, so every spawner's start can run it again without duplicates. The handles
// let a destroyed spawn point read as null later.
void lookUpSpawners(engine::World& w) {
    auto& list = w.state<SpawnerStatics>().spawners;
    list.clear();
    for (engine::GameObject* g : w.findAllWithTag("Spawner")) list.emplace_back(g);
}

}  // namespace

std::vector<engine::Ref<engine::GameObject>>& PlayerSpawner::spawners(engine::World& w) {
    return w.state<SpawnerStatics>().spawners;
}
std::unordered_map<net::ClientId, engine::Ref<engine::GameObject>>& PlayerSpawner::spawnedPlayers(engine::World& w) {
    return w.state<SpawnerStatics>().spawned;
}

engine::Transform* PlayerSpawner::GetRandomSpawnPoint(engine::World& w) {
    // Looks up again only when the list is empty; a list with stale handles is kept, and drawing
    // one of those returns null.
    if (spawners(w).empty()) lookUpSpawners(w);
    auto& list = spawners(w);
    if (list.empty()) return nullptr;
    engine::GameObject* g = list[static_cast<std::size_t>(w.random().range(0, static_cast<int>(list.size())))].get();
    return g ? &g->transform() : nullptr;
}

PlayerSpawner::PlayerSpawner()
    : spawnPlayerServerRpc_(*this, "PlayerSpawner.SpawnPlayerServerRpc", {.requireOwnership = true},
                            [this](const net::RpcContext& c, std::uint64_t, std::int32_t moto, std::int32_t at) {
                                // The client id in the arguments is ignored in favour of the
                                // sender, so a caller cannot spawn for someone else.
                                spawnOnServer(c.sender, moto, at);
                            },
                            3411413528u),
      respawnPlayerServerRpc_(*this, "PlayerSpawner.RespawnPlayerServerRpc",
                              {.requireOwnership = false, .maxPerSecond = 1.0f, .burst = 1.0f},
                              [this](const net::RpcContext& c, std::uint64_t) { respawnOnServer(c.sender); },
                              2931341442u) {}

// Start and network spawn may come in either order, so both call requestSpawn. The lookup must
// precede started_, because the request draws its index from the size of that list.
void PlayerSpawner::start() {
    lookUpSpawners(world());
    started_ = true;
    requestSpawn();
}

void PlayerSpawner::onNetworkSpawn() { requestSpawn(); }

std::int32_t PlayerSpawner::DrawSpawnIndex(engine::World& w, int count) {
    return count > 0 ? w.random().range(0, count) : 0;
}

void PlayerSpawner::requestSpawn() {
    if (!started_ || requested_ || !isSpawned() || !isOwner()) return;
    // Never cleared here, so this spawner sends its automatic request once.
    requested_ = true;
    SendSpawnRequest();
}

void PlayerSpawner::SendSpawnRequest() {
    // With 3 points the index is 0, 1 or 2. With none it is 0, which the server refuses if its own
    // list is empty as well.
    const int count = static_cast<int>(spawners(world()).size());
    spawnPlayerServerRpc_(localClientId(), world().prefs().getInt("selected", 0), DrawSpawnIndex(world(), count));
}

void PlayerSpawner::SendRespawnRequest(std::uint64_t playerId) { respawnPlayerServerRpc_(playerId); }

void PlayerSpawner::spawnOnServer(net::ClientId client, std::int32_t moto, std::int32_t at) {
    engine::World& w = world();
    auto& list = spawners(w);
    // Both numbers come from the client, so they are checked before indexing. With 2 prefabs, a
    // bike value of 2 or -1 is dropped without a reply.
    if (moto < 0 || moto >= static_cast<std::int32_t>(prefabs.size()) || at < 0 ||
        at >= static_cast<std::int32_t>(list.size()))
        return;
    auto& spawned = spawnedPlayers(w);
    // A record whose object has been destroyed holds an empty handle and does not block a new
    // spawn; the assignment at the end replaces it.
    if (auto it = spawned.find(client); it != spawned.end() && it->second) return;  // its player lives
    engine::GameObject* point = list[static_cast<std::size_t>(at)].get();
    auto* manager = w.system<net::NetworkManager>();
    if (!point || !manager) return;
    const std::string& name = prefabs[static_cast<std::size_t>(moto)];
    // The template is registered on first use, since spawnTemplate follows at once and a second
    // registration is skipped.
    if (!manager->session().isTemplateRegistered(net::NetworkManager::templateIdOf(name)))
        manager->registerTemplate(name);
    net::NetworkObject* no = manager->spawnTemplate(
        name, {.owner = client, .playerObject = true, .destroyWithScene = false},
        {.position = point->transform().position(), .rotation = point->transform().rotation()});
    if (!no) return;
    if (!no->getComponent<character::KQHealth>())
        w.log().warning("[PlayerSpawner] KQHealth component not found on player prefab! Add it manually.");
    spawned[client] = &no->gameObject();
}

void PlayerSpawner::respawnOnServer(net::ClientId client) {
    engine::World& w = world();
    auto& spawned = spawnedPlayers(w);
    auto it = spawned.find(client);
    engine::GameObject* player = it == spawned.end() ? nullptr : it->second.get();
    if (!player || spawners(w).empty()) return;
    engine::Transform* at = GetRandomSpawnPoint(w);
    if (!at) return;
    // The move is made on the existing object, so its components and their state stay as they are.
    player->transform().setPositionAndRotation(at->position(), at->rotation());
    if (auto* rb = player->getComponent<physics::Rigidbody>()) {
        // Clears the motion it had before, which would otherwise carry on from the new point; a
        // kinematic body is left alone.
        if (!rb->isKinematic()) {
            rb->setVelocity({0, 0, 0});
            rb->setAngularVelocity({0, 0, 0});
        }
    }
}

// Removes only the record, not the player object, and is harmless when the owner has none.
void PlayerSpawner::onNetworkDespawn() { spawnedPlayers(world()).erase(ownerClientId()); }

void registerPlayerSpawnerTypes(engine::TypeRegistry& reg) {
    reg.add<PlayerSpawner>("PlayerSpawner")
        .base<net::NetworkBehaviour>()
        .networkName("PlayerSpawner")
        .field("prefabs", &PlayerSpawner::prefabs);
}

}  // namespace game::menu
