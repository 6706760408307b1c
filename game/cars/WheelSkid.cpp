/*
 * Reads the skid amount once per physics step and drives the marks, smoke and sound from it, with
 * lastSkid linking one step's mark to the next.
 */
#include "game/cars/WheelSkid.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "game/cars/Skidmarks.h"
#include "game/cars/TireSmoke.h"

namespace game::cars {

void WheelSkid::start() {
    if (TireSmoke* s = smoke.get()) s->transform().setLocalPosition({0.0f, radius, 0.0f});
    if (!skidSound) skidSound = getComponent<engine::AudioSource>();
    if (engine::AudioSource* a = skidSound.get()) a->mute = true;
}

void WheelSkid::fixedUpdate() {
    engine::AudioSource* sound = skidSound.get();
    TireSmoke* s = smoke.get();
    // Written as a negation so that a NaN amount also counts as no skid. Resetting lastSkid keeps
    // the next skid from continuing the old strip.
    if (!(skidTotal > 0.0f)) {
        if (sound) sound->mute = true;
        lastSkid = -1;
        if (s) s->stopSmoke();
        return;
    }
    const float opacity = std::min(skidTotal, MaxSkidIntensity);
    if (Skidmarks* marks = skidmarks.get()) lastSkid = marks->AddSkidMark(skidPoint, normal, opacity, lastSkid);
    if (!s) return;
    if (opacity > 0.4f) {
        s->playSmoke();
        if (sound) {
            sound->mute = false;
            // Opacity is capped at 1, so volume runs from about 0.13 to 0.33.
            sound->volume = std::clamp(opacity / 3.0f, 0.0f, 1.0f);
            if (!sound->isPlaying()) sound->play();
        }
    } else {
        s->stopSmoke();
        if (sound) sound->mute = true;
    }
}

}  // namespace game::cars
