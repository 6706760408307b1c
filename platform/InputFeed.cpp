#include "platform/InputFeed.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
struct ScanEntry {
    SDL_Scancode code;
    engine::Key key;
};
constexpr ScanEntry kScanKeys[] = {
    {SDL_SCANCODE_SPACE, engine::Key::Space},
    {SDL_SCANCODE_RETURN, engine::Key::Return},
    {SDL_SCANCODE_KP_ENTER, engine::Key::Return},
    {SDL_SCANCODE_ESCAPE, engine::Key::Escape},
    {SDL_SCANCODE_TAB, engine::Key::Tab},
    {SDL_SCANCODE_BACKSPACE, engine::Key::Backspace},
    {SDL_SCANCODE_DELETE, engine::Key::Delete},
    {SDL_SCANCODE_LSHIFT, engine::Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, engine::Key::RightShift},
    {SDL_SCANCODE_LCTRL, engine::Key::LeftControl},
    {SDL_SCANCODE_RCTRL, engine::Key::RightControl},
    {SDL_SCANCODE_LALT, engine::Key::LeftAlt},
    {SDL_SCANCODE_RALT, engine::Key::RightAlt},
    {SDL_SCANCODE_UP, engine::Key::UpArrow},
    {SDL_SCANCODE_DOWN, engine::Key::DownArrow},
    {SDL_SCANCODE_LEFT, engine::Key::LeftArrow},
    {SDL_SCANCODE_RIGHT, engine::Key::RightArrow},
};

// Controller buttons as keys: confirm, back, pause and the d-pad.
std::optional<engine::Key> keyFromButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return engine::Key::Space;
        case SDL_CONTROLLER_BUTTON_B:
            return engine::Key::Escape;
        case SDL_CONTROLLER_BUTTON_START:
            return engine::Key::Return;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return engine::Key::UpArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return engine::Key::DownArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return engine::Key::LeftArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return engine::Key::RightArrow;
        default:
            return std::nullopt;
    }
}

std::optional<engine::Key> keyFromMouseButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return engine::Key::Mouse0;
        case SDL_BUTTON_RIGHT:
            return engine::Key::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return engine::Key::Mouse2;
        default:
            return std::nullopt;
    }
}
}  // namespace

std::optional<engine::Key> keyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<engine::Key>(static_cast<int>(engine::Key::A) + (code - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<engine::Key>(static_cast<int>(engine::Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code == SDL_SCANCODE_0) return engine::Key::Alpha0;
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<engine::Key>(static_cast<int>(engine::Key::F1) + (code - SDL_SCANCODE_F1));
    for (const auto& e : kScanKeys)
        if (e.code == code) return e.key;
    return std::nullopt;
}

glm::vec2 InputFeed::toPixels(float x, float y) const {
    return {x, static_cast<float>(windowSize_.y) - y};
}

glm::vec2 InputFeed::fromNormalised(float x, float y) const {
    return {x * static_cast<float>(windowSize_.x), (1.0f - y) * static_cast<float>(windowSize_.y)};
}

void InputFeed::setStick(engine::Input& input, int axis, int16_t value) {
    float v = std::max(-1.0f, static_cast<float>(value) / 32767.0f);
    float mag = std::abs(v);
    float dz = std::clamp(stickDeadZone, 0.0f, 0.95f);
    v = mag <= dz ? 0.0f : std::copysign((mag - dz) / (1.0f - dz), v);
    if (axis == SDL_CONTROLLER_AXIS_LEFTX)
        input.setAxis("Horizontal", v);
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY)
        input.setAxis("Vertical", -v);  // SDL: down is positive
}

void InputFeed::feed(const SDL_Event& e, engine::Input& input, FeedResult& result) {
    switch (e.type) {
        case SDL_QUIT:
            result.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                setWindowSize({e.window.data1, e.window.data2});
                result.resized = true;
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                result.quit = true;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            bool down = e.type == SDL_KEYDOWN;
            if (down && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                         (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                result.toggleFullScreen = true;
            if (auto k = keyFromScancode(e.key.keysym.scancode))
                down ? input.pressKey(*k) : input.releaseKey(*k);
            break;
        }
        case SDL_TEXTINPUT:
            input.typeText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events too
            input.setMousePosition(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            input.setMousePosition(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            if (auto k = keyFromMouseButton(e.button.button))
                e.type == SDL_MOUSEBUTTONDOWN ? input.pressKey(*k) : input.releaseKey(*k);
            break;
        case SDL_MOUSEWHEEL: {
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.addMouseScroll(glm::vec2(e.wheel.preciseX, e.wheel.preciseY) * dir);
            break;
        }
        case SDL_FINGERDOWN: {
            Finger f{.id = e.tfinger.fingerId};
            // Finger ids are small and reused: the lowest one not held by another finger.
            int id = 0;
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const Finger& g) { return g.touch.fingerId == id; }))
                ++id;
            f.touch.fingerId = id;
            f.touch.position = fromNormalised(e.tfinger.x, e.tfinger.y);
            f.touch.phase = engine::TouchPhase::Began;
            fingers_.push_back(f);
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.id == e.tfinger.fingerId; });
            if (it == fingers_.end()) break;
            glm::vec2 p = fromNormalised(e.tfinger.x, e.tfinger.y);
            it->touch.deltaPosition += p - it->touch.position;
            it->touch.position = p;
            if (e.type == SDL_FINGERUP) {
                if (it->touch.phase == engine::TouchPhase::Began)
                    it->endPending = true;
                else
                    it->touch.phase = engine::TouchPhase::Ended;
            } else if (it->touch.phase != engine::TouchPhase::Began) {
                it->touch.phase = engine::TouchPhase::Moved;
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            setStick(input, e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto k = keyFromButton(e.cbutton.button))
                e.type == SDL_CONTROLLERBUTTONDOWN ? input.pressKey(*k) : input.releaseKey(*k);
            break;
        default:
            break;
    }
}

void InputFeed::publish(engine::Input& input) {
    std::vector<engine::Touch> touches;
    touches.reserve(fingers_.size());
    for (const Finger& f : fingers_) touches.push_back(f.touch);
    input.setTouches(std::move(touches));
    std::vector<Finger> next;
    for (Finger f : fingers_) {
        if (f.touch.phase == engine::TouchPhase::Ended || f.touch.phase == engine::TouchPhase::Canceled)
            continue;
        f.touch.phase = f.endPending ? engine::TouchPhase::Ended : engine::TouchPhase::Stationary;
        f.endPending = false;
        f.touch.deltaPosition = glm::vec2(0.0f);
        next.push_back(f);
    }
    fingers_ = std::move(next);
}

}  // namespace platform
