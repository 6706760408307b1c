/*
 * Fills a text field from the stored player name at start, then writes each edit back to the
 * preferences until the component is destroyed.
 */
#include "game/menu/SavePlayerName.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"

namespace game::menu {

void SavePlayerName::start() {
    auto* field = nameInput.get();
    if (!field) return;
    auto& prefs = world().prefs();
    if (prefs.hasKey("PlayerName")) field->setTextWithoutNotify(prefs.getString("PlayerName"));
    // The listener captures the world pointer and not this component, so an edit never reads the
    // component's own fields.
    engine::World* w = &world();
    listener_ = static_cast<int>(field->onValueChanged.addListener([w](const std::string& text) {
        w->prefs().setString("PlayerName", text);
        w->prefs().save();
    }));
}

void SavePlayerName::onDestroy() {
    if (auto* field = nameInput.get(); field && listener_ >= 0) field->onValueChanged.removeListener(listener_);
}

void registerSavePlayerNameTypes(engine::TypeRegistry& reg) {
    reg.add<SavePlayerName>("SavePlayerName").field("nameInput", &SavePlayerName::nameInput);
}

}  // namespace game::menu
