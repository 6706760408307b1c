/*
 * Turns the tilt of the bike's rigid body into a replicated knocked-over flag. The owner's update
 * measures the angle and passes the result through SetDislodged, so a value set by other code
 * lasts only until the next update while useAutoDetection is on.
 */
#include "game/bike/BikeStatusLite.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Vector.h"
#include "physics/Components.h"

namespace game::bike {

void BikeStatusLite::SetDislodged(bool value) {
    if (isSpawned() && isOwner() && dislodged.value() != value) dislodged.set(value);
}

void BikeStatusLite::awake() {
    if (!rb) rb = getComponentInParent<physics::Rigidbody>(true);
}

void BikeStatusLite::update() {
    if (!useAutoDetection || !isSpawned() || !isOwner()) return;
    const physics::Rigidbody* body = rb.get();
    // Only the body's up axis counts, so the heading doesn't matter: with the default limit of 65,
    // a tilt of 70 degrees is down and 60 is not.
    const bool down = body ? engine::vec::angle(body->transform().up(), {0.0f, 1.0f, 0.0f}) > maxUprightAngle
                           : fallbackDislodgedWhenInvalid;
    SetDislodged(down);
}

void registerStatusLiteTypes(engine::TypeRegistry& reg) {
    using S = BikeStatusLite;
    reg.add<S>("BikeStatusLite", "Rodaflex_Pro.BikeStatusLite")
        .base<net::NetworkBehaviour>()
        .networkName("BikeStatusLite")
        .field("useAutoDetection", &S::useAutoDetection)
        .field("rb", &S::rb)
        .field("activeSpeedThreshold", &S::activeSpeedThreshold, {.unit = "m/s"})
        .field("maxUprightAngle", &S::maxUprightAngle, {.unit = "°"})
        .field("fallbackDislodgedWhenInvalid", &S::fallbackDislodgedWhenInvalid)
        .property("IsActive", &S::IsActive)
        .method("SetDislodged", &S::SetDislodged);
}

}  // namespace game::bike
