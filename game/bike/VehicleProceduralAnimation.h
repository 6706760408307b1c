#pragma once
// Sways a rider's chest target with the vehicle's fore-and-aft acceleration (back when speeding
// up, forward when slowing, at most 5 cm) and weights the right hand between the handlebar and
// the gear lever by `progress` (0 handlebar, 1 lever).
//
// Lifecycle: start finds the body in the parents and takes the chest target's rest position;
// fixedUpdate sways and weights.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace anim {
class TwoBoneIKConstraint;
}
}  // namespace engine
namespace physics {
class Rigidbody;
}

namespace game::bike {

// One step of the sway: mag toward clamp(f - lastV, -1, 1) by clamp01(0.5 step); returns the
// chest's offset back along z, within +-0.05.
float swayStep(float& mag, float forwardSpeed, float lastV, float step);

class VehicleProceduralAnimation : public engine::Component {
public:
    engine::Ref<physics::Rigidbody> rb;
    engine::Ref<engine::GameObject> chestIK;
    engine::Ref<engine::anim::TwoBoneIKConstraint> RightHand, RightHandGear;
    glm::vec3 initialLocalPosition{0.0f};
    float lastV = 0.0f, mag = 0.0f;
    float progress = 0.0f;

    void start() override;
    void fixedUpdate() override;
};

void registerProceduralAnimationTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
