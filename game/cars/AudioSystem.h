#pragma once
// The car's engine sound: volume and pitch each frame from the speed, the gear, the throttle,
// the handbrake and the grounded state, with a limiter bounce at the top of the pitch range.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game::cars {

class GearSystem;
class TrakvelVehicleController;

class AudioSystem : public engine::Component {
public:
    engine::Ref<engine::AudioSource> engineSound;
    engine::Ref<engine::AudioSource> GearSound;
    float minPitch = 0.6f, maxPitch = 2.0f;
    engine::Ref<game::cars::GearSystem> gearSystem;
    engine::Ref<game::cars::TrakvelVehicleController> TrakvelVehicleController;

    void start() override;
    void update() override;
};

// One frame of the engine pitch.
struct EnginePitchInputs {
    float pitch = 1.0f;
    float speedKmh = 0.0f;
    int gear = 1;
    const int* gearSpeeds = nullptr;  // five thresholds
    float throttle = 0.0f, handbrake = 0.0f;
    float speed = 0.0f;  // length of the car-local velocity
    bool grounded = false;
    float minPitch = 0.6f, maxPitch = 2.0f;
    float dt = 0.0f;
};
float enginePitch(const EnginePitchInputs& in);

}  // namespace game::cars
