/*
 * Opens an SDL window with an OpenGL context, turns SDL's queue into input and times frames.
 * open() hands back either a ready window or null with the reason in `error`. poll() passes events
 * to feed_, which works with the window size, so open() and setFullScreen() both give it the
 * current one. FramePacer keeps its own schedule and touches no SDL state.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

std::unique_ptr<Window> Window::open(const WindowDesc& desc, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, desc.width), std::max(1, desc.height), flags);
    if (!w->window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;  // the destructor closes the window and SDL
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->fullScreen_ = desc.fullScreen;
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    w->setVsync(desc.vsync);
    w->feed_.setWindowSize(w->size());
    SDL_StopTextInput();
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // last one out also frees SDL's shared state
}

FeedResult Window::poll(engine::Input& input) {
    FeedResult result;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_CONTROLLERDEVICEADDED) {
            // SDL2 sends button and axis events only for opened controllers.
            SDL_GameControllerOpen(e.cdevice.which);  // SDL closes it at shutdown
            continue;
        }
        feed_.feed(e, input, result);
    }
    // Toggled once the queue is drained and before publish(), so feed_ already has the new size by
    // then.
    if (result.toggleFullScreen) setFullScreen(!fullScreen_);
    feed_.publish(input);
    return result;
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

glm::ivec2 Window::size() const {
    glm::ivec2 s{0};
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

glm::ivec2 Window::drawableSize() const {
    glm::ivec2 s{0};
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return s;
}

void Window::setFullScreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullScreen_ = on;
    feed_.setWindowSize(size());
}

bool Window::setVsync(bool on) {
    // Adaptive sync first, then plain vsync.
    bool ok = on ? (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)
                 : SDL_GL_SetSwapInterval(0) == 0;
    vsync_ = ok ? on : false;
    return ok;
}

void Window::setTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

void Window::setTextInput(bool on) {
    on ? SDL_StartTextInput() : SDL_StopTextInput();
}

void FramePacer::setTargetFrameRate(int fps) {
    fps_ = fps;
    next_ = -1.0;
}

double FramePacer::waitAfterFrame(double now) {
    if (fps_ <= 0) return 0.0;
    const double interval = 1.0 / fps_;
    if (next_ < 0.0 || now - next_ > interval) next_ = now;  // first frame or badly late
    next_ += interval;
    return std::max(0.0, next_ - now);
}

}  // namespace platform
