/*
 * Turns pointer presses into a held state and one-frame edges that other code can poll. Press()
 * and Release() write the flags, update() raises the event from the down edge, and lateUpdate()
 * clears both edges after it.
 */
#include "game/character/ButtonVirtual.h"

#include "engine/core/Registry.h"

namespace game::character {

void ButtonVirtual::Press() {
    IsPressed = IsPressedVisual = IsPressedDown = true;
    IsPressedUp = false;
}

// Clears the down edge as well, so a press and release that both arrive before update() raise no
// click.
void ButtonVirtual::Release() {
    IsPressed = IsPressedVisual = IsPressedDown = false;
    IsPressedUp = true;
}

void ButtonVirtual::update() {
    if (IsPressedDown) OnButtonClicked.invoke();
}

void ButtonVirtual::lateUpdate() { IsPressedDown = IsPressedUp = false; }

void ButtonVirtual::onDisable() { IsPressed = IsPressedVisual = IsPressedDown = IsPressedUp = false; }

void registerButtonVirtualTypes(engine::TypeRegistry& reg) {
    reg.add<ButtonVirtual>("ButtonVirtual")
        .field("IsPressed", &ButtonVirtual::IsPressed)
        .field("IsPressedVisual", &ButtonVirtual::IsPressedVisual)
        .field("IsPressedDown", &ButtonVirtual::IsPressedDown)
        .field("IsPressedUp", &ButtonVirtual::IsPressedUp)
        .field("OnButtonClicked", &ButtonVirtual::OnButtonClicked)
        .method("Press", &ButtonVirtual::Press)
        .method("Release", &ButtonVirtual::Release);
}

}  // namespace game::character
