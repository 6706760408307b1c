/*
 * Mixes playing sources into interleaved stereo. Clips and sources live in slots that are reused,
 * and a handle matches a slot only while its generation agrees, so stale handles are ignored. The
 * setters limit values as they are stored, which lets mix use them without further checks. mix
 * then works out gains once per source and call, resamples the clip to the output rate, and
 * advances the cursor that play, stop and setClip reset.
 */
#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace platform {

namespace {
bool finite(float v) {
    return std::isfinite(v);
}
}  // namespace

// With min 1 and max 500, distance 4 gives 0.25 and distance 1000 gives 0.002. The floor on lo
// prevents a division by zero, and hi is raised to lo because std::clamp needs ordered limits.
float distanceGain(float distance, float minDistance, float maxDistance) {
    float lo = std::max(minDistance, 1e-3f);
    float hi = std::max(maxDistance, lo);
    float d = std::clamp(distance, lo, hi);
    return lo / d;
}

// Only the far side is turned down: side 0.5 gives left 0.5 and right 1.
glm::vec2 panGains(float side) {
    float s = std::clamp(side, -1.0f, 1.0f);
    return {std::min(1.0f, 1.0f - s), std::min(1.0f, 1.0f + s)};
}

Mixer::Mixer(const MixerDesc& desc) : rate_(std::clamp(desc.sampleRate, 1000, 384000)) {}

ClipHandle Mixer::addClip(AudioClip data) {
    if ((data.channels != 1 && data.channels != 2) || data.sampleRate <= 0 || data.frames() == 0) return {};
    // A NaN sample would pass through the final clamp in mix and reach the output, so bad samples
    // become silence here.
    for (float& s : data.samples)
        if (!finite(s)) s = 0.0f;
    // Takes the first dead slot before growing the list. removeClip has already raised that slot's
    // generation, so handles to the earlier clip do not match the new one.
    auto it = std::find_if(clips_.begin(), clips_.end(), [](const Clip& c) { return !c.alive; });
    if (it == clips_.end()) it = clips_.insert(clips_.end(), Clip{});
    it->data = std::move(data);
    it->alive = true;
    return {static_cast<uint32_t>(it - clips_.begin()), it->generation};
}

// Frees the samples and raises the generation. Sources are not touched here; mix stops them when
// it finds that their clip no longer resolves.
void Mixer::removeClip(ClipHandle h) {
    if (!clip(h)) return;
    Clip& c = clips_[h.index];
    c.alive = false;
    c.data = {};
    c.generation++;
}

// The pointer refers into clips_, so it must not be kept across addClip, which may reallocate.
const Mixer::Clip* Mixer::clip(ClipHandle h) const {
    if (!h.valid() || h.index >= clips_.size()) return nullptr;
    const Clip& c = clips_[h.index];
    return c.alive && c.generation == h.generation ? &c : nullptr;
}

Mixer::Source* Mixer::get(SourceHandle h) {
    if (!h.valid() || h.index >= sources_.size()) return nullptr;
    Source& s = sources_[h.index];
    return s.alive && s.generation == h.generation ? &s : nullptr;
}

const Mixer::Source* Mixer::get(SourceHandle h) const {
    return const_cast<Mixer*>(this)->get(h);
}

SourceHandle Mixer::createSource(const SourceDesc& desc) {
    auto it = std::find_if(sources_.begin(), sources_.end(), [](const Source& s) { return !s.alive; });
    if (it == sources_.end()) it = sources_.insert(sources_.end(), Source{});
    // Starts from defaults, so a value the setters refuse falls back to the default and not to
    // that of the slot's last user.
    it->desc = SourceDesc{};
    it->alive = true;
    it->cursor = 0.0;
    it->playing = false;
    SourceHandle h{static_cast<uint32_t>(it - sources_.begin()), it->generation};
    // The setters look the source up through get, so alive must already be set. The clip must also
    // be in place before play, which checks it.
    setClip(h, desc.clip);
    setVolume(h, desc.volume);
    setPitch(h, desc.pitch);
    setLoop(h, desc.loop);
    setPosition(h, desc.position);
    setSpatialBlend(h, desc.spatialBlend);
    Source& s = *get(h);
    if (finite(desc.minDistance) && desc.minDistance > 0.0f) s.desc.minDistance = desc.minDistance;
    if (finite(desc.maxDistance) && desc.maxDistance > 0.0f) s.desc.maxDistance = desc.maxDistance;
    if (desc.playing) play(h);
    return h;
}

void Mixer::destroySource(SourceHandle h) {
    if (Source* s = get(h)) {
        s->alive = false;
        s->playing = false;
        s->generation++;
    }
}

bool Mixer::alive(SourceHandle h) const {
    return get(h) != nullptr;
}

// Rewinds even when already playing or paused. A source without a live clip stays stopped.
void Mixer::play(SourceHandle h) {
    if (Source* s = get(h)) {
        s->cursor = 0.0;
        s->playing = clip(s->desc.clip) != nullptr;
    }
}
void Mixer::stop(SourceHandle h) {
    if (Source* s = get(h)) {
        s->playing = false;
        s->cursor = 0.0;
    }
}
// Leaves the cursor in place, so time still reports where it paused.
void Mixer::pause(SourceHandle h) {
    if (Source* s = get(h)) s->playing = false;
}
// A playing source carries on from the start of the new clip, or stops if that clip is not live.
void Mixer::setClip(SourceHandle h, ClipHandle c) {
    if (Source* s = get(h)) {
        s->desc.clip = c;
        s->cursor = 0.0;
        if (!clip(c)) s->playing = false;
    }
}
void Mixer::setVolume(SourceHandle h, float v) {
    if (Source* s = get(h); s && finite(v)) s->desc.volume = std::clamp(v, 0.0f, 1.0f);
}
void Mixer::setPitch(SourceHandle h, float p) {
    if (Source* s = get(h); s && finite(p)) s->desc.pitch = std::clamp(p, 0.01f, 3.0f);
}
void Mixer::setLoop(SourceHandle h, bool loop) {
    if (Source* s = get(h)) s->desc.loop = loop;
}
void Mixer::setPosition(SourceHandle h, glm::vec3 p) {
    if (Source* s = get(h); s && finite(p.x) && finite(p.y) && finite(p.z)) s->desc.position = p;
}
void Mixer::setSpatialBlend(SourceHandle h, float b) {
    if (Source* s = get(h); s && finite(b)) s->desc.spatialBlend = std::clamp(b, 0.0f, 1.0f);
}
bool Mixer::isPlaying(SourceHandle h) const {
    const Source* s = get(h);
    return s && s->playing;
}
// The cursor counts clip frames, so it is divided by the clip's own rate, not the output rate:
// frame 22050 at 44100 Hz is 0.5 seconds.
double Mixer::time(SourceHandle h) const {
    const Source* s = get(h);
    const Clip* c = s ? clip(s->desc.clip) : nullptr;
    return c ? s->cursor / c->data.sampleRate : 0.0;
}

// A bad position rejects the whole call, while a bad or zero rotation keeps the previous rotation
// but still moves the listener.
void Mixer::setListener(glm::vec3 position, glm::quat rotation) {
    if (!finite(position.x) || !finite(position.y) || !finite(position.z)) return;
    listenerPos_ = position;
    if (finite(rotation.w) && finite(rotation.x) && finite(rotation.y) && finite(rotation.z) &&
        glm::length(rotation) > 0.0f)
        listenerRot_ = glm::normalize(rotation);
}

void Mixer::setMasterVolume(float v) {
    if (finite(v)) master_ = std::clamp(v, 0.0f, 1.0f);
}

void Mixer::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    // An odd last element of out belongs to no frame and stays 0.
    const size_t frames = out.size() / 2;
    const glm::vec3 right = listenerRot_ * glm::vec3(1, 0, 0);
    for (Source& s : sources_) {
        if (!s.alive || !s.playing) continue;
        const Clip* c = clip(s.desc.clip);
        if (!c) {
            s.playing = false;
            continue;
        }
        const AudioClip& a = c->data;
        const double length = static_cast<double>(a.frames());
        glm::vec3 offset = s.desc.position - listenerPos_;
        float dist = glm::length(offset);
        // At the listener's own position there is no direction to divide out, so the source is
        // centred.
        float side = dist > 1e-4f ? glm::dot(offset / dist, right) : 0.0f;
        float blend = s.desc.spatialBlend;
        // The blend fades from no attenuation to the full distance gain: a gain of 0.25 at blend
        // 0.5 gives 0.625.
        float att = 1.0f + (distanceGain(dist, s.desc.minDistance, s.desc.maxDistance) - 1.0f) * blend;
        glm::vec2 gain = glm::mix(glm::vec2(1.0f), panGains(side), blend) * (att * s.desc.volume * master_);
        // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output advances
        // 0.91875.
        const double step = static_cast<double>(s.desc.pitch) * a.sampleRate / rate_;
        for (size_t f = 0; f < frames && s.playing; ++f) {
            // Linear interpolation between neighbouring frames (wrapping when looping).
            size_t i0 = static_cast<size_t>(s.cursor);
            // On the last frame a one-shot clip has no neighbour and holds its value, which keeps
            // the index in range.
            size_t i1 = i0 + 1 < a.frames() ? i0 + 1 : (s.desc.loop ? 0 : i0);
            float t = static_cast<float>(s.cursor - static_cast<double>(i0));
            float l, r;
            if (a.channels == 1) {
                l = r = a.samples[i0] + (a.samples[i1] - a.samples[i0]) * t;
            } else {
                l = a.samples[i0 * 2] + (a.samples[i1 * 2] - a.samples[i0 * 2]) * t;
                r = a.samples[i0 * 2 + 1] + (a.samples[i1 * 2 + 1] - a.samples[i0 * 2 + 1]) * t;
            }
            out[f * 2] += l * gain.x;
            out[f * 2 + 1] += r * gain.y;
            s.cursor += step;
            if (s.cursor >= length) {
                if (s.desc.loop) {
                    // One step can exceed a very short clip, so a single subtraction might not be
                    // enough: cursor 10 in a clip of 4 frames wraps to 2. The cursor must end
                    // below length for the next read.
                    s.cursor = std::fmod(s.cursor, length);
                } else {
                    s.playing = false;
                    s.cursor = 0.0;
                }
            }
        }
    }
    // Applied after all sources are summed, so overlapping loud sources are cut at full scale.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

// A zero or negative duration gives a clip without samples, which addClip refuses.
AudioClip makeTone(float frequency, float seconds, int sampleRate, float amplitude) {
    AudioClip clip{.channels = 1, .sampleRate = std::max(1, sampleRate)};
    const size_t n = static_cast<size_t>(std::max(0.0f, seconds) * static_cast<float>(clip.sampleRate));
    clip.samples.resize(n);
    // Limited to half the clip so that the two ramps do not overlap.
    const size_t fade = std::min(n / 2, static_cast<size_t>(clip.sampleRate / 200));  // 5 ms
    for (size_t i = 0; i < n; ++i) {
        float env = 1.0f;
        if (fade > 0 && i < fade) env = static_cast<float>(i) / static_cast<float>(fade);
        // The ramp reaches exactly 0 on the last sample, so the tone ends without a click.
        if (fade > 0 && n - i <= fade) env = static_cast<float>(n - i - 1) / static_cast<float>(fade);
        float ph =
            2.0f * glm::pi<float>() * frequency * static_cast<float>(i) / static_cast<float>(clip.sampleRate);
        clip.samples[i] = amplitude * env * std::sin(ph);
    }
    return clip;
}

}  // namespace platform
