#pragma once
// One rigid-body world over Bullet (one per engine World). Owns bodies, colliders, materials
// and joints, addressed by {index, generation} handles that read as invalid once destroyed.
//
// Model:
// - A body is a Bullet rigid body whose origin is its centre of mass; its solid colliders are
//   children of its compound shape, offset by minus the centre of mass, so the centre of mass
//   moves by rewriting the child offsets (the world is never rebuilt). `position()` and
//   `rotation()` are the pose of the body's frame, not of the centre of mass.
// - Trigger colliders, and colliders without a body (static geometry), are collision objects
//   of their own; a body's triggers follow its pose at the start of every step.
// - step(dt): pending force and velocity changes are applied, drag v /= (1 + dt*drag), locks
//   and the angular speed cap; then Bullet integrates one step of dt. Contacts and trigger
//   overlaps are read from the step's manifolds and dispatched afterwards to the listener.
// - Continuous detection: after Bullet's step, a body that moved further than its motion
//   threshold has its convex colliders swept along the step's motion (Bullet sweeps only convex
//   bodies, not compounds) and is put back where the first touched a solid; the next step's
//   contact stops it.
// - Creation and destruction requested while stepping or dispatching are applied after the
//   dispatch; until then a destroyed handle still reads as valid.
// - Non-finite values are refused where they enter (positions, rotations, velocities, forces,
//   masses, sizes, gravity): the call does nothing and a warning is logged.
//
// Queries (ray, all-hits ray, sphere and line casts) never report a collider that contains the
// cast's start (for a sphere cast: that the start sphere overlaps); triangle meshes are
// one-sided (back faces are not hit). Overlaps do report such colliders. Masks default to every
// layer but 2; triggers are reported when the world's "queries hit triggers" setting is on
// (default), unless the query says otherwise.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math/Bounds.h"
#include "physics/PhysicsTypes.h"

class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btManifoldPoint;

namespace engine {
class Log;
}

namespace physics {

struct PhysicsWorldDesc {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    float contactOffset = 0.01f;  // a solid pair touches when a point is closer than this
    engine::Log* log = nullptr;   // refusals are logged here when set
};

enum class JointType { Fixed, Character, Configurable };

// Joint between body A and body B (none: the world). Anchor and axes are in A's frame.
// Character joints twist about `axis` and swing about `swingAxis` and their cross product.
struct JointDesc {
    JointType type = JointType::Fixed;
    BodyHandle bodyA, bodyB;
    glm::vec3 anchor{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float lowTwistLimit = -20.0f;  // degrees
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;
    // Configurable joint: per axis 0 locked, 1 limited (to the limits above), 2 free.
    std::array<int, 3> linearMotion{0, 0, 0};
    std::array<int, 3> angularMotion{1, 1, 1};
    float linearLimit = 0.0f;
    bool enableCollision = false;
    bool enableProjection = false;
    // Newtons, 0: unbreakable. The joint breaks in the first step in which one of its
    // constraint rows needs an impulse of breakForce * dt or more (dt: that step's length).
    float breakForce = 0.0f;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(PhysicsWorldDesc desc = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- world ----
    glm::vec3 gravity() const { return gravity_; }
    void setGravity(const glm::vec3& g);
    bool queriesHitTriggers() const { return desc_.queriesHitTriggers; }
    void setQueriesHitTriggers(bool on) { desc_.queriesHitTriggers = on; }
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;
    uint32_t layerCollisionMask(int layer) const;
    void setListener(EventListener* listener) { listener_ = listener; }
    // One simulation step of dt seconds, then the step's events.
    void step(float dt);
    uint64_t stepCount() const { return steps_; }
    // The time step Bullet integrated in the last step (s); 0 before the first.
    float lastStepDt() const;
    bool stepping() const { return stepping_ || dispatching_ > 0; }
    // Hash of every body's pose and velocities (bit exact), for determinism checks.
    uint64_t stateHash() const;

    // ---- bodies ----
    BodyHandle createBody(const BodyDesc& desc);
    // Its colliders stay, as static ones at their current world pose.
    void destroyBody(BodyHandle body);
    bool valid(BodyHandle body) const;

    glm::vec3 position(BodyHandle body) const;
    glm::quat rotation(BodyHandle body) const;
    // Direct pose writes outside the integrator. A kinematic body moved this way meets others
    // with the velocity implied by the move at the next step.
    void setPose(BodyHandle body, const glm::vec3& position, const glm::quat& rotation);
    void setPosition(BodyHandle body, const glm::vec3& position);
    void setRotation(BodyHandle body, const glm::quat& rotation);

    glm::vec3 velocity(BodyHandle body) const;
    glm::vec3 angularVelocity(BodyHandle body) const;  // rad/s
    void setVelocity(BodyHandle body, const glm::vec3& v);
    void setAngularVelocity(BodyHandle body, const glm::vec3& w);
    // v + w x (p - world centre of mass).
    glm::vec3 pointVelocity(BodyHandle body, const glm::vec3& worldPoint) const;

    float mass(BodyHandle body) const;
    void setMass(BodyHandle body, float mass);
    float drag(BodyHandle body) const;
    void setDrag(BodyHandle body, float drag);
    float angularDrag(BodyHandle body) const;
    void setAngularDrag(BodyHandle body, float drag);
    float maxAngularVelocity(BodyHandle body) const;
    void setMaxAngularVelocity(BodyHandle body, float w);
    bool useGravity(BodyHandle body) const;
    void setUseGravity(BodyHandle body, bool on);
    bool kinematic(BodyHandle body) const;
    // Takes effect at once: velocities become zero either way; pending forces are dropped.
    void setKinematic(BodyHandle body, bool on);
    bool detectCollisions(BodyHandle body) const;
    void setDetectCollisions(BodyHandle body, bool on);
    uint32_t constraints(BodyHandle body) const;
    void setConstraints(BodyHandle body, uint32_t bits);
    Interpolation interpolation(BodyHandle body) const;
    void setInterpolation(BodyHandle body, Interpolation mode);
    CollisionDetection collisionDetection(BodyHandle body) const;
    void setCollisionDetection(BodyHandle body, CollisionDetection mode);

    // Body-local centre of mass: the volume-weighted centroid of its solid colliders until set.
    glm::vec3 centerOfMass(BodyHandle body) const;
    void setCenterOfMass(BodyHandle body, const glm::vec3& local);
    void resetCenterOfMass(BodyHandle body);
    glm::vec3 worldCenterOfMass(BodyHandle body) const;
    glm::vec3 inertiaTensor(BodyHandle body) const;  // diagonal, centre-of-mass frame

    // Accumulated until the next step; velocity writes in between do not cancel them.
    void addForce(BodyHandle body, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(BodyHandle body, const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(BodyHandle body, const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    bool sleeping(BodyHandle body) const;
    void sleep(BodyHandle body);
    void wake(BodyHandle body);

    // ---- colliders ----
    ColliderHandle createCollider(const ColliderDesc& desc);
    void destroyCollider(ColliderHandle collider);
    bool valid(ColliderHandle collider) const;
    // Moves a collider onto a body (at the given local pose) or off it (none: static, at its
    // current world pose).
    void attachCollider(ColliderHandle collider, BodyHandle body, const glm::vec3& localPosition = {},
                        const glm::quat& localRotation = {1, 0, 0, 0});
    BodyHandle colliderBody(ColliderHandle collider) const;
    uint64_t userData(ColliderHandle collider) const;
    void setLocalPose(ColliderHandle collider, const glm::vec3& p, const glm::quat& q);
    // World pose of a static collider (bodies' colliders follow their body).
    void setColliderPose(ColliderHandle collider, const glm::vec3& p, const glm::quat& q);
    glm::vec3 colliderPosition(ColliderHandle collider) const;
    glm::quat colliderRotation(ColliderHandle collider) const;
    void setShape(ColliderHandle collider, const ShapeDesc& shape);
    const ShapeDesc& shape(ColliderHandle collider) const;
    int layer(ColliderHandle collider) const;
    void setLayer(ColliderHandle collider, int layer);
    bool isTrigger(ColliderHandle collider) const;
    void setTrigger(ColliderHandle collider, bool on);
    bool enabled(ColliderHandle collider) const;
    void setEnabled(ColliderHandle collider, bool on);
    MaterialHandle material(ColliderHandle collider) const;
    void setMaterial(ColliderHandle collider, MaterialHandle material);
    engine::Bounds bounds(ColliderHandle collider) const;
    // Nearest point of the collider's surface or inside (the point itself when inside).
    glm::vec3 closestPoint(ColliderHandle collider, const glm::vec3& point) const;
    // Ignored pairs never touch; kept while both colliders exist, across disable.
    void ignoreCollision(ColliderHandle a, ColliderHandle b, bool ignore = true);
    bool ignoring(ColliderHandle a, ColliderHandle b) const;
    void setContactFilter(ColliderHandle collider, ContactFilter filter);

    // ---- materials ----
    MaterialHandle createMaterial(const MaterialDesc& desc = {});
    void destroyMaterial(MaterialHandle material);
    bool valid(MaterialHandle material) const;
    const MaterialDesc& materialDesc(MaterialHandle material) const;  // the default for none
    // Acts on contacts made after the call.
    void setMaterialDesc(MaterialHandle material, const MaterialDesc& desc);
    static float combine(float a, CombineMode ma, float b, CombineMode mb);

    // ---- joints ----
    JointHandle createJoint(const JointDesc& desc);
    void destroyJoint(JointHandle joint);
    bool valid(JointHandle joint) const;
    bool broken(JointHandle joint) const;

    // ---- queries ----
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit = nullptr,
                 uint32_t mask = kDefaultQueryMask, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                       uint32_t mask = kDefaultQueryMask,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    RaycastHit* hit = nullptr, uint32_t mask = kDefaultQueryMask,
                    QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    bool linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit = nullptr,
                  uint32_t mask = kDefaultQueryMask, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // Capsule between the sphere centres point0 and point1 swept along direction; skips colliders
    // the start capsule overlaps and the collider `ignore` (or every collider in `ignore`).
    bool capsuleCast(const glm::vec3& point0, const glm::vec3& point1, float radius, const glm::vec3& direction,
                     float maxDistance, RaycastHit* hit = nullptr, uint32_t mask = kDefaultQueryMask,
                     QueryTriggers triggers = QueryTriggers::UseGlobal, ColliderHandle ignore = {}) const;
    bool capsuleCast(const glm::vec3& point0, const glm::vec3& point1, float radius, const glm::vec3& direction,
                     float maxDistance, RaycastHit* hit, uint32_t mask, QueryTriggers triggers,
                     std::span<const ColliderHandle> ignore) const;
    std::vector<ColliderHandle> overlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& rotation = {1, 0, 0, 0}, uint32_t mask = kAllLayers,
                                           QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    std::vector<ColliderHandle> overlapSphere(const glm::vec3& center, float radius, uint32_t mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    std::vector<ColliderHandle> overlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                                               uint32_t mask = kAllLayers,
                                               QueryTriggers triggers = QueryTriggers::UseGlobal) const;

    // Bullet's world, for benchmarks and diagnostics.
    btDiscreteDynamicsWorld& bullet();

    // Hooks for the Bullet callbacks (internal).
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    bool finite(const glm::vec3& v, std::string_view what) const;
    bool finite(const glm::quat& q, std::string_view what) const;
    bool finite(float f, std::string_view what) const;
    void refuse(std::string_view what) const;

    PhysicsWorldDesc desc_;
    glm::vec3 gravity_;
    std::unique_ptr<Impl> impl_;
    EventListener* listener_ = nullptr;
    uint64_t steps_ = 0;
    bool stepping_ = false;
    int dispatching_ = 0;
    friend struct Impl;
};

}  // namespace physics
