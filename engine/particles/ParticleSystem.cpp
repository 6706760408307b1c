/*
 * Emits particles in a cone, moves and fades them, and runs a stop action once the emitter has run
 * dry. Each update passes the frame time to simulate, which emits first, then ages and moves the
 * particles, removes the dead ones and last checks for the stop action. Timed emission, bursts and
 * direct calls all go through emit, which enforces the particle limit before it calls spawn.
 * Random draws come from one generator seeded in awake, so a seed set later has no effect on it.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

void ParticleSystem::awake() {
    rng_.setSeed(seed);
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    simulate(world().time().deltaTime);
}

// Starts a new cycle but keeps particles that are still alive. Clearing stopActionDone_ lets the
// stop action run again after this run.
void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    stopActionDone_ = false;
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    if (main.burstCount > 0) emit(main.burstCount);
}

// Particles left alive go on moving in simulate. The stop action is not run here but by a later
// simulate step that finds the list empty.
void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) clear();
}

void ParticleSystem::clear() {
    particles_.clear();
}

// Stops at the limit and drops the rest of the request. A negative maxParticles counts as 0.
void ParticleSystem::emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < std::max(0, main.maxParticles); ++i)
        spawn();
}

void ParticleSystem::spawn() {
    const Transform& t = transform();
    Particle p;
    p.position =
        t.position() + (main.shapeRadius > 0.0f ? rng_.insideUnitSphere() * main.shapeRadius : Vec3(0.0f));
    // A direction inside the cone around forward.
    const float half = std::clamp(main.coneAngle, 0.0f, 180.0f);
    const float cosMax = std::cos(glm::radians(half));
    // Drawing z evenly between cosMax and 1 spreads directions evenly over the cone's cap; drawing
    // the angle evenly would crowd them around the axis. At 60 degrees cosMax is 0.5, so a draw of
    // 0.5 gives z = 0.75.
    const float z = 1.0f - rng_.value() * (1.0f - cosMax);
    const float phi = rng_.value() * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vec3 local{r * std::cos(phi), r * std::sin(phi), z};
    // With draws from 0 to 1, the factor runs from 1 - jitter to 1 + jitter: speed 8 and jitter
    // 0.5 give 4 to 12.
    const float speed = main.startSpeed * (1.0f + main.speedJitter * (rng_.value() * 2.0f - 1.0f));
    p.velocity = quat::rotate(t.rotation(), local) * speed;
    p.color = main.startColor;
    p.size = main.startSize;
    // Keeps the division by lifetime in simulate away from zero.
    p.lifetime = std::max(1e-3f, main.startLifetime);
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    // A paused frame with dt 0 changes nothing, and the stop action waits too.
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    if (playing_) {
        cycleTime_ += dt;
        emitDebt_ += main.emissionRate * dt;
        // Only whole particles are emitted and the fraction is carried over. At rate 10 and dt
        // 0.016 the debt grows by 0.16, so the seventh step emits one and keeps 0.12. Particles
        // dropped at the limit are not owed later.
        const int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
        if (cycleTime_ >= main.duration) {
            if (main.loop) {
                // Keeps the overshoot so cycles don't drift: 5.1 with a duration of 5 becomes 0.1.
                // A step spanning several cycles still gives one burst.
                cycleTime_ = std::fmod(cycleTime_, std::max(main.duration, 1e-3f));
                if (main.burstCount > 0) emit(main.burstCount);
            } else {
                playing_ = false;
            }
        }
    }
    const Vec3 gravity{0.0f, -9.81f * main.gravityModifier, 0.0f};
    // Clamped at 0 so that a large drag * dt stops a particle instead of reversing it.
    const float dragFactor = std::max(0.0f, 1.0f - main.drag * dt);
    // Particles born in this step are already aged and moved by the full dt.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * dragFactor;
        p.position += p.velocity * dt;
        const float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        p.color = main.startColor + (main.endColor - main.startColor) * k;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    // Checked after the removal, so the step in which the last particle dies also runs the action.
    // The flag limits it to once per play.
    if (!playing_ && particles_.empty() && !stopActionDone_) {
        stopActionDone_ = true;
        switch (main.stopAction) {
            case ParticleStopAction::None:
                break;
            case ParticleStopAction::Disable:
                gameObject().setActive(false);
                break;
            case ParticleStopAction::Destroy:
                world().destroy(gameObject());
                break;
        }
    }
}

namespace particles {

ParticleSettings sparks() {
    // Designated initializers must follow the field order of ParticleSettings. With a rate of 0,
    // the 24 sparks come only from the burst.
    return {.duration = 0.2f,
            .loop = false,
            .startLifetime = 0.4f,
            .startSpeed = 8.0f,
            .speedJitter = 0.5f,
            .startSize = 0.03f,
            .startColor = {1.0f, 0.8f, 0.3f, 1.0f},
            .endColor = {1.0f, 0.3f, 0.0f, 0.0f},
            .gravityModifier = 1.0f,
            .emissionRate = 0.0f,
            .burstCount = 24,
            .coneAngle = 60.0f};
}
ParticleSettings smoke() {
    // The negative modifier makes smoke rise at about 0.49 m/s^2. At 12 per second and 2.5 s of
    // life, around 30 puffs are alive at once.
    return {.duration = 1.0f,
            .loop = true,
            .startLifetime = 2.5f,
            .startSpeed = 0.8f,
            .speedJitter = 0.3f,
            .startSize = 0.6f,
            .startColor = {0.6f, 0.6f, 0.6f, 0.5f},
            .endColor = {0.8f, 0.8f, 0.8f, 0.0f},
            .gravityModifier = -0.05f,
            .drag = 0.5f,
            .emissionRate = 12.0f,
            .coneAngle = 15.0f,
            .shapeRadius = 0.2f};
}
ParticleSettings blood() {
    return {.duration = 0.1f,
            .loop = false,
            .startLifetime = 0.6f,
            .startSpeed = 3.0f,
            .speedJitter = 0.5f,
            .startSize = 0.05f,
            .startColor = {0.55f, 0.0f, 0.0f, 1.0f},
            .endColor = {0.35f, 0.0f, 0.0f, 0.0f},
            .gravityModifier = 1.0f,
            .emissionRate = 0.0f,
            .burstCount = 16,
            .coneAngle = 35.0f,
            .stopAction = ParticleStopAction::Destroy};
}
ParticleSettings muzzleFlash() {
    return {.duration = 0.05f,
            .loop = false,
            .startLifetime = 0.06f,
            .startSpeed = 1.0f,
            .startSize = 0.25f,
            .startColor = {1.0f, 0.9f, 0.5f, 1.0f},
            .endColor = {1.0f, 0.6f, 0.1f, 0.0f},
            .emissionRate = 0.0f,
            .burstCount = 3,
            .coneAngle = 10.0f};
}

}  // namespace particles

}  // namespace engine
