#include "platform/AudioOutput.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

std::unique_ptr<AudioOutput> AudioOutput::open(const AudioOutputDesc& desc, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioOutput> out(new AudioOutput(MixerDesc{.sampleRate = desc.sampleRate}));
    SDL_AudioSpec want{}, have{};
    want.freq = out->mixer_.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(desc.bufferFrames, 128, 8192));
    want.callback = &AudioOutput::callback;
    want.userdata = out.get();
    // No allowed changes: SDL converts to whatever the hardware wants.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        error = std::string("audio device: ") + SDL_GetError();
        out.reset();  // closes SDL audio
        return nullptr;
    }
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

AudioOutput::~AudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // last one out also frees SDL's shared state
}

void AudioOutput::setPaused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

AudioOutput::Lock::Lock(AudioOutput& o) : out(o) {
    if (out.device_) SDL_LockAudioDevice(out.device_);
}
AudioOutput::Lock::~Lock() {
    if (out.device_) SDL_UnlockAudioDevice(out.device_);
}

void AudioOutput::callback(void* self, unsigned char* stream, int len) {
    auto* out = static_cast<AudioOutput*>(self);
    out->mixer_.mix(
        std::span<float>(reinterpret_cast<float*>(stream), static_cast<size_t>(len) / sizeof(float)));
}

}  // namespace platform
