/*
 * Turns pointer events into values for two controls, a stick direction and a colour. Both map the
 * screen point into canvas space through their own RectTransform and leave the value unchanged
 * when that fails. The joystick stores the id of the pointer that pressed it and ignores events
 * from other ids until releaseStick() clears it.
 */
#include "engine/ui/Controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// ---- FloatingJoystick ----

void FloatingJoystick::start() {
    if (RectTransform* bg = background.get()) bg->gameObject().setActive(false);
}

void FloatingJoystick::onDisable() {
    releaseStick();
}

void FloatingJoystick::releaseStick() {
    activePointer_.reset();
    input_ = {0.0f, 0.0f};
    if (RectTransform* h = handle.get()) h->anchoredPosition = {0.0f, 0.0f};
    // When the component is no longer active and enabled, the background's active state is left
    // alone.
    if (RectTransform* bg = background.get(); bg && isActiveAndEnabled()) bg->gameObject().setActive(false);
}

void FloatingJoystick::onPointerDown(PointerEventData& e) {
    if (activePointer_) return;
    RectTransform* zone = getComponent<RectTransform>();
    RectTransform* bg = background.get();
    if (!zone) return;
    activePointer_ = e.pointerId;
    if (bg) {
        auto cp = zone->screenPointToCanvas(e.position, e.camera ? &*e.camera : nullptr);
        if (cp) {
            Rect parent = bg->parentCanvasRect();
            // Both anchors go to the parent's minimum corner, so anchoredPosition becomes an
            // offset from it: a touch at (300, 200) with parent.min (-400, -300) gives (700, 500).
            bg->anchorMin = bg->anchorMax = {0.0f, 0.0f};
            // Background's pivot lands on the touch.
            bg->anchoredPosition = *cp - parent.min;
        }
        bg->gameObject().setActive(true);
    }
    // Runs after the move because follow() measures from the background's new centre.
    follow(e);
}

void FloatingJoystick::onDrag(PointerEventData& e) {
    if (activePointer_ && *activePointer_ == e.pointerId) follow(e);
}

void FloatingJoystick::onPointerUp(PointerEventData& e) {
    if (activePointer_ && *activePointer_ == e.pointerId) releaseStick();
}

void FloatingJoystick::follow(const PointerEventData& e) {
    RectTransform* bg = background.get();
    RectTransform* zone = getComponent<RectTransform>();
    if (!zone) return;
    auto cp = zone->screenPointToCanvas(e.position, e.camera ? &*e.camera : nullptr);
    if (!cp) return;
    Rect area = bg ? bg->canvasRect() : zone->canvasRect();
    glm::vec2 radius = area.size() * 0.5f;
    float range = std::isfinite(handleRange) && handleRange > 0.0f ? handleRange : 1.0f;
    if (radius.x <= 0.0f || radius.y <= 0.0f) return;
    // With radius 100 and handleRange 0.5, a pointer 30 units right of centre gives 0.6 and puts
    // the handle at 30. One 80 units away gives 1.6, cut to 1, with the handle at 50.
    glm::vec2 v = (*cp - area.center()) / (radius * range);
    float mag = glm::length(v);
    if (!std::isfinite(mag)) return;
    if (mag > 1.0f) v /= mag;
    if (mag < deadZone) v = {0.0f, 0.0f};
    input_ = v;
    if (RectTransform* h = handle.get()) h->anchoredPosition = v * radius * range;
}

// ---- ColorPicker ----

void ColorPicker::setColor(Color c) {
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) return;
    color_ = c;
    onColorChanged.invoke(color_);
}

void ColorPicker::start() {
    setColor(startingColor);
}

void ColorPicker::pick(const PointerEventData& e) {
    RectTransform* rt = getComponent<RectTransform>();
    if (!rt) return;
    auto cp = rt->screenPointToCanvas(e.position, e.camera ? &*e.camera : nullptr);
    if (!cp) return;
    Rect r = rt->canvasRect();
    if (r.width() <= 0.0f || r.height() <= 0.0f) return;
    float h = std::clamp((cp->x - r.min.x) / r.width(), 0.0f, 1.0f);
    float s = std::clamp((cp->y - r.min.y) / r.height(), 0.0f, 1.0f);
    // HSV (value 1) to RGB.
    float h6 = h * 6.0f;
    // At hue 1/3, h6 is 2: offsets 5, 3 and 1 give k = 1, 5 and 3, so red and blue drop to 1 - s
    // while green stays 1.
    auto channel = [&](float offset) {
        float k = std::fmod(offset + h6, 6.0f);
        return 1.0f - s * std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f);
    };
    setColor(Color{channel(5.0f), channel(3.0f), channel(1.0f), color_.a});
}

void ColorPicker::onPointerDown(PointerEventData& e) {
    pick(e);
}
void ColorPicker::onDrag(PointerEventData& e) {
    pick(e);
}

}  // namespace engine::ui
