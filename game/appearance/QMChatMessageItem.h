#pragma once
// One row of the chat panel: the body text carries "sender: message" as plain text (markup from
// players is shown as typed); the sender and time texts stay hidden.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"

namespace game::appearance {

class QMChatMessageItem : public engine::Component {
public:
    engine::Ref<engine::ui::Text> senderText;
    engine::Ref<engine::ui::Text> bodyText;
    engine::Ref<engine::ui::Text> timeText;

    void SetInline(const std::string& sender, const std::string& message);
    void Bind(const std::string& sender, const std::string& message) { SetInline(sender, message); }
    void Bind(const std::string& sender, const std::string& message, const std::string& /*time*/) {
        SetInline(sender, message);
    }
    void Bind(const std::string& sender, const std::string& message, double /*time*/) { SetInline(sender, message); }

    void awake() override { TightDefaults(); }
    void reset() { TightDefaults(); }

private:
    void TightDefaults();
};

void registerChatMessageItemTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
