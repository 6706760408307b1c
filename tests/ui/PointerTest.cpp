#include <vector>

#include "UiFixture.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Records the pointer events it gets, like the game's hold buttons.
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IPointerEnterHandler,
                  IPointerExitHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    std::vector<std::string> log;
    bool isPressed = false;
    void onPointerDown(PointerEventData& e) override {
        isPressed = true;
        log.push_back("down" + std::to_string(e.pointerId));
    }
    void onPointerUp(PointerEventData& e) override {
        isPressed = false;
        log.push_back("up" + std::to_string(e.pointerId));
    }
    void onPointerClick(PointerEventData&) override { log.push_back("click"); }
    void onPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void onPointerExit(PointerEventData& e) override { log.push_back("exit" + std::to_string(e.pointerId)); }
    void onBeginDrag(PointerEventData&) override { log.push_back("begindrag"); }
    void onDrag(PointerEventData&) override { log.push_back("drag"); }
    void onEndDrag(PointerEventData&) override { log.push_back("enddrag"); }
};

// Only down/up, as the hold buttons use.
struct Hold : Component, IPointerDownHandler, IPointerUpHandler {
    bool isPressed = false;
    void onPointerDown(PointerEventData&) override { isPressed = true; }
    void onPointerUp(PointerEventData&) override { isPressed = false; }
};

class PointerTest : public UiFixture {};

TEST_F(PointerTest, TopmostInDrawOrderTakesThePressAndEventsBubbleToTheNearestHandler) {
    auto& back = element("Back", {400, 300}, {200, 200});
    auto& front = element("Front", {400, 300}, {100, 100});      // later sibling: drawn on top
    auto& icon = element("Icon", {400, 300}, {20, 20}, &front);  // child without handlers
    auto& b = back.addComponent<Recorder>();
    auto& f = front.addComponent<Recorder>();

    EXPECT_EQ(ui->raycast({400, 300}), &icon);
    EXPECT_EQ(ui->raycast({320, 300}), &back);
    EXPECT_EQ(ui->raycast({10, 10}), nullptr);

    ui->queuePointerDown(kDriverPointerBase, {400, 300});
    ui->queuePointerUp(kDriverPointerBase, {400, 300});
    step();
    EXPECT_EQ(f.log, (std::vector<std::string>{"enter", "down1000", "up1000", "click", "exit1000"}));
    // Back lies under Front and is not its ancestor: it gets nothing.
    EXPECT_EQ(b.log, std::vector<std::string>{});

    // Moving the sibling order puts Back on top.
    back.transform().setAsLastSibling();
    EXPECT_EQ(ui->raycast({400, 300}), &back);
    (void)icon;
}

TEST_F(PointerTest, CanvasGroupsBlockHitsAndGateInteraction) {
    auto& under = element("Under", {400, 300}, {200, 200});
    auto& panel = element("Panel", {400, 300}, {200, 200}, nullptr, false);
    auto& button = element("Button", {400, 300}, {100, 50}, &panel);
    auto& btn = button.addComponent<Button>();
    auto& group = panel.addComponent<CanvasGroup>();
    int clicks = 0;
    btn.onClick.addListener([&] { ++clicks; });

    struct Case {
        bool blocks, interactable;
        GameObject* hit;
        int clicks;
    };
    const Case cases[] = {
        {true, true, &button, 1},
        {true, false, &button, 0},  // hit but refuses the click
        {false, true, &under, 0},   // passes through to what lies below
    };
    for (const auto& c : cases) {
        group.blocksRaycasts = c.blocks;
        group.interactable = c.interactable;
        clicks = 0;
        EXPECT_EQ(ui->raycast({400, 300}), c.hit);
        ui->queuePointerDown(kDriverPointerBase, {400, 300});
        ui->queuePointerUp(kDriverPointerBase, {400, 300});
        step();
        EXPECT_EQ(clicks, c.clicks) << c.blocks << c.interactable;
        EXPECT_EQ(btn.isInteractable(), c.interactable);
    }
    // An ignoreParentGroups group below restores interaction.
    group.blocksRaycasts = true;
    group.interactable = false;
    button.addComponent<CanvasGroup>().ignoreParentGroups = true;
    EXPECT_TRUE(btn.isInteractable());
    // A disabled canvas takes no hits.
    canvas->setEnabled(false);
    EXPECT_EQ(ui->raycast({400, 300}), nullptr);
}

TEST_F(PointerTest, DragPastTheThresholdCancelsTheClick) {
    auto& go = element("Area", {400, 300}, {300, 300});
    auto& r = go.addComponent<Recorder>();
    int id = kDriverPointerBase;
    ui->queuePointerDown(id, {400, 300});
    ui->queuePointerMove(id, {405, 300});  // under the threshold: no drag
    ui->queuePointerUp(id, {405, 300});
    step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"enter", "down1000", "up1000", "click", "exit1000"}));

    r.log.clear();
    ui->queuePointerDown(id, {400, 300});
    ui->queuePointerMove(id, {430, 300});
    ui->queuePointerMove(id, {450, 300});
    ui->queuePointerUp(id, {450, 300});
    step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"enter", "down1000", "begindrag", "drag", "drag", "up1000",
                                               "enddrag", "exit1000"}));
}

TEST_F(PointerTest, ReleasingOffTheElementIsNoClickAndTheMouseKeepsHovering) {
    auto& go = element("B", {400, 300}, {100, 100});
    auto& r = go.addComponent<Recorder>();
    input().setMousePosition({400, 300});
    input().pressKey(Key::Mouse0);
    step();
    EXPECT_TRUE(ui->isPointerOverUi());
    input().setMousePosition({700, 500});
    input().releaseKey(Key::Mouse0);
    step();
    EXPECT_FALSE(ui->isPointerOverUi());
    // It left while held; the move also began a drag, which ends on release; no click.
    EXPECT_EQ(r.log, (std::vector<std::string>{"enter", "down-1", "exit-1", "begindrag", "drag", "up-1",
                                               "enddrag"}));
}

TEST_F(PointerTest, TwoTouchesHoldTwoButtonsIndependently) {
    auto& a = element("Accelerate", {100, 100}, {80, 80}).addComponent<Hold>();
    auto& b = element("Brake", {700, 100}, {80, 80}).addComponent<Hold>();
    input().touchDown(0, {100, 100});
    step();
    input().touchDown(1, {700, 100});
    step();
    EXPECT_TRUE(a.isPressed);
    EXPECT_TRUE(b.isPressed);
    EXPECT_TRUE(ui->isPointerOverUi(0));
    EXPECT_TRUE(ui->isPointerOverUi(1));
    EXPECT_FALSE(ui->isPointerOverUi(2));

    input().touchUp(0);
    step();
    EXPECT_FALSE(a.isPressed);
    EXPECT_TRUE(b.isPressed);
    EXPECT_FALSE(ui->isPointerOverUi(0));
    input().touchMove(1, {710, 110});  // moving inside keeps it held
    step();
    EXPECT_TRUE(b.isPressed);
    input().touchCancel(1);
    step();
    EXPECT_FALSE(b.isPressed);
}

TEST_F(PointerTest, FingerSlidingOffRaisesExitWhileHeld) {
    struct Shot : Component, IPointerDownHandler, IPointerUpHandler, IPointerExitHandler {
        std::vector<std::string> log;
        void onPointerDown(PointerEventData&) override { log.push_back("down"); }
        void onPointerUp(PointerEventData&) override { log.push_back("up"); }
        void onPointerExit(PointerEventData&) override { log.push_back("exit"); }
    };
    auto& r = element("Shot", {200, 200}, {100, 100}).addComponent<Shot>();
    input().touchDown(3, {200, 200});
    step();
    input().touchMove(3, {600, 500});
    step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"down", "exit"}));
    input().touchUp(3);
    step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"down", "exit", "up"}));
}

TEST_F(PointerTest, MasksClipHitsOutsideTheirRectangle) {
    auto& viewport = element("Viewport", {400, 300}, {200, 100});
    viewport.getComponent<Image>()->raycastTarget = false;
    viewport.addComponent<RectMask2D>();
    auto& row = element("Row", {400, 380}, {200, 40}, &viewport);  // above the viewport
    EXPECT_EQ(ui->raycast({400, 380}), nullptr);
    row.getComponent<RectTransform>()->anchoredPosition.y = 0.0f;
    EXPECT_EQ(ui->raycast({400, 300}), &row);
}

TEST_F(PointerTest, WorldSpaceCanvasIsHitThroughTheCamera) {
    auto& wc = world->createObject("Plate");
    auto& wrt = wc.addComponent<RectTransform>();
    wrt.sizeDelta = {2.0f, 1.0f};
    auto& c = wc.addComponent<Canvas>();
    c.renderMode = RenderMode::WorldSpace;
    wc.transform().setPosition({0.0f, 0.0f, 10.0f});
    auto& label = world->createObject("Label", &wc.transform());
    auto& lrt = label.addComponent<RectTransform>();
    lrt.anchorMin = {0, 0};
    lrt.anchorMax = {1, 1};
    lrt.sizeDelta = {0, 0};
    label.addComponent<Image>();

    // No camera yet: nothing sees it.
    EXPECT_EQ(ui->raycast({400, 300}), nullptr);
    CameraView cam = perspectiveView({0, 0, 0}, glm::quat(1, 0, 0, 0), 60.0f, {800, 600});
    ui->setMainCamera(cam);
    EXPECT_EQ(ui->raycast({400, 300}), &label);
    glm::vec3 right = cam.worldToScreen({0.9f, 0.0f, 10.0f});
    EXPECT_GT(right.x, 400.0f);
    EXPECT_NEAR(right.z, 10.0f, 1e-3f);
    EXPECT_EQ(ui->raycast({right.x, right.y}), &label);
    glm::vec3 outside = cam.worldToScreen({1.5f, 0.0f, 10.0f});
    EXPECT_EQ(ui->raycast({outside.x, outside.y}), nullptr);
    EXPECT_TRUE(lrt.containsScreenPoint({right.x, right.y}, &cam));

    // Switched to overlay at run time, the stretched label covers the whole screen.
    c.renderMode = RenderMode::ScreenSpaceOverlay;
    EXPECT_EQ(ui->raycast({5, 5}), &label);
}

}  // namespace
