/*
 * Show sets the text and a deadline and activates the object; lateUpdate then moves it, turns it
 * and finally deactivates it. An anchor has to be attached for the deadline to count, because
 * lateUpdate returns at once without one.
 */
#include "game/appearance/QMChatBubbleUI.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Canvas.h"

namespace game::appearance {

void QMChatBubbleUI::awake() {
    if (auto* canvas = getComponentInChildren<engine::ui::Canvas>(true))
        canvas->renderMode = engine::ui::RenderMode::WorldSpace;
}

void QMChatBubbleUI::Attach(engine::Transform* anchor, glm::vec3 offset) {
    anchor_ = anchor ? engine::Ref<engine::GameObject>(&anchor->gameObject()) : engine::Ref<engine::GameObject>();
    // Kept apart from the handle to tell a bubble that was given no anchor, which is left alone,
    // from one whose anchor has gone, which is hidden.
    attached_ = anchor != nullptr;
    offset_ = offset;
}

void QMChatBubbleUI::Show(const std::string& msg, float duration) {
    if (engine::ui::Text* t = text.get()) {
        t->richText = false;  // player text
        t->enableWordWrapping = true;
        t->text = msg;
    }
    // A message shows for at least half a second: at time 10 a duration of 4 ends at 14, and 0
    // ends at 10.5.
    dieTime_ = world().time().time + std::max(duration, 0.5f);
    gameObject().setActive(true);
}

void QMChatBubbleUI::lateUpdate() {
    if (!attached_) return;
    engine::GameObject* anchor = anchor_.get();
    if (!anchor) {  // its player left
        gameObject().setActive(false);
        return;
    }
    const glm::vec3 at = anchor->transform().position() + offset_;
    transform().setPosition(at);
    if (auto* cam = engine::Camera::main(world())) {
        const glm::vec3 d = at - cam->transform().position();
        // Compares the squared distance; nearer than about 0.03 units the direction means little,
        // so the last rotation stays.
        if (glm::dot(d, d) > 0.001f) transform().setRotation(engine::quat::lookRotation(d));
    }
    if (world().time().time >= dieTime_) gameObject().setActive(false);
}

void registerChatBubbleUITypes(engine::TypeRegistry& reg) {
    reg.add<QMChatBubbleUI>("QMChatBubbleUI").field("text", &QMChatBubbleUI::text);
}

}  // namespace game::appearance
