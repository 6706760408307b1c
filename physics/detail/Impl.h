#pragma once
// Internal records of PhysicsWorld; included by its translation units only.

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

#include "physics/PhysicsWorld.h"

namespace physics {

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const glm::vec3& p, const glm::quat& q) { return btTransform(toBt(q), toBt(p)); }

// What Bullet's user pointers hold: the owning world and a typed handle.
struct ShapeTag {
    PhysicsWorld* world = nullptr;
    ColliderHandle collider;
};
enum class ObjectKind { Body, Collider };
struct ObjectTag {
    PhysicsWorld* world = nullptr;
    ObjectKind kind = ObjectKind::Body;
    uint32_t index = 0;
};

struct MaterialRec {
    uint32_t generation = 1;
    bool live = false;
    MaterialDesc desc;
};

struct ColliderRec {
    uint32_t generation = 1;
    bool live = false;
    bool pendingDestroy = false;
    ColliderDesc desc;
    MeshData mesh;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    // Own collision object: static colliders and a body's triggers. Null for a body's solids.
    std::unique_ptr<btCollisionObject> object;
    bool inBullet = false;  // in the world (own object) or in the body's compound
    int childIndex = -1;    // in the body's compound
    float volume = 0.0f;
    std::unique_ptr<ShapeTag> shapeTag;
    std::unique_ptr<ObjectTag> objectTag;
    std::vector<ColliderHandle> ignores;
    ContactFilter filter;

    ColliderHandle handle(uint32_t index) const { return {index, generation}; }
    bool solidOnBody() const { return desc.body && !desc.isTrigger; }
};

struct BodyRec {
    uint32_t generation = 1;
    bool live = false;
    bool pendingDestroy = false;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<ObjectTag> tag;
    float mass = 1.0f, drag = 0.0f, angularDrag = 0.05f, maxAngular = 7.0f;
    bool useGravity = true, kinematic = false, detect = true;
    uint32_t constraints = 0;
    Interpolation interpolation = Interpolation::None;
    CollisionDetection ccd = CollisionDetection::Discrete;
    glm::vec3 com{0.0f};
    bool comExplicit = false;
    glm::vec3 inertia{1.0f};
    std::vector<uint32_t> solids;    // compound order
    std::vector<uint32_t> attached;  // every collider on the body
    std::vector<uint32_t> joints;
    // Pending changes until the next step: accelerations (m/s², rad/s²) and velocity deltas.
    glm::vec3 linAcc{0.0f}, linDv{0.0f}, angAcc{0.0f}, angDv{0.0f};
    // Velocities and centre of mass at the start of the last step (relative contact speeds).
    glm::vec3 preVel{0.0f}, preAng{0.0f}, preCom{0.0f};
    uint32_t layerBits = 0, meetMask = 0;
    bool aabbStale = false;  // moved since the broadphase last saw it (listed in staleAabbs)
};

struct JointRec {
    uint32_t generation = 1;
    bool live = false;
    JointDesc desc;
    std::unique_ptr<btTypedConstraint> constraint;
};

// A pair seen touching in the last step.
struct PairRec {
    ColliderHandle a, b;
    BodyHandle bodyA, bodyB;
    uint64_t userA = 0, userB = 0;
};

struct PendingEvent {
    bool trigger = false;
    ContactEvent contact;
    TriggerEvent triggerEvent;
};

class OverlapFilter : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(PhysicsWorld::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    PhysicsWorld::Impl& impl_;
};

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& self;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter{*this};

    std::vector<BodyRec> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<ColliderRec> colliders;
    std::vector<uint32_t> freeColliders;
    std::vector<MaterialRec> materials;
    std::vector<uint32_t> freeMaterials;
    std::vector<JointRec> joints;
    std::vector<uint32_t> freeJoints;
    MaterialDesc defaultMaterial;
    float bulletDt = 0.0f;  // the last internal step of Bullet
    std::array<uint32_t, kLayerCount> layerMatrix;

    std::map<uint64_t, PairRec> contacts;  // key: lower collider index << 32 | higher
    std::map<uint64_t, PairRec> triggers;  // key: trigger index << 32 | other
    std::vector<PendingEvent> pending;
    std::vector<ColliderHandle> destroyColliderQueue;
    std::vector<BodyHandle> destroyBodyQueue;
    // Bodies placed since their bounds were refreshed: queries refresh them first; a step
    // leaves the active ones to Bullet, which refreshes every active object's bounds itself.
    std::vector<BodyHandle> staleAabbs;

    BodyRec* body(BodyHandle h);
    const BodyRec* body(BodyHandle h) const;
    ColliderRec* collider(ColliderHandle h);
    const ColliderRec* collider(ColliderHandle h) const;
    const MaterialDesc& material(MaterialHandle h) const;

    // Bodies.
    btTransform comFrame(const glm::vec3& p, const glm::quat& q, const glm::vec3& com) const;
    glm::vec3 bodyPosition(const BodyRec& b) const;
    glm::quat bodyRotation(const BodyRec& b) const;
    void applyMass(BodyRec& b);
    void rebuildCompound(BodyRec& b);
    void shiftCenterOfMass(BodyRec& b, const glm::vec3& com);
    glm::vec3 defaultCenterOfMass(const BodyRec& b) const;
    void updateBodyFilter(BodyRec& b);
    void placeTriggers(BodyRec& b);
    void markAabbStale(BodyHandle h, BodyRec& b);
    // Brings every listed body's broadphase bounds up to date (before a query); with
    // `activeToBullet`, only those Bullet's next step would not refresh.
    void refreshStaleAabbs(bool activeToBullet = false);
    void refreshObject(btCollisionObject* obj);
    void destroyBodyNow(uint32_t index);

    // Colliders.
    bool buildShape(ColliderRec& c, const ShapeDesc& shape);
    void addToBullet(uint32_t index);
    void removeFromBullet(uint32_t index);
    btTransform colliderWorld(const ColliderRec& c) const;
    void destroyColliderNow(uint32_t index);

    // Filters (called from Bullet callbacks).
    bool objectsMayMeet(const btCollisionObject* a, const btCollisionObject* b) const;
    bool collidersMayMeet(ColliderHandle a, ColliderHandle b) const;
    void contactAdded(btManifoldPoint& cp, ColliderHandle c0, ColliderHandle c1) const;

    // Events.
    void preStep(float dt);
    void clampFastMotion();
    void collectEvents();
    void dropPairsOf(ColliderHandle c);
    void dropPair(ColliderHandle a, ColliderHandle b);
    void flush();
    bool handleLive(ColliderHandle h) const;
    glm::vec3 velocityAt(BodyHandle b, const glm::vec3& p, bool pre) const;

    // Queries.
    bool queryTriggers(QueryTriggers t) const;
    template <class F>
    void forEachCollider(const btCollisionObject* obj, F&& fn) const;
    bool colliderPasses(const ColliderRec& c, uint32_t mask, QueryTriggers t) const;
};

}  // namespace physics
