/*
 * Gives game code world-level physics calls that speak in components instead of handles. A query
 * first goes through synced(), which brings pending transform writes into the simulation, then
 * asks the physics world, and toHit() or toColliders() turns the handles in the answer back into
 * components. The check functions are built on the overlap functions, so both obey the same masks
 * and trigger rules. Pair, layer and gravity settings go to the physics world without a sync.
 * registerTypes() stands apart: it describes the component types and their fields to the engine's
 * registry.
 */
#include "physics/Physics.h"

#include "engine/core/Scene.h"
#include "physics/CharacterController.h"
#include "physics/PhysicsSystem.h"
#include "physics/WheelCollider.h"

namespace physics {

namespace {
PhysicsSystem& synced(engine::World& world) {
    PhysicsSystem& s = PhysicsSystem::of(world);
    // A query can come from inside a step, for example from a contact filter. Transforms are not
    // pushed in then, and the query sees the poses the physics holds at that moment.
    if (!s.physics().stepping()) s.syncTransforms();
    return s;
}
Hit toHit(PhysicsSystem& s, const RaycastHit& h) {
    Hit out{.point = h.point, .normal = h.normal, .distance = h.distance};
    out.collider = s.colliderOf(h.collider);
    out.rigidbody = s.bodyOf(h.body);
    return out;
}
std::vector<Collider*> toColliders(PhysicsSystem& s, const std::vector<ColliderHandle>& hs) {
    std::vector<Collider*> out;
    // A handle whose component can't be found is left out, so the list can be shorter than the
    // physics answer but holds no null.
    for (ColliderHandle h : hs)
        if (Collider* c = s.colliderOf(h)) out.push_back(c);
    return out;
}
}  // namespace

// The body comes first: a hit on a child collider of a body gives the body's object, not the
// child's. The result is null when the hit has neither, so test it before use.
engine::Transform* Hit::transform() const {
    if (rigidbody) return &rigidbody->transform();
    return collider ? &collider->transform() : nullptr;
}

bool raycast(engine::World& world, glm::vec3 origin, glm::vec3 direction, Hit* hit, float maxDistance, uint32_t mask,
             QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    RaycastHit h;
    bool found = s.physics().raycast(origin, direction, maxDistance, &h, mask, triggers);
    // On a miss the caller's hit is reset, so a result left from an earlier query can't be
    // mistaken for a new one. hit may be null when only yes or no is wanted.
    if (hit) *hit = found ? toHit(s, h) : Hit{};
    return found;
}

std::vector<Hit> raycastAll(engine::World& world, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                            uint32_t mask, QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    std::vector<Hit> out;
    // Hits keep the order in which the physics world returned them; nothing is sorted or dropped
    // here.
    for (const RaycastHit& h : s.physics().raycastAll(origin, direction, maxDistance, mask, triggers))
        out.push_back(toHit(s, h));
    return out;
}

bool sphereCast(engine::World& world, glm::vec3 origin, float radius, glm::vec3 direction, Hit* hit,
                float maxDistance, uint32_t mask, QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    RaycastHit h;
    // The argument order changes here: the physics call takes the distance before the hit, the
    // reverse of this function's own parameters.
    bool found = s.physics().sphereCast(origin, radius, direction, maxDistance, &h, mask, triggers);
    if (hit) *hit = found ? toHit(s, h) : Hit{};
    return found;
}

bool linecast(engine::World& world, glm::vec3 from, glm::vec3 to, Hit* hit, uint32_t mask, QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    RaycastHit h;
    bool found = s.physics().linecast(from, to, &h, mask, triggers);
    if (hit) *hit = found ? toHit(s, h) : Hit{};
    return found;
}

std::vector<Collider*> overlapBox(engine::World& world, glm::vec3 center, glm::vec3 halfExtents, glm::quat rotation,
                                  uint32_t mask, QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    // halfExtents run from the centre to the faces, so (1, 1, 1) covers a box 2 wide on each axis.
    return toColliders(s, s.physics().overlapBox(center, halfExtents, rotation, mask, triggers));
}
std::vector<Collider*> overlapSphere(engine::World& world, glm::vec3 center, float radius, uint32_t mask,
                                     QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    return toColliders(s, s.physics().overlapSphere(center, radius, mask, triggers));
}
std::vector<Collider*> overlapCapsule(engine::World& world, glm::vec3 p0, glm::vec3 p1, float radius, uint32_t mask,
                                      QueryTriggers triggers) {
    PhysicsSystem& s = synced(world);
    return toColliders(s, s.physics().overlapCapsule(p0, p1, radius, mask, triggers));
}
bool checkBox(engine::World& world, glm::vec3 center, glm::vec3 halfExtents, glm::quat rotation, uint32_t mask,
              QueryTriggers triggers) {
    // The whole list is built just to see whether it is empty. Since toColliders() drops handles
    // without a component, such a collider counts as nothing there.
    return !overlapBox(world, center, halfExtents, rotation, mask, triggers).empty();
}
bool checkSphere(engine::World& world, glm::vec3 center, float radius, uint32_t mask, QueryTriggers triggers) {
    return !overlapSphere(world, center, radius, mask, triggers).empty();
}
bool checkCapsule(engine::World& world, glm::vec3 p0, glm::vec3 p1, float radius, uint32_t mask,
                  QueryTriggers triggers) {
    return !overlapCapsule(world, p0, p1, radius, mask, triggers).empty();
}

void ignoreCollision(Collider& a, Collider& b, bool ignore) {
    // handle() builds a physics collider that does not exist yet, so a pair can be set before
    // either object is active. A collider that is not simulated, such as a wheel, gives an empty
    // handle.
    ColliderHandle ha = a.handle(), hb = b.handle();
    // Only a's world is asked, so both colliders have to belong to it.
    PhysicsSystem::of(a.world()).physics().ignoreCollision(ha, hb, ignore);
}
// Asking can have an effect of its own: handle() may build either collider here too.
bool getIgnoreCollision(Collider& a, Collider& b) {
    return PhysicsSystem::of(a.world()).physics().ignoring(a.handle(), b.handle());
}
void ignoreLayerCollision(engine::World& world, int a, int b, bool ignore) {
    // The physics world is told which layers collide, the opposite of ignore, hence the negation
    // here and in getIgnoreLayerCollision(): ignore = true is passed on as false and read back as
    // !false = true.
    PhysicsSystem::of(world).physics().setLayerCollision(a, b, !ignore);
}
bool getIgnoreLayerCollision(engine::World& world, int a, int b) {
    return !PhysicsSystem::of(world).physics().layersCollide(a, b);
}

uint32_t layerMask(engine::World& world, std::initializer_list<std::string_view> names) {
    return world.scenes().layers().mask(names);
}
int nameToLayer(engine::World& world, std::string_view name) { return world.scenes().layers().find(name); }

glm::vec3 gravity(engine::World& world) { return PhysicsSystem::of(world).physics().gravity(); }
void setGravity(engine::World& world, glm::vec3 g) { PhysicsSystem::of(world).physics().setGravity(g); }
// Has no effect during a step, because synced() skips the sync then.
void syncTransforms(engine::World& world) { synced(world); }

// The same two vectors go to each body found. w is the spin of each body by itself, so the group
// does not turn as one piece around root.
void setVelocityInChildren(engine::GameObject& root, glm::vec3 v, glm::vec3 w) {
    for (Rigidbody* rb : root.getComponentsInChildren<Rigidbody>(true)) {
        rb->setVelocity(v);
        rb->setAngularVelocity(w);
    }
}

void setBodiesKinematic(engine::GameObject& root, bool kinematic, bool collidersEnabled) {
    // setIsKinematic() also stores the field, so a body that is not yet awake starts in the new
    // mode.
    for (Rigidbody* rb : root.getComponentsInChildren<Rigidbody>(true)) rb->setIsKinematic(kinematic);
    // Wheels are skipped through simulated() and keep their enabled state. A CharacterController
    // is a Collider too and is switched with the rest.
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (c->simulated()) c->setEnabled(collidersEnabled);
}

// A field() entry points at the member itself, so a write through it skips the setter and does not
// by itself reach a running simulation; a property() entry goes through the getter and setter.
// Enumerations, records and base types are registered before the types that use them; keep new
// entries in that order.
void registerTypes(engine::TypeRegistry& reg) {
    reg.enumeration<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                             {"Acceleration", ForceMode::Acceleration},
                                             {"Impulse", ForceMode::Impulse},
                                             {"VelocityChange", ForceMode::VelocityChange}});
    // The registered name differs from that of the C++ enum, as it does for CollisionDetection
    // below; look both up by the string.
    reg.enumeration<Interpolation>("RigidbodyInterpolation",
                                   {{"None", Interpolation::None}, {"Interpolate", Interpolation::Interpolate}});
    reg.enumeration<CollisionDetection>("CollisionDetectionMode",
                                        {{"Discrete", CollisionDetection::Discrete},
                                         {"Continuous", CollisionDetection::Continuous},
                                         {"ContinuousDynamic", CollisionDetection::ContinuousDynamic},
                                         {"ContinuousSpeculative", CollisionDetection::ContinuousSpeculative}});
    // The limits given here only describe the fields to the registry; the setters store values
    // unclamped. The velocities and the centre of mass are properties because no field holds them,
    // and they read as zero before awake.
    reg.add<Rigidbody>("Rigidbody", "Physics.Rigidbody")
        .field("mass", &Rigidbody::mass_, {.min = 0.0f, .unit = "kg"})
        .field("drag", &Rigidbody::drag_, {.min = 0.0f})
        .field("angularDrag", &Rigidbody::angularDrag_, {.min = 0.0f})
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("interpolation", &Rigidbody::interpolation_)
        .field("collisionDetectionMode", &Rigidbody::collisionDetectionMode_)
        .field("constraints", &Rigidbody::constraints_)
        .property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity)
        .property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity)
        .property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::setCenterOfMass)
        .method("WakeUp", &Rigidbody::wakeUp)
        .method("Sleep", &Rigidbody::sleep);
    reg.add<Collider>("Collider", "Physics.Collider")
        .field("isTrigger", &Collider::isTrigger_)
        .field("center", &Collider::center_, {.unit = "m"});
    // isTrigger and center are not repeated in the derived entries; base<Collider>() links to the
    // shared ones.
    reg.add<BoxCollider>("BoxCollider", "Physics.BoxCollider").base<Collider>().field("size", &BoxCollider::size_);
    reg.add<SphereCollider>("SphereCollider", "Physics.SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius_, {.min = 0.0f, .unit = "m"});
    reg.add<CapsuleCollider>("CapsuleCollider", "Physics.CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius_, {.min = 0.0f, .unit = "m"})
        .field("height", &CapsuleCollider::height_, {.min = 0.0f, .unit = "m"})
        .field("direction", &CapsuleCollider::direction_, {.min = 0.0f, .max = 2.0f});
    // isGrounded has a getter and no setter, so it can only be read. It reflects the flags stored
    // by the last completed move().
    reg.add<CharacterController>("CharacterController", "Physics.CharacterController")
        .base<Collider>()
        .field("radius", &CharacterController::radius_, {.min = 0.0f, .unit = "m"})
        .field("height", &CharacterController::height_, {.min = 0.0f, .unit = "m"})
        .field("slopeLimit", &CharacterController::slopeLimit_, {.min = 0.0f, .max = 90.0f, .unit = "°"})
        .field("stepOffset", &CharacterController::stepOffset_, {.min = 0.0f, .unit = "m"})
        .field("skinWidth", &CharacterController::skinWidth_, {.min = 0.0f, .unit = "m"})
        .property("isGrounded", &CharacterController::isGrounded);
    // Only convex is listed. The mesh has to come from setMesh(), and until then there may be no
    // physics collider.
    reg.add<MeshCollider>("MeshCollider", "Physics.MeshCollider").base<Collider>().field("convex", &MeshCollider::convex_);
    reg.record<WheelFrictionCurve>("WheelFrictionCurve")
        .field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .field("extremumValue", &WheelFrictionCurve::extremumValue)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .field("stiffness", &WheelFrictionCurve::stiffness);
    reg.record<JointSpring>("JointSpring")
        .field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition, {.min = 0.0f, .max = 1.0f});
    reg.add<WheelCollider>("WheelCollider", "Physics.WheelCollider")
        .base<Collider>()
        .field("mass", &WheelCollider::mass_, {.min = 0.0001f, .unit = "kg"})
        .field("radius", &WheelCollider::radius_, {.min = 0.0f, .unit = "m"})
        .field("suspensionDistance", &WheelCollider::suspensionDistance_, {.min = 0.0f, .unit = "m"})
        .field("wheelDampingRate", &WheelCollider::wheelDampingRate_, {.min = 0.0f})
        .field("suspensionSpring", &WheelCollider::suspensionSpring_)
        .field("forwardFriction", &WheelCollider::forwardFriction_)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction_)
        .field("motorTorque", &WheelCollider::motorTorque_, {.unit = "N·m"})
        .field("brakeTorque", &WheelCollider::brakeTorque_, {.min = 0.0f, .unit = "N·m"})
        .field("steerAngle", &WheelCollider::steerAngle_, {.unit = "°"})
        .property("rpm", &WheelCollider::rpm)
        .property("isGrounded", &WheelCollider::isGrounded);
    // These fields are read when the joint is built, so a change made later takes effect only
    // after Joint::rebuild().
    reg.add<Joint>("Joint", "Physics.Joint")
        .field("connectedBody", &Joint::connectedBody_)
        .field("anchor", &Joint::anchor_)
        .field("axis", &Joint::axis_)
        .field("enableCollision", &Joint::enableCollision_)
        .field("breakForce", &Joint::breakForce_);
    reg.add<FixedJoint>("FixedJoint", "Physics.FixedJoint").base<Joint>();
    reg.add<CharacterJoint>("CharacterJoint", "Physics.CharacterJoint")
        .base<Joint>()
        .field("swingAxis", &CharacterJoint::swingAxis_)
        .field("lowTwistLimit", &CharacterJoint::lowTwistLimit_)
        .field("highTwistLimit", &CharacterJoint::highTwistLimit_)
        .field("swing1Limit", &CharacterJoint::swing1Limit_)
        .field("swing2Limit", &CharacterJoint::swing2Limit_)
        .field("enableProjection", &CharacterJoint::enableProjection_);
    // Based on CharacterJoint, so the swing and twist entries apply as well, matching how desc()
    // extends the character joint's. The six motions are registered as plain integers without a
    // range.
    reg.add<ConfigurableJoint>("ConfigurableJoint", "Physics.ConfigurableJoint")
        .base<CharacterJoint>()
        .field("xMotion", &ConfigurableJoint::xMotion_)
        .field("yMotion", &ConfigurableJoint::yMotion_)
        .field("zMotion", &ConfigurableJoint::zMotion_)
        .field("angularXMotion", &ConfigurableJoint::angularXMotion_)
        .field("angularYMotion", &ConfigurableJoint::angularYMotion_)
        .field("angularZMotion", &ConfigurableJoint::angularZMotion_)
        .field("linearLimit", &ConfigurableJoint::linearLimit_);
}

}  // namespace physics
