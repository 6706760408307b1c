#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A menu that opens a panel when its button is clicked, as content wires it.
const char* kMenu = R"({
  "objects": [{
    "name": "Canvas",
    "components": [{"type": "RectTransform"}, {"type": "Canvas"},
                   {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                                       "referenceResolution": [1600, 1200]}}],
    "children": [
      {"name": "Main", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
       "children": [
         {"name": "Play", "components": [
            {"type": "RectTransform", "fields": {"anchoredPosition": [0, -200], "sizeDelta": [300, 80]}},
            {"type": "Image"},
            {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Options", "method": "SetActive", "argument": true}]}}]}
       ]},
      {"name": "Options", "active": false, "components": [
         {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
         {"type": "Image"}]}
    ]
  }]
})";

// Developer panel with host/stop buttons, drawn every pass.
struct NetPanel : Component {
    bool running = false;
    std::string code;
    void onGui() override {
        Gui& g = uiSystem(world()).gui();
        g.beginArea(ui::Rect{{10, 10}, {310, 310}});
        if (!running) {
            if (g.button("Host")) running = true;
        } else {
            g.label("Running");
            g.enabled = !code.empty();
            if (g.button("Stop")) running = false;
            g.enabled = true;
        }
        g.setNextControlName("code");
        code = g.textField(code, 6);
        g.endArea();
    }
};

class ScriptTest : public UiFixture {};

TEST_F(ScriptTest, ScriptClicksAButtonByNameThroughTheScaledCanvas) {
    ASSERT_TRUE(world->scenes().loadSceneFromJson(nlohmann::json::parse(kMenu), "Menu"));
    world->step();
    GameObject* options = world->find("Options");
    EXPECT_EQ(options, nullptr);  // inactive objects are not found
    // 800x600 against 1600x1200: canvas units are half a pixel.
    auto point = screenPointOf(*world, *world->find("Main/Play"));
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(*point, glm::vec2(400, 200));
    ASSERT_TRUE(click(*world, "Main/Play"));
    world->step();
    ASSERT_NE(world->find("Options"), nullptr);
    // The opened panel now covers the button.
    EXPECT_EQ(ui->raycast(*point), world->find("Options"));
}

TEST_F(ScriptTest, ImmediatePanelIsDrivableByText) {
    auto& panel = world->createObject("Panel").addComponent<NetPanel>();
    step();
    ASSERT_NE(ui->gui().find("Host"), nullptr);
    EXPECT_EQ(ui->gui().find("Host")->rect.min, glm::vec2(10, 10));
    guiClick(*world, "Host");
    step();
    EXPECT_TRUE(panel.running);
    step();
    const Gui::Control* stop = ui->gui().find("Stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->enabled);
    guiClick(*world, "Stop");  // disabled: refused
    guiText(*world, "code", "ABCDEFGH");
    step();
    EXPECT_TRUE(panel.running);
    EXPECT_EQ(panel.code, "ABCDEF");
    // The mouse clicks it too (top-left origin in the panel, bottom-left for the mouse).
    const Gui::Control* s = ui->gui().find("Stop");
    ASSERT_NE(s, nullptr);
    glm::vec2 at{s->rect.center().x, 600.0f - s->rect.center().y};
    input().setMousePosition(at);
    input().pressKey(Key::Mouse0);
    step();
    input().releaseKey(Key::Mouse0);
    step();
    EXPECT_FALSE(panel.running);
}

}  // namespace
