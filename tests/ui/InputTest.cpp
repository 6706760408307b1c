#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/input/ActionMap.h"
#include "engine/ui/Controls.h"
#include "engine/ui/UiDriver.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Counts key reads per frame phase and per physics step.
struct KeyProbe : Component {
    std::vector<int> stepHits;  // per physics step: 1 when the per-step read was true
    std::vector<int> frameHits;
    void fixedUpdate() override {
        stepHits.push_back(world().input().getKeyDownInStep(Key::Space) ? 1 : 0);
        frameInStep += world().input().getKeyDown(Key::Space) ? 1 : 0;
    }
    void update() override { frameHits.push_back(world().input().getKeyDown(Key::Space) ? 1 : 0); }
    int frameInStep = 0;
};

class InputTest : public UiFixture {};

TEST_F(InputTest, KeyPressIsSeenInExactlyOneStepWhateverTheFrameLength) {
    auto& probe = world->createObject("Probe").addComponent<KeyProbe>();
    world->time().setFixedDeltaTime(0.02f);
    // A press in a frame without a physics step is kept for the next step.
    input().pressKey(Key::Space);
    world->step(0.01f);  // no step (0.01 < 0.02)
    EXPECT_TRUE(probe.stepHits.empty());
    EXPECT_EQ(probe.frameHits, std::vector<int>{1});
    world->step(0.01f);  // one step, the press is still latched
    EXPECT_EQ(probe.stepHits, std::vector<int>{1});
    world->step(0.02f);
    EXPECT_EQ(probe.stepHits, (std::vector<int>{1, 0}));

    // A frame with two steps: the per-frame flag holds in both, the latch in the first only.
    probe.stepHits.clear();
    probe.frameInStep = 0;
    input().releaseKey(Key::Space);
    world->step(0.02f);
    input().pressKey(Key::Space);
    probe.stepHits.clear();
    world->step(0.04f);
    EXPECT_EQ(probe.stepHits, (std::vector<int>{1, 0}));
    EXPECT_EQ(probe.frameInStep, 2);
    EXPECT_TRUE(input().getKey(32));
    EXPECT_EQ(keyCode(Key::LeftShift), 304);
    EXPECT_EQ(keyFromCode('w'), Key::W);
}

TEST_F(InputTest, TapWithinOneFrameIsDownThenUp) {
    input().pressKey(Key::E);
    input().releaseKey(Key::E);
    step();
    EXPECT_TRUE(input().getKeyDown(Key::E));
    EXPECT_TRUE(input().getKey(Key::E));
    step();
    EXPECT_TRUE(input().getKeyUp(Key::E));
    EXPECT_FALSE(input().getKey(Key::E));
    step();
    EXPECT_FALSE(input().getKeyUp(Key::E));
}

TEST_F(InputTest, LegacyAxesSmoothTowardTheKeysAndSnapOnReversal) {
    input().pressKey(Key::D);
    step(10);  // 10 frames of 1/60 s at 3 per second
    EXPECT_NEAR(input().axis("Horizontal"), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(input().axisRaw("Horizontal"), 1.0f);
    input().releaseKey(Key::D);
    input().pressKey(Key::A);
    step();
    EXPECT_NEAR(input().axis("Horizontal"), -0.05f, 1e-4f);  // snapped to 0, then one frame left
    EXPECT_FLOAT_EQ(input().axisRaw("Horizontal"), -1.0f);
    input().releaseKey(Key::A);
    step(60);
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0.0f);
    input().setGamepadAxis(GamepadAxis::LeftY, 0.4f);
    step();
    EXPECT_FLOAT_EQ(input().axisRaw("Vertical"), 0.4f);
    input().pressKey(Key::LeftControl);
    step();
    EXPECT_TRUE(input().getButtonDown("Fire1"));
    EXPECT_FALSE(input().getButton("Jump"));
}

TEST_F(InputTest, TouchPhasesFollowTheEvents) {
    input().touchDown(7, {10, 10});
    step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Began);
    step();
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Stationary);
    input().touchMove(7, {15, 12});
    step();
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input().touch(0).deltaPosition, glm::vec2(5, 2));
    input().touchUp(7);
    step();
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Ended);
    step();
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(InputTest, ActionMapRaisesStartedPerformedCancelledInOrder) {
    InputActionMap& map = inputSystem(*world).actionMap("Player");
    for (const char* name :
         {"Move", "Look", "Jump", "Fire", "Aim", "Run", "Punch", "Roll", "Prone", "Crouch", "Reload",
          "Interact", "Pickup", "Open Inventory", "Next", "Previous", "Mouse Position", "Slot1", "Slot10"})
        EXPECT_NE(map.find(name), nullptr) << name;
    std::vector<std::string> log;
    auto record = [&](InputAction& a) {
        a.started.subscribe([&](const ActionContext& c) { log.push_back(c.action->name() + ":started"); });
        a.performed.subscribe(
            [&](const ActionContext& c) { log.push_back(c.action->name() + ":performed"); });
        a.canceled.subscribe([&](const ActionContext& c) { log.push_back(c.action->name() + ":canceled"); });
    };
    InputAction& jump = *map.find("Jump");
    InputAction& move = *map.find("Move");
    record(jump);
    record(move);
    map.enable();

    input().pressKey(Key::Space);
    step();
    EXPECT_TRUE(jump.wasPressedThisFrame());
    EXPECT_TRUE(jump.isPressed());
    step();
    EXPECT_FALSE(jump.wasPressedThisFrame());
    EXPECT_TRUE(jump.isPressed());
    input().releaseKey(Key::Space);
    step();
    EXPECT_TRUE(jump.wasReleasedThisFrame());
    EXPECT_EQ(log, (std::vector<std::string>{"Jump:started", "Jump:performed", "Jump:canceled"}));

    log.clear();
    input().pressKey(Key::W);
    step();
    input().pressKey(Key::D);
    step();
    EXPECT_NEAR(move.readVec2().x, 0.7071f, 1e-3f);
    EXPECT_NEAR(move.readVec2().y, 0.7071f, 1e-3f);
    input().releaseKey(Key::W);
    input().releaseKey(Key::D);
    step();
    EXPECT_EQ(move.readVec2(), glm::vec2(0.0f));
    EXPECT_EQ(
        log, (std::vector<std::string>{"Move:started", "Move:performed", "Move:performed", "Move:canceled"}));

    // Disabling mid-press cancels; while disabled nothing fires; a key held through enabling
    // must be released first.
    log.clear();
    input().pressKey(Key::Space);
    step();
    map.disable();
    step();
    map.enable();
    step();
    EXPECT_FALSE(jump.isPressed());
    input().releaseKey(Key::Space);
    step();
    input().pressKey(Key::Space);
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"Jump:started", "Jump:performed", "Jump:canceled",
                                             "Jump:started", "Jump:performed"}));
}

TEST_F(InputTest, ActionBindingsReadEveryDeviceAndTrackTheLastOneUsed) {
    InputActionMap& map = inputSystem(*world).actionMap("Player");
    map.enable();
    struct Case {
        const char* action;
        std::function<void(Input&)> press;
        InputDevice device;
    };
    const std::vector<Case> cases = {
        {"Fire", [](Input& in) { in.pressKey(Key::Mouse0); }, InputDevice::KeyboardMouse},
        {"Jump", [](Input& in) { in.setGamepadButton(GamepadButton::South, true); }, InputDevice::Gamepad},
        {"Fire", [](Input& in) { in.setGamepadAxis(GamepadAxis::RightTrigger, 0.9f); }, InputDevice::Gamepad},
        {"Run", [](Input& in) { in.pressKey(Key::LeftShift); }, InputDevice::KeyboardMouse},
        {"Slot1", [](Input& in) { in.pressKey(Key::Alpha1); }, InputDevice::KeyboardMouse},
        {"Slot10", [](Input& in) { in.pressKey(Key::Alpha0); }, InputDevice::KeyboardMouse},
    };
    for (const auto& c : cases) {
        Input fresh;  // start each case from rest
        c.press(input());
        step();
        InputAction* a = map.find(c.action);
        EXPECT_TRUE(a->wasPressedThisFrame()) << c.action;
        EXPECT_EQ(map.lastUsedDevice(), c.device) << c.action;
        EXPECT_EQ(input().lastDevice(), c.device) << c.action;
        // Back to rest.
        for (int k = 1; k < static_cast<int>(Key::Count); ++k) input().releaseKey(static_cast<Key>(k));
        input().setGamepadButton(GamepadButton::South, false);
        input().setGamepadAxis(GamepadAxis::RightTrigger, 0.0f);
        step(2);
    }
    input().setGamepadAxis(GamepadAxis::LeftX, -1.0f);
    step();
    EXPECT_FLOAT_EQ(map.find("Move")->readVec2().x, -1.0f);
    input().setMousePosition({120, 80});
    step();
    EXPECT_EQ(map.find("Mouse Position")->readVec2(), glm::vec2(120, 80));
    EXPECT_EQ(map.find("Look")->readVec2(), glm::vec2(120, 80));  // the mouse moved from 0,0
    step();
    EXPECT_EQ(map.find("Look")->readVec2(), glm::vec2(0, 0));
}

TEST_F(InputTest, FloatingJoystickAppearsAtTheTouchAndReportsTheOffset) {
    auto& zone = element("Floating Joystick", {200, 200}, {400, 400});
    auto& bg = element("Background", {200, 200}, {100, 100}, &zone);
    auto& handle = element("Handle", {200, 200}, {40, 40}, &bg);
    auto& stick = zone.addComponent<FloatingJoystick>();
    stick.background = bg.getComponent<RectTransform>();
    stick.handle = handle.getComponent<RectTransform>();
    stick.deadZone = 0.1f;
    step();
    EXPECT_FALSE(bg.activeSelf());

    input().touchDown(0, {100, 120});
    step();
    EXPECT_TRUE(bg.activeSelf());
    EXPECT_EQ(bg.getComponent<RectTransform>()->canvasRect().center(), glm::vec2(100, 120));
    struct Case {
        glm::vec2 to;
        glm::vec2 value;
    };
    const Case cases[] = {
        {{125, 120}, {0.5f, 0.0f}},
        {{100, 95}, {0.0f, -0.5f}},
        {{300, 120}, {1.0f, 0.0f}},  // cut at length 1
        {{103, 121}, {0.0f, 0.0f}},  // inside the dead zone
    };
    for (const auto& c : cases) {
        input().touchMove(0, c.to);
        step();
        EXPECT_NEAR(stick.horizontal(), c.value.x, 1e-4f);
        EXPECT_NEAR(stick.vertical(), c.value.y, 1e-4f);
    }
    // A second finger on the zone does not take it over.
    input().touchMove(0, {150, 120});
    input().touchDown(1, {300, 300});
    step();
    input().touchMove(1, {350, 300});
    step();
    EXPECT_NEAR(stick.horizontal(), 1.0f, 1e-4f);
    input().touchUp(0);
    step();
    EXPECT_EQ(stick.direction(), glm::vec2(0.0f));
    EXPECT_FALSE(bg.activeSelf());

    // The driver holds it at a value.
    input().touchUp(1);
    step(2);
    ASSERT_TRUE(joystick(*world, "Floating Joystick", {0.0f, 0.6f}));
    step();
    EXPECT_NEAR(stick.vertical(), 0.6f, 1e-3f);
    joystick(*world, "Floating Joystick", {0.0f, 0.0f});
    step();
    EXPECT_FLOAT_EQ(stick.vertical(), 0.0f);
}

}  // namespace
