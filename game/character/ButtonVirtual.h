#pragma once
// The kit's on-screen virtual button. A press sets IsPressed, IsPressedVisual and IsPressedDown
// (IsPressedUp false); a release clears the first three and sets IsPressedUp. IsPressedDown and
// IsPressedUp last until the end of the frame they were set in; on a frame with IsPressedDown
// the button raises OnButtonClicked. Disabling the button clears all four.
//
// Lifecycle: update  raises OnButtonClicked on a pressed-down frame; lateUpdate  ends the
// frame's down/up edges; onDisable  clears the state.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class ButtonVirtual : public engine::Component,
                      public engine::ui::IPointerDownHandler,
                      public engine::ui::IPointerUpHandler {
public:
    bool IsPressed = false;
    bool IsPressedVisual = false;
    bool IsPressedDown = false;
    bool IsPressedUp = false;
    engine::DesignerEvent<> OnButtonClicked;

    void Press();
    void Release();
    void onPointerDown(engine::ui::PointerEventData&) override { Press(); }
    void onPointerUp(engine::ui::PointerEventData&) override { Release(); }

    void update() override;
    void lateUpdate() override;
    void onDisable() override;
};

void registerButtonVirtualTypes(engine::TypeRegistry& reg);

}  // namespace game::character
