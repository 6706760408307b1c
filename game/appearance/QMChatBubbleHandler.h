#pragma once
// A player's speech bubble: made once from its template as a top-level object, reused for every
// message, destroyed with the handler.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "game/appearance/QMChatBubbleUI.h"

namespace game::appearance {

class QMChatBubbleHandler : public engine::Component {
public:
    engine::Ref<engine::GameObject> headAnchor;
    glm::vec3 worldOffset{0.0f, 0.4f, 0.0f};
    std::string bubblePrefab;  // template carrying QMChatBubbleUI
    float duration = 4.0f;

    void ShowBubble(const std::string& text);
    QMChatBubbleUI* current() const { return current_.get(); }

    void onDestroy() override;

private:
    engine::Ref<QMChatBubbleUI> current_;
};

void registerChatBubbleHandlerTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
