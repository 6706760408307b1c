#pragma once
// Hands each new chat message to the bubble of every player whose synced name equals its sender.
// It starts at the list count it first sees, so a late joiner does not replay the history.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace game::appearance {

class QMChatBubbleBridge : public engine::Component {
public:
    std::string bubblePrefab;

    std::int32_t lastProcessedCount() const { return lastProcessedCount_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void HandleMessagesChanged();
    bool seeList();

    std::int32_t lastProcessedCount_ = 0;
    bool seen_ = false;
    int token_ = -1;
};

void registerChatBubbleBridgeTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
