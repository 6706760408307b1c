/*
 * Registers the card's two references under their member names, so the type registry can reach
 * them by string.
 */
#include "game/world/GarageCardUI.h"

#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"

namespace game::world {

void registerGarageCardUITypes(engine::TypeRegistry& reg) {
    reg.add<GarageCardUI>("GarageCardUI").field("thumb", &GarageCardUI::thumb).field("title", &GarageCardUI::title);
}

}  // namespace game::world
