/*
 * Takes spin off a rigid body by subtracting part of its angular velocity along one axis. The
 * three per-axis methods only pick the direction and pass it to CancelLocalAxisAngularSpeed, which
 * does the work.
 */
#include "game/cars/AngularVelocityReducer.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "physics/Components.h"

namespace game::cars {

void AngularVelocityReducer::start() {
    if (!rb) rb = getComponent<physics::Rigidbody>();
}

void AngularVelocityReducer::cancelAngularSpeed_local_X(float Amount) {
    // Without a body a zero axis is passed on, and the shared method logs the error and returns
    // before using it.
    CancelLocalAxisAngularSpeed(Amount, rb ? rb->transform().right() : glm::vec3(0.0f));
}

void AngularVelocityReducer::cancelAngularSpeed_local_Y(float Amount) {
    CancelLocalAxisAngularSpeed(Amount, rb ? rb->transform().up() : glm::vec3(0.0f));
}

void AngularVelocityReducer::cancelAngularSpeed_local_Z(float Amount) {
    CancelLocalAxisAngularSpeed(Amount, rb ? rb->transform().forward() : glm::vec3(0.0f));
}

void AngularVelocityReducer::CancelLocalAxisAngularSpeed(float Amount, glm::vec3 axis) {
    physics::Rigidbody* body = rb.get();
    if (!body) {
        world().log().error("Rigidbody not assigned or found!");
        return;
    }
    const glm::vec3 w = body->angularVelocity();
    // With spin (2, 0, 3), axis (0, 0, 1) and Amount 0.5, the result is (2, 0, 1.5). The clamp
    // keeps Amount from reversing the spin or adding to it.
    body->setAngularVelocity(w - std::clamp(Amount, 0.0f, 1.0f) * engine::vec::project(w, axis));
}

}  // namespace game::cars
