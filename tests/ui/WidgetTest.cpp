/*
 * Drives buttons, input fields, dropdowns, toggles, sliders, layouts, text and a colour picker
 * through a running world and compares what their listeners recorded. Clicks, queued pointer
 * events and typed keys are followed by a step before their effect is checked, while setters and
 * the driver calls typeText and chooseOption are checked at once. Listeners append to local
 * vectors, so the tests check the order and number of notifications as well as the final state.
 */
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/ui/Controls.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Target of designer-bound listeners.
struct Counter : Component {
    int hits = 0;
    std::string last;
    void hit() { ++hits; }
    void take(const std::string& s) {
        ++hits;
        last = s;
    }
};

class WidgetTest : public UiFixture {
protected:
    // Runs after the fixture's constructor, so the world already exists, but before a test body
    // loads a scene that refers to "Counter" and "Hit" by name.
    WidgetTest() { reg.add<Counter>("Counter").method("Hit", &Counter::hit).method("Take", &Counter::take); }
};

TEST_F(WidgetTest, ButtonRunsDesignerListenersFirstAndRemoveAllKeepsThem) {
    nlohmann::json scene = {
        {"name", "Canvas"},
        {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
        {"children",
         {{{"name", "Target"}, {"components", {{{"type", "Counter"}}}}},
          {{"name", "Play"},
           {"components",
            {{{"type", "RectTransform"}, {"fields", {{"sizeDelta", {160, 40}}}}},
             {{"type", "Image"}},
             {{"type", "Button"},
              {"fields",
               {{"onClick",
                 {{{"target", "Canvas/Target"}, {"component", "Counter"}, {"method", "Hit"}}}}}}}}}}}}};
    ASSERT_TRUE(world->scenes().loadSceneFromJson({{"objects", {scene}}}, "Menu"));
    auto* play = world->find("Play");
    ASSERT_NE(play, nullptr);
    auto* counter = world->find("Target")->getComponent<Counter>();
    auto* button = play->getComponent<Button>();
    std::vector<std::string> order;
    // The listener reads the counter while it runs: a value of 1 means that the designer-bound Hit
    // has already been called.
    button->onClick.addListener(
        [&] { order.push_back(counter->hits == 1 ? "code after designer" : "code first"); });

    ASSERT_TRUE(click(*world, "Play"));
    step();
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(order, std::vector<std::string>{"code after designer"});

    // Only the listener added in code goes away. The next click still raises hits to 2, while
    // order stays at one entry.
    button->onClick.removeAllListeners();
    EXPECT_EQ(button->onClick.codeListenerCount(), 0u);
    click(*world, "Play");
    step();
    EXPECT_EQ(counter->hits, 2);
    EXPECT_EQ(order.size(), 1u);

    // A click on a button that is not interactable reaches neither kind of listener, so hits stays
    // at 2.
    button->interactable = false;
    click(*world, "Play");
    step();
    EXPECT_EQ(counter->hits, 2);
    EXPECT_FALSE(click(*world, "Missing"));
}

TEST_F(WidgetTest, InputFieldEditsEndWithEndEditAndTheLabelCarriesAZeroWidthSpace) {
    auto& fieldObject = element("LobbyName", {400, 300}, {300, 40});
    auto& labelObject = element("Label", {400, 300}, {300, 40}, &fieldObject, false);
    auto& label = labelObject.addComponent<Text>();
    auto& field = fieldObject.addComponent<InputField>();
    field.textComponent = &label;
    // Counted in code points, not bytes: "Sala do João" has 12 code points but 13 bytes in UTF-8,
    // and is kept whole.
    field.characterLimit = 12;
    std::vector<std::string> log;
    field.onValueChanged.addListener([&](std::string s) { log.push_back("changed:" + s); });
    field.onEndEdit.addListener([&](std::string s) { log.push_back("end:" + s); });
    field.onSubmit.addListener([&](std::string s) { log.push_back("submit:" + s); });
    step();
    // Even an empty field gives its label the zero-width space, so label.text is never compared
    // with field.text directly here.
    EXPECT_EQ(label.text, "\u200B");

    // Press to focus, type (with the limit), Backspace, Return.
    click(*world, "LobbyName");
    step();
    EXPECT_TRUE(field.isFocused());
    EXPECT_EQ(ui->selected(), &fieldObject);
    input().typeText("Sala do João!!");  // 14 code points, cut at 12
    step();
    EXPECT_EQ(field.text, "Sala do João");
    EXPECT_EQ(label.text, "Sala do João\u200B");
    input().pressKey(Key::Backspace);
    step();
    input().releaseKey(Key::Backspace);
    input().pressKey(Key::Return);
    step();
    input().releaseKey(Key::Return);
    step();
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ui->selected(), nullptr);
    // The whole typed string gives one change entry, not one per letter, and Backspace gives the
    // second. Return reports the submit before the end of the edit.
    EXPECT_EQ(log, (std::vector<std::string>{"changed:Sala do João", "changed:Sala do Joã",
                                             "submit:Sala do Joã", "end:Sala do Joã"}));

    // Pressing elsewhere ends the edit without a submit; the driver does the same in one call.
    log.clear();
    click(*world, "LobbyName");
    step();
    // The field covers x 250 to 550 and y 280 to 320, so (10, 10) is outside it. Focusing again
    // added nothing to the log, which leaves the end entry alone.
    ui->queuePointerDown(kDriverPointerBase + 50, {10, 10});
    ui->queuePointerUp(kDriverPointerBase + 50, {10, 10});
    step();
    EXPECT_EQ(log, std::vector<std::string>{"end:Sala do Joã"});
    log.clear();
    // The 10 code points fit the limit of 12 and replace the old text, so there is one change,
    // then the end, and no submit.
    ASSERT_TRUE(typeText(*world, "LobbyName", "<b>Abc</b>"));
    EXPECT_EQ(log, (std::vector<std::string>{"changed:<b>Abc</b>", "end:<b>Abc</b>"}));
    // The label shows markup as typed (rich text off for player input).
    EXPECT_EQ(label.displayText(), "<b>Abc</b>\u200B");
}

TEST_F(WidgetTest, InputFieldContentTypesFilterTyping) {
    auto& field = element("F", {400, 300}, {300, 40}).addComponent<InputField>();
    struct Case {
        ContentType type;
        const char* typed;
        const char* kept;
    };
    // A minus is kept at the start of an integer but dropped later, and a decimal keeps its first
    // point and loses the second one and the comma. Alphanumeric drops "ç" along with the signs.
    const Case cases[] = {
        {ContentType::Standard, "a b\nc", "a bc"},
        {ContentType::IntegerNumber, "-12-3.4", "-1234"},
        {ContentType::DecimalNumber, "1.2.3,4", "1.234"},
        {ContentType::Alphanumeric, "ab-1_ç", "ab1"},
        {ContentType::Pin, "12ab34", "1234"},
    };
    for (const auto& c : cases) {
        field.contentType = c.type;
        // The content type has to be set first, because this call filters by it. It also replaces
        // the text of the previous row, so the rows don't affect each other.
        field.setText(c.typed);
        EXPECT_EQ(field.text, c.kept) << c.typed;
    }
}

TEST_F(WidgetTest, DropdownToggleAndSliderNotifyOnlyOnChange) {
    auto& d = element("Quality", {400, 500}, {200, 40}).addComponent<Dropdown>();
    auto& caption = element("Caption", {400, 500}, {200, 40}, &d.gameObject(), false).addComponent<Text>();
    d.captionText = &caption;
    std::vector<int> picked;
    d.onValueChanged.addListener([&](int v) { picked.push_back(v); });
    d.clearOptions();
    d.addOptions({"Baixa", "Média", "Alta"});
    EXPECT_EQ(caption.text, "Baixa");
    d.setValue(2);
    d.setValue(2);
    d.setValue(7);  // clamps to the last option: no change
    // Moves the value and the caption but leaves picked alone, so the later choice of option 0 is
    // a real change and is the second entry.
    d.setValueWithoutNotify(1);
    EXPECT_EQ(caption.text, "Média");
    click(*world, "Quality");
    step();
    EXPECT_TRUE(d.isExpanded());
    chooseOption(*world, "Quality", 0);
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(picked, (std::vector<int>{2, 0}));
    d.clearOptions();
    EXPECT_EQ(d.value, 0);
    EXPECT_EQ(caption.text, "");

    auto& group = world->createObject("Group").addComponent<ToggleGroup>();
    auto& a = element("A", {100, 100}, {40, 40}).addComponent<Toggle>();
    auto& b = element("B", {200, 100}, {40, 40}).addComponent<Toggle>();
    // The other toggle starts on, so this one is switched off before both join the group, and the
    // group begins with a single toggle on.
    b.isOn = false;
    a.group = &group;
    b.group = &group;
    std::vector<std::string> toggles;
    a.onValueChanged.addListener([&](bool on) { toggles.push_back(std::string("a") + (on ? "1" : "0")); });
    b.onValueChanged.addListener([&](bool on) { toggles.push_back(std::string("b") + (on ? "1" : "0")); });
    click(*world, "B");
    step();
    click(*world, "B");  // the last one on in a strict group stays on
    step();
    a.setIsOn(true);
    // The toggle that goes off reports before the one that goes on. The second click on B adds
    // nothing, so the last pair comes from setIsOn.
    EXPECT_EQ(toggles, (std::vector<std::string>{"a0", "b1", "b0", "a1"}));
    EXPECT_TRUE(a.isOn);
    EXPECT_FALSE(b.isOn);

    auto& s = element("Volume", {400, 300}, {200, 20}).addComponent<Slider>();
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    std::vector<float> values;
    s.onValueChanged.addListener([&](float v) { values.push_back(v); });
    s.setValue(3.4f);
    s.setValue(3.2f);  // rounds to the same 3
    // NaN ends up as 0, the minimum here, and is reported because the value was 3. The 42 after it
    // is clamped to 10.
    s.setValue(std::nanf(""));
    s.setValue(42.0f);
    // Pressing at three quarters of the track.
    ui->queuePointerDown(kDriverPointerBase, {350, 300});
    // The track runs from x 300 to 500. The press at 350 is a quarter, 2.5, which rounds to 3, and
    // the move to 450 is three quarters, 7.5, which rounds to 8. The release at the same point
    // adds no entry.
    ui->queuePointerMove(kDriverPointerBase, {450, 300});
    ui->queuePointerUp(kDriverPointerBase, {450, 300});
    step();
    EXPECT_EQ(values, (std::vector<float>{3, 0, 10, 3, 8}));
}

TEST_F(WidgetTest, VerticalListLayoutAndScrollPosition) {
    auto& view = element("Scroll", {400, 300}, {200, 100});
    view.addComponent<RectMask2D>();
    auto& content = element("Content", {400, 300}, {200, 0}, &view, false);
    auto* crt = content.getComponent<RectTransform>();
    // Stretched across the top edge of the view with the pivot at the top, so the content takes
    // the view's width and grows downwards as the fitter sets its height. The position from
    // element() was measured from the centre and is reset for these anchors.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->anchoredPosition = {0, 0};
    crt->sizeDelta = {0, 0};
    auto& group = content.addComponent<VerticalLayoutGroup>();
    group.padding = {.left = 5, .right = 5, .top = 10, .bottom = 10};
    group.spacing = 4;
    group.childForceExpandHeight = false;
    content.addComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 4; ++i) {
        auto& row = element("Row" + std::to_string(i), {0, 0}, {50, 50}, &content);
        // The preferred height wins over the 50 px given to element(), since the group lays out
        // the rows and doesn't stretch their height.
        row.addComponent<LayoutElement>().preferredHeight = 30;
        rows.push_back(row.getComponent<RectTransform>());
    }
    rows[2]->gameObject().setActive(false);  // inactive rows take no space
    auto& scroll = view.addComponent<ScrollRect>();
    scroll.content = crt;
    std::vector<float> positions;
    scroll.onValueChanged.addListener([&](glm::vec2 p) { positions.push_back(p.y); });

    // Lays everything out without a step, so the rectangles read below are current.
    forceRebuildLayoutImmediate(*view.getComponent<RectTransform>());
    // 10 + 3 rows of 30 + 2 gaps of 4 + 10.
    EXPECT_FLOAT_EQ(crt->canvasRect().height(), 118.0f);
    // The last row is checked directly against the second, because the inactive third row leaves
    // neither a slot nor a gap. The view spans x 300 to 500 and y 250 to 350, so 5 px of padding
    // on each side gives rows 190 px wide from x 305.
    ui::Rect top = rows[0]->canvasRect(), second = rows[1]->canvasRect(), last = rows[3]->canvasRect();
    EXPECT_FLOAT_EQ(top.max.y, 350.0f - 10.0f);
    EXPECT_FLOAT_EQ(top.height(), 30.0f);
    EXPECT_FLOAT_EQ(top.width(), 190.0f);
    EXPECT_FLOAT_EQ(top.min.x, 305.0f);
    EXPECT_FLOAT_EQ(second.max.y, top.min.y - 4.0f);
    EXPECT_FLOAT_EQ(last.max.y, second.min.y - 4.0f);

    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1.0f);
    // Position 1 is the top and 0 the bottom. The content is 118 px in a view of 100 px, so the
    // whole travel is 18 px, and 0 puts the content's bottom on the view's at y 250.
    scroll.setVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(crt->canvasRect().min.y, 250.0f);
    scroll.setVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.5f, 1e-5f);
    // Dragging up by 100 px moves the content up until its bottom meets the viewport's.
    ui->queuePointerDown(kDriverPointerBase, {400, 300});
    ui->queuePointerMove(kDriverPointerBase, {400, 400});
    ui->queuePointerUp(kDriverPointerBase, {400, 400});
    step();
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0.0f);
    // The two setters give the first two entries. The drag may report more than once, so only its
    // last entry is checked.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_FLOAT_EQ(positions[0], 0.0f);
    EXPECT_NEAR(positions[1], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(positions.back(), 0.0f);
}

TEST_F(WidgetTest, TextWrapsAutoSizesAndStripsMarkupOnlyWhenRich) {
    auto& t = element("Name", {400, 300}, {100, 60}, nullptr, false).addComponent<Text>();
    t.fontSize = 20;  // 10 px per code point, 24 px per line: 10 per line in 100 px
    t.text = "um dois tres quatro";
    // "um dois tres" has 12 code points and "tres quatro" has 11, both over 10, so each break
    // falls at a space. Three lines of 24 px make the 72 px below.
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"um dois", "tres", "quatro"}));
    EXPECT_FLOAT_EQ(t.preferredHeight(), 72.0f);
    t.enableAutoSizing = true;
    t.fontSizeMin = 15;
    // The maximum lies above 20, so a result under 20 comes from fitting the box and not from this
    // cap.
    t.fontSizeMax = 22;
    EXPECT_LT(t.fontSizeUsed(), 20.0f);  // three lines at 20 do not fit in 60 px
    EXPECT_GE(t.fontSizeUsed(), 15.0f);

    t.text = "<b>Olá</b> <color=#FF0000>mundo</color>";
    EXPECT_EQ(t.displayText(), "Olá mundo");
    auto runs = t.runs();
    // The plain space between the two tagged words is a run of its own, so the coloured word is at
    // index 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[2].bold);
    ASSERT_TRUE(runs[2].color.has_value());
    EXPECT_FLOAT_EQ(runs[2].color->r, 1.0f);
    t.richText = false;
    EXPECT_EQ(t.displayText(), t.text);
}

TEST_F(WidgetTest, ColorPickerReportsEverySetIncludingTheStartingColour) {
    auto& p = element("Picker", {400, 300}, {200, 200}).addComponent<ColorPicker>();
    p.startingColor = Color::red;
    std::vector<Color> seen;
    // Subscribed before the first step, in which the starting colour is reported. A later
    // subscription would miss that entry.
    p.onColorChanged.subscribe([&](Color c) { seen.push_back(c); });
    step();
    p.setColor(Color::blue);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Color::red);
    EXPECT_EQ(seen[1], Color::blue);
    // Full saturation at the left edge is red.
    ui->queuePointerDown(kDriverPointerBase, {300, 399});
    // The press alone picks a colour, with no release. The picker spans y 200 to 400, so 399 is
    // 199/200 of the way up, just short of the top, and green gets a wider tolerance than red.
    step();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[2].r, 1.0f, 1e-3f);
    EXPECT_NEAR(seen[2].g, 0.0f, 0.02f);
}

}  // namespace
