#pragma once
// The kit's throwable item; the throw is filled in with the combat parts.
#include "game/character/KQHoldableItem.h"

namespace game::character {

class ThrowableItem : public KQHoldableItem {
public:
    float ThrowForce = 10.0f;
    bool Thrown = false;
};

void registerThrowableItemTypes(engine::TypeRegistry& reg);

}  // namespace game::character
