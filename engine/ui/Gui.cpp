/*
 * Turns immediate-mode calls into rectangles, a recorded control list and input answers.
 * `beginFrame` has to run first: it empties the record and the layout stack, promotes the queued
 * clicks and field texts to active ones, and samples the mouse. Each automatically placed control
 * then gets its rectangle from `place`, is appended to `current_`, and answers from the active
 * queues or the mouse. Focus and the last press position outlive a pass; the layouts and the
 * pending control name do not.
 */
#include "engine/ui/Gui.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine::ui {

void Gui::beginFrame(World& world) {
    world_ = &world;
    current_.clear();
    stack_.clear();
    fieldCounter_ = 0;
    nextName_.clear();
    enabled = true;
    // Replacing the active list drops clicks that no control claimed in the previous pass. Clicks
    // queued while this pass runs wait for the next one. The `clear` is needed because a
    // moved-from vector has unspecified contents.
    activeClicks_ = std::move(queuedClicks_);
    queuedClicks_.clear();
    activeFields_ = std::move(queuedFields_);
    queuedFields_.clear();

    const Input& in = world.input();
    screenHeight_ = static_cast<float>(world.device().screenHeight());
    glm::vec2 m = in.mousePosition();
    // With a screen height of 1080, an input y of 1000 becomes 80.
    mouse_ = {m.x, screenHeight_ - m.y};  // to top-left origin
    pressed_ = in.getMouseButtonDown(0);
    released_ = in.getMouseButtonUp(0);
    // Kept until the next press, so a release several frames later can still be matched with where
    // it began.
    if (pressed_) pressAt_ = mouse_;
}

// Hands out the rectangle at the cursor and moves the cursor past it plus `spacing`. A negative
// width means the rest of the area: in an area from x 10 to 210 with the cursor at 60, that is 200
// - 50 = 150.
Rect Gui::place(float width, float height) {
    // A control drawn outside any area opens a full-screen layout, which stays on the stack for
    // the controls that follow.
    if (stack_.empty())
        stack_.push_back(Layout{
            .area = Rect{{0.0f, 0.0f},
                         {static_cast<float>(world_ ? world_->device().screenWidth() : 1920), screenHeight_}},
            .cursor = {0.0f, 0.0f}});
    Layout& l = stack_.back();
    if (width < 0.0f) width = l.area.width() - (l.cursor.x - l.area.min.x);
    Rect r{l.cursor, l.cursor + glm::vec2(width, height)};
    if (l.horizontal) {
        l.cursor.x += width + spacing;
        l.rowHeight = std::max(l.rowHeight, height);
    } else {
        l.cursor.y += height + spacing;
    }
    return r;
}

void Gui::beginArea(Rect rect, bool boxStyle) {
    // The rectangle is in screen pixels even when areas are nested. A box-style area is recorded
    // with the text "box", so `find` can match it by that word.
    current_.push_back(Control{.kind = Control::Area, .text = boxStyle ? "box" : "", .rect = rect});
    stack_.push_back(Layout{.area = rect, .cursor = rect.min});
}

void Gui::endArea() {
    // Pops whatever layout is on top, so a horizontal row must be ended before the area around it.
    if (!stack_.empty()) stack_.pop_back();
}

void Gui::beginHorizontal() {
    Rect r = place(-1.0f, 0.0f);
    // Fetched after `place`, which may have pushed the full-screen layout. The push below can
    // reallocate the stack, so this reference must not be used after it.
    Layout& parent = stack_.back();
    parent.cursor.y -= spacing;  // the row's height is added when it ends
    stack_.push_back(Layout{.area = r, .cursor = r.min, .horizontal = true});
}

void Gui::endHorizontal() {
    if (stack_.size() < 2 || !stack_.back().horizontal) return;
    // The tallest control decides how far the parent moves: a row of height 21 with spacing 4
    // advances it by 25.
    float h = stack_.back().rowHeight;
    stack_.pop_back();
    stack_.back().cursor.y += h + spacing;
}

void Gui::space(float pixels) {
    if (stack_.empty()) place(0.0f, 0.0f);
    Layout& l = stack_.back();
    if (l.horizontal)
        l.cursor.x += pixels;
    else
        l.cursor.y += pixels;
}

void Gui::box(Rect rect, std::string_view text) {
    current_.push_back(Control{.kind = Control::Box, .text = std::string(text), .rect = rect});
}

// Consumes the pending name, so it applies to one control. Every text field advances the counter,
// named or not: an unnamed field, one named "a" and another unnamed one become "field0", "a" and
// "field2".
std::string Gui::takeName(Control::Kind kind) {
    std::string n = std::move(nextName_);
    nextName_.clear();
    if (n.empty() && kind == Control::TextField) n = "field" + std::to_string(fieldCounter_);
    if (kind == Control::TextField) ++fieldCounter_;
    return n;
}

void Gui::label(std::string_view text, const GuiStyle* style) {
    float size = style ? style->fontSize : 14.0f;
    bool horizontal = !stack_.empty() && stack_.back().horizontal;
    // Inside a row the width is estimated from the code point count; elsewhere the label takes the
    // remaining width.
    Rect r = place(horizontal ? static_cast<float>(text::codePointCount(text)) * text::advance(size) : -1.0f,
                   std::max(lineHeight, text::lineHeight(size, 0.0f)));
    current_.push_back(Control{
        .kind = Control::Label, .text = std::string(text), .name = takeName(Control::Label), .rect = r});
}

// Both press and release must fall inside the rectangle, so dragging off a control before letting
// go cancels the click.
bool Gui::mouseClickIn(const Rect& r) const {
    return released_ && r.contains(mouse_) && r.contains(pressAt_);
}

bool Gui::button(std::string_view text) {
    bool horizontal = !stack_.empty() && stack_.back().horizontal;
    Rect r =
        place(horizontal ? static_cast<float>(text::codePointCount(text)) * 7.0f + 12.0f : -1.0f, lineHeight);
    // Recorded before the enabled check, so `find` also sees disabled controls.
    current_.push_back(Control{.kind = Control::Button,
                               .text = std::string(text),
                               .name = takeName(Control::Button),
                               .rect = r,
                               .enabled = enabled});
    if (!enabled) return false;
    // Matches the visible text, not the control name. One queued entry is used up per press, so of
    // two enabled buttons with equal text the first takes it; a disabled one leaves it for later
    // controls.
    auto it = std::find(activeClicks_.begin(), activeClicks_.end(), text);
    if (it != activeClicks_.end()) {
        activeClicks_.erase(it);
        return true;
    }
    return mouseClickIn(r);
}

// Returns the new state without storing it, so the caller has to pass the result back in the next
// pass. Toggles draw on the same click queue as buttons.
bool Gui::toggle(bool value, std::string_view text) {
    Rect r = place(-1.0f, lineHeight);
    current_.push_back(Control{.kind = Control::Toggle,
                               .text = std::string(text),
                               .name = takeName(Control::Toggle),
                               .rect = r,
                               .enabled = enabled});
    if (!enabled) return value;
    auto it = std::find(activeClicks_.begin(), activeClicks_.end(), text);
    if (it != activeClicks_.end()) {
        activeClicks_.erase(it);
        return !value;
    }
    return mouseClickIn(r) ? !value : value;
}

// The caller owns the text. An enabled field applies a queued replacement first, then typed
// characters, Backspace and the length limit; a disabled one returns the value unchanged.
std::string Gui::textField(std::string_view value, int maxLength) {
    Rect r = place(-1.0f, lineHeight);
    std::string name = takeName(Control::TextField);
    std::string out(value);
    if (enabled) {
        for (auto it = activeFields_.begin(); it != activeFields_.end(); ++it) {
            if (it->first == name) {
                out = it->second;
                activeFields_.erase(it);
                break;
            }
        }
        // A press elsewhere clears the focus only if this field holds it, so it cannot undo the
        // focus another field has just taken.
        if (pressed_) {
            if (r.contains(mouse_))
                focusedField_ = name;
            else if (focusedField_ == name)
                focusedField_.clear();
        }
        if (focusedField_ == name && world_) {
            const Input& in = world_->input();
            // Drops control characters such as tab and newline, while bytes from 0x80 up pass so
            // that multi-byte characters survive.
            for (char c : in.textThisFrame())
                if (static_cast<unsigned char>(c) >= 0x20 || (c & 0x80)) out += c;
            if (in.getKeyDown(Key::Backspace)) text::popCodePoint(out);
        }
        // The limit counts code points but `resize` needs bytes, so the cut falls on a code point
        // boundary. A negative limit means none.
        if (maxLength >= 0 && text::codePointCount(out) > static_cast<size_t>(maxLength))
            out.resize(text::prefixBytes(out, static_cast<size_t>(maxLength)));
    }
    current_.push_back(
        Control{.kind = Control::TextField, .text = out, .name = name, .rect = r, .enabled = enabled});
    return out;
}

// Returns the first match in drawing order, by text or name, or null. The pointer refers into
// `current_`, so drawing another control or starting a new frame can invalidate it.
const Gui::Control* Gui::find(std::string_view text) const {
    for (const auto& c : current_)
        if (c.text == text || (!c.name.empty() && c.name == text)) return &c;
    return nullptr;
}

}  // namespace engine::ui
