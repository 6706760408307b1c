/*
 * Moves the engine sound's volume and pitch a little each frame toward targets taken from the
 * gearbox and the controller. The audio source itself holds the state: update reads its present
 * pitch, passes it through enginePitch and writes the result back.
 */
#include "game/cars/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "game/cars/CarDynamics.h"
#include "game/cars/GearSystem.h"
#include "game/cars/TrakvelVehicleController.h"

namespace game::cars {

float enginePitch(const EnginePitchInputs& in) {
    const int idx = std::clamp(in.gear, 0, 4);
    // In gearFor's numbering, gear n begins above gearSpeeds[n - 1], so index n is the speed at
    // which the next gear takes over, and the pitch peaks there. Gear 5 shares the last entry.
    const float threshold = in.gearSpeeds ? static_cast<float>(in.gearSpeeds[idx]) : 1.0f;
    const float ratio = threshold > 0.0f ? std::clamp(std::abs(in.speedKmh) / threshold, 0.0f, 1.0f) : 1.0f;
    // At 30 km/h with a threshold of 60 the ratio is 0.5, which gives 1.3 in a pitch range of 0.6
    // to 2.
    const float target = in.minPitch + (in.maxPitch - in.minPitch) * ratio;
    const bool throttle = std::abs(in.throttle) > 0.1f;
    float p = in.pitch;
    if (in.grounded) {
        if (throttle && in.speed < 5.0f && std::abs(in.handbrake) > 0.1f) {
            p = dyn::moveTowards(p, in.maxPitch, in.dt);
            // The limiter bounce: with maxPitch 2, the pitch climbs past 1.95, falls by 0.2 and
            // climbs again for as long as throttle and handbrake are held at low speed.
            if (p > in.maxPitch - 0.05f) p -= 0.2f;
        } else {
            p = dyn::moveTowards(p, target, 2.0f * in.dt);
        }
    } else if (throttle) {
        p = dyn::moveTowards(p, in.maxPitch, in.dt);
        if (p > in.maxPitch - 0.05f && in.gear <= 1) p -= 0.2f;
    } else {
        p = dyn::moveTowards(p, target, in.dt);
    }
    return p;
}

void AudioSystem::start() {
    if (!gearSystem) gearSystem = getComponentInParent<GearSystem>();
    if (!TrakvelVehicleController) TrakvelVehicleController = getComponentInParent<game::cars::TrakvelVehicleController>();
    // Later frames move on from the source's present pitch, so it needs a defined start.
    if (engine::AudioSource* e = engineSound.get()) e->pitch = minPitch;
}

void AudioSystem::update() {
    engine::AudioSource* e = engineSound.get();
    GearSystem* g = gearSystem.get();
    game::cars::TrakvelVehicleController* c = TrakvelVehicleController.get();
    // enginePitch reads gearSpeeds up to index 4 through a bare pointer, so a shorter list must
    // stop here.
    if (!e || !g || !c || g->gearSpeeds.size() < 5) return;
    const float dt = world().time().deltaTime;
    e->volume = dyn::moveTowards(e->volume, std::abs(c->accelerationInput) > 0.1f ? 1.0f : 0.5f, dt);
    e->pitch = enginePitch({.pitch = e->pitch,
                            .speedKmh = g->VehicleSpeed,
                            .gear = g->currentGear,
                            .gearSpeeds = g->gearSpeeds.data(),
                            .throttle = c->accelerationInput,
                            .handbrake = c->handbrakeInput,
                            .speed = engine::vec::length(c->localVehicleVelocity),
                            .grounded = c->vehicleIsGrounded,
                            .minPitch = minPitch,
                            .maxPitch = maxPitch,
                            .dt = dt});
    // The source needs a positive pitch.
    e->pitch = std::max(e->pitch, 0.01f);
}

}  // namespace game::cars
