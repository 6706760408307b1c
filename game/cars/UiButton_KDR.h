#pragma once
// The car kit's on-screen hold button: pressed from pointer down to pointer up; no events.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace game::cars {

class UiButton_KDR : public engine::Component,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler {
public:
    bool isPressed = false;

    void onPointerDown(engine::ui::PointerEventData&) override { isPressed = true; }
    void onPointerUp(engine::ui::PointerEventData&) override { isPressed = false; }
};

}  // namespace game::cars
