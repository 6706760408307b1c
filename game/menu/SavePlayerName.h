#pragma once
// Keeps the preference "PlayerName" equal to a text field: loaded into it at start, stored as
// typed on every edit.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}
namespace engine::ui {
class InputField;
}

namespace game::menu {

class SavePlayerName : public engine::Component {
public:
    engine::Ref<engine::ui::InputField> nameInput;

    void start() override;
    void onDestroy() override;

private:
    int listener_ = -1;
};

void registerSavePlayerNameTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
