/*
 * Shows the chat list as rows and passes typed text to the chat. Rows move between pool_, which
 * holds the inactive spares, and active_, which holds those on show. Each list change returns all
 * shown rows to the pool and refills them from the first record, so old and new rows never have to
 * be matched. Sending adds no row itself; rows come only from a refresh.
 */
#include "game/appearance/QMChatHUD.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/text/Unicode.h"
#include "engine/ui/Layout.h"
#include "game/appearance/QMChatNameProvider.h"
#include "game/appearance/QMChatNetwork.h"
#include "game/appearance/QMChatWordFilter.h"

namespace game::appearance {

void QMChatHUD::awake() {
    // Added in awake and not in onEnable, so turning the panel off and on does not make one press
    // send twice.
    if (auto* b = sendButton.get()) b->onClick.addListener([this] { OnPressSend(); });
    if (auto* f = inputField.get()) f->onSubmit.addListener([this](const std::string&) { OnPressSend(); });
}

void QMChatHUD::onEnable() {
    listToken_ = QMChatNetwork::OnMessageListChanged(world()).add([this] { RefreshFromNetworkList(); });
    // Catches up with messages that arrived while the panel was disabled.
    RefreshFromNetworkList();
}

void QMChatHUD::onDisable() {
    if (listToken_ >= 0) QMChatNetwork::OnMessageListChanged(world()).remove(listToken_);
    listToken_ = -1;
}

// Returns null, after logging, when the template cannot be made or lacks the item component. The
// new row is in neither list yet, so the caller has to store it.
QMChatMessageItem* QMChatHUD::makeRow() {
    engine::GameObject* root = contentRoot.get();
    engine::GameObject* go =
        world().instantiate(messageItemPrefab, {.parent = root ? &root->transform() : nullptr});
    auto* item = go ? go->getComponent<QMChatMessageItem>() : nullptr;
    if (!item) {
        if (go) world().destroy(*go);
        world().log().error("[QMChatHUD] Row template not found: " + messageItemPrefab);
    }
    return item;
}

void QMChatHUD::RefreshFromNetworkList() {
    QMChatNetwork* chat = QMChatNetwork::Instance(world());
    if (!chat) return;
    // Tops the rows up to poolSize, counting those on show: 30 active and 90 spare already meet
    // 120. It is a starting stock, not a limit, as GetItem makes more for a longer list. The break
    // on failure keeps a bad template from looping forever.
    while (static_cast<std::int64_t>(rowCount()) < poolSize) {
        QMChatMessageItem* row = makeRow();
        if (!row) break;
        row->gameObject().setActive(false);
        pool_.emplace_back(row);
    }
    // Must come before the fill, so that the rows on show can be reused for it.
    ClearActive();
    for (const auto& m : chat->Messages.items()) {
        // Filters only what is displayed; the record in the list keeps its text.
        const std::string body = filterOnClient ? QMChatWordFilter::Sanitize(m.Body.str()) : m.Body.str();
        QMChatMessageItem* row = GetItem();
        if (!row) break;
        row->SetInline(m.Sender.str(), body);
        // Reused rows come out of the pool in any sibling order, so each is moved to the end as it
        // is filled, which leaves them in list order.
        row->transform().setAsLastSibling();
        active_.emplace_back(row);
    }
    if (autoOpenOnNewMessage)
        if (auto* g = panelCanvasGroup.get()) g->alpha = 1.0f;
    if (auto* scroll = chatScroll.get()) {
        // The layout must include the new rows before the scroll position is set, or the bottom
        // would be worked out from the old height.
        engine::ui::forceUpdateCanvases(world());
        scroll->setVerticalNormalizedPosition(0.0f);
    }
}

// Rows go to the back of the pool while GetItem takes from the front; handles to destroyed rows
// are dropped here.
void QMChatHUD::ClearActive() {
    for (auto& r : active_) {
        if (QMChatMessageItem* row = r.get()) {
            row->gameObject().setActive(false);
            pool_.push_back(r);
        }
    }
    active_.clear();
}

QMChatMessageItem* QMChatHUD::GetItem() {
    while (!pool_.empty()) {
        QMChatMessageItem* row = pool_.front().get();
        pool_.pop_front();
        if (!row) continue;  // destroyed by someone else
        row->gameObject().setActive(true);
        return row;
    }
    return makeRow();
}

std::vector<QMChatMessageItem*> QMChatHUD::activeRows() const {
    std::vector<QMChatMessageItem*> out;
    for (const auto& r : active_)
        if (auto* row = r.get()) out.push_back(row);
    return out;
}

void QMChatHUD::OnPressSend() {
    QMChatNetwork* chat = QMChatNetwork::Instance(world());
    engine::ui::InputField* field = inputField.get();
    if (!chat || !field) return;
    const std::string typed = field->getText();
    // Blank input is not sent and stays in the field.
    if (engine::text::isWhiteSpaceOrEmpty(typed)) return;
    // With the filter off the text goes out as typed and blockWhenBanned has no effect.
    if (!filterOnClient) {
        chat->SendMessage(QMChatNameProvider::GetPlayerName(world()), typed);
    } else {
        std::optional<std::string> term;
        if (blockWhenBanned && QMChatWordFilter::ContainsBanned(typed, &term))
            world().log().warning("[Chat] Mensagem bloqueada (termo proibido: " + *term + ")");
        else
            chat->SendMessage(QMChatNameProvider::GetPlayerName(world()), QMChatWordFilter::Sanitize(typed));
    }
    // Reached for blocked messages too, so their text is also cleared. The empty field makes a
    // second call for the same key press do nothing, which matters because both the submit event
    // and QMChatInputRouter can lead here.
    field->setText("");
    FocusInput();
}

void QMChatHUD::FocusInput() {
    if (engine::ui::InputField* field = inputField.get()) {
        field->select();
        field->activateInputField();
    }
    lastInteractTime_ = world().time().unscaledTime;
}

void QMChatHUD::update() {
    engine::ui::CanvasGroup* group = panelCanvasGroup.get();
    // Zero or less, the default, turns the dimming off.
    if (autoHideSeconds <= 0.0f || !group) return;
    engine::ui::InputField* field = inputField.get();
    if (field && field->isFocused()) {
        group->alpha = 1.0f;
    } else if (world().time().unscaledTime - lastInteractTime_ > autoHideSeconds) {
        group->alpha = 0.7f;
        // The dimmed panel still takes clicks, so the player can return to it.
        group->interactable = true;
        group->blocksRaycasts = true;
    } else {
        group->alpha = 1.0f;
    }
}

void registerChatHUDTypes(engine::TypeRegistry& reg) {
    using H = QMChatHUD;
    // QMChatInputRouter sends "OnPressSend" as a string, so that name has to change in both
    // places.
    reg.add<H>("QMChatHUD")
        .field("panelCanvasGroup", &H::panelCanvasGroup)
        .field("chatScroll", &H::chatScroll)
        .field("contentRoot", &H::contentRoot)
        .field("messageItemPrefab", &H::messageItemPrefab)
        .field("inputField", &H::inputField)
        .field("sendButton", &H::sendButton)
        .field("autoOpenOnNewMessage", &H::autoOpenOnNewMessage)
        .field("autoHideSeconds", &H::autoHideSeconds)
        .field("poolSize", &H::poolSize)
        .field("filterOnClient", &H::filterOnClient)
        .field("blockWhenBanned", &H::blockWhenBanned)
        .method("OnPressSend", &H::OnPressSend)
        .method("FocusInput", &H::FocusInput)
        .method("RefreshFromNetworkList", &H::RefreshFromNetworkList);
}

}  // namespace game::appearance
