#pragma once

// The game window: SDL2 video with an OpenGL 3.3 core context, its events and frame pacing.
// Only created when a display is present; headless runs never construct one.
//
// Lifecycle: open() initialises SDL video and game controllers and makes the context current
// on the calling thread; the destructor closes them. One window per process (SDL's video
// state is process-wide). Per frame: poll(input), render, swap(), then wait on a FramePacer.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "platform/InputFeed.h"

struct SDL_Window;

namespace platform {

struct WindowDesc {
    std::string title = "Garupa";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;  // desktop-size borderless full screen
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;  // for off-screen checks and screenshots
};

class Window {
public:
    static std::unique_ptr<Window> open(const WindowDesc& desc, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue into `input` and hands over this frame's touches.
    FeedResult poll(engine::Input& input);
    void swap();

    glm::ivec2 size() const;          // window size in screen units
    glm::ivec2 drawableSize() const;  // framebuffer pixels
    void setFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }
    bool setVsync(bool on);  // false when the driver refuses
    bool vsync() const { return vsync_; }
    void setTitle(const std::string& title);
    // Text input (on-screen keyboard on phones) while a text field has focus.
    void setTextInput(bool on);
    InputFeed& feed() { return feed_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullScreen_ = false;
    bool vsync_ = false;
    InputFeed feed_;
};

// Caps the frame rate: tells how long to wait before the next frame starts. The clock is the
// caller's (seconds), so it is driven with made-up times in tests.
class FramePacer {
public:
    explicit FramePacer(int targetFrameRate = 60) { setTargetFrameRate(targetFrameRate); }
    // <= 0: no cap.
    void setTargetFrameRate(int fps);
    int targetFrameRate() const { return fps_; }
    // Seconds to wait from `now` for the frame that just ended; also advances the schedule.
    // A frame more than one interval late restarts the schedule instead of rushing to catch up.
    double waitAfterFrame(double now);

private:
    int fps_ = 60;
    double next_ = -1.0;
};

}  // namespace platform
