/*
 * Creates a bubble on the first message, then attaches it and restarts its time on every call, so
 * a new message replaces the one still showing.
 */
#include "game/appearance/QMChatBubbleHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game::appearance {

void QMChatBubbleHandler::ShowBubble(const std::string& text) {
    if (bubblePrefab.empty()) return;
    QMChatBubbleUI* bubble = current_.get();
    if (!bubble) {
        engine::GameObject* go = world().instantiate(bubblePrefab);
        bubble = go ? go->getComponent<QMChatBubbleUI>() : nullptr;
        if (!bubble) {
            // An instance without the component is removed again, and current_ stays empty, so the
            // next message tries afresh.
            if (go) world().destroy(*go);
            world().log().error("[QMChatBubbleHandler] Bubble template not found: " + bubblePrefab);
            return;
        }
        current_ = engine::Ref<QMChatBubbleUI>(bubble);
    }
    engine::GameObject* anchor = headAnchor.get();
    // Attaching on every message lets changes to headAnchor or worldOffset take effect; without a
    // head anchor the bubble follows this object.
    bubble->Attach(anchor ? &anchor->transform() : &transform(), worldOffset);
    bubble->Show(text, duration);
}

void QMChatBubbleHandler::onDestroy() {
    if (QMChatBubbleUI* bubble = current_.get()) world().destroy(bubble->gameObject());
}

void registerChatBubbleHandlerTypes(engine::TypeRegistry& reg) {
    using H = QMChatBubbleHandler;
    reg.add<H>("QMChatBubbleHandler")
        .field("headAnchor", &H::headAnchor)
        .field("worldOffset", &H::worldOffset)
        .field("bubblePrefab", &H::bubblePrefab)
        .field("duration", &H::duration);
}

}  // namespace game::appearance
