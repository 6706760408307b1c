/*
 * Finds a body once on awake, then on each fixed step turns a held key into an angular
 * acceleration about the object's own up axis.
 */
#include "game/cars/LocalAxisTorqueController.h"

#include "engine/core/World.h"
#include "physics/Components.h"

namespace game::cars {

void LocalAxisTorqueController::awake() {
    if (!rb) rb = getComponent<physics::Rigidbody>();
}

void LocalAxisTorqueController::fixedUpdate() {
    physics::Rigidbody* body = rb.get();
    if (!body) return;
    const engine::Input& in = world().input();
    const glm::vec3 up = transform().up();
    // Acceleration mode leaves mass out, so torqueAmount spins a light and a heavy body up alike.
    if (in.getKey(rotateLeftKey))
        body->addTorque(-up * torqueAmount, physics::ForceMode::Acceleration);
    else if (in.getKey(rotateRightKey))
        body->addTorque(up * torqueAmount, physics::ForceMode::Acceleration);
}

}  // namespace game::cars
