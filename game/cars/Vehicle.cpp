/*
 * Derives a vehicle's world velocity and signed forward speed from its rigid body, looked up on
 * the same object when none was assigned.
 */
#include "game/cars/Vehicle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "physics/Components.h"

namespace game::cars {

glm::vec3 Vehicle::Velocity() const {
    const physics::Rigidbody* rb = RigidBody.get();
    return rb ? rb->velocity() : glm::vec3(0.0f);
}

// Projecting on the forward axis keeps the sign: 10 m/s straight backwards gives -10.
float Vehicle::ForwardSpeed() const { return glm::dot(Velocity(), transform().forward()); }

void Vehicle::awake() {
    if (!RigidBody) RigidBody = getComponent<physics::Rigidbody>();
}

void registerVehicleTypes(engine::TypeRegistry& reg) {
    reg.add<Vehicle>("Vehicle", "KQTPS.VehicleSystem.Vehicle")
        .field("IsOn", &Vehicle::IsOn)
        .field("FinalSteer", &Vehicle::FinalSteer)
        .field("FinalThrottle", &Vehicle::FinalThrottle)
        .field("RigidBody", &Vehicle::RigidBody);
}

}  // namespace game::cars
