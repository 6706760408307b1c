#pragma once
// One player's world-space speech bubble: follows its anchor, faces the camera after each
// frame's updates and hides when its time is up (or when its anchor is gone).
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"

namespace game::appearance {

class QMChatBubbleUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;

    void Attach(engine::Transform* anchor, glm::vec3 offset);
    void Show(const std::string& msg, float duration);
    float dieTime() const { return dieTime_; }

    void awake() override;
    void lateUpdate() override;

private:
    engine::Ref<engine::GameObject> anchor_;
    bool attached_ = false;
    glm::vec3 offset_{0.0f};
    float dieTime_ = 0.0f;
};

void registerChatBubbleUITypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
