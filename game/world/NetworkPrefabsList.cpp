/*
 * Makes the vehicle catalogue known to the type registry, first the entry record with its field
 * names, then the component whose list holds such entries.
 */
#include "game/world/NetworkPrefabsList.h"

#include "engine/core/Registry.h"

namespace game::world {

void registerNetworkPrefabsListTypes(engine::TypeRegistry& reg) {
    using E = NetworkPrefabEntry;
    reg.record<E>("NetworkPrefabEntry")
        .field("Prefab", &E::Prefab)
        .field("Icon", &E::Icon)
        .field("IndividualHeightOffset", &E::IndividualHeightOffset, {.unit = "m"});
    reg.add<NetworkPrefabsList>("NetworkPrefabsList").field("PrefabList", &NetworkPrefabsList::PrefabList);
}

}  // namespace game::world
