#pragma once
// The chat panel: rebuilds its pooled rows from the chat list on every change, sends what the
// player types and dims after a while without use.
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Widgets.h"
#include "game/appearance/QMChatMessageItem.h"

namespace game::appearance {

class QMChatHUD : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> panelCanvasGroup;
    engine::Ref<engine::ui::ScrollRect> chatScroll;
    engine::Ref<engine::GameObject> contentRoot;
    std::string messageItemPrefab;  // row template (carries QMChatMessageItem)
    engine::Ref<engine::ui::InputField> inputField;
    engine::Ref<engine::ui::Button> sendButton;
    bool autoOpenOnNewMessage = false;
    float autoHideSeconds = 0.0f;
    std::int32_t poolSize = 120;
    bool filterOnClient = true;
    bool blockWhenBanned = false;

    void OnPressSend();
    void FocusInput();
    void RefreshFromNetworkList();

    // Rows showing messages, in list order.
    std::vector<QMChatMessageItem*> activeRows() const;
    std::size_t rowCount() const { return pool_.size() + active_.size(); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void ClearActive();
    QMChatMessageItem* GetItem();
    QMChatMessageItem* makeRow();

    std::deque<engine::Ref<QMChatMessageItem>> pool_;
    std::vector<engine::Ref<QMChatMessageItem>> active_;
    float lastInteractTime_ = 0.0f;
    int listToken_ = -1;
};

void registerChatHUDTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
