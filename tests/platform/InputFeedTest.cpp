/*
 * Builds SDL events by hand, passes them through InputFeed and checks what engine::Input reports,
 * so no window or device is needed. Events go in with send(), and frame() then publishes the
 * gathered state and opens a new input frame. Edges, pointer positions and touches are read after
 * frame(), while stick axes and the window flags in FeedResult are checked straight after send().
 * The last test covers FramePacer, which works from times passed in and so needs no real waiting.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/InputFeed.h"
#include "platform/Window.h"

namespace {

using engine::Key;
using engine::TouchPhase;

SDL_Event keyEvent(Uint32 type, SDL_Scancode code, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, with y growing downwards.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The 800 by 600 window is the basis of the pixel values expected below. One result is shared by
// the sends of a test and is not cleared between them, so a flag once set can still be seen later.
struct Feed : testing::Test {
    engine::Input input;
    platform::InputFeed feed;
    platform::FeedResult result;
    Feed() { feed.setWindowSize({800, 600}); }
    void send(const SDL_Event& e) { feed.feed(e, input, result); }
    // The order matters: publish() hands over what the events gathered, then beginFrame() makes it
    // the current frame. Calling it with no new events moves phases and edges on by one frame.
    void frame() {
        feed.publish(input);
        input.beginFrame();
    }
};

TEST(InputFeedKeys, ScancodeTable) {
    struct Case {
        SDL_Scancode code;
        std::optional<Key> key;
    };
    // SDL orders the digit codes 1 to 9 and then 0, so zero gets a row of its own. Two scancodes
    // may share one key, as both Enter keys do, and a code without a mapping gives nullopt.
    const Case cases[] = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_RETURN, Key::Return},
        {SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},
        {SDL_SCANCODE_RIGHT, Key::RightArrow},
        {SDL_SCANCODE_CAPSLOCK, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::keyFromScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
}

TEST_F(Feed, KeysGiveEdgesRepeatsAreIgnoredAndAltReturnTogglesFullScreen) {
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::W));
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, 0, 1));  // auto-repeat
    frame();
    EXPECT_FALSE(input.getKeyDown(Key::W));
    EXPECT_TRUE(input.getKey(Key::W));
    send(keyEvent(SDL_KEYUP, SDL_SCANCODE_W));
    frame();
    EXPECT_TRUE(input.getKeyUp(Key::W));
    // The flag is checked before Alt+Return is sent, which shows that ordinary keys leave it
    // alone.
    EXPECT_FALSE(result.toggleFullScreen);
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT));
    EXPECT_TRUE(result.toggleFullScreen);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text has characters of more than one byte, so it must pass through as UTF-8 and not byte
    // by byte as letters.
    std::strcpy(text.text.text, "ção");
    send(text);
    frame();
    EXPECT_EQ(input.textThisFrame(), "ção");
}

TEST_F(Feed, MouseUsesABottomLeftOriginAndIgnoresTouchEmulation) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    send(move);
    frame();  // positions apply at the start of the frame
    // SDL counts y from the top, so 50 becomes 600 - 50 = 550.
    EXPECT_EQ(input.mousePosition(), glm::vec2(100, 550));
    // SDL also reports touches as mouse events under this id. Accepting them would count one
    // finger twice, and x moves to 700 so that a leak would show.
    move.motion.which = SDL_TOUCH_MOUSEID;
    move.motion.x = 700;
    send(move);
    frame();
    EXPECT_EQ(input.mousePosition(), glm::vec2(100, 550));

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 10;
    // A button event carries a position too, and it must move the pointer without a motion event:
    // y 600 is the bottom edge, 600 - 600 = 0.
    down.button.y = 600;
    send(down);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -2.0f;
    // A flipped wheel reports its values with the opposite sign, so -2 has to come out as +2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    send(wheel);
    frame();
    EXPECT_TRUE(input.getMouseButtonDown(1));
    EXPECT_EQ(input.mousePosition(), glm::vec2(10, 0));
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0, 2));

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 400;
    resize.window.data2 = 300;
    send(resize);
    EXPECT_TRUE(result.resized);
    // Back to a real mouse id, so the event counts again. Its y is still 50, and with the new
    // height of 300 it gives 300 - 50 = 250.
    move.motion.which = 0;
    send(move);
    frame();
    EXPECT_EQ(input.mousePosition().y, 250.0f);
}

TEST_F(Feed, TouchPhasesAcrossFrames) {
    send(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    // 0.5 * 800 = 400, and 600 - 0.25 * 600 = 450. SDL's id 77 is replaced by a small id that
    // starts at 0.
    EXPECT_EQ(input.touch(0).position, glm::vec2(400, 450));
    EXPECT_EQ(input.touch(0).fingerId, 0);

    frame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);

    send(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));
    send(finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f));
    send(finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f));
    frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    // The first move is (0, -150) and the second (200, 0). Keeping just the latest would lose the
    // vertical part.
    EXPECT_EQ(input.touch(0).deltaPosition, glm::vec2(200, -150));  // both moves summed
    EXPECT_EQ(input.touch(1).fingerId, 1);

    send(finger(SDL_FINGERUP, 77, 0.75f, 0.5f));
    frame();
    // An ended touch stays in the list for one frame so the game can see it. After that the other
    // finger moves up to index 0 but keeps id 1, so index and fingerId must not be mixed up.
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).fingerId, 1);

    // A new finger takes the lowest free id again.
    send(finger(SDL_FINGERDOWN, 90, 0.2f, 0.2f));
    frame();
    EXPECT_EQ(input.touch(1).fingerId, 0);
}

// Both events arrive before a single frame. The release has to be held back for one frame, or
// Ended would overwrite Began and the tap would be missed.
TEST_F(Feed, TapWithinOneFrameIsSeenBeganThenEnded) {
    send(finger(SDL_FINGERDOWN, 5, 0.1f, 0.9f));
    send(finger(SDL_FINGERUP, 5, 0.1f, 0.9f));
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input.touchCount(), 0);
    send(finger(SDL_FINGERUP, 99, 0.0f, 0.0f));  // unknown finger: ignored
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(Feed, ControllerStickDeadZoneAndButtons) {
    struct Case {
        Uint8 axis;
        Sint16 value;
        const char* name;
        float expected;
    };
    // The last row fits a dead zone of 0.15 with the rest stretched to the full range: (0.575 -
    // 0.15) / 0.85 = 0.5. The value 3000 is about 0.09 and falls inside it. SDL's stick y is
    // negative upwards, so the sign is turned for Vertical.
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, "Horizontal", 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, "Horizontal", -1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 3000, "Horizontal", 0.0f},  // inside the dead zone
        {SDL_CONTROLLER_AXIS_LEFTY, -32767, "Vertical", 1.0f},  // stick pushed up
        {SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(0.575f * 32767), "Vertical", -0.5f},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = c.axis;
        e.caxis.value = c.value;
        send(e);
        EXPECT_NEAR(input.axis(c.name), c.expected, 1e-3f) << c.name << " " << c.value;
    }
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    send(b);
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Space));
}

// Slots follow from the previous slot and not from the current time, so small delays do not add
// up: 25, 45, then 65 ms. At 500 ms the slot at 85 ms is long past, so the schedule starts again
// from now. A rate of 0 means no waiting.
TEST(FramePacer, WaitsForTheNextSlotAndRestartsWhenLate) {
    platform::FramePacer pacer(50);                         // 20 ms frames
    EXPECT_NEAR(pacer.waitAfterFrame(0.005), 0.020, 1e-9);  // first frame: 20 ms from now
    EXPECT_NEAR(pacer.waitAfterFrame(0.030), 0.015, 1e-9);  // slot at 45 ms
    EXPECT_NEAR(pacer.waitAfterFrame(0.050), 0.015, 1e-9);  // 5 ms late: the next slot still holds
    EXPECT_NEAR(pacer.waitAfterFrame(0.500), 0.020, 1e-9);  // far behind: no burst of frames
    pacer.setTargetFrameRate(0);
    EXPECT_EQ(pacer.waitAfterFrame(1.0), 0.0);
}

}  // namespace
