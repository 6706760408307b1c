#pragma once
// The outfit registry: each peer's table of the players' outfits by client id, so a body that is
// not the player's own (a seat dummy, a ragdoll) can be dressed as that player. The table is
// world state (one per peer, even with several peers in one process) and is reached through
// static operations, so it works whether or not the registry object exists; nothing removes an
// entry.
//
// Lifecycle of the component: awake  the first copy becomes Instance and is kept across scene
// loads; a later copy destroys its own object.
#include <map>

#include "game/appearance/NetworkCustomizationData.h"
#include "net/NetworkManager.h"

namespace game::appearance {

class PlayerCustomizationManager : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "PlayerCustomizationManager"; }

    using Table = std::map<net::ClientId, Outfit>;

    static PlayerCustomizationManager* Instance(engine::World& world);
    static Table& PlayerCustomizations(engine::World& world);

    // Replaces the entry of `playerId`.
    static void RegisterPlayerCustomization(engine::World& world, net::ClientId playerId, Outfit customizations);
    // The stored outfit, or null when the id has none.
    static const Outfit* GetPlayerCustomizations(engine::World& world, net::ClientId playerId);
    static void DebugStoredCustomizations(engine::World& world);

    void awake() override;
    void onDestroy() override;
};

void registerPlayerCustomizationManagerTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
