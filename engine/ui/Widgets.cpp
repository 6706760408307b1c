/*
 * Turns pointer events and calls from code into widget state: selection, clicks, switches, slider
 * values, dropdown choices and scroll positions. Toggle, Slider and Dropdown send both kinds of
 * change through a private apply, which checks or corrects the request, stores it, refreshes the
 * visuals and then raises onValueChanged if asked to. Their pointer handlers first check that the
 * widget is active and interactable. ScrollRect stores no position of its own: it computes one
 * from the content and viewport rectangles and keeps the last reported pair to detect movement.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// ---- Selectable ----

bool Selectable::isInteractable() const {
    return interactable && groupStateOf(gameObject()).interactable;
}

// Looks at activity but not at interactable, so code can select a widget that a press would leave
// unselected.
void Selectable::select() {
    if (!isActiveAndEnabled()) return;
    uiSystem(world()).setSelected(&gameObject());
}

void Selectable::onPointerDown(PointerEventData&) {
    pointerDown_ = true;
    if (isInteractable()) select();
}

void Selectable::onPointerUp(PointerEventData&) {
    pointerDown_ = false;
}
void Selectable::onPointerEnter(PointerEventData&) {
    ++pointerInside_;
}
void Selectable::onPointerExit(PointerEventData&) {
    // Stops at zero because onDisable clears the count: a late exit would otherwise make it -1,
    // and the next enter would still read as outside.
    pointerInside_ = std::max(0, pointerInside_ - 1);
}

// Forgets press and hover, so a widget disabled in mid-press does not come back marked as held.
void Selectable::onDisable() {
    pointerInside_ = 0;
    pointerDown_ = false;
}

// ---- Button ----

void Button::onPointerClick(PointerEventData&) {
    press();
}

void Button::press() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();
}

// ---- Toggle ----

void Toggle::start() {
    // Matches the graphic to the designer value without raising an event or enforcing the group
    // rule.
    if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::setIsOn(bool on) {
    apply(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    apply(on, false);
}

void Toggle::apply(bool on, bool notify) {
    ToggleGroup* g = group.get();
    // An inactive or disabled toggle is exempt and may go off even as the last one on.
    if (!on && isOn && g && !g->allowSwitchOff && isActiveAndEnabled()) {
        // The last toggle on in a strict group stays on.
        bool another = false;
        for (Toggle* t : g->toggles())
            if (t != this && t->isOn) another = true;
        if (!another) return;
    }
    // Repeating the current state ends here: no event, and the rest of the group is left as it is.
    if (isOn == on) return;
    // Stored before the others are cleared, so a switch from A to B never leaves the group empty:
    // B goes on, A goes off and reports false, then B reports true.
    isOn = on;
    if (Graphic* gr = graphic.get()) gr->setEnabled(on);
    if (on && g) {
        for (Toggle* t : g->toggles())
            if (t != this && t->isOn) {
                // Written directly, not through apply, since this toggle is already on and the
                // group needs no further check.
                t->isOn = false;
                if (Graphic* tg = t->graphic.get()) tg->setEnabled(false);
                if (notify) t->onValueChanged.invoke(false);
            }
    }
    if (notify) onValueChanged.invoke(on);
}

void Toggle::onPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!isOn);
}

// Membership lives in each toggle's group reference, so every call searches the world again. Keep
// the result when it is needed more than once.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : world().findObjectsOfType<Toggle>())
        if (t->group.get() == this) out.push_back(t);
    return out;
}

bool ToggleGroup::anyTogglesOn() const {
    auto ts = toggles();
    return std::any_of(ts.begin(), ts.end(), [](Toggle* t) { return t->isOn; });
}

// ---- Slider ----

float Slider::constrain(float v) const {
    // NaN and infinities fall back to minValue, because NaN would pass through the clamp.
    if (!std::isfinite(v)) v = minValue;
    // The bounds are sorted because std::clamp requires low <= high, while a slider may run from
    // 10 down to 0.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::apply(float v, bool notify) {
    v = constrain(v);
    // An unchanged value still redraws, so a new range or direction shows up, but raises no event.
    if (v == value) {
        updateVisuals();
        return;
    }
    value = v;
    updateVisuals();
    if (notify) onValueChanged.invoke(value);
}

void Slider::setValue(float v) {
    apply(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    apply(v, false);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A descending one works: from 10 to 0, the value 7.5
    // gives -2.5 / -10 = 0.25.
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) {
    if (!std::isfinite(n)) return;
    setValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::start() {
    value = constrain(value);
    updateVisuals();
}

// Shows the value by moving anchors on the slide axis, leaving the other axis alone. At a quarter
// of the range, LeftToRight fills 0 to 0.25; RightToLeft fills 0.75 to 1 with the handle at 0.75.
void Slider::updateVisuals() {
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float n = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin[axis] = reversed ? 1.0f - n : 0.0f;
        f->anchorMax[axis] = reversed ? 1.0f : n;
    }
    if (RectTransform* h = handleRect.get())
        h->anchorMin[axis] = h->anchorMax[axis] = reversed ? 1.0f - n : n;
}

void Slider::setFromPointer(const PointerEventData& e) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    // Handle and fill anchors are fractions of their parent, so the pointer is measured against
    // that same parent, the handle's first. The slider's own rectangle is the fallback.
    RectTransform* area = getComponent<RectTransform>();
    if (RectTransform* h = handleRect.get(); h && h->parentRect())
        area = h->parentRect();
    else if (RectTransform* f = fillRect.get(); f && f->parentRect())
        area = f->parentRect();
    if (!area) return;
    auto cp = area->screenPointToCanvas(e.position, e.camera ? &*e.camera : nullptr);
    if (!cp) return;
    Rect r = area->canvasRect();
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    if (r.size()[axis] <= 0.0f) return;
    // In an area from x 100 to 300, a pointer at 150 gives 0.25, or 0.75 after the right-to-left
    // flip. A pointer beyond the ends is clamped by setNormalizedValue.
    float t = ((*cp)[axis] - r.min[axis]) / r.size()[axis];
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

void Slider::onPointerDown(PointerEventData& e) {
    // The base call records the press and selects the slider before the value jumps to the
    // pointer.
    Selectable::onPointerDown(e);
    setFromPointer(e);
}
void Slider::onBeginDrag(PointerEventData& e) {
    setFromPointer(e);
}
void Slider::onDrag(PointerEventData& e) {
    setFromPointer(e);
}

// ---- Dropdown ----

void Dropdown::start() {
    refreshShownValue();
}

void Dropdown::apply(int v, bool notify) {
    int n = static_cast<int>(options.size());
    // The empty list is handled apart because its upper bound would be -1, below the lower one.
    // With three options, 7 becomes 2 and -4 becomes 0.
    v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    if (v == value) {
        refreshShownValue();
        return;
    }
    value = v;
    refreshShownValue();
    if (notify) onValueChanged.invoke(value);
}

void Dropdown::setValue(int v) {
    apply(v, true);
}
void Dropdown::setValueWithoutNotify(int v) {
    apply(v, false);
}

// Resets the index without raising onValueChanged.
void Dropdown::clearOptions() {
    options.clear();
    value = 0;
    refreshShownValue();
}

// Appends after the existing options and keeps the index, so the caption fills in if that index
// now exists.
void Dropdown::addOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back(DropdownOption{.text = t});
    refreshShownValue();
}

// Call this after editing options or value directly. An index outside the list shows an empty
// caption.
void Dropdown::refreshShownValue() {
    Text* caption = captionText.get();
    if (!caption) return;
    caption->text = value >= 0 && value < static_cast<int>(options.size())
                        ? options[static_cast<size_t>(value)].text
                        : std::string();
}

void Dropdown::choose(int index) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    // Choosing the current option raises no event, but the list still closes.
    setValue(index);
    hide();
}

void Dropdown::onPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    expanded_ = !expanded_;
}

// ---- ScrollRect ----

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return getComponent<RectTransform>();
}

float ScrollRect::verticalNormalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return 0.0f;
    Rect cr = c->canvasRect(), vr = v->canvasRect();
    if (cr.height() <= vr.height()) return vr.min.y > cr.min.y ? 1.0f : 0.0f;
    // With a viewport from y 0 to 100 and content 300 tall, a content bottom at -200 gives 200 /
    // 200 = 1 and one at 0 gives 0.
    return (vr.min.y - cr.min.y) / (cr.height() - vr.height());
}

// Shifts the content by the distance between its present and wanted bottom edge. The vertical flag
// is not consulted; it limits drags and the wheel. Content that fits has no span to move over, so
// the call does nothing.
void ScrollRect::setVerticalNormalizedPosition(float n) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v || !std::isfinite(n)) return;
    Rect cr = c->canvasRect(), vr = v->canvasRect();
    float span = cr.height() - vr.height();
    if (span <= 0.0f) return;
    float desiredMin = vr.min.y - std::clamp(n, 0.0f, 1.0f) * span;
    c->anchoredPosition.y += desiredMin - cr.min.y;
    notifyIfMoved();
}

float ScrollRect::horizontalNormalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return 0.0f;
    Rect cr = c->canvasRect(), vr = v->canvasRect();
    if (cr.width() <= vr.width()) return vr.min.x > cr.min.x ? 1.0f : 0.0f;
    return (vr.min.x - cr.min.x) / (cr.width() - vr.width());
}

void ScrollRect::setHorizontalNormalizedPosition(float n) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v || !std::isfinite(n)) return;
    Rect cr = c->canvasRect(), vr = v->canvasRect();
    float span = cr.width() - vr.width();
    if (span <= 0.0f) return;
    float desiredMin = vr.min.x - std::clamp(n, 0.0f, 1.0f) * span;
    // For a viewport from x 0 to 100 and content 300 wide, 0.5 puts the left edge at -100.
    c->anchoredPosition.x += desiredMin - cr.min.x;
    notifyIfMoved();
}

void ScrollRect::moveContent(glm::vec2 d) {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return;
    if (!horizontal) d.x = 0.0f;
    if (!vertical) d.y = 0.0f;
    // The shift is applied first and the rectangles are read afterwards, so the steps below
    // correct the moved position.
    c->anchoredPosition += d;
    // Clamped movement: the content never leaves the viewport's edges.
    Rect cr = c->canvasRect(), vr = v->canvasRect();
    // Content that fits is pinned to the top. Taller content keeps its bottom edge in a range: 300
    // in a viewport from 0 to 100 allows -200 to 0, so a drag to 30 is pulled back by 30.
    if (vertical) {
        if (cr.height() <= vr.height())
            c->anchoredPosition.y += vr.max.y - cr.max.y;
        else
            c->anchoredPosition.y +=
                std::clamp(cr.min.y, vr.min.y - (cr.height() - vr.height()), vr.min.y) - cr.min.y;
    }
    if (horizontal) {
        if (cr.width() <= vr.width())
            c->anchoredPosition.x += vr.min.x - cr.min.x;
        else
            c->anchoredPosition.x +=
                std::clamp(cr.min.x, vr.min.x - (cr.width() - vr.width()), vr.min.x) - cr.min.x;
    }
    notifyIfMoved();
}

void ScrollRect::notifyIfMoved() {
    glm::vec2 now = normalizedPosition();
    if (now == last_) return;
    // Stored before the event, so a listener that sets the same position again does not raise
    // another.
    last_ = now;
    onValueChanged.invoke(now);
}

void ScrollRect::onBeginDrag(PointerEventData&) {
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& e) {
    RectTransform* v = viewRect();
    if (!v) return;
    const CameraView* cam = e.camera ? &*e.camera : nullptr;
    // Both ends of the step are converted and then subtracted, which gives the movement in canvas
    // units. If either point has no canvas position, the content stays put.
    auto now = v->screenPointToCanvas(e.position, cam);
    auto before = v->screenPointToCanvas(e.position - e.delta, cam);
    if (now && before) moveContent(*now - *before);
}

void ScrollRect::onEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::onScroll(PointerEventData& e) {
    // Wheel up (positive y) moves the content down, toward its top.
    moveContent({e.scrollDelta.x * scrollSensitivity, -e.scrollDelta.y * scrollSensitivity});
}

void ScrollRect::lateUpdate() {
    // The pair -1, -1 marks that nothing has been recorded yet: the first pass takes the starting
    // position silently. Later passes report movement made by other code, such as a resized
    // content.
    if (last_ == glm::vec2(-1.0f)) {
        last_ = normalizedPosition();
        return;
    }
    notifyIfMoved();
}

}  // namespace engine::ui
