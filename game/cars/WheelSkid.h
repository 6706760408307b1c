#pragma once
// One wheel's skid effect: turns the controller's skid amount into skid-mark sections, tyre
// smoke and a skid sound. The controller writes skidTotal, skidPoint and normal each simulated
// step, so the effect shows only where the car is simulated.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game::cars {

class Skidmarks;
class TireSmoke;

class WheelSkid : public engine::Component {
public:
    static constexpr float MaxSkidIntensity = 1.0f;

    engine::Ref<Skidmarks> skidmarks;
    engine::Ref<TireSmoke> smoke;
    engine::Ref<engine::AudioSource> skidSound;
    int lastSkid = -1;
    float radius = 0.0f;
    float skidTotal = 0.0f;
    glm::vec3 skidPoint{0.0f};
    glm::vec3 normal{0.0f};

    void start() override;
    void fixedUpdate() override;
};

}  // namespace game::cars
