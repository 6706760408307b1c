#pragma once
// Foot placement IK switches the controller sets each frame; the placement itself comes later.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQFootPlacement : public engine::Component {
public:
    bool SmoothIKTransition = true, BlockBodyPositioning = false, EnableDynamicBodyPlacing = true;
};

void registerFootPlacementTypes(engine::TypeRegistry& reg);

}  // namespace game::character
