#pragma once

// Turns SDL events into engine::Input calls. Pure translation: it needs no SDL video or audio
// and is driven with hand-made SDL_Event values in tests.
//
// Per frame: feed() every polled event, then publish() once before World::step (which samples
// the queued input in Input::beginFrame).
#include <SDL.h>

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/input/Input.h"

namespace platform {

std::optional<engine::Key> keyFromScancode(SDL_Scancode code);

struct FeedResult {
    bool quit = false;              // window closed or app asked to quit
    bool resized = false;           // the drawable changed size
    bool toggleFullScreen = false;  // Alt+Return / F11
};

class InputFeed {
public:
    // Window size in pixels: positions are reported with the origin bottom-left.
    void setWindowSize(glm::ivec2 size) { windowSize_ = glm::max(size, glm::ivec2(1)); }
    glm::ivec2 windowSize() const { return windowSize_; }
    float stickDeadZone = 0.15f;

    void feed(const SDL_Event& e, engine::Input& input, FeedResult& result);
    // Hands this frame's touches to the input; began/moved fingers become stationary next frame,
    // ended ones are reported once and dropped.
    void publish(engine::Input& input);

private:
    glm::vec2 toPixels(float x, float y) const;        // SDL window coordinates
    glm::vec2 fromNormalised(float x, float y) const;  // SDL touch coordinates 0..1
    void setStick(engine::Input& input, int axis, int16_t value);

    struct Finger {
        SDL_FingerID id = 0;
        engine::Touch touch;
        bool endPending = false;  // lifted in the frame it began: report Began, then Ended
    };
    std::vector<Finger> fingers_;
    glm::ivec2 windowSize_{1, 1};
};

}  // namespace platform
