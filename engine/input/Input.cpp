#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

namespace {
struct KeyNameEntry {
    Key key;
    std::string_view name;
};

constexpr KeyNameEntry kKeyNames[] = {
    {Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}, {Key::D, "D"}, {Key::E, "E"}, {Key::F, "F"},
    {Key::G, "G"}, {Key::H, "H"}, {Key::I, "I"}, {Key::J, "J"}, {Key::K, "K"}, {Key::L, "L"},
    {Key::M, "M"}, {Key::N, "N"}, {Key::O, "O"}, {Key::P, "P"}, {Key::Q, "Q"}, {Key::R, "R"},
    {Key::S, "S"}, {Key::T, "T"}, {Key::U, "U"}, {Key::V, "V"}, {Key::W, "W"}, {Key::X, "X"},
    {Key::Y, "Y"}, {Key::Z, "Z"},
    {Key::Alpha0, "Alpha0"}, {Key::Alpha1, "Alpha1"}, {Key::Alpha2, "Alpha2"}, {Key::Alpha3, "Alpha3"},
    {Key::Alpha4, "Alpha4"}, {Key::Alpha5, "Alpha5"}, {Key::Alpha6, "Alpha6"}, {Key::Alpha7, "Alpha7"},
    {Key::Alpha8, "Alpha8"}, {Key::Alpha9, "Alpha9"},
    {Key::Space, "Space"}, {Key::Return, "Return"}, {Key::Escape, "Escape"}, {Key::Tab, "Tab"},
    {Key::Backspace, "Backspace"}, {Key::Delete, "Delete"},
    {Key::LeftShift, "LeftShift"}, {Key::RightShift, "RightShift"}, {Key::LeftControl, "LeftControl"},
    {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"}, {Key::RightAlt, "RightAlt"},
    {Key::UpArrow, "UpArrow"}, {Key::DownArrow, "DownArrow"}, {Key::LeftArrow, "LeftArrow"},
    {Key::RightArrow, "RightArrow"},
    {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"}, {Key::F4, "F4"}, {Key::F5, "F5"}, {Key::F6, "F6"},
    {Key::F7, "F7"}, {Key::F8, "F8"}, {Key::F9, "F9"}, {Key::F10, "F10"}, {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::Mouse0, "Mouse0"}, {Key::Mouse1, "Mouse1"}, {Key::Mouse2, "Mouse2"},
};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count) - 1, "every key has a name");
}  // namespace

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
    for (const auto& e : kKeyNames)
        if (e.key == key) return e.name;
    return "None";
}

void Input::pressKey(Key key) {
    pendingDown_[index(key)] = true;
    pendingHeld_[index(key)] = true;
}

void Input::releaseKey(Key key) {
    pendingUp_[index(key)] = true;
    pendingHeld_[index(key)] = false;
}

void Input::setAxis(std::string_view name, float value) { axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f); }

void Input::beginFrame() {
    for (size_t i = 0; i < kKeys; ++i) {
        if (pendingDown_[i] && pendingUp_[i]) {
            // Pressed and released within one frame: down now, up on the next frame.
            down_[i] = !held_[i];
            up_[i] = false;
            held_[i] = true;
            pendingDown_[i] = false;
            pendingHeld_[i] = false;
            continue;
        }
        down_[i] = pendingDown_[i] && !held_[i];
        up_[i] = pendingUp_[i] && held_[i];
        held_[i] = pendingHeld_[i];
        pendingDown_[i] = pendingUp_[i] = false;
    }
    scroll_ = pendingScroll_;
    pendingScroll_ = {0.0f, 0.0f};
    text_ = std::move(pendingText_);
    pendingText_.clear();
}

bool Input::anyKey() const { return std::any_of(held_.begin(), held_.end(), [](bool b) { return b; }); }
bool Input::anyKeyDown() const { return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; }); }

float Input::axisRaw(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    float set = it != axes_.end() ? it->second : 0.0f;
    float keys = 0.0f;
    if (name == "Horizontal") {
        keys = (getKey(Key::D) || getKey(Key::RightArrow) ? 1.0f : 0.0f) -
               (getKey(Key::A) || getKey(Key::LeftArrow) ? 1.0f : 0.0f);
    } else if (name == "Vertical") {
        keys = (getKey(Key::W) || getKey(Key::UpArrow) ? 1.0f : 0.0f) -
               (getKey(Key::S) || getKey(Key::DownArrow) ? 1.0f : 0.0f);
    }
    return std::clamp(set + keys, -1.0f, 1.0f);
}

float Input::axis(std::string_view name) const { return axisRaw(name); }

}  // namespace engine
