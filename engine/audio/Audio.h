#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/math/Types.h"

namespace engine {

// PCM samples in [-1, 1], interleaved by channel. Immutable once shared.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.0f;
    }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// Procedurally generated clips (mono, deterministic for a seed).
namespace clips {
ClipPtr tone(std::string name, float frequency, float seconds, int sampleRate = 22050);
// Engine hum: a fundamental with decaying harmonics, looping cleanly at whole periods.
ClipPtr engine(std::string name, float frequency, float seconds = 1.0f, int sampleRate = 22050);
ClipPtr shot(std::string name, float seconds = 0.35f, uint64_t seed = 1, int sampleRate = 22050);
ClipPtr skid(std::string name, float seconds = 1.0f, uint64_t seed = 2, int sampleRate = 22050);
// Two-tone sweep between low and high Hz, one cycle per period seconds.
ClipPtr siren(std::string name, float low, float high, float period, float seconds, int sampleRate = 22050);
}  // namespace clips

// 16-bit PCM WAV. decodeWav checks every length against the buffer and returns none on any fault.
std::vector<uint8_t> encodeWav(const AudioClip& clip);
std::optional<AudioClip> decodeWav(std::string name, std::span<const uint8_t> bytes);

class AudioListener;
class AudioSource;

// A world's audio state: the clip library by name and the master volume. Added once per world
// with installAudio(); sources without it still keep time but cannot resolve clips by name.
class AudioSystem : public WorldSystem {
public:
    float masterVolume = 1.0f;  // 0..1
    bool pausedAll = false;     // true stops time for every source (app pause)

    void addClip(ClipPtr clip);
    ClipPtr findClip(std::string_view name) const;
    std::vector<std::string> clipNames() const;
    // Adds every "<name>.wav" in dir (not below it) as clip <name>, replacing built-in clips of the
    // same name; files that fail to decode are skipped with a warning in *log. The count added.
    int loadClips(const std::filesystem::path& dir, Log* log = nullptr);

    // The enabled listener on an active object (the first in scene order); null when none.
    static AudioListener* listener(const World& world);

private:
    std::map<std::string, ClipPtr, std::less<>> clips_;
};

// Adds the world's AudioSystem when missing, with the built-in generated clips ("engine_idle",
// "engine_high", "engine_revdown", "engine_cut", "shot", "impact", "skid", "siren", "beep") and then the WAV files of the content
// directory's "audio" folder. Call while setting a world up, not mid-frame.
AudioSystem& installAudio(World& world);

// The single ear of the world.
class AudioListener : public Component {};

// Plays one clip (and any number of one-shots) at its object's position.
//
// Lifecycle: onEnable plays when playOnAwake is set; onDisable stops. Playback time advances in
// update() by the unscaled frame time times pitch, so headless runs keep exact timing from the
// world's clock; a non-looping clip stops at its end, a looping one wraps.
class AudioSource : public Component {
public:
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed, > 0
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;  // 0 = 2D, 1 = fully 3D
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Clip by pointer or by library name (null / unknown names clear it).
    void setClip(ClipPtr clip);
    void setClip(const std::string& name);
    const ClipPtr& clip() const { return clip_; }
    bool hasClip() const { return clip_ != nullptr; }
    std::string clipName() const { return clip_ ? clip_->name : std::string(); }
    void setClipName(std::string name) { setClip(name); }

    void play();  // from the start
    void stop();
    void pause();
    void unPause();
    void playOneShot(ClipPtr clip, float volumeScale = 1.0f);
    void playOneShot(const std::string& clipName, float volumeScale = 1.0f);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float time() const { return time_; }  // seconds into the clip
    void setTime(float seconds);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    // Gain this frame for a listener at `listenerPosition`: volume, mute, mixer and, with a
    // spatial blend, logarithmic roll-off between min and max distance.
    float effectiveGain(Vec3 listenerPosition) const;

    // Playback state of the one-shots for the mixer.
    struct Voice {
        ClipPtr clip;
        float volume = 1.0f;
        float time = 0.0f;
    };
    const std::vector<Voice>& oneShots() const { return oneShots_; }

    // Advances playback by dt seconds of real time (update() calls it with the frame time).
    void advance(float dt);

private:
    ClipPtr clip_;
    std::vector<Voice> oneShots_;
    float time_ = 0.0f;
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace engine
