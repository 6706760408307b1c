/*
 * Polls the R key each frame to put the object upright, and offers quitting and scene reloading as
 * methods for other callers.
 */
#include "game/cars/ResetVehicle.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "physics/Components.h"

namespace game::cars {

void ResetVehicle::update() {
    if (world().input().getKeyDown(engine::Key::R)) resetVehicle();
}

void ResetVehicle::resetVehicle() {
    const glm::vec3 p = transform().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    // glm takes w first, so this is the identity rotation: the heading is reset along with roll
    // and pitch.
    const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
    if (auto* rb = getComponent<physics::Rigidbody>()) {
        rb->setPosition(p);
        rb->setRotation(upright);
    } else {
        transform().setPositionAndRotation(p, upright);
    }
}

void ResetVehicle::Quit() {
    world().device().quit();
}

void ResetVehicle::ResetScene() {
    // Copied, not referenced, so the name outlives the scene that loading may replace.
    const std::string name = world().scenes().activeScene().name;
    world().scenes().loadScene(name);
}

}  // namespace game::cars
