#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

class Graphic;
class RectTransform;
class Text;

// Base of the interactive widgets. A press selects it (keyboard focus) when interactable.
// isInteractable also honours enclosing canvas groups.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;

    bool isInteractable() const;
    bool isPointerInside() const { return pointerInside_ > 0; }
    bool isPointerDown() const { return pointerDown_; }
    void select();

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerEnter(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;
    void onDisable() override;

private:
    int pointerInside_ = 0;
    bool pointerDown_ = false;
};

// onClick: persistent listeners from content run first, then code listeners;
// onClick.removeAllListeners() drops the code ones only.
class Button : public Selectable, public IPointerClickHandler {
public:
    DesignerEvent<> onClick;

    void onPointerClick(PointerEventData& e) override;
    // A click from code: fires when active and interactable.
    void press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn = true;      // designer value; set through setIsOn to notify
    Ref<Graphic> graphic;  // shown while on
    Ref<ToggleGroup> group;
    DesignerEvent<bool> onValueChanged;

    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    bool getIsOn() const { return isOn; }
    void onPointerClick(PointerEventData& e) override;
    void start() override;

private:
    void apply(bool on, bool notify);
};

// At most one toggle of the group is on; with allowSwitchOff none may be.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    std::vector<Toggle*> toggles() const;
    bool anyTogglesOn() const;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable,
               public IInitializePotentialDragHandler,
               public IDragHandler,
               public IBeginDragHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    float value = 0.0f;  // designer value; set through setValue to notify
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    DesignerEvent<float> onValueChanged;

    float getValue() const { return value; }
    void setValue(float v);  // clamped (and rounded with wholeNumbers); notifies on change
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n);

    void start() override;
    void onPointerDown(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

private:
    float constrain(float v) const;
    void apply(float v, bool notify);
    void updateVisuals();
    void setFromPointer(const PointerEventData& e);
};

struct DropdownOption {
    std::string text;
    std::string image;
};

// A caption and a list of options. A click opens the list (isExpanded); choose() picks an
// option and closes it.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    std::vector<DropdownOption> options;
    int value = 0;  // designer value; set through setValue to notify
    Ref<Text> captionText;
    DesignerEvent<int> onValueChanged;

    int getValue() const { return value; }
    void setValue(int v);  // clamped to the options; notifies on change
    void setValueWithoutNotify(int v);
    void clearOptions();
    void addOptions(const std::vector<std::string>& texts);
    void refreshShownValue();
    void show() { expanded_ = true; }
    void hide() { expanded_ = false; }
    bool isExpanded() const { return expanded_; }
    void choose(int index);

    void start() override;
    void onPointerClick(PointerEventData& e) override;

private:
    void apply(int v, bool notify);
    bool expanded_ = false;
};

// A viewport over a larger content rectangle. Normalised positions: vertical 1 shows the top,
// 0 the bottom; horizontal 0 the left, 1 the right. A content that fits reads 1 (vertical) / 0.
class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // own rectangle when empty
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 1.0f;
    DesignerEvent<glm::vec2> onValueChanged;

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float n);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float n);
    glm::vec2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    bool isDragging() const { return dragging_; }

    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    void onScroll(PointerEventData& e) override;
    void lateUpdate() override;

private:
    RectTransform* viewRect() const;
    void moveContent(glm::vec2 canvasDelta);
    void notifyIfMoved();
    glm::vec2 last_{-1.0f};
    bool dragging_ = false;
};

// Designer-bound pointer events on any element.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler {
public:
    DesignerEvent<> pointerDown, pointerUp, pointerClick, pointerEnter, pointerExit;

    void onPointerDown(PointerEventData&) override { pointerDown.invoke(); }
    void onPointerUp(PointerEventData&) override { pointerUp.invoke(); }
    void onPointerClick(PointerEventData&) override { pointerClick.invoke(); }
    void onPointerEnter(PointerEventData&) override { pointerEnter.invoke(); }
    void onPointerExit(PointerEventData&) override { pointerExit.invoke(); }
};

}  // namespace engine::ui
