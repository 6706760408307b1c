/*
 * Fills a TypeRegistry with the names of the UI's enumerations, records and components. Entries
 * pair a string with an enumerator or a pointer to a member, so renaming a member breaks the build
 * here, while a changed string still compiles and alters the published name. Enumerations come
 * first, then records, then components, with bases such as Graphic and Selectable ahead of the
 * types that name them.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace engine {

// Runs straight through with no condition and puts everything into reg. Member calls are chained,
// so a new one belongs before the semicolon that ends its type. field() is given a data member,
// property() a getter with an optional setter, and method() a function.
void registerUiTypes(TypeRegistry& reg) {
    using namespace engine::ui;
    // Names are tied to enumerators and not to numbers, so reordering the C++ enum leaves this
    // table valid. A new enumerator has no name here until a pair is added.
    reg.enumeration<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                               {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                               {"WorldSpace", RenderMode::WorldSpace}});
    reg.enumeration<ScaleMode>("ScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                             {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    reg.enumeration<ImageType>("ImageType", {{"Simple", ImageType::Simple},
                                             {"Sliced", ImageType::Sliced},
                                             {"Tiled", ImageType::Tiled},
                                             {"Filled", ImageType::Filled}});
    reg.enumeration<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                               {"Vertical", FillMethod::Vertical},
                                               {"Radial90", FillMethod::Radial90},
                                               {"Radial180", FillMethod::Radial180},
                                               {"Radial360", FillMethod::Radial360}});
    reg.enumeration<TextAlignment>("TextAlignment", {{"TopLeft", TextAlignment::TopLeft},
                                                     {"Top", TextAlignment::Top},
                                                     {"TopRight", TextAlignment::TopRight},
                                                     {"Left", TextAlignment::Left},
                                                     {"Center", TextAlignment::Center},
                                                     {"Right", TextAlignment::Right},
                                                     {"BottomLeft", TextAlignment::BottomLeft},
                                                     {"Bottom", TextAlignment::Bottom},
                                                     {"BottomRight", TextAlignment::BottomRight}});
    // The same nine places as in TextAlignment under other names. No string occurs in both lists:
    // the top left corner is UpperLeft here and TopLeft there, so a value cannot be carried over
    // by name.
    reg.enumeration<Anchor>("Anchor", {{"UpperLeft", Anchor::UpperLeft},
                                       {"UpperCenter", Anchor::UpperCenter},
                                       {"UpperRight", Anchor::UpperRight},
                                       {"MiddleLeft", Anchor::MiddleLeft},
                                       {"MiddleCenter", Anchor::MiddleCenter},
                                       {"MiddleRight", Anchor::MiddleRight},
                                       {"LowerLeft", Anchor::LowerLeft},
                                       {"LowerCenter", Anchor::LowerCenter},
                                       {"LowerRight", Anchor::LowerRight}});
    reg.enumeration<FitMode>("FitMode", {{"Unconstrained", FitMode::Unconstrained},
                                         {"MinSize", FitMode::MinSize},
                                         {"PreferredSize", FitMode::PreferredSize}});
    reg.enumeration<SliderDirection>("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                         {"RightToLeft", SliderDirection::RightToLeft},
                                                         {"BottomToTop", SliderDirection::BottomToTop},
                                                         {"TopToBottom", SliderDirection::TopToBottom}});
    reg.enumeration<ContentType>("ContentType", {{"Standard", ContentType::Standard},
                                                 {"Autocorrected", ContentType::Autocorrected},
                                                 {"IntegerNumber", ContentType::IntegerNumber},
                                                 {"DecimalNumber", ContentType::DecimalNumber},
                                                 {"Alphanumeric", ContentType::Alphanumeric},
                                                 {"Name", ContentType::Name},
                                                 {"EmailAddress", ContentType::EmailAddress},
                                                 {"Password", ContentType::Password},
                                                 {"Pin", ContentType::Pin}});
    // record() takes one name, where add() below takes a second one with a UI. prefix.
    reg.record<Padding>("Padding")
        .field("left", &Padding::left)
        .field("right", &Padding::right)
        .field("top", &Padding::top)
        .field("bottom", &Padding::bottom);
    reg.record<DropdownOption>("DropdownOption")
        .field("text", &DropdownOption::text)
        .field("image", &DropdownOption::image);

    // width and height have getters only, since rect() computes them from the anchors and the
    // parent. The stored value is sizeDelta, which is not always the size: with anchors 0 and 1 in
    // an 800 wide parent, a sizeDelta of -20 gives a width of 780.
    reg.add<RectTransform>("RectTransform", "UI.RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("pivot", &RectTransform::pivot)
        .property("width", &RectTransform::width)
        .property("height", &RectTransform::height);
    // renderMode also affects layout: for a root canvas, RectTransform takes the size from
    // sizeDelta in WorldSpace and from the screen in the other two modes.
    reg.add<Canvas>("Canvas", "UI.Canvas")
        .field("renderMode", &Canvas::renderMode)
        .field("worldCamera", &Canvas::worldCamera)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("planeDistance", &Canvas::planeDistance);
    // scaleFactor is the scaler's own data member, not the Canvas::scaleFactor() function that
    // RectTransform uses to convert pixels. The range of matchWidthOrHeight goes along with its
    // entry; nothing in this function clamps the member.
    reg.add<CanvasScaler>("CanvasScaler", "UI.CanvasScaler")
        .field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .field("scaleFactor", &CanvasScaler::scaleFactor)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, {.min = 0.0f, .max = 1.0f});
    reg.add<CanvasGroup>("CanvasGroup", "UI.CanvasGroup")
        .field("alpha", &CanvasGroup::alpha, {.min = 0.0f, .max = 1.0f})
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    // No members are published, but the entry still registers the type under its name.
    reg.add<RectMask2D>("RectMask2D", "UI.RectMask2D");

    // Holds the entries shared by Image and Text. Both name it with base<Graphic>() and do not
    // list color or raycastTarget again.
    reg.add<Graphic>("Graphic", "UI.Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget);
    reg.add<Image>("Image", "UI.Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount, {.min = 0.0f, .max = 1.0f})
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("preserveAspect", &Image::preserveAspect);
    // preferredHeight and preferredWidth are given a getter and no setter. The string has two
    // entries: text names the data member, SetText the function.
    reg.add<Text>("Text", "UI.Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("enableAutoSizing", &Text::enableAutoSizing)
        .field("fontSizeMin", &Text::fontSizeMin)
        .field("fontSizeMax", &Text::fontSizeMax)
        .field("alignment", &Text::alignment)
        .field("enableWordWrapping", &Text::enableWordWrapping)
        .field("lineSpacing", &Text::lineSpacing)
        .field("paragraphSpacing", &Text::paragraphSpacing)
        .field("margin", &Text::margin)
        .field("richText", &Text::richText)
        .property("preferredHeight", &Text::preferredHeight)
        .property("preferredWidth", &Text::preferredWidth)
        .method("SetText", &Text::setText);

    // Base of the five controls that name it below. interactable is the raw member; UiDriver asks
    // isInteractable() instead, which has no entry here.
    reg.add<Selectable>("Selectable", "UI.Selectable")
        .field("interactable", &Selectable::interactable)
        .field("targetGraphic", &Selectable::targetGraphic)
        .method("Select", &Selectable::select);
    reg.add<Button>("Button", "UI.Button")
        .base<Selectable>()
        .field("onClick", &Button::onClick)
        .method("Press", &Button::press);
    reg.add<ToggleGroup>("ToggleGroup", "UI.ToggleGroup")
        .field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    // isOn names the data member, so the entry itself involves no call to setIsOn(). SetIsOn leads
    // to the function that UiDriver uses, which notifies on change.
    reg.add<Toggle>("Toggle", "UI.Toggle")
        .base<Selectable>()
        .field("isOn", &Toggle::isOn)
        .field("graphic", &Toggle::graphic)
        .field("group", &Toggle::group)
        .field("onValueChanged", &Toggle::onValueChanged)
        .method("SetIsOn", &Toggle::setIsOn);
    // value and SetValue are split in the same way as isOn and SetIsOn. The limits are members of
    // each slider, so value has no fixed range here as fillAmount does.
    reg.add<Slider>("Slider", "UI.Slider")
        .base<Selectable>()
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::value)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .method("SetValue", &Slider::setValue);
    // SetValue leads to setValue(), while UiDriver picks options with choose(), which has no
    // entry. options and value are data members, and RefreshShownValue is published as a call of
    // its own.
    reg.add<Dropdown>("Dropdown", "UI.Dropdown")
        .base<Selectable>()
        .field("options", &Dropdown::options)
        .field("value", &Dropdown::value)
        .field("captionText", &Dropdown::captionText)
        .field("onValueChanged", &Dropdown::onValueChanged)
        .method("SetValue", &Dropdown::setValue)
        .method("RefreshShownValue", &Dropdown::refreshShownValue)
        .method("ClearOptions", &Dropdown::clearOptions)
        .method("Show", &Dropdown::show)
        .method("Hide", &Dropdown::hide);
    // Two strings differ from their members: onSelect stands for onSelectEvent and onDeselect for
    // onDeselectEvent. isFocused has no setter; focus is changed through ActivateInputField and
    // DeactivateInputField. submit(), which UiDriver calls directly, has no entry.
    reg.add<InputField>("InputField", "UI.InputField")
        .base<Selectable>()
        .field("text", &InputField::text)
        .field("characterLimit", &InputField::characterLimit)
        .field("contentType", &InputField::contentType)
        .field("readOnly", &InputField::readOnly)
        .field("richText", &InputField::richText)
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit)
        .field("onSubmit", &InputField::onSubmit)
        .field("onSelect", &InputField::onSelectEvent)
        .field("onDeselect", &InputField::onDeselectEvent)
        .property("isFocused", &InputField::isFocused)
        .method("SetText", &InputField::setText)
        .method("ActivateInputField", &InputField::activateInputField)
        .method("DeactivateInputField", &InputField::deactivateInputField);
    // The normalized positions come with a getter and a setter, so assigning one goes through
    // ScrollRect's code, unlike the plain fields before them. No base is named, so Selectable's
    // entries do not belong to this type.
    reg.add<ScrollRect>("ScrollRect", "UI.ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("onValueChanged", &ScrollRect::onValueChanged)
        .property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::setVerticalNormalizedPosition)
        .property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::setHorizontalNormalizedPosition);
    reg.add<EventTrigger>("EventTrigger", "UI.EventTrigger")
        .field("pointerDown", &EventTrigger::pointerDown)
        .field("pointerUp", &EventTrigger::pointerUp)
        .field("pointerClick", &EventTrigger::pointerClick)
        .field("pointerEnter", &EventTrigger::pointerEnter)
        .field("pointerExit", &EventTrigger::pointerExit);

    reg.add<LayoutElement>("LayoutElement", "UI.LayoutElement")
        .field("ignoreLayout", &LayoutElement::ignoreLayout)
        .field("minWidth", &LayoutElement::minWidth)
        .field("minHeight", &LayoutElement::minHeight)
        .field("preferredWidth", &LayoutElement::preferredWidth)
        .field("preferredHeight", &LayoutElement::preferredHeight)
        .field("flexibleWidth", &LayoutElement::flexibleWidth)
        .field("flexibleHeight", &LayoutElement::flexibleHeight);
    // Shared settings of the two groups that follow. The width and height switches are separate
    // entries, so the two axes can be set differently.
    reg.add<LayoutGroup>("LayoutGroup", "UI.LayoutGroup")
        .field("padding", &LayoutGroup::padding)
        .field("childAlignment", &LayoutGroup::childAlignment)
        .field("spacing", &LayoutGroup::spacing)
        .field("childControlWidth", &LayoutGroup::childControlWidth)
        .field("childControlHeight", &LayoutGroup::childControlHeight)
        .field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
        .field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight)
        .field("reverseArrangement", &LayoutGroup::reverseArrangement);
    // Adds no members of its own: padding, spacing and the rest are tied to this type only through
    // base<LayoutGroup>().
    reg.add<VerticalLayoutGroup>("VerticalLayoutGroup", "UI.VerticalLayoutGroup").base<LayoutGroup>();
    reg.add<HorizontalLayoutGroup>("HorizontalLayoutGroup", "UI.HorizontalLayoutGroup").base<LayoutGroup>();
    reg.add<ContentSizeFitter>("ContentSizeFitter", "UI.ContentSizeFitter")
        .field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);

    // Horizontal and Vertical, with capitals, are outputs with no setter; joystick() in UiDriver
    // moves the stick with pointer events instead. handleRange, which scales the pixel radius
    // there, is given no range, while deadZone has 0 to 1.
    reg.add<FloatingJoystick>("FloatingJoystick", "UI.FloatingJoystick")
        .field("handleRange", &FloatingJoystick::handleRange)
        .field("deadZone", &FloatingJoystick::deadZone, {.min = 0.0f, .max = 1.0f})
        .field("background", &FloatingJoystick::background)
        .field("handle", &FloatingJoystick::handle)
        .property("Horizontal", &FloatingJoystick::horizontal)
        .property("Vertical", &FloatingJoystick::vertical);
    // color goes through color() and setColor(), so assigning it runs ColorPicker's code.
    // startingColor is a data member and involves neither function.
    reg.add<ColorPicker>("ColorPicker", "UI.ColorPicker")
        .field("startingColor", &ColorPicker::startingColor)
        .property("color", &ColorPicker::color, &ColorPicker::setColor);
}

}  // namespace engine
