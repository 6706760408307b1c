/*
 * Keeps bodies, colliders, materials and joints in generation-checked pools and mirrors them into
 * a Bullet world. Solid colliders on a body become children of that body's compound shape, while
 * triggers and static colliders get a Bullet collision object of their own. Setters change the
 * record first and then push it on through helpers such as applyMass, rebuildCompound and
 * addToBullet. Changes to which pairs may touch take the collider out and back in, or refresh its
 * broadphase proxy, and then flush. Destroying a body or collider during a step is queued. Callers
 * work with body poses, while Bullet stores centre-of-mass transforms, so poses are converted on
 * the way in and out.
 */
#include "physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/util/Log.h"
#include "physics/detail/Impl.h"

namespace physics {

namespace {

// Climbs from the wrapper Bullet reports to its parents until a shape carries a tag. A single
// triangle of a mesh has no tag of its own, so the search ends at the mesh shape above it; null
// means that no shape on the way up was tagged.
const ShapeTag* shapeTagOf(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (const void* p = w->getCollisionShape()->getUserPointer()) return static_cast<const ShapeTag*>(p);
    return nullptr;
}

// Bullet's callbacks are process-wide function pointers; these carry no state and find the
// world through the shapes' tags.
bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int, int) {
    const ShapeTag* t0 = shapeTagOf(w0);
    const ShapeTag* t1 = shapeTagOf(w1);
    // Untagged shapes, or shapes of two different worlds, leave the contact point as Bullet made
    // it.
    if (!t0 || !t1 || t0->world != t1->world) return false;
    t0->world->impl().contactAdded(cp, t0->collider, t1->collider);
    return true;
}

// The broadphase judges whole bodies, so two compounds may pair up because of one child each. This
// check judges the single children: true lets Bullet test them, false skips them. Shapes without a
// tag are let through.
bool onChildPair(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* t0 = static_cast<const ShapeTag*>(s0->getUserPointer());
    auto* t1 = static_cast<const ShapeTag*>(s1->getUserPointer());
    if (!t0 || !t1 || t0->world != t1->world) return true;
    return t0->world->impl().collidersMayMeet(t0->collider, t1->collider);
}

// Registered as a post-tick callback, so bulletDt holds the length of the last finished internal
// tick. lastStepDt reports it, and createJoint uses it to turn a break force into an impulse.
void onTick(btDynamicsWorld* world, btScalar dt) {
    static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->bulletDt = dt;
}

// The volume serves as a weight: it shares a body's mass among its colliders and places the
// default centre of mass. A capsule of radius 0.5 and height 2 has a cylinder of length 1, which
// gives about 0.785 + 0.524 = 1.309.
float shapeVolume(const ShapeDesc& s, const btCollisionShape& shape) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (s.type) {
        case ShapeType::Box:
            return s.size.x * s.size.y * s.size.z;
        case ShapeType::Sphere:
            return 4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
        case ShapeType::Capsule: {
            float cyl = std::max(0.0f, s.height - 2.0f * s.radius);
            return pi * s.radius * s.radius * cyl + 4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
        }
        // Meshes count with the volume of their bounding box. The lower bound keeps a flat mesh,
        // whose box has no thickness, from weighing nothing.
        default: {
            btVector3 mn, mx;
            shape.getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 d = mx - mn;
            return std::max(1e-6f, d.x() * d.y() * d.z());
        }
    }
}

}  // namespace

// Replaces Bullet's group and mask test, so the group 1 and mask -1 given when objects are added
// decide nothing.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return impl_.objectsMayMeet(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                static_cast<const btCollisionObject*>(p1->m_clientObject));
}

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner) {
    layerMatrix.fill(kAllLayers);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // These three pointers are shared by the whole process. Each world stores the same functions
    // in them, so a second world does not disturb the first.
    gContactAddedCallback = &onContactAdded;
    gCompoundChildShapePairCallback = &onChildPair;
    gCompoundCompoundChildShapePairCallback = &onChildPair;
    world.setInternalTickCallback(&onTick, this, false);
}

// Constraints go first because they refer to the bodies, then the separate collision objects, then
// the bodies. Bullet does not own any of them: the records do, so they must leave the Bullet world
// before the pools are freed.
PhysicsWorld::Impl::~Impl() {
    for (auto& j : joints)
        if (j.live && j.constraint) world.removeConstraint(j.constraint.get());
    for (auto& c : colliders)
        if (c.object && c.inBullet) world.removeCollisionObject(c.object.get());
    for (auto& b : bodies)
        if (b.live) world.removeRigidBody(b.rb.get());
}

PhysicsWorld::PhysicsWorld(PhysicsWorldDesc desc)
    : desc_(desc), gravity_(desc.gravity), impl_(std::make_unique<Impl>(*this)) {
    // A non-finite gravity from the descriptor is replaced here, whereas setGravity keeps the
    // previous value.
    if (!finite(gravity_, "gravity")) gravity_ = {0.0f, -9.81f, 0.0f};
    impl_->world.setGravity(toBt(gravity_));
    // Bounds are refreshed for moving objects only; whatever moves a static or sleeping object
    // refreshes its bounds itself.
    impl_->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return impl_->world; }
float PhysicsWorld::lastStepDt() const { return impl_->bulletDt; }

void PhysicsWorld::refuse(std::string_view what) const {
    // Without a log the value is still refused, just silently.
    if (desc_.log) desc_.log->warning("[Physics] Non-finite {0} refused", std::string(what));
}
bool PhysicsWorld::finite(float f, std::string_view what) const {
    if (std::isfinite(f)) return true;
    refuse(what);
    return false;
}
bool PhysicsWorld::finite(const glm::vec3& v, std::string_view what) const {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    refuse(what);
    return false;
}
bool PhysicsWorld::finite(const glm::quat& q, std::string_view what) const {
    // Besides being finite, the quaternion must be longer than about 1e-6, because callers
    // normalize it and a zero length would give NaN.
    if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
        glm::dot(q, q) > 1e-12f)
        return true;
    refuse(what);
    return false;
}

// ---- world ----

void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!finite(g, "gravity")) return;
    gravity_ = g;
    impl_->world.setGravity(toBt(g));
    // Bodies are flagged to ignore the Bullet world's gravity, so the new value reaches them
    // through applyMass, which also respects useGravity and kinematic.
    for (auto& b : impl_->bodies)
        if (b.live) impl_->applyMass(b);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    auto& m = impl_->layerMatrix;
    // Both rows are written so the matrix stays symmetric and can be read from either layer.
    // Allowing layers 3 and 5 sets bit 5 in row 3 and bit 3 in row 5.
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    // Pairs already found must be judged again.
    for (uint32_t i = 0; i < impl_->colliders.size(); ++i) {
        ColliderRec& c = impl_->colliders[i];
        if (c.live && (c.desc.layer == a || c.desc.layer == b)) impl_->dropPairsOf(c.handle(i));
    }
    // Each body caches the union of its colliders' matrix rows, so these caches must follow the
    // matrix before objects are judged again.
    for (auto& body : impl_->bodies)
        if (body.live) impl_->updateBodyFilter(body);
    for (auto& c : impl_->colliders)
        if (c.live && c.object && c.inBullet && (c.desc.layer == a || c.desc.layer == b))
            impl_->refreshObject(c.object.get());
    impl_->flush();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    // Layers out of range collide with nothing here, and their mask below is 0.
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (impl_->layerMatrix[a] >> b) & 1u;
}

uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
    return layer >= 0 && layer < kLayerCount ? impl_->layerMatrix[layer] : 0;
}

// Folds the exact bits of each live body's centre-of-mass position, rotation and velocities into
// one number. Bodies are taken in slot order, so equal hashes need the same slots as well as the
// same motion, and 0.0 and -0.0 count as different. Colliders, joints and pending forces are not
// included.
uint64_t PhysicsWorld::stateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    auto mix3 = [&](const btVector3& v) {
        mix(v.x());
        mix(v.y());
        mix(v.z());
    };
    for (const auto& b : impl_->bodies) {
        if (!b.live) continue;
        const btTransform& t = b.rb->getWorldTransform();
        mix3(t.getOrigin());
        btQuaternion q = t.getRotation();
        mix(q.x());
        mix(q.y());
        mix(q.z());
        mix(q.w());
        mix3(b.rb->getLinearVelocity());
        mix3(b.rb->getAngularVelocity());
    }
    return h;
}

// ---- lookups ----

BodyRec* PhysicsWorld::Impl::body(BodyHandle h) {
    if (!h || h.index >= bodies.size()) return nullptr;
    BodyRec& b = bodies[h.index];
    // The generation check catches stale handles. Once the body behind {4, 1} is released, slot 4
    // moves to generation 2, so the old handle finds nothing even after the slot is used again.
    return b.live && b.generation == h.generation ? &b : nullptr;
}
// The lookup changes nothing, so the const version can borrow the other one instead of repeating
// its checks.
const BodyRec* PhysicsWorld::Impl::body(BodyHandle h) const { return const_cast<Impl*>(this)->body(h); }
ColliderRec* PhysicsWorld::Impl::collider(ColliderHandle h) {
    if (!h || h.index >= colliders.size()) return nullptr;
    ColliderRec& c = colliders[h.index];
    return c.live && c.generation == h.generation ? &c : nullptr;
}
const ColliderRec* PhysicsWorld::Impl::collider(ColliderHandle h) const {
    return const_cast<Impl*>(this)->collider(h);
}
const MaterialDesc& PhysicsWorld::Impl::material(MaterialHandle h) const {
    // An empty or stale handle falls back to the default material, so a material may be destroyed
    // while colliders still name it.
    if (h && h.index < materials.size() && materials[h.index].live && materials[h.index].generation == h.generation)
        return materials[h.index].desc;
    return defaultMaterial;
}

// Takes the most recently freed slot, or grows the pool. A reused slot is reset except for its
// generation, which keeps older handles to it invalid. Growing can move the records, so a
// reference into the same pool must not be held across this call.
template <class Rec>
static uint32_t allocate(std::vector<Rec>& pool, std::vector<uint32_t>& freeList) {
    uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
        uint32_t gen = pool[index].generation;
        pool[index] = Rec{};
        pool[index].generation = gen;
    } else {
        index = static_cast<uint32_t>(pool.size());
        pool.emplace_back();
    }
    pool[index].live = true;
    return index;
}

// Resetting the record destroys the Bullet objects it owns, so they must be out of the Bullet
// world before this is called.
template <class Rec>
static void release(std::vector<Rec>& pool, std::vector<uint32_t>& freeList, uint32_t index) {
    uint32_t gen = pool[index].generation + 1;
    // Generation 0 means "none", so a counter that wraps around skips it.
    if (gen == 0) gen = 1;
    pool[index] = Rec{};
    pool[index].generation = gen;
    freeList.push_back(index);
}

// ---- bodies ----

btTransform PhysicsWorld::Impl::comFrame(const glm::vec3& p, const glm::quat& q, const glm::vec3& com) const {
    // Bullet places a body at its centre of mass, so the offset is applied in the body's own
    // turned axes. A body at (10, 0, 0) turned 90 degrees about y with its centre of mass at (0,
    // 0, 1) gets the Bullet origin (11, 0, 0).
    btTransform pose = toBt(p, q);
    return pose * btTransform(btQuaternion::getIdentity(), toBt(com));
}
glm::vec3 PhysicsWorld::Impl::bodyPosition(const BodyRec& b) const {
    const btTransform& t = b.rb->getWorldTransform();
    // Undoes comFrame: the point at -com in Bullet's frame is the body's own origin.
    return toGlm(t * toBt(-b.com));
}
glm::quat PhysicsWorld::Impl::bodyRotation(const BodyRec& b) const {
    return toGlm(b.rb->getWorldTransform().getRotation());
}

// Writes mass, inertia, flags, gravity and axis locks from the record to Bullet. It can be
// repeated freely, and any change to one of those record fields needs it to take effect.
void PhysicsWorld::Impl::applyMass(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    // The flags are worked out without the static and kinematic bits and set after setMassProps,
    // because that call marks a body of zero mass as static.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
        rb.setGravity(btVector3(0, 0, 0));
    } else {
        rb.setMassProps(b.mass, toBt(b.inertia));
        rb.setCollisionFlags(flags);
        // Bullet ignores an ordinary state change on a body that has deactivation disabled, so a
        // body leaving kinematic mode has to be forced back to the active state.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        // Gravity follows the mass because Bullet turns the acceleration into a force with the
        // mass it has at that moment.
        rb.setGravity(b.useGravity ? toBt(self.gravity_) : btVector3(0, 0, 0));
    }
    rb.updateInertiaTensor();
    // A factor of 0 locks an axis and 1 leaves it free. Constraints of 10 (position X and Z) give
    // the linear factor (0, 1, 0).
    auto lock = [&](uint32_t bit) { return (b.constraints & bit) ? 0.0f : 1.0f; };
    rb.setLinearFactor({lock(FreezePositionX), lock(FreezePositionY), lock(FreezePositionZ)});
    rb.setAngularFactor({lock(FreezeRotationX), lock(FreezeRotationY), lock(FreezeRotationZ)});
}

glm::vec3 PhysicsWorld::Impl::defaultCenterOfMass(const BodyRec& b) const {
    // Averages the solid colliders' positions by volume; triggers do not count. Volumes 1 at x = 0
    // and 3 at x = 4 put the centre at x = 3. A body without solids uses its own origin.
    glm::vec3 sum{0.0f};
    float vol = 0.0f;
    for (uint32_t i : b.solids) {
        const ColliderRec& c = colliders[i];
        sum += c.desc.localPosition * c.volume;
        vol += c.volume;
    }
    return vol > 0.0f ? sum / vol : glm::vec3(0.0f);
}

// Inertia about the centre of mass from the solid children (diagonal, parallel-axis terms).
static glm::vec3 compoundInertia(const std::vector<ColliderRec>& colliders, const BodyRec& b) {
    float vol = 0.0f;
    for (uint32_t i : b.solids) vol += colliders[i].volume;
    // A body without solid volume still needs an inertia that is not zero; createBody starts with
    // this same value.
    if (vol <= 0.0f) return glm::vec3(0.1f * b.mass);
    glm::vec3 total{0.0f};
    for (uint32_t i : b.solids) {
        const ColliderRec& c = colliders[i];
        // Colliders share the mass by volume: 8 kg over volumes 1 and 3 gives 2 kg and 6 kg.
        float m = b.mass * c.volume / vol;
        btVector3 local(0, 0, 0);
        // Bullet does not compute an inertia for triangle meshes, so a box of the same bounds
        // stands in.
        if (c.desc.shape.type == ShapeType::TriangleMesh) {
            btVector3 mn, mx;
            c.shape->getAabb(btTransform::getIdentity(), mn, mx);
            btBoxShape(((mx - mn) * 0.5f)).calculateLocalInertia(m, local);
        } else {
            c.shape->calculateLocalInertia(m, local);
        }
        btMatrix3x3 r(toBt(c.desc.localRotation));
        // Turns the child's diagonal inertia into the body's axes. The sum below keeps the
        // diagonal and drops the products of inertia.
        btMatrix3x3 rotated = r.scaled(local) * r.transpose();
        glm::vec3 d = c.desc.localPosition - b.com;
        float d2 = glm::dot(d, d);
        // A 2 kg child at (3, 0, 0) from the centre of mass adds nothing about x and 2 * 9 = 18
        // about y and z. The offset is measured from b.com, so that must be current before this
        // function runs.
        total += glm::vec3(rotated[0][0], rotated[1][1], rotated[2][2]) +
                 m * glm::vec3(d2 - d.x * d.x, d2 - d.y * d.y, d2 - d.z * d.z);
    }
    // The floor matters because addTorque divides by these values.
    return glm::max(total, glm::vec3(1e-6f));
}

// Builds the compound again from b.solids after a collider is added, removed, moved or reshaped,
// and renews what depends on it: centre of mass, inertia, filter masks, pairs and continuous
// detection settings.
void PhysicsWorld::Impl::rebuildCompound(BodyRec& b) {
    // The pose is read before b.com changes, since it is derived from the Bullet transform and the
    // old offset. That way the body stays where it is when its centre of mass moves.
    glm::vec3 pos = bodyPosition(b);
    glm::quat rot = bodyRotation(b);
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    // Children are placed relative to the centre of mass, so it must be settled first. One set by
    // setCenterOfMass is kept.
    if (!b.comExplicit) b.com = defaultCenterOfMass(b);
    for (size_t k = 0; k < b.solids.size(); ++k) {
        ColliderRec& c = colliders[b.solids[k]];
        // Child k is always made from solids[k]; shiftCenterOfMass relies on the same order.
        c.childIndex = static_cast<int>(k);
        b.compound->addChildShape(toBt(c.desc.localPosition - b.com, c.desc.localRotation), c.shape.get());
    }
    b.inertia = compoundInertia(colliders, b);
    btTransform t = comFrame(pos, rot, b.com);
    b.rb->setWorldTransform(t);
    // Both transforms get the new frame, so a moved centre of mass does not look like movement.
    b.rb->setInterpolationWorldTransform(t);
    b.rb->setCollisionShape(b.compound.get());
    applyMass(b);
    updateBodyFilter(b);
    // The compound changed: drop the body's pairs so Bullet finds them again with the new children.
    refreshObject(b.rb.get());
    if (b.ccd != CollisionDetection::Discrete) {
        // A bounding radius of 1 starts the sweep once the body moves more than 0.5 in a tick,
        // using a sphere of radius 0.4. The modes other than Discrete are treated alike here.
        btVector3 c;
        btScalar r;
        b.compound->getBoundingSphere(c, r);
        b.rb->setCcdMotionThreshold(r * 0.5f);
        b.rb->setCcdSweptSphereRadius(r * 0.4f);
    } else {
        b.rb->setCcdMotionThreshold(0.0f);
    }
}

// Moves the centre of mass without building the compound again, so the body's pairs and contact
// points survive. The body's pose stays the same.
void PhysicsWorld::Impl::shiftCenterOfMass(BodyRec& b, const glm::vec3& com) {
    glm::vec3 delta = com - b.com;
    if (glm::dot(delta, delta) == 0.0f) return;
    glm::vec3 pos = bodyPosition(b);
    glm::quat rot = bodyRotation(b);
    b.com = com;
    for (size_t k = 0; k < b.solids.size(); ++k) {
        // The last argument is true for the final child alone, so the compound's bounds are worked
        // out once, after the children have moved.
        const ColliderRec& c = colliders[b.solids[k]];
        b.compound->updateChildTransform(static_cast<int>(k), toBt(c.desc.localPosition - b.com, c.desc.localRotation),
                                         k + 1 == b.solids.size());
    }
    btTransform t = comFrame(pos, rot, b.com);
    // The interpolation transform is shifted in its own frame rather than set to t, which keeps
    // the difference between the previous and the current pose.
    btTransform interp = b.rb->getInterpolationWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(delta));
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(interp);
    // Contact points are stored relative to the centre of mass: move them with it.
    btVector3 shift = toBt(delta);
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // The body can be on either side of a manifold, and each side stores its own local point.
        bool first = m->getBody0() == b.rb.get();
        if (!first && m->getBody1() != b.rb.get()) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            btManifoldPoint& cp = m->getContactPoint(p);
            (first ? cp.m_localPointA : cp.m_localPointB) -= shift;
        }
    }
    // Inertia is taken about the centre of mass, so it is computed after b.com has changed.
    b.inertia = compoundInertia(colliders, b);
    applyMass(b);
    if (b.rb->getBroadphaseHandle()) world.updateSingleAabb(b.rb.get());
}

// Collects the layers of the body's solids and the union of the layers they may meet. Solids on
// layers 3 and 5 give layerBits 8 + 32 = 40. The union can accept a pair that a single child must
// refuse, which is why onChildPair judges the children again.
void PhysicsWorld::Impl::updateBodyFilter(BodyRec& b) {
    b.layerBits = 0;
    b.meetMask = 0;
    for (uint32_t i : b.solids) {
        int l = colliders[i].desc.layer;
        b.layerBits |= 1u << l;
        b.meetMask |= layerMatrix[l];
    }
}

// A trigger on a body is a Bullet object of its own and does not follow the rigid body, so code
// that moves the body calls this afterwards.
void PhysicsWorld::Impl::placeTriggers(BodyRec& b) {
    // Every collider in the body's compound (solids are a subset of attached): none has an
    // object of its own to place.
    if (b.solids.size() == b.attached.size()) return;
    std::optional<btTransform> pose;  // most bodies carry no trigger: no pose to work out
    for (uint32_t i : b.attached) {
        ColliderRec& c = colliders[i];
        // Solids have no object of their own, and disabled colliders are not in Bullet at all.
        if (!c.object || !c.inBullet) continue;
        if (!pose) pose = toBt(bodyPosition(b), bodyRotation(b));
        // The local pose is relative to the body's own origin, so the body pose is used here and
        // not Bullet's centre-of-mass transform.
        c.object->setWorldTransform(*pose * toBt(c.desc.localPosition, c.desc.localRotation));
        c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
        world.updateSingleAabb(c.object.get());
    }
}

// Puts off the bounds update after a move. The flag lists a body once however often it is moved
// before the next refresh.
void PhysicsWorld::Impl::markAabbStale(BodyHandle h, BodyRec& b) {
    if (b.aabbStale) return;
    b.aabbStale = true;
    staleAabbs.push_back(h);
}

// With activeToBullet set, active bodies are left to Bullet's own bounds update and the sleeping
// ones are refreshed here.
void PhysicsWorld::Impl::refreshStaleAabbs(bool activeToBullet) {
    for (BodyHandle h : staleAabbs) {
        // A body may have been destroyed since it was listed, so the handle is looked up again.
        BodyRec* b = body(h);
        if (!b || !b->aabbStale) continue;
        b->aabbStale = false;
        if (activeToBullet && b->rb->isActive()) continue;
        if (b->rb->getBroadphaseHandle()) world.updateSingleAabb(b->rb.get());
    }
    staleAabbs.clear();
}

// Bullet destroys the proxy and creates it anew, which drops the object's pairs and puts them
// through the overlap filter again. An object outside the world has no proxy and is skipped.
void PhysicsWorld::Impl::refreshObject(btCollisionObject* obj) {
    if (obj->getBroadphaseHandle()) world.refreshBroadphaseProxy(obj);
}

// Returns an empty handle when a checked value is refused. Creation during a step is refused
// rather than queued, unlike destruction.
BodyHandle PhysicsWorld::createBody(const BodyDesc& d) {
    if (!finite(d.position, "body position") || !finite(d.rotation, "body rotation") || !finite(d.mass, "mass") ||
        !finite(d.drag, "drag") || !finite(d.angularDrag, "angular drag"))
        return {};
    if (stepping_) {
        if (desc_.log) desc_.log->warning("[Physics] Body creation refused while stepping");
        return {};
    }
    Impl& I = *impl_;
    uint32_t index = allocate(I.bodies, I.freeBodies);
    BodyRec& b = I.bodies[index];
    // Forces are divided by the mass, and Bullet takes a mass of zero as static, so the mass stays
    // above zero.
    b.mass = std::max(d.mass, 1e-7f);
    b.drag = std::max(0.0f, d.drag);
    b.angularDrag = std::max(0.0f, d.angularDrag);
    b.maxAngular = d.maxAngularVelocity;
    b.useGravity = d.useGravity;
    b.kinematic = d.kinematic;
    b.detect = d.detectCollisions;
    b.constraints = d.constraints;
    b.interpolation = d.interpolation;
    b.ccd = d.collisionDetection;
    b.compound = std::make_unique<btCompoundShape>();
    // Bullet keeps a raw pointer to the tag. As a separate allocation it stays in place when the
    // pool grows and the record moves.
    b.tag = std::make_unique<ObjectTag>(ObjectTag{this, ObjectKind::Body, index});
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(), btVector3(1, 1, 1));
    info.m_startWorldTransform = toBt(d.position, glm::normalize(d.rotation));
    info.m_friction = 0.6f;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(b.tag.get());
    // Bullet's own damping stays off; drag and angularDrag live in the record, and their setters
    // change nothing in Bullet.
    b.rb->setDamping(0.0f, 0.0f);
    b.rb->setSleepingThresholds(0.1f, 0.1f);
    // Without this flag Bullet would write the world's gravity over the body's own value, both
    // when the body is added and when the gravity changes.
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet calls onContactAdded for objects that carry this flag.
    b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    b.inertia = glm::vec3(0.1f * b.mass);
    // Runs before the body is added, so Bullet already sees it as dynamic or kinematic when it
    // files it.
    I.applyMass(b);
    I.world.addRigidBody(b.rb.get(), 1, -1);
    return {index, b.generation};
}

// Removes the body at once but keeps its colliders, which become static where they are. The order
// is joints, colliders, the rigid body and finally the slot.
void PhysicsWorld::Impl::destroyBodyNow(uint32_t index) {
    BodyRec& b = bodies[index];
    BodyHandle h{index, b.generation};
    // The loops run over copies because destroyJoint and attachCollider erase from the lists being
    // walked.
    for (uint32_t j : std::vector<uint32_t>(b.joints)) self.destroyJoint({j, joints[j].generation});
    btTransform pose = toBt(bodyPosition(b), bodyRotation(b));
    for (uint32_t i : std::vector<uint32_t>(b.attached)) {
        ColliderRec& c = colliders[i];
        // In this loop "world" is the collider's world pose and hides the Bullet world of the same
        // name, which is used again after the loop.
        btTransform world = pose * toBt(c.desc.localPosition, c.desc.localRotation);
        self.attachCollider(c.handle(i), {});
        c.desc.position = toGlm(world.getOrigin());
        c.desc.rotation = toGlm(world.getRotation());
        self.setColliderPose(c.handle(i), c.desc.position, c.desc.rotation);
    }
    (void)h;
    world.removeRigidBody(b.rb.get());
    release(bodies, freeBodies, index);
}

void PhysicsWorld::destroyBody(BodyHandle h) {
    BodyRec* b = impl_->body(h);
    if (!b || b->pendingDestroy) return;
    // During a step the body stays valid until the queue is worked off; pendingDestroy keeps a
    // second call from queuing it twice.
    if (stepping()) {
        b->pendingDestroy = true;
        impl_->destroyBodyQueue.push_back(h);
        return;
    }
    impl_->destroyBodyNow(h.index);
    impl_->flush();
}

bool PhysicsWorld::valid(BodyHandle h) const { return impl_->body(h) != nullptr; }

glm::vec3 PhysicsWorld::position(BodyHandle h) const {
    const BodyRec* b = impl_->body(h);
    // An invalid handle reads as the origin here and as no rotation below.
    return b ? impl_->bodyPosition(*b) : glm::vec3(0.0f);
}
glm::quat PhysicsWorld::rotation(BodyHandle h) const {
    const BodyRec* b = impl_->body(h);
    return b ? impl_->bodyRotation(*b) : glm::quat(1, 0, 0, 0);
}

// Teleports the body and wakes it. Velocities are left as they are, the bounds are refreshed
// later, and the triggers move along at once.
void PhysicsWorld::setPose(BodyHandle h, const glm::vec3& p, const glm::quat& q) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(p, "body position") || !finite(q, "body rotation")) return;
    btTransform t = impl_->comFrame(p, glm::normalize(q), b->com);
    b->rb->setWorldTransform(t);
    // A kinematic body keeps its previous pose as the start of the move (implied velocity).
    if (!b->kinematic) b->rb->setInterpolationWorldTransform(t);
    b->rb->activate(true);
    impl_->markAabbStale(h, *b);
    impl_->placeTriggers(*b);
}
void PhysicsWorld::setPosition(BodyHandle h, const glm::vec3& p) { setPose(h, p, rotation(h)); }
void PhysicsWorld::setRotation(BodyHandle h, const glm::quat& q) { setPose(h, position(h), q); }

glm::vec3 PhysicsWorld::velocity(BodyHandle h) const {
    const BodyRec* b = impl_->body(h);
    return b ? toGlm(b->rb->getLinearVelocity()) : glm::vec3(0.0f);
}
glm::vec3 PhysicsWorld::angularVelocity(BodyHandle h) const {
    const BodyRec* b = impl_->body(h);
    return b ? toGlm(b->rb->getAngularVelocity()) : glm::vec3(0.0f);
}
void PhysicsWorld::setVelocity(BodyHandle h, const glm::vec3& v) {
    BodyRec* b = impl_->body(h);
    // A kinematic body ignores velocities, since it is moved by its pose.
    if (!b || !finite(v, "velocity") || b->kinematic) return;
    b->rb->setLinearVelocity(toBt(v));
    // Setting a zero velocity does not wake a sleeping body.
    if (glm::dot(v, v) > 0.0f) b->rb->activate(true);
}
void PhysicsWorld::setAngularVelocity(BodyHandle h, const glm::vec3& w) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(w, "angular velocity") || b->kinematic) return;
    b->rb->setAngularVelocity(toBt(w));
    if (glm::dot(w, w) > 0.0f) b->rb->activate(true);
}
glm::vec3 PhysicsWorld::pointVelocity(BodyHandle h, const glm::vec3& p) const {
    return impl_->velocityAt(h, p, false);
}

// Velocity of a point on the body: linear part plus angular velocity crossed with the arm from the
// centre of mass. Spinning at (0, 0, 2), a point at arm (1, 0, 0) gains (0, 2, 0). With pre set,
// the saved preVel, preAng and preCom are used in place of the current state.
glm::vec3 PhysicsWorld::Impl::velocityAt(BodyHandle h, const glm::vec3& p, bool pre) const {
    const BodyRec* b = body(h);
    if (!b) return glm::vec3(0.0f);
    if (pre) return b->preVel + glm::cross(b->preAng, p - b->preCom);
    glm::vec3 com = toGlm(b->rb->getWorldTransform().getOrigin());
    return toGlm(b->rb->getLinearVelocity()) + glm::cross(toGlm(b->rb->getAngularVelocity()), p - com);
}

// Generates the getters below. Most read the record, not Bullet, and an invalid handle returns the
// fallback.
#define BODY_GETTER(type, name, expr, fallback)    \
    type PhysicsWorld::name(BodyHandle h) const {  \
        const BodyRec* b = impl_->body(h);         \
        return b ? (expr) : (fallback);            \
    }
BODY_GETTER(float, mass, b->mass, 0.0f)
BODY_GETTER(float, drag, b->drag, 0.0f)
BODY_GETTER(float, angularDrag, b->angularDrag, 0.0f)
BODY_GETTER(float, maxAngularVelocity, b->maxAngular, 0.0f)
BODY_GETTER(bool, useGravity, b->useGravity, false)
BODY_GETTER(bool, kinematic, b->kinematic, false)
BODY_GETTER(bool, detectCollisions, b->detect, false)
BODY_GETTER(uint32_t, constraints, b->constraints, 0u)
BODY_GETTER(Interpolation, interpolation, b->interpolation, Interpolation::None)
BODY_GETTER(CollisionDetection, collisionDetection, b->ccd, CollisionDetection::Discrete)
BODY_GETTER(glm::vec3, centerOfMass, b->com, glm::vec3(0.0f))
BODY_GETTER(glm::vec3, inertiaTensor, b->inertia, glm::vec3(0.0f))
BODY_GETTER(bool, sleeping, !b->rb->isActive(), false)
#undef BODY_GETTER

void PhysicsWorld::setMass(BodyHandle h, float m) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(m, "mass")) return;
    b->mass = std::max(m, 1e-7f);
    // Inertia grows with mass, so it is computed again before both are handed to Bullet.
    b->inertia = compoundInertia(impl_->colliders, *b);
    impl_->applyMass(*b);
}
void PhysicsWorld::setDrag(BodyHandle h, float d) {
    if (BodyRec* b = impl_->body(h); b && finite(d, "drag")) b->drag = std::max(0.0f, d);
}
void PhysicsWorld::setAngularDrag(BodyHandle h, float d) {
    if (BodyRec* b = impl_->body(h); b && finite(d, "angular drag")) b->angularDrag = std::max(0.0f, d);
}
void PhysicsWorld::setMaxAngularVelocity(BodyHandle h, float w) {
    if (BodyRec* b = impl_->body(h); b && finite(w, "max angular velocity")) b->maxAngular = std::max(0.0f, w);
}
void PhysicsWorld::setUseGravity(BodyHandle h, bool on) {
    if (BodyRec* b = impl_->body(h)) {
        b->useGravity = on;
        impl_->applyMass(*b);
        // A sleeping body would not react to the new gravity setting until something woke it.
        b->rb->activate(true);
    }
}
void PhysicsWorld::setKinematic(BodyHandle h, bool on) {
    BodyRec* b = impl_->body(h);
    // The early return matters: below, velocities and collected forces are cleared, which must not
    // happen when the mode stays the same.
    if (!b || b->kinematic == on) return;
    b->kinematic = on;
    b->rb->setLinearVelocity({0, 0, 0});
    b->rb->setAngularVelocity({0, 0, 0});
    // The previous pose is set to the current one, so the switch itself implies no movement.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    b->linAcc = b->linDv = b->angAcc = b->angDv = glm::vec3(0.0f);
    impl_->applyMass(*b);
    b->rb->activate(true);
    // Which pairs may exist depends on the body being dynamic.
    impl_->refreshObject(b->rb.get());
    // The body's triggers are separate objects with their own pairs, so they are judged again too.
    for (uint32_t i : b->attached)
        if (impl_->colliders[i].object && impl_->colliders[i].inBullet) impl_->refreshObject(impl_->colliders[i].object.get());
}
void PhysicsWorld::setDetectCollisions(BodyHandle h, bool on) {
    BodyRec* b = impl_->body(h);
    if (!b || b->detect == on) return;
    b->detect = on;
    // Pairs are dropped for solids and triggers alike, then their objects are refreshed so that
    // the filter sees the new setting.
    for (uint32_t i : b->attached) impl_->dropPairsOf(impl_->colliders[i].handle(i));
    impl_->refreshObject(b->rb.get());
    for (uint32_t i : b->attached)
        if (impl_->colliders[i].object && impl_->colliders[i].inBullet) impl_->refreshObject(impl_->colliders[i].object.get());
    impl_->flush();
}
void PhysicsWorld::setConstraints(BodyHandle h, uint32_t bits) {
    if (BodyRec* b = impl_->body(h)) {
        // Bits outside the freeze flags are dropped: 3 is stored as 2.
        b->constraints = bits & FreezeAll;
        impl_->applyMass(*b);
    }
}
void PhysicsWorld::setInterpolation(BodyHandle h, Interpolation mode) {
    if (BodyRec* b = impl_->body(h)) b->interpolation = mode;
}
void PhysicsWorld::setCollisionDetection(BodyHandle h, CollisionDetection mode) {
    if (BodyRec* b = impl_->body(h)) {
        b->ccd = mode;
        // The sweep threshold and radius are set in rebuildCompound, so a change of mode goes
        // through it.
        impl_->rebuildCompound(*b);
    }
}

void PhysicsWorld::setCenterOfMass(BodyHandle h, const glm::vec3& local) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(local, "centre of mass")) return;
    // From here on rebuildCompound leaves the centre of mass alone, even when colliders change,
    // until resetCenterOfMass is called.
    b->comExplicit = true;
    impl_->shiftCenterOfMass(*b, local);
}
void PhysicsWorld::resetCenterOfMass(BodyHandle h) {
    BodyRec* b = impl_->body(h);
    if (!b) return;
    b->comExplicit = false;
    impl_->shiftCenterOfMass(*b, impl_->defaultCenterOfMass(*b));
}
glm::vec3 PhysicsWorld::worldCenterOfMass(BodyHandle h) const {
    const BodyRec* b = impl_->body(h);
    return b ? toGlm(b->rb->getWorldTransform().getOrigin()) : glm::vec3(0.0f);
}

// Collects the force in the record without touching Bullet: linAcc holds accelerations and linDv
// holds changes of velocity. On a 2 kg body, a Force of 10 adds 5 to linAcc and an Impulse of 10
// adds 5 to linDv; the other two modes ignore the mass.
void PhysicsWorld::addForce(BodyHandle h, const glm::vec3& f, ForceMode mode) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(f, "force") || b->kinematic) return;
    switch (mode) {
        case ForceMode::Force: b->linAcc += f / b->mass; break;
        case ForceMode::Acceleration: b->linAcc += f; break;
        case ForceMode::Impulse: b->linDv += f / b->mass; break;
        case ForceMode::VelocityChange: b->linDv += f; break;
    }
    if (glm::dot(f, f) > 0.0f) b->rb->activate(true);
}
void PhysicsWorld::addTorque(BodyHandle h, const glm::vec3& t, ForceMode mode) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(t, "torque") || b->kinematic) return;
    // Through the world inverse inertia for force and impulse (mass-scaled modes).
    btMatrix3x3 basis = b->rb->getWorldTransform().getBasis();
    // The inertia is diagonal in the body's axes, so its inverse is turned into world axes before
    // the torque is applied. With an inertia of 2 about y and no rotation, a torque of (0, 4, 0)
    // gives an angular acceleration of 2.
    btMatrix3x3 invWorld = basis.scaled(btVector3(1.0f / b->inertia.x, 1.0f / b->inertia.y, 1.0f / b->inertia.z)) *
                           basis.transpose();
    glm::vec3 scaled = toGlm(invWorld * toBt(t));
    switch (mode) {
        case ForceMode::Force: b->angAcc += scaled; break;
        // Acceleration and VelocityChange take the value as it is, without the inertia.
        case ForceMode::Acceleration: b->angAcc += t; break;
        case ForceMode::Impulse: b->angDv += scaled; break;
        case ForceMode::VelocityChange: b->angDv += t; break;
    }
    if (glm::dot(t, t) > 0.0f) b->rb->activate(true);
}
void PhysicsWorld::addForceAtPosition(BodyHandle h, const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    BodyRec* b = impl_->body(h);
    if (!b || !finite(f, "force") || !finite(p, "force position") || b->kinematic) return;
    addForce(h, f, mode);
    // The torque is the arm from the centre of mass crossed with the force: arm (2, 0, 0) and
    // force (0, 5, 0) give (0, 0, 10). The mode is passed on, so the acceleration modes skip the
    // inertia here as well.
    addTorque(h, glm::cross(p - worldCenterOfMass(h), f), mode);
}

void PhysicsWorld::sleep(BodyHandle h) {
    // Kinematic bodies are left out, as they run with deactivation disabled.
    if (BodyRec* b = impl_->body(h); b && !b->kinematic) {
        b->rb->setLinearVelocity({0, 0, 0});
        b->rb->setAngularVelocity({0, 0, 0});
        b->rb->setActivationState(ISLAND_SLEEPING);
    }
}
void PhysicsWorld::wake(BodyHandle h) {
    if (BodyRec* b = impl_->body(h)) b->rb->activate(true);
}

// ---- colliders ----

bool PhysicsWorld::Impl::buildShape(ColliderRec& c, const ShapeDesc& s) {
    auto ok = [&](float f) { return std::isfinite(f); };
    if (!ok(s.size.x) || !ok(s.size.y) || !ok(s.size.z) || !ok(s.radius) || !ok(s.height) || !ok(s.scale.x) ||
        !ok(s.scale.y) || !ok(s.scale.z)) {
        self.refuse("collider size");
        return false;
    }
    std::unique_ptr<btCollisionShape> shape;
    float r = std::max(s.radius, 1e-4f);
    switch (s.type) {
        case ShapeType::Box:
            // Bullet takes half extents: a size of (2, 4, 6) becomes (1, 2, 3). Negative sizes
            // count by their absolute value, and a thin side is widened to a small minimum.
            shape = std::make_unique<btBoxShape>(toBt(glm::max(glm::abs(s.size), glm::vec3(1e-4f)) * 0.5f));
            break;
        case ShapeType::Sphere:
            shape = std::make_unique<btSphereShape>(r);
            break;
        case ShapeType::Capsule: {
            // Bullet's capsule height leaves out the caps, so height 2 with radius 0.5 gives a
            // cylinder of 1. When the height is less than the diameter, the cylinder has length 0
            // and the capsule is a sphere.
            float cyl = std::max(0.0f, s.height - 2.0f * r);
            if (s.direction == 0) shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (s.direction == 2) shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ShapeType::ConvexMesh:
        case ShapeType::TriangleMesh: {
            // Without a mesh pointer the vertices already copied into the record are used, so a
            // new scale does not need the mesh again.
            const MeshData* m = s.mesh ? s.mesh : &c.mesh;
            if (m != &c.mesh) c.mesh = *m;
            for (const glm::vec3& v : c.mesh.vertices)
                if (!ok(v.x) || !ok(v.y) || !ok(v.z)) {
                    self.refuse("mesh vertex");
                    return false;
                }
            if (c.mesh.vertices.empty()) return false;
            if (s.type == ShapeType::ConvexMesh) {
                auto hull = std::make_unique<btConvexHullShape>();
                // The false puts off the bounds calculation for each point; recalcLocalAabb does
                // it once at the end.
                for (const glm::vec3& v : c.mesh.vertices) hull->addPoint(toBt(v * s.scale), false);
                hull->recalcLocalAabb();
                shape = std::move(hull);
            } else {
                if (c.mesh.indices.size() < 3) return false;
                // Bullet reads vertices by these indices without checking them, so one that is out
                // of range must be caught here.
                for (uint32_t i : c.mesh.indices)
                    if (i >= c.mesh.vertices.size()) return false;
                c.meshVertices.clear();
                for (const glm::vec3& v : c.mesh.vertices) {
                    glm::vec3 w = v * s.scale;
                    c.meshVertices.insert(c.meshVertices.end(), {w.x, w.y, w.z});
                }
                // Indices left over after the last full triangle are dropped: of 8 indices, 6 are
                // kept.
                c.meshIndices.assign(c.mesh.indices.begin(), c.mesh.indices.end() - c.mesh.indices.size() % 3);
                // A mirroring scale turns the winding over: swap two corners to keep the front.
                if (s.scale.x * s.scale.y * s.scale.z < 0.0f)
                    for (size_t i = 0; i + 2 < c.meshIndices.size(); i += 3) std::swap(c.meshIndices[i + 1], c.meshIndices[i + 2]);
                // Bullet's vertex array keeps pointers to these buffers and copies nothing, so
                // meshVertices, meshIndices and meshArray must live in the record as long as the
                // shape does.
                c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), 3 * sizeof(int),
                    static_cast<int>(c.mesh.vertices.size()), c.meshVertices.data(), 3 * sizeof(btScalar));
                shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
            }
            break;
        }
    }
    c.shape = std::move(shape);
    c.desc.shape = s;
    // The caller owns the mesh it passed in, and the copy is in c.mesh, so no pointer to the
    // original is kept.
    c.desc.shape.mesh = nullptr;
    c.volume = shapeVolume(s, *c.shape);
    // The contact and child-pair callbacks find the collider through this tag.
    c.shape->setUserPointer(c.shapeTag.get());
    return true;
}

btTransform PhysicsWorld::Impl::colliderWorld(const ColliderRec& c) const {
    // On a body the stored world pose is not used: it is derived from the body's current pose and
    // the local one.
    if (const BodyRec* b = body(c.desc.body))
        return toBt(bodyPosition(*b), bodyRotation(*b)) * toBt(c.desc.localPosition, c.desc.localRotation);
    return toBt(c.desc.position, c.desc.rotation);
}

// A solid collider on a body joins the compound; a trigger or static collider gets an object of
// its own. Colliders that are disabled or already added are skipped, so callers need not check.
void PhysicsWorld::Impl::addToBullet(uint32_t index) {
    ColliderRec& c = colliders[index];
    if (c.inBullet || !c.desc.enabled) return;
    c.inBullet = true;
    if (c.solidOnBody()) {
        BodyRec& b = bodies[c.desc.body.index];
        b.solids.push_back(index);
        rebuildCompound(b);
        return;
    }
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setUserPointer(c.objectTag.get());
    c.object->setWorldTransform(colliderWorld(c));
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger on a body moves with it, so it is kinematic and never put to sleep.
    if (c.desc.body) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        c.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        c.object->setActivationState(ISLAND_SLEEPING);  // as Bullet's own static bodies
    }
    c.object->setCollisionFlags(flags);
    world.addCollisionObject(c.object.get(), 1, -1);
}

void PhysicsWorld::Impl::removeFromBullet(uint32_t index) {
    ColliderRec& c = colliders[index];
    if (!c.inBullet) return;
    // Pairs are dropped while the collider still counts as being in Bullet.
    dropPairsOf(c.handle(index));
    c.inBullet = false;
    if (c.object) {
        // Bullet holds a raw pointer, so the object leaves the world before it is freed.
        world.removeCollisionObject(c.object.get());
        c.object.reset();
        return;
    }
    if (BodyRec* b = body(c.desc.body)) {
        // The indices of the remaining solids shift, and rebuildCompound numbers the children
        // again.
        std::erase(b->solids, index);
        c.childIndex = -1;
        rebuildCompound(*b);
    }
}

ColliderHandle PhysicsWorld::createCollider(const ColliderDesc& d) {
    if (!finite(d.localPosition, "collider position") || !finite(d.localRotation, "collider rotation") ||
        !finite(d.position, "collider position") || !finite(d.rotation, "collider rotation"))
        return {};
    if (stepping_) {
        if (desc_.log) desc_.log->warning("[Physics] Collider creation refused while stepping");
        return {};
    }
    Impl& I = *impl_;
    // A stale body handle is refused; it does not quietly make a static collider.
    if (d.body && !I.body(d.body)) return {};
    uint32_t index = allocate(I.colliders, I.freeColliders);
    ColliderRec& c = I.colliders[index];
    c.desc = d;
    // The layer is used as a bit shift and a matrix index, so it must lie between 0 and 31.
    c.desc.layer = std::clamp(d.layer, 0, kLayerCount - 1);
    c.desc.localRotation = glm::normalize(d.localRotation);
    c.desc.rotation = glm::normalize(d.rotation);
    // The tags are allocated on their own because Bullet keeps pointers to them while the records
    // can move. The shape's tag carries the full handle, the object's tag just the slot.
    c.shapeTag = std::make_unique<ShapeTag>(ShapeTag{this, {index, c.generation}});
    c.objectTag = std::make_unique<ObjectTag>(ObjectTag{this, ObjectKind::Collider, index});
    if (!I.buildShape(c, d.shape)) {
        release(I.colliders, I.freeColliders, index);
        return {};
    }
    // The attached list also holds triggers and disabled colliders; b.solids holds those that are
    // in the compound.
    if (BodyRec* b = I.body(d.body)) b->attached.push_back(index);
    I.addToBullet(index);
    return {index, c.generation};
}

void PhysicsWorld::Impl::destroyColliderNow(uint32_t index) {
    ColliderRec& c = colliders[index];
    removeFromBullet(index);
    ColliderHandle h = c.handle(index);
    // Ignore lists are kept on both sides, so this collider's own list names the others that must
    // forget it.
    for (ColliderHandle o : c.ignores)
        if (ColliderRec* other = collider(o)) std::erase(other->ignores, h);
    if (BodyRec* b = body(c.desc.body)) std::erase(b->attached, index);
    release(colliders, freeColliders, index);
}

void PhysicsWorld::destroyCollider(ColliderHandle h) {
    ColliderRec* c = impl_->collider(h);
    if (!c || c->pendingDestroy) return;
    // The slot is kept until the step's queue is worked off, and a second call finds
    // pendingDestroy set.
    if (stepping()) {
        c->pendingDestroy = true;
        impl_->destroyColliderQueue.push_back(h);
        return;
    }
    impl_->destroyColliderNow(h.index);
    impl_->flush();
}

bool PhysicsWorld::valid(ColliderHandle h) const { return impl_->collider(h) != nullptr; }

void PhysicsWorld::attachCollider(ColliderHandle h, BodyHandle body, const glm::vec3& lp, const glm::quat& lq) {
    ColliderRec* c = impl_->collider(h);
    if (!c || !finite(lp, "collider position") || !finite(lq, "collider rotation")) return;
    if (body && !impl_->body(body)) return;
    // Read before the collider leaves its body: with no new body it becomes static at this pose,
    // and lp and lq just fill the local pose.
    btTransform worldPose = impl_->colliderWorld(*c);
    impl_->removeFromBullet(h.index);
    if (BodyRec* old = impl_->body(c->desc.body)) std::erase(old->attached, h.index);
    c->desc.body = body;
    c->desc.localPosition = lp;
    c->desc.localRotation = glm::normalize(lq);
    if (!body) {
        c->desc.position = toGlm(worldPose.getOrigin());
        c->desc.rotation = toGlm(worldPose.getRotation());
    } else {
        impl_->body(body)->attached.push_back(h.index);
    }
    // A disabled collider changes its body too but stays out of Bullet.
    impl_->addToBullet(h.index);
    impl_->flush();
}

BodyHandle PhysicsWorld::colliderBody(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? c->desc.body : BodyHandle{};
}
uint64_t PhysicsWorld::userData(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? c->desc.userData : 0;
}

void PhysicsWorld::setLocalPose(ColliderHandle h, const glm::vec3& p, const glm::quat& q) {
    ColliderRec* c = impl_->collider(h);
    if (!c || !finite(p, "collider position") || !finite(q, "collider rotation")) return;
    glm::quat nq = glm::normalize(q);
    // Returning early on an unchanged pose spares the body a full compound rebuild.
    if (c->desc.localPosition == p && c->desc.localRotation == nq) return;
    c->desc.localPosition = p;
    c->desc.localRotation = nq;
    // Nothing to move in Bullet now; the stored pose is used when the collider is added again.
    if (!c->inBullet) return;
    if (c->object) {
        if (BodyRec* b = impl_->body(c->desc.body)) impl_->placeTriggers(*b);
    } else if (BodyRec* b = impl_->body(c->desc.body)) {
        impl_->rebuildCompound(*b);
    }
}

void PhysicsWorld::setColliderPose(ColliderHandle h, const glm::vec3& p, const glm::quat& q) {
    ColliderRec* c = impl_->collider(h);
    // A collider on a body follows that body, so its world pose cannot be set.
    if (!c || c->desc.body || !finite(p, "collider position") || !finite(q, "collider rotation")) return;
    c->desc.position = p;
    c->desc.rotation = glm::normalize(q);
    if (c->object && c->inBullet) {
        c->object->setWorldTransform(toBt(c->desc.position, c->desc.rotation));
        impl_->world.updateSingleAabb(c->object.get());
    }
}

glm::vec3 PhysicsWorld::colliderPosition(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? toGlm(impl_->colliderWorld(*c).getOrigin()) : glm::vec3(0.0f);
}
glm::quat PhysicsWorld::colliderRotation(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? toGlm(impl_->colliderWorld(*c).getRotation()) : glm::quat(1, 0, 0, 0);
}

void PhysicsWorld::setShape(ColliderHandle h, const ShapeDesc& s) {
    ColliderRec* c = impl_->collider(h);
    if (!c) return;
    bool was = c->inBullet;
    // The collider leaves Bullet first because buildShape replaces the shape that Bullet still
    // points to.
    impl_->removeFromBullet(h.index);
    ShapeDesc old = c->desc.shape;
    if (!impl_->buildShape(*c, s)) impl_->buildShape(*c, old);
    // Added back only if it was in before, so a disabled collider stays out.
    if (was) impl_->addToBullet(h.index);
    impl_->flush();
}
const ShapeDesc& PhysicsWorld::shape(ColliderHandle h) const {
    static const ShapeDesc none{};  // NOLINT: immutable default
    const ColliderRec* c = impl_->collider(h);
    return c ? c->desc.shape : none;
}

int PhysicsWorld::layer(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? c->desc.layer : 0;
}
void PhysicsWorld::setLayer(ColliderHandle h, int l) {
    ColliderRec* c = impl_->collider(h);
    if (!c || l < 0 || l >= kLayerCount || c->desc.layer == l) return;
    bool was = c->inBullet;
    // Pairs are dropped under the old layer; the return to Bullet then updates the body's layer
    // masks.
    impl_->removeFromBullet(h.index);
    c->desc.layer = l;
    if (was) impl_->addToBullet(h.index);
    impl_->flush();
}
bool PhysicsWorld::isTrigger(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c && c->desc.isTrigger;
}
void PhysicsWorld::setTrigger(ColliderHandle h, bool on) {
    ColliderRec* c = impl_->collider(h);
    if (!c || c->desc.isTrigger == on) return;
    bool was = c->inBullet;
    // On a body the switch moves the collider between the compound and an object of its own, so it
    // must leave under the old setting and return under the new one.
    impl_->removeFromBullet(h.index);
    c->desc.isTrigger = on;
    if (was) impl_->addToBullet(h.index);
    impl_->flush();
}
bool PhysicsWorld::enabled(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c && c->desc.enabled;
}
void PhysicsWorld::setEnabled(ColliderHandle h, bool on) {
    ColliderRec* c = impl_->collider(h);
    if (!c || c->desc.enabled == on) return;
    // Set before the call below, because addToBullet skips colliders that are not enabled.
    c->desc.enabled = on;
    if (on) impl_->addToBullet(h.index);
    else impl_->removeFromBullet(h.index);
    impl_->flush();
}
MaterialHandle PhysicsWorld::material(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    return c ? c->desc.material : MaterialHandle{};
}
void PhysicsWorld::setMaterial(ColliderHandle h, MaterialHandle m) {
    if (ColliderRec* c = impl_->collider(h)) c->desc.material = m;
}

engine::Bounds PhysicsWorld::bounds(ColliderHandle h) const {
    const ColliderRec* c = impl_->collider(h);
    if (!c) return {};
    btVector3 mn, mx;
    // Worked out from the shape and the pose, so it also holds for disabled colliders, which are
    // not in Bullet.
    c->shape->getAabb(impl_->colliderWorld(*c), mn, mx);
    return engine::Bounds::fromMinMax(toGlm(mn), toGlm(mx));
}

void PhysicsWorld::ignoreCollision(ColliderHandle a, ColliderHandle b, bool ignore) {
    ColliderRec* ca = impl_->collider(a);
    ColliderRec* cb = impl_->collider(b);
    if (!ca || !cb || a == b) return;
    // Removing old entries first keeps the lists free of duplicates when the same pair is ignored
    // twice.
    std::erase(ca->ignores, b);
    std::erase(cb->ignores, a);
    if (ignore) {
        ca->ignores.push_back(b);
        cb->ignores.push_back(a);
        impl_->dropPair(a, b);
    }
    // Let Bullet judge the pair again.
    auto objectOf = [&](ColliderRec& c) -> btCollisionObject* {
        if (!c.inBullet) return nullptr;
        // Triggers and static colliders have an object of their own; a solid on a body is
        // represented by the rigid body.
        if (c.object) return c.object.get();
        BodyRec* body = impl_->body(c.desc.body);
        return body ? body->rb.get() : nullptr;
    };
    if (btCollisionObject* o = objectOf(*ca)) impl_->refreshObject(o);
    if (btCollisionObject* o = objectOf(*cb)) impl_->refreshObject(o);
    impl_->flush();
}
bool PhysicsWorld::ignoring(ColliderHandle a, ColliderHandle b) const {
    const ColliderRec* ca = impl_->collider(a);
    return ca && std::find(ca->ignores.begin(), ca->ignores.end(), b) != ca->ignores.end();
}
void PhysicsWorld::setContactFilter(ColliderHandle h, ContactFilter f) {
    if (ColliderRec* c = impl_->collider(h)) c->filter = std::move(f);
}

// ---- materials ----

MaterialHandle PhysicsWorld::createMaterial(const MaterialDesc& d) {
    uint32_t index = allocate(impl_->materials, impl_->freeMaterials);
    MaterialHandle h{index, impl_->materials[index].generation};
    // Refused values leave the new material with its defaults, and the handle is valid all the
    // same.
    setMaterialDesc(h, d);
    return h;
}
void PhysicsWorld::destroyMaterial(MaterialHandle h) {
    if (valid(h)) release(impl_->materials, impl_->freeMaterials, h.index);
}
bool PhysicsWorld::valid(MaterialHandle h) const {
    return h && h.index < impl_->materials.size() && impl_->materials[h.index].live &&
           impl_->materials[h.index].generation == h.generation;
}
const MaterialDesc& PhysicsWorld::materialDesc(MaterialHandle h) const { return impl_->material(h); }
void PhysicsWorld::setMaterialDesc(MaterialHandle h, const MaterialDesc& d) {
    if (!valid(h) || !finite(d.staticFriction, "friction") || !finite(d.dynamicFriction, "friction") ||
        !finite(d.bounciness, "bounciness"))
        return;
    MaterialDesc& m = impl_->materials[h.index].desc;
    m = d;
    m.staticFriction = std::max(0.0f, d.staticFriction);
    m.dynamicFriction = std::max(0.0f, d.dynamicFriction);
    // Bounciness is kept between 0 and 1, so 1.5 is stored as 1; friction has a lower bound of 0
    // and no upper one.
    m.bounciness = std::clamp(d.bounciness, 0.0f, 1.0f);
}

float PhysicsWorld::combine(float a, CombineMode ma, float b, CombineMode mb) {
    // The order of the enum settles which mode wins. For 0.2 and 0.6, Average gives 0.4, Minimum
    // 0.2, Multiply 0.12 and Maximum 0.6; Average paired with Maximum gives 0.6.
    switch (std::max(ma, mb)) {
        case CombineMode::Average: return 0.5f * (a + b);
        case CombineMode::Minimum: return std::min(a, b);
        case CombineMode::Multiply: return a * b;
        case CombineMode::Maximum: return std::max(a, b);
    }
    return 0.5f * (a + b);
}

// ---- joints ----

JointHandle PhysicsWorld::createJoint(const JointDesc& d) {
    Impl& I = *impl_;
    BodyRec* a = I.body(d.bodyA);
    BodyRec* b = I.body(d.bodyB);
    // Body A is required. An empty handle for B ties A to the world, but a stale one is refused.
    // The break force is checked for NaN alone, so infinity is accepted.
    if (!a || (d.bodyB && !b) || !finite(d.anchor, "joint anchor") || !finite(d.axis, "joint axis") ||
        !finite(d.swingAxis, "joint axis") || !finite(d.lowTwistLimit, "joint limit") ||
        !finite(d.highTwistLimit, "joint limit") || !finite(d.swing1Limit, "joint limit") ||
        !finite(d.swing2Limit, "joint limit") || !finite(d.linearLimit, "joint limit") || std::isnan(d.breakForce) ||
        stepping_)
        return {};
    glm::vec3 x = glm::length(d.axis) > 1e-6f ? glm::normalize(d.axis) : glm::vec3(1, 0, 0);
    // Keeps the part of swingAxis at right angles to the axis: with axis (1, 0, 0), a swingAxis of
    // (1, 1, 0) becomes (0, 1, 0).
    glm::vec3 y = d.swingAxis - x * glm::dot(d.swingAxis, x);
    y = glm::length(y) > 1e-6f ? glm::normalize(y) : (std::abs(x.y) < 0.9f ? glm::normalize(glm::cross(glm::vec3(0, 0, 1), x)) : glm::vec3(1, 0, 0));
    glm::vec3 z = glm::cross(x, y);
    // The three axes are the columns of the matrix, with the twist axis as x.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    auto rad = [](float deg) { return deg * std::numbers::pi_v<float> / 180.0f; };
    float twistMid = 0.5f * (d.lowTwistLimit + d.highTwistLimit);
    // Frame in A's pose frame, then in its centre-of-mass frame; B's frame matches it now.
    btTransform poseFrame(basis, toBt(d.anchor));
    btTransform toCom(btQuaternion::getIdentity(), toBt(-a->com));
    // Taken before the Character branch turns A's frame, so B's frame does not get that turn.
    btTransform worldFrame = a->rb->getWorldTransform() * toCom * poseFrame;
    // The cone-twist limit is symmetric about A's frame: turning A's frame by minus the middle
    // of the twist range makes A's twist against B range from the low to the high limit.
    if (d.type == JointType::Character) poseFrame.setBasis(basis * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -rad(twistMid))));
    btTransform frameA = toCom * poseFrame;
    // Bullet's shared fixed body stands for the world, so the world frame serves directly as B's
    // frame.
    btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
    btTransform frameB = b ? b->rb->getWorldTransform().inverse() * worldFrame : worldFrame;

    std::unique_ptr<btTypedConstraint> c;
    if (d.type == JointType::Fixed) {
        c = std::make_unique<btFixedConstraint>(*a->rb, rbB, frameA, frameB);
    } else if (d.type == JointType::Character) {
        auto ct = std::make_unique<btConeTwistConstraint>(*a->rb, rbB, frameA, frameB);
        // Bullet wants half of the twist range. Limits of -20 and 70 give a middle of 25, which
        // went into A's frame, and a half range of 45 here.
        ct->setLimit(rad(d.swing1Limit), rad(d.swing2Limit), rad(0.5f * (d.highTwistLimit - d.lowTwistLimit)));
        c = std::move(ct);
    } else {
        auto g = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, rbB, frameA, frameB);
        btVector3 lo, hi, alo, ahi;
        for (int i = 0; i < 3; ++i) {
            int lm = d.linearMotion[i];
            // Motion 2 is free, 1 is limited and the rest are locked. Bullet reads a lower limit
            // above the upper one as free, hence 1 and -1, and equal limits as locked.
            lo[i] = lm == 2 ? 1.0f : (lm == 1 ? -d.linearLimit : 0.0f);
            hi[i] = lm == 2 ? -1.0f : (lm == 1 ? d.linearLimit : 0.0f);
            // The rows follow the frame's axes: twist about x, swing1 about y, swing2 about z.
            float lim[3][2] = {{rad(d.lowTwistLimit), rad(d.highTwistLimit)},
                               {-rad(d.swing1Limit), rad(d.swing1Limit)},
                               {-rad(d.swing2Limit), rad(d.swing2Limit)}};
            int am = d.angularMotion[i];
            alo[i] = am == 2 ? 1.0f : (am == 1 ? lim[i][0] : 0.0f);
            ahi[i] = am == 2 ? -1.0f : (am == 1 ? lim[i][1] : 0.0f);
        }
        g->setLinearLowerLimit(lo);
        g->setLinearUpperLimit(hi);
        g->setAngularLowerLimit(alo);
        g->setAngularUpperLimit(ahi);
        c = std::move(g);
    }
    // The threshold is an impulse: set from the step's length in every step (see step()).
    if (d.breakForce > 0.0f) c->setBreakingImpulseThreshold(d.breakForce * (I.bulletDt > 0.0f ? I.bulletDt : 0.02f));
    // The slot is taken once the constraint exists, so the checks above can return without giving
    // anything back.
    uint32_t index = allocate(I.joints, I.freeJoints);
    JointRec& j = I.joints[index];
    j.desc = d;
    j.constraint = std::move(c);
    // Bullet's flag asks whether to disable collisions between the linked bodies, so the setting
    // is inverted.
    I.world.addConstraint(j.constraint.get(), !d.enableCollision);
    // Each body lists its joints so that destroyBodyNow can remove them before the body goes.
    a->joints.push_back(index);
    if (b) b->joints.push_back(index);
    return {index, j.generation};
}

void PhysicsWorld::destroyJoint(JointHandle h) {
    if (!valid(h)) return;
    Impl& I = *impl_;
    JointRec& j = I.joints[h.index];
    // The constraint must leave the Bullet world before release frees it.
    I.world.removeConstraint(j.constraint.get());
    if (BodyRec* a = I.body(j.desc.bodyA)) std::erase(a->joints, h.index);
    if (BodyRec* b = I.body(j.desc.bodyB)) std::erase(b->joints, h.index);
    release(I.joints, I.freeJoints, h.index);
}
bool PhysicsWorld::valid(JointHandle h) const {
    return h && h.index < impl_->joints.size() && impl_->joints[h.index].live &&
           impl_->joints[h.index].generation == h.generation;
}
bool PhysicsWorld::broken(JointHandle h) const {
    // Bullet disables a constraint whose impulse passes the threshold. A broken joint stays valid
    // and keeps its slot until it is destroyed, after which this returns false.
    return valid(h) && !impl_->joints[h.index].constraint->isEnabled();
}

}  // namespace physics
