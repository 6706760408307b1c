#include "platform/Frontend.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"

namespace platform {

std::unique_ptr<Frontend> Frontend::open(engine::World& world, const FrontendDesc& desc, std::string& error) {
    auto f = std::unique_ptr<Frontend>(new Frontend());
    f->window_ = Window::open(desc.window, error);
    if (!f->window_) return nullptr;
    f->renderer_ = Renderer::create({}, error);
    if (!f->renderer_) return nullptr;
    f->textures_ = std::make_unique<TextureLibrary>(*f->renderer_);
    f->scene_ = std::make_unique<SceneRenderer>(*f->renderer_, *f->textures_);
    std::string fontError;
    f->ui_ = std::make_unique<UiRenderer>(*f->renderer_, *f->textures_, fontError);
    if (!fontError.empty()) world.log().warning("[Platform] " + fontError + "; texts are not drawn");
    engine::installAudio(world);
    if (desc.audio) {
        std::string audioError;
        f->audio_ = AudioOutput::open({}, audioError);
        if (!f->audio_) world.log().info("[Platform] No sound output: " + audioError);
    }
    glm::ivec2 size = f->window_->drawableSize();
    world.device().setScreenSize(size.x, size.y);
    Window* w = f->window_.get();
    world.device().onResolutionRequest = [w](int, int, bool fullScreen) { w->setFullScreen(fullScreen); };
    world.device().setClipboardHook(
        {.set = [](std::string_view s) { SDL_SetClipboardText(std::string(s).c_str()); },
         .get = []() -> std::optional<std::string> {
             if (!SDL_HasClipboardText()) return std::nullopt;
             char* t = SDL_GetClipboardText();
             std::string s = t ? t : "";
             SDL_free(t);
             return s;
         }});
    return f;
}

Frontend::~Frontend() {
    if (audio_) audio_->withMixer([this](Mixer& m) { bridge_.clear(m); });
    audio_.reset();
    ui_.reset();
    scene_.reset();
    textures_.reset();
    renderer_.reset();
    window_.reset();
}

bool Frontend::poll(engine::World& world) {
    FeedResult r = window_->poll(world.input());
    if (r.toggleFullScreen) window_->setFullScreen(!window_->fullScreen());
    glm::ivec2 size = window_->drawableSize();
    if (size.x != world.device().screenWidth() || size.y != world.device().screenHeight())
        world.device().setScreenSize(size.x, size.y);
    world.device().setFullScreen(window_->fullScreen());
    // The on-screen keyboard (and IME) while a text field is being edited.
    bool wantText = false;
    if (auto* ui = world.system<engine::ui::UiSystem>(); ui && ui->selected())
        if (auto* field = ui->selected()->getComponent<engine::ui::InputField>())
            wantText = field->isFocused();
    if (wantText != textInput_) {
        window_->setTextInput(wantText);
        textInput_ = wantText;
    }
    return !r.quit;
}

void Frontend::present(engine::World& world, const std::vector<std::string>& screenshots) {
    glm::ivec2 size = window_->drawableSize();
    renderer_->beginFrame(size.x, size.y);
    scene_->draw(world, size);
    renderer_->drawScreenQuads(ui_->build(world, size, scene_->mainView()));
    if (!screenshots.empty()) {
        Image frame = renderer_->readPixels();
        for (const std::string& path : screenshots) {
            std::string error;
            if (writePng(path, frame, error))
                world.log().info("[Script] screenshot " + path);
            else
                world.log().error("[Script] screenshot " + path + " failed: " + error);
        }
    }
    if (audio_) audio_->withMixer([&](Mixer& m) { bridge_.sync(world, m); });
    window_->swap();
}

void Frontend::wait(engine::World& world) {
    pacer_.setTargetFrameRate(world.time().targetFrameRate);
    using Clock = std::chrono::steady_clock;
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    const double wait = pacer_.waitAfterFrame(now);
    if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace platform
