#pragma once
// The spawn menu's catalogue: a data-only component listing the networked vehicle templates with
// their card images and spawn height offsets (distinct from the network layer's template list).
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::world {

struct NetworkPrefabEntry {
    std::string Prefab;  // networked template; empty: no vehicle
    std::string Icon;    // card image; empty: none
    float IndividualHeightOffset = 0.0f;  // metres added to this vehicle's spawn height
};

class NetworkPrefabsList : public engine::Component {
public:
    std::vector<NetworkPrefabEntry> PrefabList;
};

void registerNetworkPrefabsListTypes(engine::TypeRegistry& reg);

}  // namespace game::world
