/*
 * Carries the player's name between the input field and the preferences: start reads it in, and
 * SaveName, registered under that name, checks the text and writes it back.
 */
#include "game/menu/NameSelect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/text/Unicode.h"
#include "engine/ui/InputField.h"

namespace game::menu {

void NameSelect::start() {
    auto& prefs = world().prefs();
    if (auto* field = nameInput.get(); field && prefs.hasKey("PlayerName"))
        field->setTextWithoutNotify(prefs.getString("PlayerName"));
}

void NameSelect::SaveName() {
    auto* field = nameInput.get();
    // A missing field yields an empty string and so takes the same path as blank input.
    const std::string name(engine::text::trim(field ? field->getText() : std::string()));
    if (name.empty()) {
        if (auto* w = warning.get()) w->setActive(true);
        world().log().warning("?? Nome de usuário não pode ser vazio!");
        return;
    }
    if (auto* w = warning.get()) w->setActive(false);
    world().prefs().setString("PlayerName", name);
    world().prefs().save();
    world().log().info("? Nome salvo: " + name);
}

void registerNameSelectTypes(engine::TypeRegistry& reg) {
    reg.add<NameSelect>("NameSelect")
        .field("nameInput", &NameSelect::nameInput)
        .field("warning", &NameSelect::warning)
        .method("SaveName", &NameSelect::SaveName);
}

}  // namespace game::menu
