#pragma once

// Everything a windowed session adds to a World: the window and its input, the renderer with
// the scene and UI drawers, and sound output. The app creates it only when it has a display.
//
// Lifecycle: open() before the first scene loads (it installs the world's audio clips and
// screen size); per frame: poll() before World::step, present() after it, then wait() for the
// frame cap. Destroy it before the World.
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioBridge.h"
#include "platform/AudioOutput.h"
#include "platform/Renderer.h"
#include "platform/SceneDraw.h"
#include "platform/UiDraw.h"
#include "platform/Window.h"

namespace engine {
class World;
}

namespace platform {

struct FrontendDesc {
    WindowDesc window;
    bool audio = true;  // a missing sound device only logs
};

class Frontend {
public:
    static std::unique_ptr<Frontend> open(engine::World& world, const FrontendDesc& desc, std::string& error);
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Events into the world's input; false once the window was closed.
    bool poll(engine::World& world);
    // Draws the frame, feeds the audio, writes the PNGs asked for (the frame as drawn) and swaps.
    void present(engine::World& world, const std::vector<std::string>& screenshots = {});
    // Sleeps out the rest of the frame for the world's target frame rate (no cap when <= 0).
    void wait(engine::World& world);

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    bool hasAudio() const { return audio_ != nullptr; }

private:
    Frontend() = default;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TextureLibrary> textures_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<AudioOutput> audio_;
    AudioBridge bridge_;
    FramePacer pacer_;
    bool textInput_ = false;
};

}  // namespace platform
