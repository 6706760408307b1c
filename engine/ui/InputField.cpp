/*
 * Edits one string from selection, pointer and keyboard events. Setters, typing, Backspace and
 * Escape all pass through `apply`, which filters the whole string, refreshes the label and raises
 * the change event. Focus follows the UI selection: a click selects the field, `onSelect` starts
 * the edit and saves the text for Escape, and losing the selection ends it. `focused_` guards the
 * end of an edit, so `onEndEdit` is raised once for each.
 */
#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

namespace {
// Decodes one UTF-8 code point at s[i]; advances i. Malformed bytes read as U+FFFD.
uint32_t decode(std::string_view s, size_t& i) {
    // The caller must ensure `i` is below the size, since this byte is read unchecked.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // Number of continuation bytes announced by the lead byte; -1 marks a byte that cannot start a
    // sequence.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29
    // gives U+00E9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call decodes it afresh and a valid
        // character after a cut-off sequence is kept.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Inverse of `decode`: U+20AC becomes E2 82 AC. A replacement character that passes the filter is
// written out as a regular three-byte sequence.
void encode(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

// `before` is the output accepted so far, not the raw input, so the position rules hold for the
// resulting text.
bool InputField::accepts(uint32_t c, std::string_view before) const {
    if (c < 0x20 || c == 0x7F) return false;  // control characters, line breaks included
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
            return true;
        case ContentType::IntegerNumber:
            // A minus counts only as the first accepted character: "1-2" becomes "12".
            return isDigit(c) || (c == '-' && before.empty());
        case ContentType::DecimalNumber:
            // Point and comma share one slot, so "1.2,3" becomes "1.23".
            return isDigit(c) || (c == '-' && before.empty()) ||
                   ((c == '.' || c == ',') && before.find_first_of(".,") == std::string_view::npos);
        case ContentType::Alphanumeric:
            return isDigit(c) || isAsciiLetter(c);
        case ContentType::Pin:
            return isDigit(c);
        case ContentType::Name:
            // Every code point from 0x80 up is let through, so accented and non-Latin names can be
            // entered.
            return isAsciiLetter(c) || c >= 0x80 || c == ' ' || c == '\'' || c == '-';
        case ContentType::EmailAddress:
            return isDigit(c) || isAsciiLetter(c) ||
                   std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(static_cast<char>(c)) !=
                       std::string_view::npos;
    }
    return false;
}

// Rejected characters do not use up the limit: an integer field limited to 3 turns "a12b34" into
// "123". A limit of zero or less means none.
std::string InputField::sanitize(std::string_view s) const {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = decode(s, i);
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        if (!accepts(cp, out)) continue;
        encode(cp, out);
        ++count;
    }
    return out;
}

void InputField::apply(std::string s, bool notify) {
    s = sanitize(s);
    // Compared after filtering, so typing a refused character raises no change event. The label is
    // still refreshed, as its settings may have changed.
    if (s == text) {
        updateLabel();
        return;
    }
    text = std::move(s);
    // Text and label are updated before the event, so listeners see the new state.
    updateLabel();
    if (notify) onValueChanged.invoke(text);
}

void InputField::setText(const std::string& s) {
    apply(s, true);
}
void InputField::setTextWithoutNotify(const std::string& s) {
    apply(s, false);
}

void InputField::updateLabel() {
    if (Text* label = textComponent.get()) {
        std::string shown;
        if (contentType == ContentType::Password || contentType == ContentType::Pin) {
            // One star per code point, not per byte, so the star count matches the characters
            // typed.
            if (contentType == ContentType::Password)
                shown.assign(text::codePointCount(text), '*');
            else
                shown = text;
        } else {
            shown = text;
        }
        label->richText = richText;
        // The appended zero-width space keeps the label string from ever being empty.
        label->text = shown + "\u200B";
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text.empty());
}

// The designer value skips `setText`, so it is filtered here, without a change event.
void InputField::start() {
    text = sanitize(text);
    updateLabel();
}

void InputField::onDisable() {
    Selectable::onDisable();
    if (focused_) {
        // Cleared before the event, so a later deselect finds no edit open and does not raise
        // `onEndEdit` again.
        focused_ = false;
        onEndEdit.invoke(text);
    }
}

void InputField::activateInputField() {
    if (!isActiveAndEnabled() || !isInteractable() || readOnly) return;
    // An unselected field goes through selection, which focuses it. One that is still selected but
    // no longer focused is focused directly below.
    if (uiSystem(world()).selected() != &gameObject()) {
        select();  // onSelect focuses
        return;
    }
    // Activating a field already being edited must not overwrite the text that Escape restores.
    if (!focused_) {
        focused_ = true;
        original_ = text;
    }
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.invoke(text);
}

void InputField::typeText(std::string_view utf8) {
    if (readOnly) return;
    // Input goes at the end, and the joined string is filtered as a whole so that rules such as a
    // single decimal separator take the existing text into account.
    apply(text + std::string(utf8), true);
}

void InputField::backspace() {
    if (readOnly || text.empty()) return;
    // Works on a copy because `apply` compares against `text` to detect a change.
    std::string s = text;
    text::popCodePoint(s);
    apply(s, true);
}

void InputField::submit() {
    onSubmit.invoke(text);
    // Checked after `onSubmit`, whose listeners may have moved the selection. If this field is no
    // longer selected, the edit is ended directly.
    if (uiSystem(world()).selected() == &gameObject())
        uiSystem(world()).setSelected(nullptr);  // ends the edit
    else
        deactivateInputField();
}

void InputField::onPointerClick(PointerEventData&) {
    activateInputField();
}

void InputField::onSelect() {
    onSelectEvent.invoke(text);
    // A read-only or non-interactable field can be selected and raises the select event, but does
    // not enter editing.
    if (isInteractable() && !readOnly && !focused_) {
        focused_ = true;
        original_ = text;
    }
}

void InputField::onDeselect() {
    // Runs first, so `onEndEdit` comes before the deselect event.
    deactivateInputField();
    onDeselectEvent.invoke(text);
}

// Typed text is applied before Return is checked, so characters arriving in the same frame are
// part of the submitted text.
void InputField::onUpdateSelected(const Input& input) {
    if (!focused_) return;
    if (!input.textThisFrame().empty()) typeText(input.textThisFrame());
    if (input.getKeyDown(Key::Backspace)) backspace();
    if (input.getKeyDown(Key::Return)) {
        submit();
    } else if (input.getKeyDown(Key::Escape)) {
        // Restored before the selection is dropped, so `onEndEdit` reports the original text.
        apply(original_, true);
        uiSystem(world()).setSelected(nullptr);
    }
}

}  // namespace engine::ui
