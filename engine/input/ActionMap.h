#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/input/Input.h"

namespace engine {

// Button: pressed past 0.5, held, released. Value: a continuous value that starts when it
// leaves zero and is cancelled when it returns. PassThrough: reports every change, never starts.
enum class ActionType { Button, Value, PassThrough };
enum class ActionPhase { Disabled, Waiting, Started, Performed, Canceled };

// One control bound to an action. `path` names a control:
//   "<Keyboard>/w", "<Keyboard>/space", "<Keyboard>/leftShift", "<Keyboard>/1" (key names as
//   keyFromName reads them, case-insensitive), "<Mouse>/leftButton", "<Mouse>/rightButton",
//   "<Mouse>/middleButton", "<Mouse>/position", "<Mouse>/delta", "<Mouse>/scroll",
//   "<Gamepad>/leftStick", "<Gamepad>/rightStick", "<Gamepad>/leftTrigger",
//   "<Gamepad>/rightTrigger", "<Gamepad>/buttonSouth" (East, West, North), "<Gamepad>/start",
//   "<Gamepad>/select", "<Gamepad>/leftShoulder", "<Gamepad>/rightShoulder",
//   "<Gamepad>/leftStickPress", "<Gamepad>/rightStickPress", "<Gamepad>/dpad/up" (down, left,
//   right), "<Touchscreen>/primaryTouch/position", "<Touchscreen>/primaryTouch/delta",
//   "<Touchscreen>/primaryTouch/press".
// A 2-D composite leaves `path` empty and names four button controls.
struct InputBinding {
    std::string path;
    std::string up, down, left, right;

    static InputBinding control(std::string p) { return InputBinding{.path = std::move(p)}; }
    static InputBinding composite(std::string u, std::string d, std::string l, std::string r) {
        return InputBinding{
            .up = std::move(u), .down = std::move(d), .left = std::move(l), .right = std::move(r)};
    }
};

class InputAction;

// What a notification carries.
struct ActionContext {
    const InputAction* action = nullptr;
    ActionPhase phase = ActionPhase::Waiting;
    glm::vec2 value{0.0f};
    InputDevice device = InputDevice::KeyboardMouse;
};

class InputAction {
public:
    InputAction(std::string name, ActionType type, std::vector<InputBinding> bindings)
        : name_(std::move(name)), type_(type), bindings_(std::move(bindings)) {}

    const std::string& name() const { return name_; }
    ActionType type() const { return type_; }
    ActionPhase phase() const { return phase_; }
    bool enabled() const { return phase_ != ActionPhase::Disabled; }
    const std::vector<InputBinding>& bindings() const { return bindings_; }
    void addBinding(InputBinding b) { bindings_.push_back(std::move(b)); }

    // Enabling starts from rest; disabling cancels what is in progress (notifying) and rests.
    void enable();
    void disable();
    // Back to rest without notifications; a button still held must be released before it can
    // start again.
    void reset();

    float readFloat() const { return value_.x; }
    glm::vec2 readVec2() const { return value_; }
    bool isPressed() const { return pressed_; }
    bool wasPressedThisFrame() const { return pressedThisFrame_; }
    bool wasReleasedThisFrame() const { return releasedThisFrame_; }
    bool triggered() const { return performedThisFrame_; }
    InputDevice activeDevice() const { return device_; }

    Event<const ActionContext&> started;
    Event<const ActionContext&> performed;
    Event<const ActionContext&> canceled;

    // Evaluates the bindings against this frame's input and notifies; InputActionMap calls it.
    void update(const Input& input);

private:
    void notify(Event<const ActionContext&>& e, ActionPhase phase);

    std::string name_;
    ActionType type_;
    std::vector<InputBinding> bindings_;
    ActionPhase phase_ = ActionPhase::Disabled;
    glm::vec2 value_{0.0f};
    InputDevice device_ = InputDevice::KeyboardMouse;
    bool pressed_ = false;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool performedThisFrame_ = false;
    bool waitForRelease_ = false;
    bool rawActuated_ = false;  // tracked while disabled too
};

// A named set of actions, updated once per frame by InputSystem (after the frame's input is
// sampled, before any physics step), so per-frame flags hold for all of that frame. Disabled
// actions only track whether their controls are held.
class InputActionMap {
public:
    explicit InputActionMap(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    InputAction& addAction(std::string name, ActionType type, std::vector<InputBinding> bindings = {});
    InputAction* find(std::string_view name) const;  // null when the map has no such action
    const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }

    void enable();
    void disable();
    void reset();
    bool enabled() const { return enabled_; }

    void update(const Input& input);
    // The device of the latest input that moved one of this map's actions.
    InputDevice lastUsedDevice() const { return lastDevice_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<InputAction>> actions_;
    bool enabled_ = false;
    InputDevice lastDevice_ = InputDevice::KeyboardMouse;
};

// The character kit's "Player" map with its default bindings (disabled until enabled).
std::unique_ptr<InputActionMap> makePlayerActionMap();

}  // namespace engine
