/*
 * Puts one message into a row and makes the row exactly as tall as its text. TightDefaults first
 * removes spacing and ensures a layout element exists; SetInline then writes the text, measures it
 * and stores the height for the parent layout. Both cope with missing text handles.
 */
#include "game/appearance/QMChatMessageItem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace game::appearance {

namespace ui = engine::ui;

void QMChatMessageItem::SetInline(const std::string& sender, const std::string& message) {
    if (ui::Text* body = bodyText.get()) {
        body->richText = false;  // names and bodies come from players
        body->text = sender + ": " + message;
        // The mesh has to be current before the height is read, or it would be measured from the
        // previous text of this reused row.
        body->forceMeshUpdate();
        // Rounded up so the last line is not cut: 33.2 becomes 34.
        const float h = std::ceil(body->preferredHeight());
        if (auto* rt = body->rectTransform()) rt->sizeDelta.y = h;
        if (auto* le = getComponent<ui::LayoutElement>()) {
            le->preferredHeight = h;
            le->minHeight = 0.0f;
            le->flexibleHeight = 0.0f;
        }
    }
    // The body already holds the sender, so showing this text would repeat it.
    if (ui::Text* s = senderText.get()) s->gameObject().setActive(false);
    if (ui::Text* t = timeText.get()) t->gameObject().setActive(false);
    // The row's own layout now; the panel brings the canvases up to date once per rebuild.
    if (auto* rt = getComponent<ui::RectTransform>()) ui::forceRebuildLayoutImmediate(*rt);
}

void QMChatMessageItem::TightDefaults() {
    if (auto* group = getComponent<ui::VerticalLayoutGroup>()) {
        group->spacing = 0.0f;
        group->padding = {};
    }
    auto* le = getComponent<ui::LayoutElement>();
    // SetInline only updates a layout element it finds, so one is added here when the template has
    // none.
    if (!le) le = &gameObject().addComponent<ui::LayoutElement>();
    le->minHeight = 0.0f;
    // A negative value stands until SetInline stores a measured height.
    le->preferredHeight = -1.0f;
    le->flexibleHeight = 0.0f;
    if (ui::Text* body = bodyText.get()) {
        body->enableWordWrapping = true;
        body->enableAutoSizing = true;
        body->fontSizeMin = 15.0f;
        body->fontSizeMax = 22.0f;
        body->lineSpacing = 0.0f;
        body->paragraphSpacing = 0.0f;
        body->margin = glm::vec4(0.0f);
    }
}

void registerChatMessageItemTypes(engine::TypeRegistry& reg) {
    using I = QMChatMessageItem;
    reg.add<I>("QMChatMessageItem")
        .field("senderText", &I::senderText)
        .field("bodyText", &I::bodyText)
        .field("timeText", &I::timeText);
}

}  // namespace game::appearance
