#pragma once
// The view of one spawn-menu card: its thumbnail and its title. The card's click is the button
// on the card's root.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game::world {

class GarageCardUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> thumb;
    engine::Ref<engine::ui::Text> title;
};

void registerGarageCardUITypes(engine::TypeRegistry& reg);

}  // namespace game::world
