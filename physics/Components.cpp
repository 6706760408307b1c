/*
 * Forwards calls on body, collider and joint components to the physics world, where each is known
 * by a handle. A body gets its handle in awake, a collider in handle(), which builds it when first
 * needed, and a joint in rebuild(), which needs the body on its own object to have awoken. Before
 * that, getters fall back to fields, the transform or constants. Shape setters store the new
 * value, then shapeChanged() asks the derived class's shapeDesc() for a fresh description and
 * passes it on.
 */
#include "physics/Components.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "physics/PhysicsSystem.h"

namespace physics {

// ---- Rigidbody ----

void Rigidbody::awake() {
    system_ = &PhysicsSystem::of(world());
    system_->addBody(*this);
}

void Rigidbody::onDestroy() {
    if (system_) system_->removeBody(*this);
    body_ = {};
}

PhysicsWorld* Rigidbody::physicsWorld() const { return system_ ? &system_->physics() : nullptr; }

// The live value wins while the body is valid; otherwise the last argument is returned. The
// world's name for a value can differ from the getter's (isKinematic asks kinematic), and
// type(...) converts the result, such as constraint bits to int. Values without a field pass a
// constant, so maxAngularVelocity gives 7 before awake.
#define RB_GET(type, name, call, field)                       \
    type Rigidbody::name() const {                            \
        PhysicsWorld* w = physicsWorld();                     \
        return w && w->valid(body_) ? type(w->call(body_)) : type(field); \
    }
RB_GET(float, mass, mass, mass_)
RB_GET(float, drag, drag, drag_)
RB_GET(float, angularDrag, angularDrag, angularDrag_)
RB_GET(bool, useGravity, useGravity, useGravity_)
RB_GET(bool, isKinematic, kinematic, isKinematic_)
RB_GET(bool, detectCollisions, detectCollisions, true)
RB_GET(int, constraints, constraints, constraints_)
RB_GET(float, maxAngularVelocity, maxAngularVelocity, 7.0f)
RB_GET(glm::vec3, velocity, velocity, glm::vec3(0.0f))
RB_GET(glm::vec3, angularVelocity, angularVelocity, glm::vec3(0.0f))
RB_GET(glm::vec3, centerOfMass, centerOfMass, glm::vec3(0.0f))
RB_GET(glm::vec3, worldCenterOfMass, worldCenterOfMass, glm::vec3(0.0f))
RB_GET(glm::vec3, inertiaTensor, inertiaTensor, glm::vec3(0.0f))
RB_GET(bool, isSleeping, sleeping, false)
#undef RB_GET

#define RB_SET(name, arg, call, field)         \
    void Rigidbody::name(arg v) {              \
        field = v;                             \
        if (PhysicsWorld* w = physicsWorld()) w->call(body_, v); \
    }
RB_SET(setMass, float, setMass, mass_)
RB_SET(setDrag, float, setDrag, drag_)
RB_SET(setAngularDrag, float, setAngularDrag, angularDrag_)
RB_SET(setUseGravity, bool, setUseGravity, useGravity_)
RB_SET(setIsKinematic, bool, setKinematic, isKinematic_)
RB_SET(setInterpolation, Interpolation, setInterpolation, interpolation_)
RB_SET(setCollisionDetectionMode, CollisionDetection, setCollisionDetection, collisionDetectionMode_)
#undef RB_SET

void Rigidbody::setConstraints(int bits) {
    // The field is stored first, so bits set before awake are still there for awake to read. This
    // is no RB_SET because the world is given the bits as unsigned.
    constraints_ = bits;
    if (PhysicsWorld* w = physicsWorld()) w->setConstraints(body_, static_cast<uint32_t>(bits));
}
// No field backs this value, so a call before awake leaves no trace and the getter goes on
// returning true.
void Rigidbody::setDetectCollisions(bool on) {
    if (PhysicsWorld* w = physicsWorld()) w->setDetectCollisions(body_, on);
}
void Rigidbody::setMaxAngularVelocity(float v) {
    if (PhysicsWorld* w = physicsWorld()) w->setMaxAngularVelocity(body_, v);
}
void Rigidbody::setVelocity(glm::vec3 v) {
    if (PhysicsWorld* w = physicsWorld()) w->setVelocity(body_, v);
}
void Rigidbody::setAngularVelocity(glm::vec3 v) {
    if (PhysicsWorld* w = physicsWorld()) w->setAngularVelocity(body_, v);
}
glm::vec3 Rigidbody::getPointVelocity(glm::vec3 p) const {
    PhysicsWorld* w = physicsWorld();
    return w ? w->pointVelocity(body_, p) : glm::vec3(0.0f);
}
glm::vec3 Rigidbody::getRelativePointVelocity(glm::vec3 local) const {
    return getPointVelocity(transform().transformPoint(local));
}

glm::vec3 Rigidbody::position() const {
    PhysicsWorld* w = physicsWorld();
    return w && w->valid(body_) ? w->position(body_) : transform().position();
}
glm::quat Rigidbody::rotation() const {
    PhysicsWorld* w = physicsWorld();
    return w && w->valid(body_) ? w->rotation(body_) : transform().rotation();
}
void Rigidbody::setPosition(glm::vec3 p) {
    PhysicsWorld* w = physicsWorld();
    if (!w || !w->valid(body_)) return;
    w->setPosition(body_, p);
    // The pose is read back from the body rather than taken from p, so that body and transform
    // agree on position and rotation. The version is read after this write, so that it covers the
    // component's own move.
    transform().setPositionAndRotation(w->position(body_), w->rotation(body_));
    seenVersion_ = transform().worldVersion();
}
void Rigidbody::setRotation(glm::quat q) {
    PhysicsWorld* w = physicsWorld();
    if (!w || !w->valid(body_)) return;
    w->setRotation(body_, q);
    transform().setPositionAndRotation(w->position(body_), w->rotation(body_));
    seenVersion_ = transform().worldVersion();
}
void Rigidbody::movePosition(glm::vec3 p) { setPosition(p); }
void Rigidbody::moveRotation(glm::quat q) { setRotation(q); }

void Rigidbody::setCenterOfMass(glm::vec3 local) {
    if (PhysicsWorld* w = physicsWorld()) w->setCenterOfMass(body_, local);
}
void Rigidbody::resetCenterOfMass() {
    if (PhysicsWorld* w = physicsWorld()) w->resetCenterOfMass(body_);
}
void Rigidbody::addForce(glm::vec3 f, ForceMode mode) {
    if (PhysicsWorld* w = physicsWorld()) w->addForce(body_, f, mode);
}
// rotation() prefers the body's rotation to the transform's. With the body turned 90 degrees about
// y, a local force (0, 0, 1) is applied as (1, 0, 0); scale plays no part, so the strength is
// unchanged.
void Rigidbody::addRelativeForce(glm::vec3 f, ForceMode mode) { addForce(rotation() * f, mode); }
void Rigidbody::addForceAtPosition(glm::vec3 f, glm::vec3 p, ForceMode mode) {
    if (PhysicsWorld* w = physicsWorld()) w->addForceAtPosition(body_, f, p, mode);
}
void Rigidbody::addTorque(glm::vec3 t, ForceMode mode) {
    if (PhysicsWorld* w = physicsWorld()) w->addTorque(body_, t, mode);
}
void Rigidbody::addRelativeTorque(glm::vec3 t, ForceMode mode) { addTorque(rotation() * t, mode); }
void Rigidbody::sleep() {
    if (PhysicsWorld* w = physicsWorld()) w->sleep(body_);
}
void Rigidbody::wakeUp() {
    if (PhysicsWorld* w = physicsWorld()) w->wake(body_);
}

// ---- Collider ----

void Collider::awake() { handle(); }

// An empty result means there is no physics collider, and must be tested before system_ is used,
// which may still be null then. The isDestroying() test keeps a late call from building a collider
// for a dying component. A failed build is tried again on the next call.
ColliderHandle Collider::handle() {
    if (!simulated() || isDestroying()) return {};
    if (!system_) system_ = &PhysicsSystem::of(world());
    if (!system_->physics().valid(collider_)) collider_ = system_->addCollider(*this);
    return collider_;
}

void Collider::onEnable() {
    if (ColliderHandle h = handle()) system_->physics().setEnabled(h, true);
}
void Collider::onDisable() {
    // Tests collider_ directly instead of calling handle(), which would build a collider only to
    // switch it off.
    if (system_ && system_->physics().valid(collider_)) system_->physics().setEnabled(collider_, false);
}
void Collider::onDestroy() {
    if (system_) system_->removeCollider(*this);
    collider_ = {};
}

void Collider::setIsTrigger(bool on) {
    isTrigger_ = on;
    if (ColliderHandle h = handle()) system_->physics().setTrigger(h, on);
}
void Collider::setCenter(glm::vec3 c) {
    center_ = c;
    seenVersion_ = 0;  // the next sync places it again
    if (system_) system_->queueSync(gameObject());
}
Rigidbody* Collider::attachedRigidbody() const {
    // The remembered body counts only while its handle is valid; otherwise the answer comes from a
    // search up the hierarchy, which also serves before system_ is set.
    if (body_ && system_ && system_->physics().valid(body_->handle())) return body_;
    return getComponentInParent<Rigidbody>(true);
}
engine::Bounds Collider::bounds() {
    ColliderHandle h = handle();
    if (!h) return engine::Bounds{transform().transformPoint(center_), glm::vec3(0.0f)};
    system_->syncTransforms();
    return system_->physics().bounds(h);
}
glm::vec3 Collider::closestPoint(glm::vec3 p) {
    ColliderHandle h = handle();
    if (!h) return p;
    system_->syncTransforms();
    return system_->physics().closestPoint(h, p);
}
MaterialHandle Collider::material() {
    ColliderHandle h = handle();
    return h ? system_->physics().material(h) : MaterialHandle{};
}
void Collider::setMaterial(MaterialHandle m) {
    if (ColliderHandle h = handle()) system_->physics().setMaterial(h, m);
}
void Collider::setContactFilter(std::function<bool(Collider&, Collider&)> filter) {
    ColliderHandle h = handle();
    if (!h) return;
    if (!filter) {
        system_->physics().setContactFilter(h, {});
        return;
    }
    PhysicsSystem* sys = system_;
    // The wrapper holds the system, not the components, and looks both colliders up at each call.
    // If either has no component, the pair is accepted without asking the filter.
    system_->physics().setContactFilter(h, [sys, filter](ColliderHandle self, ColliderHandle other) {
        Collider* a = sys->colliderOf(self);
        Collider* b = sys->colliderOf(other);
        return !a || !b || filter(*a, *b);
    });
}
void Collider::shapeChanged() {
    if (!system_) return;  // not awake yet: awake builds it
    if (!system_->physics().valid(collider_)) {
        handle();  // could not be built before (a mesh set after the component was added)
        return;
    }
    lastShape_ = shapeDesc();
    system_->physics().setShape(collider_, lastShape_);
}

// A mirrored object has a negative scale; without abs its sizes would turn negative.
static glm::vec3 absScale(const engine::Transform& t) { return glm::abs(t.lossyScale()); }

void BoxCollider::setSize(glm::vec3 s) {
    size_ = s;
    shapeChanged();
}
ShapeDesc BoxCollider::shapeDesc() const {
    return {.type = ShapeType::Box, .size = size_ * absScale(transform())};
}
void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
ShapeDesc SphereCollider::shapeDesc() const {
    glm::vec3 s = absScale(transform());
    // The largest axis keeps the sphere round under uneven scale: radius 0.5 at scale (1, 2, 3)
    // gives 1.5.
    return {.type = ShapeType::Sphere, .radius = radius_ * std::max({s.x, s.y, s.z})};
}
void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}
void CapsuleCollider::setDirection(int d) {
    direction_ = std::clamp(d, 0, 2);
    shapeChanged();
}
ShapeDesc CapsuleCollider::shapeDesc() const {
    glm::vec3 s = absScale(transform());
    // Clamped again because direction_ is public and can be written without setDirection(), while
    // s[d] has just three elements. With direction 1, radius 0.5, height 2 and scale (1, 3, 2),
    // the radius becomes 0.5 * 2 = 1 and the height 2 * 3 = 6.
    int d = std::clamp(direction_, 0, 2);
    float along = s[d];
    float across = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    return {.type = ShapeType::Capsule, .radius = radius_ * across, .height = height_ * along, .direction = d};
}
void MeshCollider::setMesh(MeshData mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}
void MeshCollider::setConvex(bool on) {
    convex_ = on;
    shapeChanged();
}
// The description points at mesh_ inside this component, so it must not outlive the component.
// setMesh() replaces the contents but not the address, so equal pointers do not mean an equal
// mesh.
ShapeDesc MeshCollider::shapeDesc() const {
    // Vertices are in the object's space: the transform's lossy scale (sign kept) applies.
    return {.type = convex_ ? ShapeType::ConvexMesh : ShapeType::TriangleMesh,
            .mesh = &mesh_,
            .scale = transform().lossyScale()};
}

// ---- joints ----

void Joint::start() { rebuild(); }

// Without an awake body on the same object nothing is done and an existing joint stays. Otherwise
// the old joint goes first, so that two never act at once, and transforms are synced so that the
// new one is made from current poses.
void Joint::rebuild() {
    Rigidbody* own = getComponent<Rigidbody>();
    if (!own || !own->physicsWorld()) return;
    PhysicsWorld& w = *own->physicsWorld();
    if (w.valid(joint_)) w.destroyJoint(joint_);
    PhysicsSystem::of(world()).syncTransforms();
    joint_ = w.createJoint(desc());
}

void Joint::onDestroy() {
    if (Rigidbody* own = getComponent<Rigidbody>(); own && own->physicsWorld()) own->physicsWorld()->destroyJoint(joint_);
    joint_ = {};
}

// When connectedBody_ gives null, bodyB stays an empty handle, which ties the joint to the world.
static JointDesc baseDesc(const Joint& j, JointType type) {
    Rigidbody* own = j.getComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody_.get();
    return {.type = type,
            .bodyA = own ? own->handle() : BodyHandle{},
            .bodyB = other ? other->handle() : BodyHandle{},
            .anchor = j.anchor_,
            .axis = j.axis_,
            .enableCollision = j.enableCollision_,
            .breakForce = j.breakForce_};
}

JointDesc FixedJoint::desc() const { return baseDesc(*this, JointType::Fixed); }

JointDesc CharacterJoint::desc() const {
    JointDesc d = baseDesc(*this, JointType::Character);
    d.swingAxis = swingAxis_;
    d.lowTwistLimit = lowTwistLimit_;
    d.highTwistLimit = highTwistLimit_;
    d.swing1Limit = swing1Limit_;
    d.swing2Limit = swing2Limit_;
    d.enableProjection = enableProjection_;
    return d;
}

JointDesc ConfigurableJoint::desc() const {
    // Starts from the character joint's description, so swing and twist limits carry over; the
    // type must be replaced afterwards, or a character joint would be asked for.
    JointDesc d = CharacterJoint::desc();
    d.type = JointType::Configurable;
    d.linearMotion = {xMotion_, yMotion_, zMotion_};
    d.angularMotion = {angularXMotion_, angularYMotion_, angularZMotion_};
    d.linearLimit = linearLimit_;
    return d;
}

}  // namespace physics
