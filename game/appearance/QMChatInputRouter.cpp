/*
 * Watches one key and either focuses the chat input or asks the chat panel to send. AutoWire fills
 * missing handles at awake, and update resolves them again on each press, so a field that is still
 * missing leads to a warning and not to a failure.
 */
#include "game/appearance/QMChatInputRouter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/text/Unicode.h"

namespace game::appearance {

void QMChatInputRouter::AutoWire() {
    if (!chatHUDRoot.get()) {
        for (auto* field : world().findObjectsOfType<engine::ui::InputField>(true)) {
            // Matches any case, so "ChatInputField" counts; the first match supplies both the
            // field and, through its topmost parent, the root.
            if (engine::text::toLower(field->gameObject().name()).find("input") == std::string::npos) continue;
            inputField = engine::Ref<engine::ui::InputField>(field);
            chatHUDRoot = engine::Ref<engine::GameObject>(&field->transform().root().gameObject());
            break;
        }
    }
    // Covers a root that was set without a field: the first input field found under it is taken.
    if (!inputField.get())
        if (engine::GameObject* root = chatHUDRoot.get())
            if (auto* field = root->getComponentInChildren<engine::ui::InputField>(true))
                inputField = engine::Ref<engine::ui::InputField>(field);
}

void QMChatInputRouter::FocusInput() {
    if (engine::ui::InputField* field = inputField.get()) {
        field->select();
        field->activateInputField();
    }
}

void QMChatInputRouter::update() {
    if (!world().input().getKeyDown(focusKey)) return;
    engine::ui::InputField* field = inputField.get();
    if (!field) {
        world().log().warning("[QMChatInputRouter] InputField não encontrado. Arraste no inspector.");
        return;
    }
    if (field->isFocused()) {
        engine::GameObject* root = chatHUDRoot.get();
        // The panel is reached by method name through the root's first component, so this router
        // needs no knowledge of its type; a missing root or one without components sends nothing.
        if (root && !root->components().empty()) root->components().front()->sendMessage("OnPressSend");
    } else {
        FocusInput();
    }
}

void registerChatInputRouterTypes(engine::TypeRegistry& reg) {
    using R = QMChatInputRouter;
    reg.add<R>("QMChatInputRouter")
        .field("chatHUDRoot", &R::chatHUDRoot)
        .field("inputField", &R::inputField)
        .field("focusKey", &R::focusKey);
}

}  // namespace game::appearance
