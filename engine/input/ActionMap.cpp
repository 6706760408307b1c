/*
 * Resolves textual control paths against the frame's Input and runs a small state machine per
 * action on the result. InputActionMap::update walks its actions in order; each reads its bindings
 * through readBinding and readControl, keeps the strongest Reading, and lets its type decide which
 * phase changes and notifications follow. Phase, value, device and per-frame flags stay in the
 * action for queries until the next update. Since update also reaches disabled actions, enable and
 * reset can tell whether a button is already held. makePlayerActionMap builds a default map
 * through addAction.
 */
#include "engine/input/ActionMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

// Result of reading one control. Bindings compete on magnitude, so a default Reading, with
// magnitude 0, can never displace another one.
struct Reading {
    glm::vec2 value{0.0f};
    float magnitude = 0.0f;
    InputDevice device = InputDevice::KeyboardMouse;
};

// Shared threshold: it decides button presses, the four directions of a composite and the held
// state recorded in rawActuated_.
constexpr float kPressPoint = 0.5f;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Tries the path-style aliases first, then single characters, then a case-insensitive scan of the
// key names. For example "leftShift" becomes "leftshift" and matches the lowered "LeftShift",
// while "w" goes to keyFromName, which accepts lowercase letters.
std::optional<Key> keyFromPathName(std::string_view n) {
    std::string l = lower(n);
    if (l == "enter") return Key::Return;
    if (l == "leftctrl") return Key::LeftControl;
    if (l == "rightctrl") return Key::RightControl;
    if (l == "uparrow") return Key::UpArrow;
    if (l == "downarrow") return Key::DownArrow;
    if (l == "leftarrow") return Key::LeftArrow;
    if (l == "rightarrow") return Key::RightArrow;
    if (l.size() == 1) return keyFromName(l);
    // Starts at 1 because value 0 has no row in the name table; keyName would answer "None" for
    // it.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        if (lower(keyName(k)) == l) return k;
    }
    return std::nullopt;
}

// The match is exact and case-sensitive, unlike the keyboard names above.
std::optional<GamepadButton> padButton(std::string_view c) {
    static constexpr std::pair<std::string_view, GamepadButton> kPad[] = {
        {"buttonSouth", GamepadButton::South},
        {"buttonEast", GamepadButton::East},
        {"buttonWest", GamepadButton::West},
        {"buttonNorth", GamepadButton::North},
        {"leftShoulder", GamepadButton::LeftShoulder},
        {"rightShoulder", GamepadButton::RightShoulder},
        {"leftStickPress", GamepadButton::LeftStickPress},
        {"rightStickPress", GamepadButton::RightStickPress},
        {"start", GamepadButton::Start},
        {"select", GamepadButton::Select},
        {"dpad/up", GamepadButton::DpadUp},
        {"dpad/down", GamepadButton::DpadDown},
        {"dpad/left", GamepadButton::DpadLeft},
        {"dpad/right", GamepadButton::DpadRight},
    };
    for (const auto& [name, b] : kPad)
        if (name == c) return b;
    return std::nullopt;
}

Reading scalar(float v, InputDevice d) {
    return Reading{.value = {v, 0.0f}, .magnitude = std::fabs(v), .device = d};
}
Reading vector(glm::vec2 v, InputDevice d) {
    return Reading{.value = v, .magnitude = glm::length(v), .device = d};
}

// An unknown device, an unknown control or a path without a slash yields a zero Reading, so a
// mistyped binding stays silent instead of raising an error.
Reading readControl(const Input& in, std::string_view path) {
    // Splits at the first slash only, so "<Gamepad>/dpad/up" leaves "dpad/up" whole for padButton.
    auto slash = path.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view device = path.substr(0, slash);
    std::string_view control = path.substr(slash + 1);
    const InputDevice km = InputDevice::KeyboardMouse;
    if (device == "<Keyboard>") {
        auto k = keyFromPathName(control);
        // The && binds tighter than the ?:, so an unrecognised key name reads as not pressed and
        // *k is not evaluated.
        return scalar(k && in.getKey(*k) ? 1.0f : 0.0f, km);
    }
    if (device == "<Mouse>") {
        if (control == "leftButton") return scalar(in.getMouseButton(0) ? 1.0f : 0.0f, km);
        if (control == "rightButton") return scalar(in.getMouseButton(1) ? 1.0f : 0.0f, km);
        if (control == "middleButton") return scalar(in.getMouseButton(2) ? 1.0f : 0.0f, km);
        if (control == "position") return vector(in.mousePosition(), km);
        if (control == "delta") return vector(in.mouseDelta(), km);
        if (control == "scroll") return vector(in.mouseScrollDelta(), km);
        return {};
    }
    if (device == "<Gamepad>") {
        const InputDevice gp = InputDevice::Gamepad;
        if (control == "leftStick")
            return vector({in.gamepadAxis(GamepadAxis::LeftX), in.gamepadAxis(GamepadAxis::LeftY)}, gp);
        if (control == "rightStick")
            return vector({in.gamepadAxis(GamepadAxis::RightX), in.gamepadAxis(GamepadAxis::RightY)}, gp);
        if (control == "leftTrigger") return scalar(in.gamepadAxis(GamepadAxis::LeftTrigger), gp);
        if (control == "rightTrigger") return scalar(in.gamepadAxis(GamepadAxis::RightTrigger), gp);
        if (auto b = padButton(control)) return scalar(in.gamepadButton(*b) ? 1.0f : 0.0f, gp);
        return {};
    }
    if (device == "<Touchscreen>") {
        const InputDevice t = InputDevice::Touch;
        // The first touch in the list acts as the primary one; with no touches, the readings below
        // fall back to zero.
        const Touch* primary = in.touchCount() > 0 ? &in.touch(0) : nullptr;
        if (control == "primaryTouch/position")
            return vector(primary ? primary->position : glm::vec2(0.0f), t);
        if (control == "primaryTouch/delta")
            return vector(primary ? primary->deltaPosition : glm::vec2(0.0f), t);
        if (control == "primaryTouch/press") {
            // A finished touch stays in Input's list for one more frame with phase Ended or
            // Canceled, so its presence alone does not mean the finger is down.
            bool down =
                primary && primary->phase != TouchPhase::Ended && primary->phase != TouchPhase::Canceled;
            return scalar(down ? 1.0f : 0.0f, t);
        }
    }
    return {};
}

// A non-empty path takes precedence; the four direction controls are read only when it is empty.
Reading readBinding(const Input& in, const InputBinding& b) {
    if (!b.path.empty()) return readControl(in, b.path);
    Reading u = readControl(in, b.up), d = readControl(in, b.down), l = readControl(in, b.left),
            r = readControl(in, b.right);
    // Each direction becomes 0 or 1 at the press point, and opposites cancel: left and right held
    // together give x = 0.
    glm::vec2 v{(r.magnitude >= kPressPoint ? 1.0f : 0.0f) - (l.magnitude >= kPressPoint ? 1.0f : 0.0f),
                (u.magnitude >= kPressPoint ? 1.0f : 0.0f) - (d.magnitude >= kPressPoint ? 1.0f : 0.0f)};
    // Diagonals are scaled to length 1, so up plus right gives about (0.71, 0.71) rather than (1,
    // 1) with length 1.41. Testing both components also keeps a zero vector away from normalize,
    // which would divide by zero.
    if (v.x != 0.0f && v.y != 0.0f) v = glm::normalize(v);
    return vector(v, u.device);
}

}  // namespace

// The context copies value_ and device_ as they are now, so callers must update them before
// notifying. It is a local object: a listener that needs it later has to copy it, not keep the
// reference.
void InputAction::notify(Event<const ActionContext&>& e, ActionPhase phase) {
    ActionContext ctx{.action = this, .phase = phase, .value = value_, .device = device_};
    e.invoke(ctx);
}

// Does nothing on an action that is already enabled, so repeated calls don't disturb one in
// progress.
void InputAction::enable() {
    if (phase_ != ActionPhase::Disabled) return;
    phase_ = ActionPhase::Waiting;
    value_ = {0.0f, 0.0f};
    pressed_ = pressedThisFrame_ = releasedThisFrame_ = performedThisFrame_ = false;
    // A button held while enabling fires only after it is released and pressed again.
    waitForRelease_ = type_ == ActionType::Button && rawActuated_;
}

void InputAction::disable() {
    if (phase_ == ActionPhase::Disabled) return;
    bool inProgress = phase_ == ActionPhase::Started || phase_ == ActionPhase::Performed;
    // PassThrough has no started/canceled pair, so it goes quiet without a notification. An action
    // already in Canceled is not in progress either and isn't cancelled twice.
    if (inProgress && type_ != ActionType::PassThrough) {
        // Cleared before notifying so that canceled listeners see a value at rest. The phase turns
        // Disabled only afterwards, so enabled() is still true inside those listeners.
        value_ = {0.0f, 0.0f};
        notify(canceled, ActionPhase::Canceled);
    }
    phase_ = ActionPhase::Disabled;
    value_ = {0.0f, 0.0f};
    pressed_ = pressedThisFrame_ = releasedThisFrame_ = performedThisFrame_ = false;
}

// Only buttons wait for a release here. A Value action whose stick is still deflected goes back to
// Waiting and starts again on the next update.
void InputAction::reset() {
    if (phase_ == ActionPhase::Disabled) return;
    phase_ = ActionPhase::Waiting;
    value_ = {0.0f, 0.0f};
    pressed_ = pressedThisFrame_ = releasedThisFrame_ = performedThisFrame_ = false;
    waitForRelease_ = type_ == ActionType::Button && rawActuated_;
}

// Clears the frame flags, picks the strongest binding, then advances the phase according to the
// action's type. It must run once per frame, because a second call would wipe the edges found by
// the first.
void InputAction::update(const Input& input) {
    pressedThisFrame_ = releasedThisFrame_ = performedThisFrame_ = false;
    Reading best;
    for (const auto& b : bindings_) {
        Reading r = readBinding(input, b);
        // The comparison is strict, so on equal magnitude the binding listed first wins. Readings
        // are compared in their own units, without scaling between devices.
        if (r.magnitude > best.magnitude) best = r;
    }
    // Recorded ahead of the Disabled check, since enable() and reset() rely on it to spot a button
    // that is already held.
    rawActuated_ = best.magnitude >= kPressPoint;
    if (phase_ == ActionPhase::Disabled) return;
    // Left unchanged when every control is at rest, so a canceled notification still names the
    // device that was last in use.
    if (best.magnitude > 0.0f) device_ = best.device;

    // While waiting, the action stays at the rest state set by enable() or reset(); the first
    // update below the press point lifts the block.
    if (waitForRelease_) {
        if (rawActuated_) return;
        waitForRelease_ = false;
    }
    // Canceled lasts until the following update. Returning to Waiting here is what lets a Value
    // action start again.
    if (phase_ == ActionPhase::Canceled) phase_ = ActionPhase::Waiting;

    switch (type_) {
        case ActionType::Button: {
            bool down = best.magnitude >= kPressPoint;
            // An analogue control keeps its strength once pressed: a trigger at 0.7 gives value
            // 0.7, while at 0.4 it counts as up and gives 0.
            value_ = down ? glm::vec2(best.magnitude, 0.0f) : glm::vec2(0.0f);
            // Comparing with pressed_ fires started and performed once per press. Strength changes
            // while held update value_ without notifying.
            if (down && !pressed_) {
                pressed_ = pressedThisFrame_ = performedThisFrame_ = true;
                phase_ = ActionPhase::Started;
                notify(started, ActionPhase::Started);
                phase_ = ActionPhase::Performed;
                notify(performed, ActionPhase::Performed);
            } else if (!down && pressed_) {
                pressed_ = false;
                releasedThisFrame_ = true;
                phase_ = ActionPhase::Canceled;
                notify(canceled, ActionPhase::Canceled);
            }
            break;
        }
        case ActionType::Value: {
            // Any non-zero reading makes the action active, whereas pressed_ needs the press
            // point. A stick at 0.3 therefore performs without counting as pressed.
            bool active = best.magnitude > 0.0f;
            glm::vec2 previous = value_;
            value_ = active ? best.value : glm::vec2(0.0f);
            pressed_ = best.magnitude >= kPressPoint;
            if (active && phase_ == ActionPhase::Waiting) {
                phase_ = ActionPhase::Started;
                notify(started, ActionPhase::Started);
                phase_ = ActionPhase::Performed;
                performedThisFrame_ = true;
                notify(performed, ActionPhase::Performed);
            } else if (active && value_ != previous) {
                // Already started, so a changed value performs again without a second started; an
                // unchanged one stays quiet.
                performedThisFrame_ = true;
                notify(performed, ActionPhase::Performed);
            } else if (!active && phase_ == ActionPhase::Performed) {
                phase_ = ActionPhase::Canceled;
                notify(canceled, ActionPhase::Canceled);
            }
            if (pressed_ && previous == glm::vec2(0.0f) && active) pressedThisFrame_ = true;
            break;
        }
        case ActionType::PassThrough: {
            glm::vec2 previous = value_;
            // The return to zero is a change as well: a mouse delta going from (3, 0) to (0, 0)
            // performs a second time, with a zero value.
            value_ = best.value;
            if (value_ != previous) {
                phase_ = ActionPhase::Performed;
                performedThisFrame_ = true;
                notify(performed, ActionPhase::Performed);
            }
            break;
        }
    }
}

InputAction& InputActionMap::addAction(std::string name, ActionType type,
                                       std::vector<InputBinding> bindings) {
    // Actions are held through unique_ptr, so the returned reference stays valid when the vector
    // grows.
    actions_.push_back(std::make_unique<InputAction>(std::move(name), type, std::move(bindings)));
    if (enabled_) actions_.back()->enable();
    return *actions_.back();
}

// Names are not checked for duplicates when added; the first match in insertion order is returned.
InputAction* InputActionMap::find(std::string_view name) const {
    for (const auto& a : actions_)
        if (a->name() == name) return a.get();
    return nullptr;
}

void InputActionMap::enable() {
    enabled_ = true;
    for (auto& a : actions_) a->enable();
}

void InputActionMap::disable() {
    enabled_ = false;
    for (auto& a : actions_) a->disable();
}

void InputActionMap::reset() {
    for (auto& a : actions_) a->reset();
}

void InputActionMap::update(const Input& input) {
    for (auto& a : actions_) {
        a->update(input);
        // When several actions qualify in one update, the last one in insertion order decides the
        // device.
        if (a->enabled() && (a->triggered() || a->isPressed())) lastDevice_ = a->activeDevice();
    }
}

std::unique_ptr<InputActionMap> makePlayerActionMap() {
    using B = InputBinding;
    auto map = std::make_unique<InputActionMap>("Player");
    // Takes the paths by value so that each string can be moved into its binding.
    auto button = [&](const char* name, std::vector<std::string> paths) {
        std::vector<InputBinding> bs;
        for (auto& p : paths) bs.push_back(B::control(std::move(p)));
        map->addAction(name, ActionType::Button, std::move(bs));
    };
    // The composites yield vectors of length 0 or about 1, while the stick keeps its analogue
    // length, so a half-tilted stick loses to a held key.
    map->addAction("Move", ActionType::Value,
                   {B::composite("<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d"),
                    B::composite("<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                                 "<Keyboard>/rightArrow"),
                    B::control("<Gamepad>/leftStick")});
    map->addAction("Look", ActionType::PassThrough,
                   {B::control("<Mouse>/delta"), B::control("<Gamepad>/rightStick"),
                    B::control("<Touchscreen>/primaryTouch/delta")});
    button("Jump", {"<Keyboard>/space", "<Gamepad>/buttonSouth"});
    button("Fire", {"<Mouse>/leftButton", "<Gamepad>/rightTrigger"});
    button("Aim", {"<Mouse>/rightButton", "<Gamepad>/leftTrigger"});
    button("Run", {"<Keyboard>/leftShift", "<Gamepad>/leftStickPress"});
    button("Punch", {"<Keyboard>/v", "<Gamepad>/buttonWest"});
    button("Roll", {"<Keyboard>/leftAlt", "<Gamepad>/buttonEast"});
    button("Prone", {"<Keyboard>/z", "<Gamepad>/dpad/down"});
    button("Crouch", {"<Keyboard>/c", "<Gamepad>/rightStickPress"});
    button("Reload", {"<Keyboard>/r", "<Gamepad>/buttonNorth"});
    button("Interact", {"<Keyboard>/f", "<Gamepad>/dpad/up"});
    button("Pickup", {"<Keyboard>/e", "<Gamepad>/dpad/left"});
    button("Open Inventory", {"<Keyboard>/tab", "<Gamepad>/select"});
    button("Next", {"<Keyboard>/q", "<Gamepad>/rightShoulder"});
    button("Previous", {"<Keyboard>/g", "<Gamepad>/leftShoulder"});
    map->addAction("Mouse Position", ActionType::PassThrough,
                   {B::control("<Mouse>/position"), B::control("<Touchscreen>/primaryTouch/position")});
    // The modulo maps slots 1 to 9 to their own digit and slot 10 to the "0" key.
    for (int i = 1; i <= 10; ++i)
        button(("Slot" + std::to_string(i)).c_str(), {"<Keyboard>/" + std::to_string(i % 10)});
    return map;
}

}  // namespace engine
