#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

enum class ContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin
};

// Single-line text entry. A press selects and focuses it; while focused, typed text is added
// (filtered by contentType, cut at characterLimit code points, 0 for none), Backspace removes a
// code point, Return raises onSubmit and ends editing, Escape restores the text it had when
// focused and ends editing. Ending the edit (also by pressing elsewhere or deactivating) raises
// onEndEdit with the text. The display label (textComponent) shows the text, or stars for
// Password / Pin, followed by U+200B; it parses markup only when richText is set.
class InputField : public Selectable, public IPointerClickHandler {
public:
    std::string text;  // designer value; set through setText to filter and notify
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    bool richText = false;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while the text is empty
    DesignerEvent<std::string> onValueChanged;
    DesignerEvent<std::string> onEndEdit;
    DesignerEvent<std::string> onSubmit;
    DesignerEvent<std::string> onSelectEvent;
    DesignerEvent<std::string> onDeselectEvent;

    const std::string& getText() const { return text; }
    void setText(const std::string& s);
    void setTextWithoutNotify(const std::string& s);
    bool isFocused() const { return focused_; }
    void activateInputField();
    void deactivateInputField();
    // Types as the keyboard would (filter and limit apply); notifies value changes.
    void typeText(std::string_view utf8);
    void backspace();
    void submit();

    void start() override;
    void onDisable() override;
    void onPointerClick(PointerEventData& e) override;
    void onSelect() override;
    void onDeselect() override;
    void onUpdateSelected(const Input& input) override;

    // The filtered and limited form of `s` for this field.
    std::string sanitize(std::string_view s) const;

private:
    void apply(std::string s, bool notify);
    void updateLabel();
    bool accepts(uint32_t codePoint, std::string_view before) const;
    bool focused_ = false;
    std::string original_;
};

}  // namespace engine::ui
