#pragma once
// Holder of one tyre-smoke particle effect, stopped when it wakes.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class ParticleSystem;
}

namespace game::cars {

class TireSmoke : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> smoke;

    void playSmoke();
    void stopSmoke();
    bool isSmoking() const;
    void awake() override;
};

}  // namespace game::cars
