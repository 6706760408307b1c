/*
 * Supplies named sound clips and tracks how sources play them. Clips are synthesised from formulas
 * or decoded from 16-bit PCM WAV data, then stored by name in AudioSystem, where sources look them
 * up. installAudio sets up that store once per world. Each AudioSource update moves the main clip
 * and its one-shot voices forward in time, and effectiveGain works out loudness for a listener
 * position from volume, master volume and distance. Clips are shared through pointers, so a source
 * keeps its clip even if the store replaces the entry.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/util/Log.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318531f;

std::shared_ptr<AudioClip> blank(std::string name, float seconds, int rate) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = std::max(1, rate);
    // Negative seconds give an empty clip, which play() and playOneShot() refuse to start.
    c->samples.assign(static_cast<size_t>(std::max(0.0f, seconds) * static_cast<float>(c->sampleRate)), 0.0f);
    return c;
}

bool finitePositive(float v) {
    return std::isfinite(v) && v > 0.0f;
}
}  // namespace

namespace clips {

ClipPtr tone(std::string name, float frequency, float seconds, int sampleRate) {
    auto c = blank(std::move(name), seconds, sampleRate);
    for (size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] =
            0.5f * std::sin(kTwoPi * frequency * static_cast<float>(i) / static_cast<float>(c->sampleRate));
    return c;
}

ClipPtr engine(std::string name, float frequency, float seconds, int sampleRate) {
    // Whole periods so the loop point is seamless.
    const float periods = std::max(1.0f, std::round(seconds * frequency));
    // At 130 Hz and 0.25 s, 32.5 periods round to 33 and the clip becomes about 0.254 s long, so
    // the length can differ from the request.
    auto c = blank(std::move(name), periods / std::max(frequency, 1.0f), sampleRate);
    for (size_t i = 0; i < c->samples.size(); ++i) {
        const float ph = kTwoPi * frequency * static_cast<float>(i) / static_cast<float>(c->sampleRate);
        float v = 0.0f;
        // Harmonics fall off as 1 / h squared and sum to below 1.5, so the 0.4 factor keeps the
        // peak under 0.6.
        for (int h = 1; h <= 6; ++h) v += std::sin(ph * static_cast<float>(h)) / static_cast<float>(h * h);
        c->samples[i] = 0.4f * v;
    }
    return c;
}

ClipPtr shot(std::string name, float seconds, uint64_t seed, int sampleRate) {
    auto c = blank(std::move(name), seconds, sampleRate);
    Random rng(seed);
    const float n = static_cast<float>(std::max<size_t>(1, c->samples.size()));
    for (size_t i = 0; i < c->samples.size(); ++i) {
        const float t = static_cast<float>(i) / n;
        // t runs from 0 to 1 over the clip, so the decay stretches with its length and the
        // envelope ends near 0.0003, which is 0.9 times e to the -8.
        c->samples[i] = 0.9f * std::exp(-8.0f * t) * (rng.value() * 2.0f - 1.0f);
    }
    return c;
}

ClipPtr skid(std::string name, float seconds, uint64_t seed, int sampleRate) {
    auto c = blank(std::move(name), seconds, sampleRate);
    Random rng(seed);
    float low = 0.0f;
    for (size_t i = 0; i < c->samples.size(); ++i) {
        const float noise = rng.value() * 2.0f - 1.0f;
        // low follows the noise slowly, and subtracting it leaves the hiss. The noise also swings
        // the squeal between 0.2 and 1 of its level.
        low += 0.08f * (noise - low);  // band of squeal over a rumble
        const float squeal =
            std::sin(kTwoPi * 1400.0f * static_cast<float>(i) / static_cast<float>(c->sampleRate));
        c->samples[i] = 0.35f * (noise - low) + 0.15f * squeal * (0.6f + 0.4f * noise);
    }
    return c;
}

ClipPtr siren(std::string name, float low, float high, float period, float seconds, int sampleRate) {
    auto c = blank(std::move(name), seconds, sampleRate);
    float phase = 0.0f;
    const float p = std::max(period, 1e-3f);
    for (size_t i = 0; i < c->samples.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(c->sampleRate);
        const float f = std::fmod(t, p) < p * 0.5f ? low : high;
        // Adding up the phase keeps the wave continuous when f switches; computing it from t and f
        // would jump and click.
        phase += kTwoPi * f / static_cast<float>(c->sampleRate);
        c->samples[i] = 0.5f * std::sin(phase);
    }
    return c;
}

}  // namespace clips

// WAV.

namespace {
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
// Reads little-endian without a bounds check, so callers must know that at + 3 lies inside b.
uint32_t get32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t get16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
}  // namespace

std::vector<uint8_t> encodeWav(const AudioClip& clip) {
    std::vector<uint8_t> b;
    const uint32_t channels = static_cast<uint32_t>(std::max(1, clip.channels));
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows its own field: 36 header bytes plus the data.
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<uint16_t>(channels));
    put32(b, static_cast<uint32_t>(clip.sampleRate));
    put32(b, static_cast<uint32_t>(clip.sampleRate) * channels * 2);
    put16(b, static_cast<uint16_t>(channels * 2));
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    for (float s : clip.samples) {
        // Non-finite samples are written as silence. Scaling by 32767 keeps -1 and 1 symmetric;
        // 0.5 becomes 16384 and decodes to about 0.50002.
        const float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
    }
    return b;
}

std::optional<AudioClip> decodeWav(std::string name, std::span<const uint8_t> b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    AudioClip clip;
    clip.name = std::move(name);
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = get32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition guarantees that body is at most b.size(), so the subtraction cannot
        // wrap, and this check keeps the chunk's later reads in range.
        if (size > b.size() - body) return std::nullopt;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16) return std::nullopt;
            const uint16_t format = get16(b, body);
            clip.channels = get16(b, body + 2);
            clip.sampleRate = static_cast<int>(get32(b, body + 4));
            const uint16_t bits = get16(b, body + 14);
            if (format != 1 || bits != 16 || clip.channels < 1 || clip.channels > 8 || clip.sampleRate < 1 ||
                clip.sampleRate > 384000)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The format has to come first, because the bytes cannot be taken as 16-bit PCM until
            // it is checked. The first data chunk ends the parse.
            if (!haveFormat) return std::nullopt;
            const size_t count = size / 2;
            clip.samples.resize(count);
            for (size_t i = 0; i < count; ++i)
                clip.samples[i] = static_cast<float>(static_cast<int16_t>(get16(b, body + i * 2))) / 32767.0f;
            return clip;
        }
        // Unknown chunks are skipped. An odd size is followed by one padding byte, so a body of 5
        // bytes advances by 6.
        at = body + size + (size & 1u);
    }
    return std::nullopt;
}

// Mixer.

void AudioSystem::addClip(ClipPtr clip) {
    // A clip with a known name replaces the old entry, while sources already holding the old clip
    // keep it.
    if (clip) clips_[clip->name] = std::move(clip);
}

ClipPtr AudioSystem::findClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioSystem::clipNames() const {
    std::vector<std::string> out;
    for (const auto& [n, c] : clips_) out.push_back(n);
    return out;
}

int AudioSystem::loadClips(const std::filesystem::path& dir, Log* log) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return 0;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".wav") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    constexpr std::uintmax_t kMaxBytes = 64u << 20;
    int added = 0;
    for (const auto& path : files) {
        const std::string name = path.stem().string();
        std::optional<AudioClip> clip;
        // A failed file_size returns the largest value and sets ec, so such a file, like one over
        // 64 MiB, falls through to the warning.
        if (std::filesystem::file_size(path, ec) <= kMaxBytes && !ec) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            clip = decodeWav(name, bytes);
        }
        if (!clip) {
            if (log) log->warning("[Audio] Could not read clip " + path.filename().string());
            continue;
        }
        addClip(std::make_shared<const AudioClip>(std::move(*clip)));
        ++added;
    }
    return added;
}

AudioListener* AudioSystem::listener(const World& world) {
    for (AudioListener* l : world.findObjectsOfType<AudioListener>(false))
        if (l->enabled()) return l;
    return nullptr;
}

AudioSystem& installAudio(World& world) {
    // Repeated calls return the existing system and add nothing.
    if (AudioSystem* s = world.system<AudioSystem>()) return *s;
    AudioSystem& s = world.addSystem<AudioSystem>();
    s.addClip(clips::engine("engine_idle", 40.0f));
    s.addClip(clips::engine("engine_high", 110.0f));
    s.addClip(clips::engine("engine_revdown", 70.0f, 0.6f));
    s.addClip(clips::engine("engine_cut", 130.0f, 0.25f));
    s.addClip(clips::shot("shot"));
    s.addClip(clips::shot("impact", 0.5f, 7));
    s.addClip(clips::skid("skid"));
    s.addClip(clips::siren("siren", 650.0f, 900.0f, 1.0f, 2.0f));
    s.addClip(clips::tone("beep", 880.0f, 0.15f));
    // Files load after the built-in clips so that one named siren.wav replaces the generated
    // siren.
    if (!world.contentDir().empty()) s.loadClips(world.contentDir() / "audio", &world.log());
    return s;
}

// Source.

void AudioSource::onEnable() {
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisable() {
    // stop() leaves one-shots alone, so they are cleared separately.
    stop();
    oneShots_.clear();
}

void AudioSource::update() {
    const AudioSystem* sys = world().system<AudioSystem>();
    if (sys && sys->pausedAll) return;
    // Unscaled time keeps sound running at normal speed when game time is slowed or stopped.
    advance(world().time().unscaledDeltaTime);
}

void AudioSource::setClip(ClipPtr clip) {
    // Setting the same clip again must not interrupt it. A different clip stops playback and needs
    // play() to start.
    if (clip_ == clip) return;
    stop();
    clip_ = std::move(clip);
}

void AudioSource::setClip(const std::string& name) {
    if (name.empty()) {
        setClip(ClipPtr());
        return;
    }
    const AudioSystem* sys = world().system<AudioSystem>();
    ClipPtr c = sys ? sys->findClip(name) : nullptr;
    // After the warning, an unknown name still goes on to clear the current clip.
    if (!c) world().log().warning("[AudioSource] Unknown clip \"" + name + "\" on " + gameObject().name());
    setClip(std::move(c));
}

void AudioSource::play() {
    time_ = 0.0f;
    paused_ = false;
    playing_ = clip_ != nullptr && clip_->length() > 0.0f;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
}

void AudioSource::pause() {
    // A paused source keeps playing_ set, so unPause() resumes at time_.
    if (playing_) paused_ = true;
}

void AudioSource::unPause() {
    paused_ = false;
}

void AudioSource::playOneShot(ClipPtr clip, float volumeScale) {
    if (!clip || clip->length() <= 0.0f || !isActiveAndEnabled()) return;
    if (!std::isfinite(volumeScale)) volumeScale = 0.0f;
    oneShots_.push_back(Voice{std::move(clip), std::max(0.0f, volumeScale), 0.0f});
}

void AudioSource::playOneShot(const std::string& name, float volumeScale) {
    const AudioSystem* sys = world().system<AudioSystem>();
    // An unknown name arrives as null and is dropped without a warning.
    playOneShot(sys ? sys->findClip(name) : nullptr, volumeScale);
}

void AudioSource::setTime(float seconds) {
    if (!clip_ || !std::isfinite(seconds)) return;
    time_ = std::clamp(seconds, 0.0f, clip_->length());
}

void AudioSource::advance(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    // A zero, negative or non-finite pitch freezes the main clip and the one-shots in place
    // without stopping them.
    const float speed = finitePositive(pitch) ? pitch : 0.0f;
    if (playing_ && !paused_ && clip_) {
        const float len = clip_->length();
        time_ += dt * speed;
        // With a 2 s loop, 1.9 plus 0.25 gives 2.15 and wraps to 0.15; fmod also handles a step
        // longer than the clip.
        if (time_ >= len) {
            if (loop && len > 0.0f)
                time_ = std::fmod(time_, len);
            else
                stop();
        }
    }
    // One-shots share the pitch but ignore pause() and the main clip's state.
    for (Voice& v : oneShots_) v.time += dt * speed;
    std::erase_if(oneShots_, [](const Voice& v) { return v.time >= v.clip->length(); });
}

float AudioSource::effectiveGain(Vec3 listenerPosition) const {
    if (mute) return 0.0f;
    const AudioSystem* sys = world().system<AudioSystem>();
    float gain = std::clamp(volume, 0.0f, 1.0f) * (sys ? std::clamp(sys->masterVolume, 0.0f, 1.0f) : 1.0f);
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend > 0.0f) {
        const float d = glm::distance(transform().position(), listenerPosition);
        const float minD = std::max(minDistance, 1e-3f);
        const float maxD = std::max(maxDistance, minD);
        // Gain falls as minD / d and stops falling at maxD: with 1 and 50, d = 4 gives 0.25 and
        // distances past 50 give 0.02. At blend 0.5 the first case yields a factor of 0.625.
        float att = d <= minD ? 1.0f : minD / std::min(d, maxD);
        if (d >= maxD) att = minD / maxD;
        gain *= (1.0f - blend) + blend * att;
    }
    return gain;
}

}  // namespace engine
