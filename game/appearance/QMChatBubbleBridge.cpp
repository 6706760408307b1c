/*
 * Turns changes of the chat list into speech bubbles. The change callback walks the records from
 * lastProcessedCount_ to the end, finds the players by name and passes the text to their handlers,
 * then moves the count on. The per-frame update only fixes the starting count once the chat is
 * spawned.
 */
#include "game/appearance/QMChatBubbleBridge.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/appearance/QMChatBubbleHandler.h"
#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMPlayerNameSync.h"

namespace game::appearance {

void QMChatBubbleBridge::onEnable() {
    // The listener captures this object, so the token must be kept for onDisable to remove it.
    token_ = QMChatNetwork::OnMessageListChanged(world()).add([this] { HandleMessagesChanged(); });
}

void QMChatBubbleBridge::onDisable() {
    if (token_ >= 0) QMChatNetwork::OnMessageListChanged(world()).remove(token_);
    token_ = -1;
}

// The count of the list when this peer first sees it spawned.
bool QMChatBubbleBridge::seeList() {
    if (seen_) return true;
    QMChatNetwork* chat = QMChatNetwork::Instance(world());
    if (!chat || !chat->isSpawned()) return false;
    // With 12 messages already in the list, the first one to get a bubble is index 12.
    lastProcessedCount_ = static_cast<std::int32_t>(chat->Messages.size());
    seen_ = true;
    return true;
}

void QMChatBubbleBridge::update() { seeList(); }

void QMChatBubbleBridge::HandleMessagesChanged() {
    QMChatNetwork* chat = QMChatNetwork::Instance(world());
    if (!chat) return;
    // With 5 records the start becomes 4, so only index 4 is shown; an empty list gives 0 rather
    // than -1.
    if (!seen_) {
        // A change before this peer ever saw the list: only the newest record is new.
        lastProcessedCount_ = std::max<std::int32_t>(static_cast<std::int32_t>(chat->Messages.size()) - 1, 0);
        seen_ = true;
    }
    const auto count = static_cast<std::int32_t>(chat->Messages.size());
    for (std::int32_t i = lastProcessedCount_; i < count; ++i) {
        const auto& m = chat->Messages[static_cast<std::size_t>(i)];
        for (auto* names : world().findObjectsOfType<QMPlayerNameSync>(true)) {
            if (names->Name.value().str() != m.Sender.str()) continue;
            auto* handler = names->getComponent<QMChatBubbleHandler>();
            if (!handler) handler = &names->gameObject().addComponent<QMChatBubbleHandler>();
            // A template already set on the handler wins over the bridge's.
            if (handler->bubblePrefab.empty() && !bubblePrefab.empty()) handler->bubblePrefab = bubblePrefab;
            handler->ShowBubble(m.Body.str());
        }
    }
    // Set even when the list has shrunk: after 20 records drop to 0 the loop does nothing, and the
    // next record counts as new.
    lastProcessedCount_ = count;
}

void registerChatBubbleBridgeTypes(engine::TypeRegistry& reg) {
    reg.add<QMChatBubbleBridge>("QMChatBubbleBridge").field("bubblePrefab", &QMChatBubbleBridge::bubblePrefab);
}

}  // namespace game::appearance
