#pragma once

// Sound output through SDL2 audio. The device thread pulls mixed frames from the mixer;
// the game changes the mixer only inside withMixer(), which holds the device lock.
//
// Lifecycle: open() initialises SDL audio and starts playback; the destructor stops the
// device and closes SDL audio. Never created in headless runs.
#include <memory>
#include <string>

#include "platform/Mixer.h"

namespace platform {

struct AudioOutputDesc {
    int sampleRate = 48000;
    int bufferFrames = 1024;  // device buffer, a power of two
};

class AudioOutput {
public:
    static std::unique_ptr<AudioOutput> open(const AudioOutputDesc& desc, std::string& error);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    template <class F>
    decltype(auto) withMixer(F&& f) {
        Lock lock(*this);
        return f(mixer_);
    }
    void setPaused(bool paused);

private:
    struct Lock {
        explicit Lock(AudioOutput& o);
        ~Lock();
        AudioOutput& out;
    };
    explicit AudioOutput(const MixerDesc& d) : mixer_(d) {}
    static void callback(void* self, unsigned char* stream, int len);
    Mixer mixer_;
    uint32_t device_ = 0;
};

}  // namespace platform
