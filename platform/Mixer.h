#pragma once

// Software mixer: clips played by sources with volume, pitch, looping and 3D attenuation
// and panning relative to one listener, mixed to interleaved stereo float frames.
// No SDL here; AudioOutput feeds it to the sound device, tests call mix() directly.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <vector>

namespace platform {

struct AudioClip {
    std::vector<float> samples;  // interleaved when channels == 2
    int channels = 1;            // 1 or 2
    int sampleRate = 44100;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

struct ClipHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
};
struct SourceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
};

struct SourceDesc {
    ClipHandle clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed, 0.01..3
    bool loop = false;
    bool playing = false;       // start at once
    float spatialBlend = 0.0f;  // 0: 2D (no attenuation, centred), 1: fully 3D
    glm::vec3 position{0.0f};
    float minDistance = 1.0f;    // full volume inside
    float maxDistance = 500.0f;  // attenuation stops here
};

struct MixerDesc {
    int sampleRate = 48000;
};

// Gain of a 3D source at `distance`: 1 inside minDistance, then minDistance / distance,
// held at its value at maxDistance beyond it.
float distanceGain(float distance, float minDistance, float maxDistance);
// Left and right gains for a source at `side` (-1 fully left .. 1 fully right); 1 each centred.
glm::vec2 panGains(float side);

class Mixer {
public:
    explicit Mixer(const MixerDesc& desc = {});

    ClipHandle addClip(AudioClip clip);  // invalid handle for an empty or malformed clip
    void removeClip(ClipHandle clip);    // sources playing it stop

    SourceHandle createSource(const SourceDesc& desc);
    void destroySource(SourceHandle source);
    bool alive(SourceHandle source) const;

    // Setters ignore stale handles and non-finite values.
    void play(SourceHandle s);  // from the start
    void stop(SourceHandle s);
    void pause(SourceHandle s);
    void setClip(SourceHandle s, ClipHandle clip);
    void setVolume(SourceHandle s, float volume);
    void setPitch(SourceHandle s, float pitch);
    void setLoop(SourceHandle s, bool loop);
    void setPosition(SourceHandle s, glm::vec3 position);
    void setSpatialBlend(SourceHandle s, float blend);
    bool isPlaying(SourceHandle s) const;
    double time(SourceHandle s) const;  // seconds into the clip

    void setListener(glm::vec3 position, glm::quat rotation);
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }
    int sampleRate() const { return rate_; }

    // Mixes out.size() / 2 stereo frames, replacing `out`'s contents; samples clamped to -1..1.
    void mix(std::span<float> out);

private:
    struct Clip {
        AudioClip data;
        uint32_t generation = 1;
        bool alive = false;
    };
    struct Source {
        SourceDesc desc;
        double cursor = 0.0;  // frames into the clip
        bool playing = false;
        uint32_t generation = 1;
        bool alive = false;
    };
    Source* get(SourceHandle s);
    const Source* get(SourceHandle s) const;
    const Clip* clip(ClipHandle c) const;

    int rate_;
    float master_ = 1.0f;
    glm::vec3 listenerPos_{0.0f};
    glm::quat listenerRot_{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Clip> clips_;
    std::vector<Source> sources_;
};

// A sine tone with short fades (placeholder sounds and tests).
AudioClip makeTone(float frequency, float seconds, int sampleRate = 44100, float amplitude = 0.5f);

}  // namespace platform
