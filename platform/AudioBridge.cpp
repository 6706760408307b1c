/*
 * Mirrors the world's audio sources into a mixer, one sync() at a time. tracks_ remembers the
 * voice, the clip and the last seen playback state for each source, so sync() can compare and send
 * play, pause or stop on changes alone. clips_ caches uploaded clips by address and is filled on
 * demand through clipFor(). Sources not seen during a sync lose their voices at its end, and clips
 * that no longer exist are then removed as well.
 */
#include "platform/AudioBridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace platform {

ClipHandle AudioBridge::clipFor(const engine::ClipPtr& clip, Mixer& mixer) {
    if (!clip) return {};
    // A missing entry is created empty. Its weak pointer locks to null and so differs from the
    // clip, which sends new clips down the same path as reused addresses.
    CachedClip& c = clips_[clip.get()];
    if (c.clip.lock() != clip) {  // new, or an address reused after the old clip died
        if (c.handle.valid()) mixer.removeClip(c.handle);
        c = CachedClip{
            .clip = clip,
            .handle = mixer.addClip(
                {.samples = clip->samples, .channels = clip->channels, .sampleRate = clip->sampleRate})};
    }
    return c.handle;
}

// Voices and one-shots go before the clips, so no source still refers to a clip when it is
// removed.
void AudioBridge::clear(Mixer& mixer) {
    for (auto& [src, t] : tracks_) {
        mixer.destroySource(t.voice);
        for (SourceHandle s : t.shots) mixer.destroySource(s);
    }
    tracks_.clear();
    for (auto& [ptr, c] : clips_) mixer.removeClip(c.handle);
    clips_.clear();
}

void AudioBridge::sync(engine::World& world, Mixer& mixer) {
    engine::AudioSystem* system = world.system<engine::AudioSystem>();
    const bool pausedAll = system && system->pausedAll;
    // Without an audio system, or with a non-finite setting, the volume is 1.
    mixer.setMasterVolume(
        system && std::isfinite(system->masterVolume) ? std::clamp(system->masterVolume, 0.0f, 1.0f) : 1.0f);
    if (engine::AudioListener* l = engine::AudioSystem::listener(world))
        mixer.setListener(l->transform().position(), l->transform().rotation());

    // Start of a mark and sweep: active sources set the flag again below, and the loop after them
    // drops tracks still unmarked. A disabled source is skipped, so it loses its voice in the same
    // sync.
    for (auto& [src, t] : tracks_) t.seen = false;
    for (engine::AudioSource* s : world.findObjectsOfType<engine::AudioSource>()) {
        if (!s->isActiveAndEnabled()) continue;
        Track& t = tracks_[s];
        if (t.source.get() != s) t = Track{.source = s->ref()};
        t.seen = true;
        const glm::vec3 pos = s->transform().position();
        const float volume = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
        // The lower bound keeps the pitch above zero; zero and negative values play at 0.01.
        const float pitch = std::clamp(s->pitch, 0.01f, 3.0f);
        const float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
        if (!t.voice.valid() || !mixer.alive(t.voice))
            t.voice = mixer.createSource({.volume = volume,
                                          .pitch = pitch,
                                          .loop = s->loop,
                                          .spatialBlend = blend,
                                          .position = pos,
                                          .minDistance = s->minDistance,
                                          .maxDistance = s->maxDistance});
        if (s->clip().get() != t.clip) {
            t.clip = s->clip().get();
            mixer.setClip(t.voice, clipFor(s->clip(), mixer));
            // Makes the check below see a fresh start, so a source that is already playing gets a
            // play() for its new clip.
            t.playing = false;
        }
        mixer.setVolume(t.voice, volume);
        mixer.setPitch(t.voice, pitch);
        mixer.setLoop(t.voice, s->loop);
        mixer.setSpatialBlend(t.voice, blend);
        mixer.setPosition(t.voice, pos);
        const bool playing = s->isPlaying() && !pausedAll;
        // Detects a replay between two syncs, where both saw the source playing but its time went
        // backwards. A lastTime of 2.0 followed by 0.1 is a restart. The 1 ms margin absorbs
        // rounding, and looping sources are excluded because their time wraps by itself.
        const bool restarted = playing && t.playing && s->time() + 1e-3f < t.lastTime && !s->loop;
        if (playing && (!t.playing || restarted)) {
            mixer.play(t.voice);  // the mixer has no seek: an unpaused source starts over
        } else if (!playing && t.playing) {
            // The global pause counts as a pause even though the source itself still reports
            // playing.
            if (s->isPaused() || pausedAll)
                mixer.pause(t.voice);
            else
                mixer.stop(t.voice);
        }
        t.playing = playing;
        t.lastTime = s->time();

        // New one-shots are appended; finished ones leave the list.
        const auto& shots = s->oneShots();
        if (shots.size() > t.oneShots && !pausedAll) {
            // Growth from 2 entries to 4 starts the shots at indices 2 and 3. An invalid clip is
            // skipped without holding back the others.
            for (size_t i = t.oneShots; i < shots.size(); ++i) {
                ClipHandle c = clipFor(shots[i].clip, mixer);
                if (!c.valid()) continue;
                // Each shot gets its own mixer source, so shots can overlap one another and the
                // main voice. Volume is the product of both: 0.5 on the source and 0.5 on the shot
                // play at 0.25. Position and pitch are those of the moment it starts.
                t.shots.push_back(
                    mixer.createSource({.clip = c,
                                        .volume = volume * std::clamp(shots[i].volume, 0.0f, 1.0f),
                                        .pitch = pitch,
                                        .playing = true,
                                        .spatialBlend = blend,
                                        .position = pos,
                                        .minDistance = s->minDistance,
                                        .maxDistance = s->maxDistance}));
            }
        }
        // Also follows the list when it shrinks: after going from 4 entries to 3, the next new
        // shot is expected at index 3.
        t.oneShots = shots.size();
        // Frees the mixer source of a finished shot in the same step that drops its handle, so
        // neither outlives the other.
        std::erase_if(t.shots, [&](SourceHandle h) {
            if (mixer.isPlaying(h)) return false;
            mixer.destroySource(h);
            return true;
        });
    }
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        mixer.destroySource(it->second.voice);
        for (SourceHandle s : it->second.shots) mixer.destroySource(s);
        // erase() returns the next entry, so the iterator is advanced by hand only when the track
        // is kept.
        it = tracks_.erase(it);
    }
    for (auto it = clips_.begin(); it != clips_.end();) {
        // The cache holds weak pointers and does not keep clips alive. An entry goes once the last
        // owner has released its clip.
        if (it->second.clip.expired()) {
            mixer.removeClip(it->second.handle);
            it = clips_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
