#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Random.h"
#include "engine/math/Types.h"

namespace engine {

enum class ParticleStopAction { None, Disable, Destroy };

// The designer-set behaviour of one emitter. Emission leaves along the object's forward inside a
// cone (coneAngle 0 = a straight jet, 180 = every direction).
struct ParticleSettings {
    float duration = 5.0f;  // seconds of one emission cycle
    bool loop = true;
    float startLifetime = 1.0f;
    float startSpeed = 5.0f;
    float speedJitter = 0.0f;  // +- fraction of startSpeed
    float startSize = 0.1f;
    Color startColor = Color::white;
    Color endColor = Color::white;  // colour at the end of a particle's life
    float gravityModifier = 0.0f;   // times 9.81 m/s^2 down
    float drag = 0.0f;              // 1/s
    float emissionRate = 10.0f;     // per second while playing
    int burstCount = 0;             // emitted at once when a cycle starts
    int maxParticles = 1000;
    float coneAngle = 25.0f;  // degrees
    float shapeRadius = 0.0f;
    ParticleStopAction stopAction = ParticleStopAction::None;
};

struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    Color color = Color::white;
    float size = 0.1f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

// Headless particle simulation in world space, stepped in update() with the scaled frame time.
//
// Lifecycle: onEnable plays when playOnAwake is set. After stop() (or the end of a non-looping
// cycle) no new particles are born; once the last one dies the stop action runs (Destroy removes
// the object at the end of the frame — for effect templates that clean themselves up).
class ParticleSystem : public Component {
public:
    ParticleSettings main;
    bool playOnAwake = true;
    uint64_t seed = 1;

    void awake() override;
    void onEnable() override;
    void update() override;

    void play();  // no-op while playing
    void stop(bool clearParticles = false);
    void clear();
    void emit(int count);
    void simulate(float dt);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_; }
    // Playing or with live particles.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float cycleTime() const { return cycleTime_; }

private:
    void spawn();
    std::vector<Particle> particles_;
    Random rng_;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    bool playing_ = false;
    bool stopActionDone_ = false;
};

// Ready-made emitters for the drawing layer.
namespace particles {
ParticleSettings sparks();
ParticleSettings smoke();
ParticleSettings blood();
ParticleSettings muzzleFlash();
}  // namespace particles

}  // namespace engine
