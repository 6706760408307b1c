/*
 * Translates one SDL event at a time into calls on Input's event side. Two lookup functions map
 * SDL keycodes and controller buttons to the engine's enums, and the dispatcher switches on the
 * event type, converts coordinates and ranges, and queues the result. Keys and buttons without a
 * mapping, and other event types, are dropped. No state is kept here, so the window size passed in
 * must be the one the event's coordinates refer to.
 */
#pragma once

// Feeds SDL2 events into a World's Input. Header-only so only the windowed executable, which
// links SDL2, compiles it. Call feedSdlEvent for every polled event before World::step.
// Mouse and touch coordinates become pixels from the bottom-left corner.

#include <SDL2/SDL.h>

#include <optional>

#include "engine/input/Input.h"

namespace engine {

inline std::optional<Key> keyFromSdl(SDL_Keycode k) {
    // SDL's letter and digit keycodes are their ASCII values and its F1 to F12 codes are
    // consecutive, so an offset is enough: SDLK_c - SDLK_a is 2, and Key::A + 2 is Key::C. This
    // holds only while Key lists each of these groups without gaps and in the same order, with
    // Alpha0 first among the digits.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        default: return std::nullopt;
    }
}

// SDL names the face buttons by the Xbox layout, while GamepadButton names them by position, so A
// is South and Y is North.
inline std::optional<GamepadButton> padButtonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStickPress;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStickPress;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Select;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
        default: return std::nullopt;
    }
}

// windowHeight: the window's height in pixels (SDL's y runs down).
inline void feedSdlEvent(Input& in, const SDL_Event& e, int windowWidth, int windowHeight) {
    const float h = static_cast<float>(windowHeight);
    const float w = static_cast<float>(windowWidth);
    switch (e.type) {
        case SDL_KEYDOWN:
            // While a key is held SDL keeps sending key-down events marked as repeats; skipping
            // them leaves one press per physical press. Repeated characters still arrive through
            // SDL_TEXTINPUT.
            if (!e.key.repeat)
                if (auto k = keyFromSdl(e.key.keysym.sym)) in.pressKey(*k);
            break;
        case SDL_KEYUP:
            if (auto k = keyFromSdl(e.key.keysym.sym)) in.releaseKey(*k);
            break;
        case SDL_TEXTINPUT:
            in.typeText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            // SDL can also report a finger as a mouse with this id. The finger cases below already
            // deliver it, so taking both would make a touch move the mouse too.
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.setMousePosition({static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Any button other than left and right, side buttons included, counts as Mouse2.
            Key k = e.button.button == SDL_BUTTON_LEFT ? Key::Mouse0
                    : e.button.button == SDL_BUTTON_RIGHT ? Key::Mouse1
                                                          : Key::Mouse2;
            // The position goes in before the button, so the click carries its own coordinates
            // even when no motion event came first. In a window 720 high, an SDL y of 100 becomes
            // 620.
            in.setMousePosition({static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)});
            if (e.type == SDL_MOUSEBUTTONDOWN) in.pressKey(k);
            else in.releaseKey(k);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.addMouseScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL finger ids are 64 bits wide; the mask keeps the low 31, which fit a non-negative
            // int. Down, motion and up share this line, so the events of one finger get the same
            // id.
            int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
            // Finger coordinates are fractions of the window, not pixels: in a 1280 by 720 window,
            // (0.5, 0.25) becomes (640, 540).
            glm::vec2 p{e.tfinger.x * w, h - e.tfinger.y * h};
            if (e.type == SDL_FINGERDOWN) in.touchDown(id, p);
            else if (e.type == SDL_FINGERMOTION) in.touchMove(id, p);
            else in.touchUp(id);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // SDL sends button and axis events only for opened controllers. In the added event,
            // which is a device index, the value the open call takes.
            SDL_GameControllerOpen(e.cdevice.which);
            in.setGamepadConnected(true);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            in.setGamepadConnected(false);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = padButtonFromSdl(e.cbutton.button))
                in.setGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Full positive travel, 32767, becomes 1. Triggers start at 0 and so give 0 to 1.
            float v = static_cast<float>(e.caxis.value) / 32767.0f;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: in.setGamepadAxis(GamepadAxis::LeftX, v); break;
                case SDL_CONTROLLER_AXIS_LEFTY: in.setGamepadAxis(GamepadAxis::LeftY, -v); break;  // y up
                case SDL_CONTROLLER_AXIS_RIGHTX: in.setGamepadAxis(GamepadAxis::RightX, v); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: in.setGamepadAxis(GamepadAxis::RightY, -v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: in.setGamepadAxis(GamepadAxis::LeftTrigger, v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: in.setGamepadAxis(GamepadAxis::RightTrigger, v); break;
                default: break;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
