#pragma once
// The character kit's generic vehicle: only the members the enter/exit ability and the driving
// pose use (its driving itself belongs to the kit vehicle's own classes). The vehicle's object
// gives position, rotation and axes; its areas are trigger colliders tagged "VehicleArea" below it.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}
namespace physics {
class Rigidbody;
}

namespace game::cars {

class Vehicle : public engine::Component {
public:
    bool IsOn = false;
    float FinalSteer = 0.0f;     // the steering applied, about -1..1
    float FinalThrottle = 0.0f;  // the throttle applied
    engine::Ref<physics::Rigidbody> RigidBody;

    // World velocity in m/s (zero without a body).
    glm::vec3 Velocity() const;
    // The signed forward (local z) component of the velocity.
    float ForwardSpeed() const;

    void awake() override;
};

void registerVehicleTypes(engine::TypeRegistry& reg);

}  // namespace game::cars
