#pragma once

// Plays a World's audio sources through the mixer: each live AudioSource gets a mixer source
// following its clip, volume, pitch, loop, position and play state, its one-shots get short-lived
// voices, and the first AudioListener places the ear. Engine clips are copied into the mixer
// once and dropped when the engine lets them go.
//
// Per frame: sync() after World::step, inside AudioOutput::withMixer (or on a bare Mixer in tests).
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Handle.h"
#include "platform/Mixer.h"

namespace platform {

class AudioBridge {
public:
    void sync(engine::World& world, Mixer& mixer);
    // Stops and forgets every voice (scene teardown, shutdown).
    void clear(Mixer& mixer);
    size_t trackedSources() const { return tracks_.size(); }

private:
    ClipHandle clipFor(const engine::ClipPtr& clip, Mixer& mixer);
    struct Track {
        engine::Ref<engine::Component> source;
        SourceHandle voice;
        const engine::AudioClip* clip = nullptr;
        bool playing = false;
        float lastTime = 0.0f;
        size_t oneShots = 0;
        std::vector<SourceHandle> shots;
        bool seen = false;
    };
    struct CachedClip {
        std::weak_ptr<const engine::AudioClip> clip;
        ClipHandle handle;
    };
    std::map<const engine::AudioSource*, Track> tracks_;
    std::map<const engine::AudioClip*, CachedClip> clips_;
};

}  // namespace platform
