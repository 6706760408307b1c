#include "game/character/ThrowableItem.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerThrowableItemTypes(engine::TypeRegistry& reg) {
    reg.add<ThrowableItem>("ThrowableItem", "KQTPS.Items.ThrowableItem")
        .base<KQHoldableItem>()
        .field("ThrowForce", &ThrowableItem::ThrowForce);
}

}  // namespace game::character
