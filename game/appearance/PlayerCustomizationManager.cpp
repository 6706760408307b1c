/*
 * Keeps the outfits in a table held as world state, which the static operations reach through
 * PlayerCustomizations. The component itself only claims and releases the singleton slot and never
 * touches the table, so outfits stay when it is destroyed. Writers replace whole outfits, and
 * readers get a pointer into the table rather than a copy.
 */
#include "game/appearance/PlayerCustomizationManager.h"

#include "engine/core/Registry.h"
#include "engine/core/Singleton.h"
#include "engine/core/World.h"

namespace game::appearance {

namespace {
// The type is local to this file, so other code can reach the state only through
// PlayerCustomizations.
struct RegistryState {
    PlayerCustomizationManager::Table table;
};
}  // namespace

PlayerCustomizationManager* PlayerCustomizationManager::Instance(engine::World& world) {
    return world.instance<PlayerCustomizationManager>();
}

PlayerCustomizationManager::Table& PlayerCustomizationManager::PlayerCustomizations(engine::World& world) {
    return world.state<RegistryState>().table;
}

void PlayerCustomizationManager::RegisterPlayerCustomization(engine::World& world, net::ClientId playerId,
                                                             Outfit customizations) {
    PlayerCustomizations(world)[playerId] = std::move(customizations);
    world.log().info("PlayerCustomizationManager: Registered customizations for player " + std::to_string(playerId));
}

// The pointer stays good while other ids are registered, since a std::map does not move its
// entries. Registering the same id again replaces the outfit behind it, so do not hold on to its
// elements across that.
const Outfit* PlayerCustomizationManager::GetPlayerCustomizations(engine::World& world, net::ClientId playerId) {
    const Table& t = PlayerCustomizations(world);
    auto it = t.find(playerId);
    return it == t.end() ? nullptr : &it->second;
}

void PlayerCustomizationManager::DebugStoredCustomizations(engine::World& world) {
    const Table& t = PlayerCustomizations(world);
    auto& log = world.log();
    log.info("PlayerCustomizationManager: Total players stored: " + std::to_string(t.size()));
    // The map is ordered, so players are listed by ascending client id.
    for (const auto& [id, outfit] : t) {
        log.info("Player " + std::to_string(id) + ": " + std::to_string(outfit.size()) + " customizations");
        for (std::size_t k = 0; k < outfit.size(); ++k)
            log.info("  Customization " + std::to_string(k) + ": Index=" + std::to_string(outfit[k].customizationIndex) +
                     ", Cloth=" + std::to_string(outfit[k].clothIndex) +
                     ", Texture=" + std::to_string(outfit[k].textureIndex));
    }
}

void PlayerCustomizationManager::awake() { engine::claimSingleton(*this, true); }

void PlayerCustomizationManager::onDestroy() { engine::releaseSingleton(*this); }

void registerPlayerCustomizationManagerTypes(engine::TypeRegistry& reg) {
    reg.add<PlayerCustomizationManager>("PlayerCustomizationManager").base<net::NetworkBehaviour>();
}

}  // namespace game::appearance
