#pragma once

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

class RectTransform;

// On-screen stick that appears where a touch starts inside its own rectangle (the touch zone,
// which needs a raycast-target graphic). While held, the handle follows the pointer; the value
// is the offset from the background's centre over (radius × handleRange), cut to length 1, zero
// inside deadZone. Released: the value returns to zero and the background hides. Only the first
// pointer that pressed it drives it.
class FloatingJoystick : public Component,
                         public IPointerDownHandler,
                         public IInitializePotentialDragHandler,
                         public IDragHandler,
                         public IPointerUpHandler {
public:
    float handleRange = 1.0f;
    float deadZone = 0.0f;
    Ref<RectTransform> background;
    Ref<RectTransform> handle;

    float horizontal() const { return input_.x; }
    float vertical() const { return input_.y; }
    glm::vec2 direction() const { return input_; }
    bool isHeld() const { return activePointer_.has_value(); }

    void start() override;
    void onDisable() override;
    void onPointerDown(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void onDrag(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;

private:
    void follow(const PointerEventData& e);
    void releaseStick();
    glm::vec2 input_{0.0f};
    std::optional<int> activePointer_;
};

// Picks a colour: the pointer's x over its rectangle is the hue, y the saturation (value 1,
// alpha kept). Every set, from code or the pointer, raises onColorChanged; start() sets
// startingColor.
class ColorPicker : public Component, public IPointerDownHandler, public IDragHandler {
public:
    Color startingColor = Color::white;
    Event<Color> onColorChanged;

    Color color() const { return color_; }
    void setColor(Color c);

    void start() override;
    void onPointerDown(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

private:
    void pick(const PointerEventData& e);
    Color color_ = Color::white;
};

}  // namespace engine::ui
