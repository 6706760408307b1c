#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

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

// "W", "Space", "LeftShift", "F7", "Return", "Escape", "0".."9" (also "Alpha0"), "Mouse0".
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// Input state of one World, sampled at the start of each frame. Devices (the window, scripts,
// tests) queue events; beginFrame() turns them into this frame's down/up edges.
class Input {
public:
    // Event side.
    void pressKey(Key key);
    void releaseKey(Key key);
    void setAxis(std::string_view name, float value);  // raw axis value, e.g. "Horizontal"
    void setMousePosition(glm::vec2 p) { mousePosition_ = p; }
    void addMouseScroll(glm::vec2 d) { pendingScroll_ += d; }
    void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    void typeText(std::string_view utf8) { pendingText_ += utf8; }

    // Frame side.
    void beginFrame();
    bool getKey(Key key) const { return held_[index(key)]; }
    bool getKeyDown(Key key) const { return down_[index(key)]; }
    bool getKeyUp(Key key) const { return up_[index(key)]; }
    bool anyKey() const;
    bool anyKeyDown() const;
    float axis(std::string_view name) const;     // -1..1; keys W/S, A/D and arrows feed the defaults
    float axisRaw(std::string_view name) const;  // same without smoothing (none headless)
    bool getMouseButton(int button) const { return getKey(mouseKey(button)); }
    bool getMouseButtonDown(int button) const { return getKeyDown(mouseKey(button)); }
    bool getMouseButtonUp(int button) const { return getKeyUp(mouseKey(button)); }
    glm::vec2 mousePosition() const { return mousePosition_; }
    glm::vec2 mouseScrollDelta() const { return scroll_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    const std::string& textThisFrame() const { return text_; }

private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static Key mouseKey(int button) {
        return button == 0 ? Key::Mouse0 : button == 1 ? Key::Mouse1 : Key::Mouse2;
    }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> held_{}, down_{}, up_{};
    std::array<bool, kKeys> pendingDown_{}, pendingUp_{}, pendingHeld_{};
    std::unordered_map<std::string, float> axes_;
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 scroll_{0.0f}, pendingScroll_{0.0f};
    std::vector<Touch> touches_;
    std::string text_, pendingText_;
};

}  // namespace engine
