/*
 * Collects raw input events into pending state and turns them into a stable per-frame view. Event
 * calls such as pressKey, touchMove and setGamepadAxis mostly write pending fields; beginFrame
 * compares those with the previous frame to derive down, held and up states, deltas and touch
 * phases, and the queries read the result. Exceptions are setAxis and setTouches, which take
 * effect at once. updateSmoothing and stampDevices build on the current frame, so they belong
 * after beginFrame. A key table ordered like the enum backs the name and code lookups.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Ties a key to its exact-case name and to the integer code accepted by the int overloads of
// getKey, getKeyDown and getKeyUp.
struct KeyNameEntry {
    Key key;
    std::string_view name;
    int code;
};

// Row order matters: keyName and keyCode index this table directly with the enum value minus one.
constexpr KeyNameEntry kKeyNames[] = {
    {Key::A, "A", 'a'},
    {Key::B, "B", 'b'},
    {Key::C, "C", 'c'},
    {Key::D, "D", 'd'},
    {Key::E, "E", 'e'},
    {Key::F, "F", 'f'},
    {Key::G, "G", 'g'},
    {Key::H, "H", 'h'},
    {Key::I, "I", 'i'},
    {Key::J, "J", 'j'},
    {Key::K, "K", 'k'},
    {Key::L, "L", 'l'},
    {Key::M, "M", 'm'},
    {Key::N, "N", 'n'},
    {Key::O, "O", 'o'},
    {Key::P, "P", 'p'},
    {Key::Q, "Q", 'q'},
    {Key::R, "R", 'r'},
    {Key::S, "S", 's'},
    {Key::T, "T", 't'},
    {Key::U, "U", 'u'},
    {Key::V, "V", 'v'},
    {Key::W, "W", 'w'},
    {Key::X, "X", 'x'},
    {Key::Y, "Y", 'y'},
    {Key::Z, "Z", 'z'},
    {Key::Alpha0, "Alpha0", '0'},
    {Key::Alpha1, "Alpha1", '1'},
    {Key::Alpha2, "Alpha2", '2'},
    {Key::Alpha3, "Alpha3", '3'},
    {Key::Alpha4, "Alpha4", '4'},
    {Key::Alpha5, "Alpha5", '5'},
    {Key::Alpha6, "Alpha6", '6'},
    {Key::Alpha7, "Alpha7", '7'},
    {Key::Alpha8, "Alpha8", '8'},
    {Key::Alpha9, "Alpha9", '9'},
    {Key::Space, "Space", 32},
    {Key::Return, "Return", 13},
    {Key::Escape, "Escape", 27},
    {Key::Tab, "Tab", 9},
    {Key::Backspace, "Backspace", 8},
    {Key::Delete, "Delete", 127},
    {Key::LeftShift, "LeftShift", 304},
    {Key::RightShift, "RightShift", 303},
    {Key::LeftControl, "LeftControl", 306},
    {Key::RightControl, "RightControl", 305},
    {Key::LeftAlt, "LeftAlt", 308},
    {Key::RightAlt, "RightAlt", 307},
    {Key::UpArrow, "UpArrow", 273},
    {Key::DownArrow, "DownArrow", 274},
    {Key::LeftArrow, "LeftArrow", 276},
    {Key::RightArrow, "RightArrow", 275},
    {Key::F1, "F1", 282},
    {Key::F2, "F2", 283},
    {Key::F3, "F3", 284},
    {Key::F4, "F4", 285},
    {Key::F5, "F5", 286},
    {Key::F6, "F6", 287},
    {Key::F7, "F7", 288},
    {Key::F8, "F8", 289},
    {Key::F9, "F9", 290},
    {Key::F10, "F10", 291},
    {Key::F11, "F11", 292},
    {Key::F12, "F12", 293},
    {Key::Mouse0, "Mouse0", 323},
    {Key::Mouse1, "Mouse1", 324},
    {Key::Mouse2, "Mouse2", 325},
};
// Count is one more than the number of rows because value 0, the "no key" value, has no row.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count) - 1, "every key has a name");

// Checks that row i holds enum value i + 1, so Key::A in row 0 must be 1. It runs at compile time,
// and a misplaced row stops the build.
constexpr bool tableInEnumOrder() {
    for (size_t i = 0; i < std::size(kKeyNames); ++i)
        if (static_cast<size_t>(kKeyNames[i].key) != i + 1) return false;
    return true;
}
static_assert(tableInEnumOrder(), "key table follows the enum");

// Takes an enum value used as an array index, and relies on the mouse keys being consecutive in
// the enum.
bool isMouseKey(size_t i) {
    return i >= static_cast<size_t>(Key::Mouse0) && i <= static_cast<size_t>(Key::Mouse2);
}

// Lands exactly on the target once it is within reach, so it can't overshoot: with a step of 0.06,
// 0.5 moves to 0.56 towards 1, and 0.97 becomes 1.
float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// At 3 units per second, a full press takes a third of a second to climb from 0 to 1.
constexpr float kAxisSensitivity = 3.0f;  // units per second toward the input
constexpr float kAxisGravity = 3.0f;      // units per second back to rest
constexpr float kAxisDeadZone = 0.001f;
}  // namespace

// Digits, two aliases and exact table names come first; a lone lowercase letter is the last
// resort. Longer names are case-sensitive, so "Space" matches and "space" does not.
std::optional<Key> keyFromName(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
    if (name == "Enter") return Key::Return;
    if (name == "Shift") return Key::LeftShift;
    for (const auto& e : kKeyNames)
        if (e.name == name) return e.key;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    return std::nullopt;
}

std::string_view keyName(Key key) {
    size_t i = static_cast<size_t>(key);
    // Covers both the zero value and anything past the table, such as Key::Count, before the i - 1
    // index below.
    if (i == 0 || i > std::size(kKeyNames)) return "None";
    return kKeyNames[i - 1].name;
}

// Returns 0 for a value outside the table. No row uses code 0, so the result can't be confused
// with a real key.
int keyCode(Key key) {
    size_t i = static_cast<size_t>(key);
    if (i == 0 || i > std::size(kKeyNames)) return 0;
    return kKeyNames[i - 1].code;
}

std::optional<Key> keyFromCode(int code) {
    for (const auto& e : kKeyNames)
        if (e.code == code) return e.key;
    return std::nullopt;
}

// ---- event side ----

void Input::pressKey(Key key) {
    if (key == Key::None || key == Key::Count) return;
    // Two records are needed: pendingDown_ remembers that a press happened, while pendingHeld_
    // follows the latest event. A press and release between two frames would otherwise leave no
    // trace.
    pendingDown_[index(key)] = true;
    pendingHeld_[index(key)] = true;
    pendingUsed_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;
}

void Input::releaseKey(Key key) {
    if (key == Key::None || key == Key::Count) return;
    // The press mark is left in place, which is how beginFrame recognises a tap that began and
    // ended between frames.
    pendingUp_[index(key)] = true;
    pendingHeld_[index(key)] = false;
}

// Stored immediately and kept until the next call for the same name. A non-finite value becomes 0
// instead of leaving the old one, since clamp would let NaN through.
void Input::setAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0.0f;
    axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}

// Later calls in the same frame overwrite earlier ones. Device use isn't marked here, because
// beginFrame does that only if the position really changed.
void Input::setMousePosition(glm::vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    pendingMouse_ = p;
    mouseMoved_ = true;
}

void Input::addMouseScroll(glm::vec2 d) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    // Scroll adds up over the frame, so a single NaN let in here would spoil the whole sum.
    pendingScroll_ += d;
    pendingUsed_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;
}

// Replaces the visible touches at once and switches to manual mode, in which beginFrame leaves the
// list alone. The list then stays until the next setTouches or touchDown.
void Input::setTouches(std::vector<Touch> touches) {
    touches_ = std::move(touches);
    pendingTouches_.clear();
    manualTouches_ = true;
    if (!touches_.empty()) pendingUsed_[static_cast<size_t>(InputDevice::Touch)] = true;
}

void Input::touchDown(int fingerId, glm::vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    // The first real touch ends manual mode. The old list is dropped so that beginFrame doesn't
    // take a manual touch with the same finger id for this finger's previous state.
    if (manualTouches_) {
        touches_.clear();
        manualTouches_ = false;
    }
    PendingTouch& t = pendingTouches_[fingerId];
    t = PendingTouch{.position = position};
    pendingUsed_[static_cast<size_t>(InputDevice::Touch)] = true;
}

void Input::touchMove(int fingerId, glm::vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    auto it = pendingTouches_.find(fingerId);
    // Moves for a finger that is unknown or already lifted are ignored, so the final position is
    // the one known at release.
    if (it == pendingTouches_.end() || it->second.ended) return;
    it->second.position = position;
    pendingUsed_[static_cast<size_t>(InputDevice::Touch)] = true;
}

// Only marks the entry; it has to survive until beginFrame has reported the end.
void Input::touchUp(int fingerId) {
    auto it = pendingTouches_.find(fingerId);
    if (it != pendingTouches_.end()) it->second.ended = true;
}

void Input::touchCancel(int fingerId) {
    auto it = pendingTouches_.find(fingerId);
    // Sets both flags because beginFrame tests ended first and uses canceled just to choose the
    // phase.
    if (it != pendingTouches_.end()) it->second.ended = it->second.canceled = true;
}

void Input::setGamepadButton(GamepadButton button, bool down) {
    size_t i = static_cast<size_t>(button);
    if (i >= kPad) return;
    // Latches only the change from up to down, so a caller that reports a held button repeatedly
    // doesn't create new presses.
    if (down && !padPendingHeld_[i]) padPendingDown_[i] = true;
    padPendingHeld_[i] = down;
    if (down) pendingUsed_[static_cast<size_t>(InputDevice::Gamepad)] = true;
}

void Input::setGamepadAxis(GamepadAxis axis, float value) {
    size_t i = static_cast<size_t>(axis);
    if (i >= padPendingAxes_.size()) return;
    if (!std::isfinite(value)) value = 0.0f;
    // Triggers are limited to 0..1 and the other axes to -1..1.
    bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    padPendingAxes_[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    // Small deflections are still stored but don't count as using the gamepad.
    if (std::fabs(value) > 0.1f) pendingUsed_[static_cast<size_t>(InputDevice::Gamepad)] = true;
}

// ---- frame side ----

void Input::beginFrame() {
    // Edges are worked out from the old held_ before it is overwritten, so the order of the
    // assignments in this loop matters.
    for (size_t i = 0; i < kKeys; ++i) {
        if (pendingDown_[i] && pendingUp_[i] && !pendingHeld_[i]) {
            // Pressed and released within one frame: down now, up on the next frame.
            down_[i] = !held_[i];
            up_[i] = false;
            held_[i] = true;
            pendingDown_[i] = false;
            // Keeping the release pending makes the next call take the normal path, where
            // pendingUp_ and held_ are both true and up_ is reported.
            pendingUp_[i] = true;
            stepLatch_[i] = stepLatch_[i] || down_[i];
            continue;
        }
        // The !held_ test filters out repeated press events for a key that is already down.
        down_[i] = pendingDown_[i] && !held_[i];
        up_[i] = pendingUp_[i] && held_[i];
        held_[i] = pendingHeld_[i];
        pendingDown_[i] = pendingUp_[i] = false;
        // beginFrame sets this latch but doesn't clear it, so a press stays recorded across
        // frames.
        if (down_[i]) stepLatch_[i] = true;
        if (down_[i] && isMouseKey(i)) pendingUsed_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;
    }
    for (size_t i = 0; i < kPad; ++i) {
        // The latch catches a tap that is already over; the second half catches a button newly
        // held. Both edges need the old padHeld_, which is replaced below.
        padDown_[i] = padPendingDown_[i] || (padPendingHeld_[i] && !padHeld_[i]);
        padUp_[i] = padHeld_[i] && !padPendingHeld_[i];
        if (padPendingDown_[i] && !padPendingHeld_[i]) {
            // Tapped within the frame: held for this frame, released on the next.
            padHeld_[i] = true;
        } else {
            padHeld_[i] = padPendingHeld_[i];
        }
        padPendingDown_[i] = false;
    }
    padAxes_ = padPendingAxes_;

    // Measured from the previous frame's position, so several moves merge: from (100, 50) through
    // (110, 50) to (130, 55) the delta is (30, 5).
    mouseDelta_ = mouseMoved_ ? pendingMouse_ - mousePosition_ : glm::vec2(0.0f);
    if (mouseMoved_) {
        if (mouseDelta_ != glm::vec2(0.0f))
            pendingUsed_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;
        mousePosition_ = pendingMouse_;
    }
    mouseMoved_ = false;
    scroll_ = pendingScroll_;
    pendingScroll_ = {0.0f, 0.0f};
    text_ = std::move(pendingText_);
    // A moved-from object has unspecified contents, so it is cleared explicitly before new text is
    // collected.
    pendingText_.clear();
    if (!text_.empty()) pendingUsed_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;

    if (!manualTouches_) {
        // Built separately because touchById must keep finding last frame's touches in touches_
        // while the loop runs.
        std::vector<Touch> next;
        for (auto it = pendingTouches_.begin(); it != pendingTouches_.end();) {
            PendingTouch& p = it->second;
            const Touch* prev = touchById(it->first);
            // An ended or cancelled touch is listed for one frame and then removed. Erasing
            // through the returned iterator keeps the loop valid.
            bool finishedLastFrame =
                prev && (prev->phase == TouchPhase::Ended || prev->phase == TouchPhase::Canceled);
            if (finishedLastFrame) {
                it = pendingTouches_.erase(it);
                continue;
            }
            Touch t{.fingerId = it->first, .position = p.position};
            // A new touch reports Began even if the finger has already lifted: down and up between
            // two frames gives Began now, Ended on the next frame and no entry after that.
            if (p.isNew || !prev) {
                t.phase = TouchPhase::Began;
                p.isNew = false;
                // A touch that also ended this frame reports Ended on the next one.
            } else if (p.ended) {
                t.phase = p.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
                t.deltaPosition = p.position - prev->position;
            } else {
                t.deltaPosition = p.position - prev->position;
                t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
            }
            next.push_back(t);
            ++it;
        }
        touches_ = std::move(next);
    }

    // Has to follow the mouse and text steps above, which still add to pendingUsed_. From here on,
    // marks go straight into usedThisFrame_.
    usedThisFrame_ = pendingUsed_;
    pendingUsed_.fill(false);
    // Held controls count as use too (a stick held still, a key held down).
    if (std::any_of(padHeld_.begin(), padHeld_.end(), [](bool b) { return b; }) ||
        std::any_of(padAxes_.begin(), padAxes_.end(), [](float v) { return std::fabs(v) > 0.1f; }))
        usedThisFrame_[static_cast<size_t>(InputDevice::Gamepad)] = true;
    if (anyKey()) usedThisFrame_[static_cast<size_t>(InputDevice::KeyboardMouse)] = true;
    if (!touches_.empty()) usedThisFrame_[static_cast<size_t>(InputDevice::Touch)] = true;
}

// The pointer refers into touches_, so it must not be kept past the next beginFrame, setTouches or
// touchDown.
const Touch* Input::touchById(int fingerId) const {
    for (const auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// A code without a table row reads as not pressed.
bool Input::getKey(int code) const {
    auto k = keyFromCode(code);
    return k && getKey(*k);
}
bool Input::getKeyDown(int code) const {
    auto k = keyFromCode(code);
    return k && getKeyDown(*k);
}
bool Input::getKeyUp(int code) const {
    auto k = keyFromCode(code);
    return k && getKeyUp(*k);
}

// Mouse buttons are entries in the same key arrays, so they count as well.
bool Input::anyKey() const {
    return std::any_of(held_.begin(), held_.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

// Opposite keys cancel to 0, and two keys for the same direction still give 1 rather than 2.
float Input::keyAxis(std::string_view name) const {
    if (name == "Horizontal") {
        return (getKey(Key::D) || getKey(Key::RightArrow) ? 1.0f : 0.0f) -
               (getKey(Key::A) || getKey(Key::LeftArrow) ? 1.0f : 0.0f);
    }
    if (name == "Vertical") {
        return (getKey(Key::W) || getKey(Key::UpArrow) ? 1.0f : 0.0f) -
               (getKey(Key::S) || getKey(Key::DownArrow) ? 1.0f : 0.0f);
    }
    return 0.0f;
}

// Takes the first non-zero source in the order keys, setAxis value, left stick; sources are not
// added. With A and D both held the keys give 0, so the stick shows through.
float Input::axisRaw(std::string_view name) const {
    float keys = keyAxis(name);
    if (keys != 0.0f) return keys;
    auto it = axes_.find(std::string(name));
    if (it != axes_.end() && it->second != 0.0f) return it->second;
    if (name == "Horizontal") return gamepadAxis(GamepadAxis::LeftX);
    if (name == "Vertical") return gamepadAxis(GamepadAxis::LeftY);
    return 0.0f;
}

// Returns raw values until updateSmoothing has run once, and afterwards still does so for names
// without a smoothed entry.
float Input::axis(std::string_view name) const {
    if (!smoothingDriven_) return axisRaw(name);
    auto it = smoothed_.find(name);
    return it != smoothed_.end() ? it->second : axisRaw(name);
}

void Input::updateSmoothing(float dt) {
    smoothingDriven_ = true;
    // A negative or non-finite step counts as no elapsed time, which keeps NaN out of the stored
    // values.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    auto advance = [&](const std::string& name) {
        float target = axisRaw(name);
        float& v = smoothed_[name];
        // Changing sides restarts from 0: at 0.6 with target -1 and dt 0.02, the value drops to 0
        // and then moves to -0.06 in the same call.
        if (target != 0.0f && v != 0.0f && (target > 0.0f) != (v > 0.0f)) v = 0.0f;  // reversal snaps
        v = moveTowards(v, target, (target == 0.0f ? kAxisGravity : kAxisSensitivity) * dt);
        if (std::fabs(v) < kAxisDeadZone) v = 0.0f;
    };
    advance("Horizontal");
    advance("Vertical");
    for (const auto& [name, value] : axes_)
        if (name != "Horizontal" && name != "Vertical") advance(name);
}

bool Input::getButton(std::string_view name) const {
    if (name == "Jump") return getKey(Key::Space);
    // Either key counts as the button, and the Down and Up variants report each key's edge
    // separately.
    if (name == "Fire1") return getKey(Key::LeftControl) || getKey(Key::Mouse0);
    return false;
}
bool Input::getButtonDown(std::string_view name) const {
    if (name == "Jump") return getKeyDown(Key::Space);
    if (name == "Fire1") return getKeyDown(Key::LeftControl) || getKeyDown(Key::Mouse0);
    return false;
}
bool Input::getButtonUp(std::string_view name) const {
    if (name == "Jump") return getKeyUp(Key::Space);
    if (name == "Fire1") return getKeyUp(Key::LeftControl) || getKeyUp(Key::Mouse0);
    return false;
}

// Reads usedThisFrame_, so it must follow beginFrame to record the current frame's devices.
void Input::stampDevices(double now) {
    for (size_t i = 0; i < kDevices; ++i)
        if (usedThisFrame_[i]) lastInput_[i] = now;
}

InputDevice Input::lastDevice() const {
    size_t best = 0;
    for (size_t i = 1; i < kDevices; ++i)
        if (lastInput_[i] > lastInput_[best]) best = i;
    return static_cast<InputDevice>(best);
}

}  // namespace engine
