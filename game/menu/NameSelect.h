#pragma once
// The menu's name entry: the stored "PlayerName" fills the field at start; SaveName stores the
// trimmed text, or shows the warning and keeps the stored name when it is blank.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}
namespace engine::ui {
class InputField;
}

namespace game::menu {

class NameSelect : public engine::Component {
public:
    engine::Ref<engine::ui::InputField> nameInput;
    engine::Ref<engine::GameObject> warning;

    void start() override;
    void SaveName();
};

void registerNameSelectTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
