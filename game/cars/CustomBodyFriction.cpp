/*
 * Gives the body collider a friction material of its own and rewrites that material's friction as
 * contacts come and go. A new contact chooses the low or the high value; the end of a contact or
 * the controller's grounded event brings back the low one. The material has to exist before
 * friction is read or set, so start creates it first.
 */
#include "game/cars/CustomBodyFriction.h"

#include "engine/core/Contact.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/cars/TrakvelVehicleController.h"
#include "physics/Components.h"
#include "physics/PhysicsSystem.h"

namespace game::cars {

void CustomBodyFriction::start() {
    physics::PhysicsWorld& pw = physics::PhysicsSystem::of(world()).physics();
    // With the minimum rule the lower of the two touching frictions counts: the default 0 slides
    // on any surface, while 0.5 against a wall of 0.3 gives 0.3.
    bodyFrictionMaterial = pw.createMaterial({.staticFriction = LowerBodyFriction,
                                              .dynamicFriction = LowerBodyFriction,
                                              .bounciness = 0.0f,
                                              .frictionCombine = physics::CombineMode::Minimum,
                                              .bounceCombine = physics::CombineMode::Minimum});
    if (physics::Collider* c = bodyCollider.get())
        c->setMaterial(bodyFrictionMaterial);
    else
        world().log().error("BodyFriction: bodyCollider is Null");
    // The callback captures this component, so the returned id is kept for onDestroy to remove it.
    if (game::cars::TrakvelVehicleController* v = TrakvelVehicleController.get())
        groundedListener_ = v->VehicleEvents.OnGrounded.addListener([this] { resetFrictionMatProperties(); });
}

void CustomBodyFriction::onDestroy() {
    if (game::cars::TrakvelVehicleController* v = TrakvelVehicleController.get())
        v->VehicleEvents.OnGrounded.removeListener(groundedListener_);
}

float CustomBodyFriction::friction() const {
    physics::PhysicsWorld& pw = physics::PhysicsSystem::of(const_cast<CustomBodyFriction*>(this)->world()).physics();
    // setFriction keeps the static and dynamic values equal, so reading one is enough.
    return pw.materialDesc(bodyFrictionMaterial).dynamicFriction;
}

void CustomBodyFriction::setFriction(float f) {
    physics::PhysicsWorld& pw = physics::PhysicsSystem::of(world()).physics();
    // Starting from the current description keeps the bounciness and combine modes unchanged.
    physics::MaterialDesc d = pw.materialDesc(bodyFrictionMaterial);
    d.staticFriction = d.dynamicFriction = f;
    pw.setMaterialDesc(bodyFrictionMaterial, d);
}

void CustomBodyFriction::onCollisionEnter(const engine::Collision& c) {
    if (c.contacts.empty()) return;
    // Only the first contact point decides, measured in the car's own frame, so a roof contact
    // stays above the origin even when the car is upside down.
    const glm::vec3 local = transform().inverseTransformPoint(c.contacts[0].point);
    const game::cars::TrakvelVehicleController* v = TrakvelVehicleController.get();
    // Being grounded wins over height: a contact at 0.8 gives the low value on the ground and the
    // high one in the air. Without a controller, height alone decides.
    const bool low = (v && v->vehicleIsGrounded) || local.y < 0.0f;
    setFriction(low ? LowerBodyFriction : UpperBodyFriction);
}

void CustomBodyFriction::onCollisionExit(const engine::Collision&) {
    resetFrictionMatProperties();
}

void CustomBodyFriction::resetFrictionMatProperties() {
    setFriction(LowerBodyFriction);
}

}  // namespace game::cars
