#pragma once
// Return (focusKey) focuses the chat input, or sends when it is being edited.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"

namespace game::appearance {

class QMChatInputRouter : public engine::Component {
public:
    engine::Ref<engine::GameObject> chatHUDRoot;
    engine::Ref<engine::ui::InputField> inputField;
    engine::Key focusKey = engine::Key::Return;

    void awake() override { AutoWire(); }
    void reset() { AutoWire(); }
    void update() override;

private:
    void AutoWire();
    void FocusInput();
};

void registerChatInputRouterTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
