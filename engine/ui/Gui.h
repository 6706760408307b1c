#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"

namespace engine {
class World;
class Input;
}  // namespace engine

namespace engine::ui {

struct GuiStyle {
    float fontSize = 14.0f;
    TextAlignment alignment = TextAlignment::TopLeft;
    bool richText = false;
    bool bold = false;
    bool wordWrap = false;
    Color textColor = Color::white;
};

// Immediate-mode panel for developer tools, redrawn by components' onGui every frame (one pass
// per frame, after lateUpdate, with that frame's input). Coordinates are pixels from the top-left
// corner, y down. Controls stack vertically inside an area (or side by side inside a horizontal
// row); each pass records what it drew so tests and scripts can read and drive it:
// clickButton(text) makes the next pass's first enabled button with that text return true,
// setTextField(name, text) makes the next pass's field of that name (setNextControlName, or
// "field<N>" by order) return the text. The mouse works too: a press and release inside a
// button clicks it, a press on a field focuses it for typing.
class Gui {
public:
    struct Control {
        enum Kind { Area, Box, Label, Button, Toggle, TextField } kind;
        std::string text;
        std::string name;
        Rect rect;  // top-left origin, y down
        bool enabled = true;
    };

    // Called by the UI system at the start of each frame.
    void beginFrame(World& world);

    void beginArea(Rect rect, bool boxStyle = false);
    void endArea();
    void beginHorizontal();
    void endHorizontal();
    void space(float pixels);
    void box(Rect rect, std::string_view text);
    void label(std::string_view text, const GuiStyle* style = nullptr);
    bool button(std::string_view text);
    bool toggle(bool value, std::string_view text);
    std::string textField(std::string_view value, int maxLength = -1);
    void setNextControlName(std::string name) { nextName_ = std::move(name); }

    // GUI.enabled: controls drawn while false refuse input.
    bool enabled = true;
    // A copy of the skin's label style.
    GuiStyle labelStyle() const { return GuiStyle{}; }
    float lineHeight = 21.0f;
    float spacing = 4.0f;

    // What the latest pass drew (complete once the frame's onGui phase is over).
    const std::vector<Control>& lastPass() const { return current_; }
    const Control* find(std::string_view textOrName) const;

    void clickButton(std::string text) { queuedClicks_.push_back(std::move(text)); }
    void setTextField(std::string name, std::string text) {
        queuedFields_.push_back({std::move(name), std::move(text)});
    }

private:
    struct Layout {
        Rect area;
        glm::vec2 cursor;
        bool horizontal = false;
        float rowHeight = 0.0f;
    };
    Rect place(float width, float height);
    bool mouseClickIn(const Rect& r) const;
    std::string takeName(Control::Kind kind);

    World* world_ = nullptr;
    std::vector<Layout> stack_;
    std::vector<Control> current_;
    std::vector<std::string> queuedClicks_, activeClicks_;
    std::vector<std::pair<std::string, std::string>> queuedFields_, activeFields_;
    std::string nextName_;
    std::string focusedField_;
    int fieldCounter_ = 0;
    glm::vec2 mouse_{0.0f}, pressAt_{-1.0f};
    bool released_ = false, pressed_ = false;
    float screenHeight_ = 1080.0f;
};

}  // namespace engine::ui
