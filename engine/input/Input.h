#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// clang-format off
enum class Key : uint16_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace, Delete,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Mouse0, Mouse1, Mouse2,
    Count
};
// clang-format on

// "W", "Space", "LeftShift", "F7", "Return", "Escape", "0".."9" (also "Alpha0"), "Mouse0".
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);
// Numeric key codes: letters are lower-case ASCII, digits ASCII, Backspace 8, Tab 9, Return 13,
// Escape 27, Space 32, Delete 127, arrows Up 273 Down 274 Right 275 Left 276, F1..F12 282..293,
// RightShift 303, LeftShift 304, RightControl 305, LeftControl 306, RightAlt 307, LeftAlt 308,
// Mouse0..2 323..325.
int keyCode(Key key);
std::optional<Key> keyFromCode(int code);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton : uint8_t {
    South,
    East,
    West,
    North,
    LeftShoulder,
    RightShoulder,
    LeftStickPress,
    RightStickPress,
    Start,
    Select,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// Device families for "last used" bookkeeping.
enum class InputDevice : uint8_t { KeyboardMouse, Gamepad, Touch, Count };

// Input state of one World, sampled once at the start of each frame (World::step calls
// beginFrame before any physics step). Devices (the window, scripts, tests) queue events on the
// event side; the frame side reads that frame's state, unchanged for all of the frame's updates
// and physics steps.
//
// Physics-step code reads getKeyDownInStep: a press is latched at the frame start and is true in
// exactly one physics step (the first that ends after it), so it is neither lost in a frame
// without a step nor seen twice in a frame with two. The latch and the smoothed axes are driven
// by InputSystem (engine/input/InputSystem.h); without it the latch never clears and axis() reads
// the raw value.
class Input {
public:
    // ---- Event side ----
    void pressKey(Key key);
    void releaseKey(Key key);
    void setAxis(std::string_view name, float value);  // extra raw axis source, e.g. "Horizontal"
    void setMousePosition(glm::vec2 p);
    void addMouseScroll(glm::vec2 d);
    // Replaces the touch list as it stands (phases given by the caller).
    void setTouches(std::vector<Touch> touches);
    // Touch events; the frame side derives phases and deltas from them.
    void touchDown(int fingerId, glm::vec2 position);
    void touchMove(int fingerId, glm::vec2 position);
    void touchUp(int fingerId);
    void touchCancel(int fingerId);
    void typeText(std::string_view utf8) { pendingText_ += utf8; }
    void setGamepadConnected(bool connected) { gamepadConnected_ = connected; }
    void setGamepadButton(GamepadButton button, bool down);
    void setGamepadAxis(GamepadAxis axis, float value);  // sticks -1..1 (y up), triggers 0..1

    // ---- Frame side ----
    void beginFrame();
    bool getKey(Key key) const { return held_[index(key)]; }
    bool getKeyDown(Key key) const { return down_[index(key)]; }
    bool getKeyUp(Key key) const { return up_[index(key)]; }
    bool getKey(int code) const;
    bool getKeyDown(int code) const;
    bool getKeyUp(int code) const;
    // Pressed since the previous physics step (see the class comment).
    bool getKeyDownInStep(Key key) const { return stepLatch_[index(key)]; }
    bool anyKey() const;
    bool anyKeyDown() const;
    // Legacy named axes: "Horizontal" (A/D, left/right arrows, stick x), "Vertical" (W/S,
    // up/down arrows, stick y), plus values given to setAxis. Raw: -1, 0 or 1 from keys, or the
    // stick. Smoothed: moves 3/s toward the raw value, snaps to 0 on reversal, dead zone 0.001.
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;
    // Legacy named buttons: "Jump" (Space), "Fire1" (Left Control, left mouse button).
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool getMouseButton(int button) const { return getKey(mouseKey(button)); }
    bool getMouseButtonDown(int button) const { return getKeyDown(mouseKey(button)); }
    bool getMouseButtonUp(int button) const { return getKeyUp(mouseKey(button)); }
    glm::vec2 mousePosition() const { return mousePosition_; }
    glm::vec2 mouseDelta() const { return mouseDelta_; }
    glm::vec2 mouseScrollDelta() const { return scroll_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const Touch* touchById(int fingerId) const;
    const std::vector<Touch>& touches() const { return touches_; }
    const std::string& textThisFrame() const { return text_; }
    bool gamepadConnected() const { return gamepadConnected_; }
    bool gamepadButton(GamepadButton b) const { return padHeld_[static_cast<size_t>(b)]; }
    bool gamepadButtonDown(GamepadButton b) const { return padDown_[static_cast<size_t>(b)]; }
    bool gamepadButtonUp(GamepadButton b) const { return padUp_[static_cast<size_t>(b)]; }
    float gamepadAxis(GamepadAxis a) const { return padAxes_[static_cast<size_t>(a)]; }
    // Whether the device family produced input in this frame, and the time it last did (the
    // time given to stampDevices; -1 before any).
    bool deviceUsedThisFrame(InputDevice d) const { return usedThisFrame_[static_cast<size_t>(d)]; }
    double lastInputTime(InputDevice d) const { return lastInput_[static_cast<size_t>(d)]; }
    // The family with the latest input time (KeyboardMouse when none).
    InputDevice lastDevice() const;

    // ---- Driven by InputSystem ----
    void updateSmoothing(float dt);
    void endPhysicsStep() { stepLatch_.fill(false); }
    void stampDevices(double now);

private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static Key mouseKey(int button) {
        return button == 0 ? Key::Mouse0 : button == 1 ? Key::Mouse1 : Key::Mouse2;
    }
    float keyAxis(std::string_view name) const;
    struct PendingTouch {
        glm::vec2 position{0.0f};
        bool ended = false;
        bool canceled = false;
        bool isNew = true;
    };
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    static constexpr size_t kPad = static_cast<size_t>(GamepadButton::Count);
    static constexpr size_t kDevices = static_cast<size_t>(InputDevice::Count);
    std::array<bool, kKeys> held_{}, down_{}, up_{};
    std::array<bool, kKeys> pendingDown_{}, pendingUp_{}, pendingHeld_{};
    std::array<bool, kKeys> stepLatch_{};
    std::array<bool, kPad> padHeld_{}, padDown_{}, padUp_{}, padPendingHeld_{}, padPendingDown_{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> padAxes_{}, padPendingAxes_{};
    bool gamepadConnected_ = false;
    std::unordered_map<std::string, float> axes_;
    std::map<std::string, float, std::less<>> smoothed_;
    bool smoothingDriven_ = false;
    glm::vec2 mousePosition_{0.0f}, pendingMouse_{0.0f}, mouseDelta_{0.0f};
    bool mouseMoved_ = false;
    glm::vec2 scroll_{0.0f}, pendingScroll_{0.0f};
    std::vector<Touch> touches_;
    std::map<int, PendingTouch> pendingTouches_;
    bool manualTouches_ = false;
    std::string text_, pendingText_;
    std::array<bool, kDevices> usedThisFrame_{}, pendingUsed_{};
    std::array<double, kDevices> lastInput_{-1.0, -1.0, -1.0};
};

}  // namespace engine
