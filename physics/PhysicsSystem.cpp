/*
 * Mirrors engine components into a PhysicsWorld and carries the results back as transforms and
 * callbacks. Registration creates the physics objects and ties each collider to the nearest body
 * at or above it in the hierarchy. A simulated step pushes changed transforms in, lets wheels act,
 * steps the world, writes dynamic poses back and only then delivers events, so callbacks see the
 * final poses. The transform version remembered on each body and collider tells the sync whether
 * game code has moved it since the two sides last agreed.
 */
#include "physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "physics/WheelCollider.h"

namespace physics {

namespace {
// Counts the ancestors: 0 for a root, 2 for a grandchild. addBody uses it to keep parents ahead of
// children.
int depthOf(const engine::Transform& t) {
    int d = 0;
    for (const engine::Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) <= 1e-5f; }
// The absolute value matters because q and -q are the same rotation.
bool near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) >= 1.0f - 1e-7f; }
// Compares dimensions, direction and scale but not the mesh, so syncCollider does not notice a
// changed mesh through this.
bool sameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.type == b.type && near(a.size, b.size) && std::abs(a.radius - b.radius) <= 1e-6f &&
           std::abs(a.height - b.height) <= 1e-6f && a.direction == b.direction && near(a.scale, b.scale);
}
template <class T>
void compact(std::vector<engine::Ref<T>>& v) {
    // Drops references whose component is gone. Afterwards every entry can be dereferenced, which
    // the depth search in addBody relies on.
    std::erase_if(v, [](const engine::Ref<T>& r) { return !r; });
}
}  // namespace

PhysicsSystem::PhysicsSystem(engine::World& world, PhysicsWorldDesc desc)
    : world_(world), physics_([&] {
          // A log chosen by the caller is kept; otherwise the world's log is filled in. This
          // happens inside the initializer because physics_ takes its description at construction.
          if (!desc.log) desc.log = &world.log();
          return desc;
      }()) {
    physics_.setListener(this);
    loadSettings();
}

// Detached first, so that physics_ cannot call back into a system that is being destroyed.
PhysicsSystem::~PhysicsSystem() { physics_.setListener(nullptr); }

// Creates the system on first use, so callers need not register it beforehand.
PhysicsSystem& PhysicsSystem::of(engine::World& world) {
    if (PhysicsSystem* s = world.system<PhysicsSystem>()) return *s;
    return world.addSystem<PhysicsSystem>(world);
}

// Packs the component's reference with the index in the high half: index 3, generation 2 becomes
// 0x300000002. colliderFromUser takes it apart the same way. Being a reference and not a pointer,
// the number can outlive the component in a queued event.
uint64_t PhysicsSystem::userDataOf(const engine::Component& c) {
    engine::Ref<engine::Component> r = c.ref();
    return (static_cast<uint64_t>(r.index()) << 32) | r.generation();
}

Collider* PhysicsSystem::colliderFromUser(uint64_t user) const {
    if (!user) return nullptr;
    engine::Component* c = world_.resolveComponent(static_cast<uint32_t>(user >> 32), static_cast<uint32_t>(user));
    return engine::componentCast<Collider>(c);
}
Collider* PhysicsSystem::colliderOf(ColliderHandle h) const {
    return physics_.valid(h) ? colliderFromUser(physics_.userData(h)) : nullptr;
}
Rigidbody* PhysicsSystem::bodyOf(BodyHandle h) const {
    // Slots in bodyByIndex_ are not cleared on removal, so the handle comparison below is what
    // rejects a stale entry or a reused index.
    if (!h || h.index >= bodyByIndex_.size()) return nullptr;
    Rigidbody* rb = bodyByIndex_[h.index].get();
    return rb && rb->handle() == h ? rb : nullptr;
}

// ---- registration ----

void PhysicsSystem::addBody(Rigidbody& rb) {
    engine::Transform& t = rb.transform();
    rb.body_ = physics_.createBody({.position = t.position(),
                                    .rotation = t.rotation(),
                                    .mass = rb.mass_,
                                    .drag = rb.drag_,
                                    .angularDrag = rb.angularDrag_,
                                    .useGravity = rb.useGravity_,
                                    .kinematic = rb.isKinematic_,
                                    .constraints = static_cast<uint32_t>(rb.constraints_),
                                    .interpolation = rb.interpolation_,
                                    .collisionDetection = rb.collisionDetectionMode_});
    if (!rb.body_) return;
    // The flag keeps watch and unwatch balanced if a body is registered more than once.
    if (!rb.watching_) t.watch();
    rb.watching_ = true;
    // The body was just created at this pose; without noting the version, the next sync would set
    // it a second time.
    rb.seenVersion_ = t.worldVersion();
    rb.depth_ = depthOf(t);
    if (bodyByIndex_.size() <= rb.body_.index) bodyByIndex_.resize(rb.body_.index + 1);
    bodyByIndex_[rb.body_.index] = engine::Ref<Rigidbody>(&rb);
    compact(bodies_);
    // Finds the first deeper body, which keeps the list sorted from shallow to deep: a new body of
    // depth 1 in a list of depths 0, 1, 3 goes before the 3. writeBack depends on this order.
    auto at = std::find_if(bodies_.begin(), bodies_.end(), [&](const engine::Ref<Rigidbody>& r) { return r->depth_ > rb.depth_; });
    bodies_.insert(at, engine::Ref<Rigidbody>(&rb));
    // Colliders below that have no nearer body move onto this one.
    for (Collider* c : rb.getComponentsInChildren<Collider>(true))
        if (physics_.valid(c->collider_) && c->getComponentInParent<Rigidbody>(true) == &rb) attachToNearestBody(*c, nullptr);
}

// Hands the body's colliders over to the next body up the hierarchy, or leaves them without one.
void PhysicsSystem::removeBody(Rigidbody& rb) {
    BodyHandle h = rb.body_;
    if (rb.watching_) rb.transform().unwatch();
    rb.watching_ = false;
    if (!physics_.valid(h)) return;
    // Collected before the body is destroyed, because attachToNearestBody changes the c->body_
    // that the search goes by.
    std::vector<Collider*> moved;
    for (auto& ref : colliders_)
        if (Collider* c = ref.get(); c && c->body_ == &rb) moved.push_back(c);
    physics_.destroyBody(h);
    rb.body_ = {};
    for (Collider* c : moved) {
        c->body_ = nullptr;
        // `rb` is excluded by name since its component still sits on the object and would be the
        // first one found.
        attachToNearestBody(*c, &rb);
    }
    std::erase_if(bodies_, [&](const engine::Ref<Rigidbody>& r) { return !r || r.get() == &rb; });
}

// Brings the physics pose of a collider in line with its transform: relative to its body when it
// has one, otherwise in world space.
void PhysicsSystem::placeOnBody(Collider& c) {
    engine::Transform& ct = c.transform();
    glm::vec3 wp = ct.transformPoint(c.center_);
    glm::quat wq = ct.rotation();
    if (c.body_) {
        engine::Transform& bt = c.body_->transform();
        glm::quat inv = glm::inverse(bt.rotation());
        // The world offset is turned into the body's frame without dividing by scale. For a body
        // at (10, 0, 0) turned 90 degrees about Y, a collider at (10, 0, -2) gets the local
        // position (2, 0, 0).
        glm::vec3 lp = inv * (wp - bt.position());
        glm::quat lq = glm::normalize(inv * wq);
        ColliderHandle h = c.collider_;
        // A collider carried along by its body has a new transform version but already the right
        // pose, and this test spares it the update. It only works if the body was synced first.
        if (!near(physics_.colliderPosition(h), wp) || !near(physics_.colliderRotation(h), wq))
            physics_.setLocalPose(h, lp, lq);
    } else {
        physics_.setColliderPose(c.collider_, wp, wq);
    }
    c.seenVersion_ = ct.worldVersion();
}

void PhysicsSystem::attachToNearestBody(Collider& c, const Rigidbody* excluding) {
    // Counts up on every attach, even when the body found is the same as before.
    ++colliderVersion_;
    Rigidbody* body = nullptr;
    for (engine::Transform* t = &c.transform(); t && !body; t = t->parent())
        for (Rigidbody* rb : t->gameObject().getComponents<Rigidbody>())
            if (rb != excluding && physics_.valid(rb->handle()) && !rb->isDestroying()) {
                body = rb;
                break;
            }
    // Set even if the collider has no physics object.
    c.body_ = body;
    if (!physics_.valid(c.collider_)) return;
    if (body) {
        engine::Transform& bt = body->transform();
        glm::quat inv = glm::inverse(bt.rotation());
        physics_.attachCollider(c.collider_, body->handle(), inv * (c.transform().transformPoint(c.center_) - bt.position()),
                                glm::normalize(inv * c.transform().rotation()));
    } else {
        // An empty body handle detaches the collider. placeOnBody then sees no body and sets the
        // world pose.
        physics_.attachCollider(c.collider_, {});
        placeOnBody(c);
    }
    c.seenVersion_ = c.transform().worldVersion();
}

ColliderHandle PhysicsSystem::addCollider(Collider& c) {
    engine::Transform& t = c.transform();
    // Remembered as the baseline for syncCollider, which replaces the shape only when it differs
    // from this one.
    c.lastShape_ = c.shapeDesc();
    ColliderHandle h = physics_.createCollider({.shape = c.lastShape_,
                                                .position = t.transformPoint(c.center_),
                                                .rotation = t.rotation(),
                                                .layer = c.gameObject().layer(),
                                                .isTrigger = c.isTrigger_,
                                                .enabled = c.enabled() && c.gameObject().activeInHierarchy(),
                                                .userData = userDataOf(c)});
    bool emptyMesh = (c.lastShape_.type == ShapeType::TriangleMesh || c.lastShape_.type == ShapeType::ConvexMesh) &&
                     (!c.lastShape_.mesh || c.lastShape_.mesh->vertices.empty());
    if (!h) {
        // A mesh collider is made without its mesh and built when the mesh is set.
        if (!emptyMesh)
            world_.log().warning("[Physics] Collider on {0} could not be created", c.gameObject().name());
        return {};
    }
    c.collider_ = h;
    if (!c.watching_) t.watch();
    c.watching_ = true;
    compact(colliders_);
    colliders_.push_back(engine::Ref<Collider>(&c));
    // Needs collider_ to be set already, as attaching stops early on an invalid handle.
    attachToNearestBody(c, nullptr);
    return h;
}

// Can be called repeatedly or for a collider that was never created: each part checks its own
// state first.
void PhysicsSystem::removeCollider(Collider& c) {
    ++colliderVersion_;
    if (physics_.valid(c.collider_)) physics_.destroyCollider(c.collider_);
    c.collider_ = {};
    if (c.watching_) c.transform().unwatch();
    c.watching_ = false;
    std::erase_if(colliders_, [&](const engine::Ref<Collider>& r) { return !r || r.get() == &c; });
}

void PhysicsSystem::collidersUnder(engine::GameObject& root, std::vector<ColliderHandle>& out) const {
    out.clear();
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (physics_.valid(c->collider_)) out.push_back(c->collider_);
}

void PhysicsSystem::addWheel(WheelCollider& w) {
    compact(wheels_);
    wheels_.push_back(engine::Ref<WheelCollider>(&w));
}
void PhysicsSystem::removeWheel(WheelCollider& w) {
    std::erase_if(wheels_, [&](const engine::Ref<WheelCollider>& r) { return !r || r.get() == &w; });
}

// ---- stepping ----

void PhysicsSystem::queueSync(engine::GameObject& object) { carried_.push_back(object.ref()); }

void PhysicsSystem::syncBody(Rigidbody& rb) {
    if (!physics_.valid(rb.body_)) return;
    engine::Transform& t = rb.transform();
    // writeBack notes the version after moving a transform, so a pose that came from the physics
    // is not pushed back in as if game code had set it.
    if (t.worldVersion() == rb.seenVersion_) return;
    physics_.setPose(rb.body_, t.position(), t.rotation());
    rb.seenVersion_ = t.worldVersion();
}

void PhysicsSystem::syncCollider(Collider& c) {
    if (!physics_.valid(c.collider_)) return;
    // Checked before the version test because changing a layer does not move the transform and
    // would otherwise be missed.
    if (physics_.layer(c.collider_) != c.gameObject().layer()) physics_.setLayer(c.collider_, c.gameObject().layer());
    engine::Transform& t = c.transform();
    if (t.worldVersion() == c.seenVersion_) return;
    // A moved transform may also have been rescaled. The shape is replaced only if its dimensions
    // really changed, and before the pose is set.
    ShapeDesc s = c.shapeDesc();
    if (!sameShape(s, c.lastShape_)) {
        c.lastShape_ = s;
        physics_.setShape(c.collider_, s);
    }
    placeOnBody(c);
}

// Only what moved since the last sync: the world's change list of watched transforms (bodies'
// and colliders' objects) and what the last step left for later. Bodies first, so that colliders
// compare their poses with the bodies' new ones.
void PhysicsSystem::syncTransforms() {
    syncing_.clear();
    // The swap takes over what was carried and leaves carried_ empty, so anything queued from here
    // on waits for the next sync. An object listed twice does no harm: by the second visit its
    // version matches.
    syncing_.swap(carried_);
    const auto& changed = world_.takeTransformChanges();
    syncing_.insert(syncing_.end(), changed.begin(), changed.end());
    for (const auto& ref : syncing_)
        if (engine::GameObject* go = ref.get())
            for (const auto& comp : go->components())
                if (auto* rb = engine::componentCast<Rigidbody>(comp.get())) syncBody(*rb);
    for (const auto& ref : syncing_)
        if (engine::GameObject* go = ref.get())
            for (const auto& comp : go->components())
                if (auto* c = engine::componentCast<Collider>(comp.get())) syncCollider(*c);
}

// Copies the poses of dynamic bodies to their transforms; kinematic bodies are skipped, as they
// follow the transform instead. Parents come first in bodies_: moving a parent drags its children
// along, and a child body's own pose is then set on top.
void PhysicsSystem::writeBack() {
    for (const auto& ref : bodies_) {
        Rigidbody* rb = ref.get();
        if (!rb || !physics_.valid(rb->body_) || physics_.kinematic(rb->body_)) continue;
        rb->transform().setPositionAndRotation(physics_.position(rb->body_), physics_.rotation(rb->body_));
    }
    // What moved since the step began: bodies and the colliders on them now match the physics;
    // a collider without a body that game code moved meanwhile waits for the next sync.
    for (const auto& ref : world_.takeTransformChanges()) {
        engine::GameObject* go = ref.get();
        if (!go) continue;
        bool later = false;
        for (const auto& comp : go->components()) {
            if (auto* rb = engine::componentCast<Rigidbody>(comp.get())) {
                rb->seenVersion_ = rb->transform().worldVersion();
            } else if (auto* c = engine::componentCast<Collider>(comp.get())) {
                if (c->body_) {
                    // Marks the collider as seen although its layer may have changed, so a
                    // differing layer has to be carried over explicitly or the next sync would not
                    // visit the object.
                    c->seenVersion_ = c->transform().worldVersion();
                    if (physics_.valid(c->collider_) && physics_.layer(c->collider_) != go->layer()) later = true;
                } else {
                    later = true;
                }
            }
        }
        if (later) carried_.push_back(ref);
    }
}

void PhysicsSystem::onSimulate(engine::World&, float dt) {
    syncTransforms();
    compact(wheels_);
    // Walks a copy, since simulating a wheel may add or remove wheels; each reference is resolved
    // again for the same reason.
    for (const auto& ref : std::vector<engine::Ref<WheelCollider>>(wheels_))
        if (WheelCollider* w = ref.get(); w && w->isActiveAndEnabled()) w->simulate(dt);
    // While this is set, onContact and onTrigger only queue. The step flushes its events before
    // writeBack has run, so calling components right then would show them old transforms.
    simulating_ = true;
    physics_.step(dt);
    simulating_ = false;
    writeBack();
    deliver();
}

// ---- events ----

void PhysicsSystem::onContact(const ContactEvent& e) {
    pending_.push_back({.contact = e});
    // Outside a step, for instance when a collider is destroyed, there is nothing to wait for and
    // the event goes out at once.
    if (!simulating_) deliver();
}
void PhysicsSystem::onTrigger(const TriggerEvent& e) {
    pending_.push_back({.trigger = true, .triggerEvent = e});
    if (!simulating_) deliver();
}

namespace {
// Components of the objects, each object once, resolved again before each call.
std::vector<engine::Ref<engine::Component>> receivers(std::initializer_list<engine::GameObject*> objects) {
    std::vector<engine::Ref<engine::Component>> out;
    std::vector<engine::GameObject*> seen;
    for (engine::GameObject* go : objects) {
        // Skipping repeats gives an object that holds both the collider and the body one call per
        // component instead of two.
        if (!go || !go->activeInHierarchy() || std::find(seen.begin(), seen.end(), go) != seen.end()) continue;
        seen.push_back(go);
        for (auto& c : go->components()) out.emplace_back(c.get());
    }
    return out;
}
}  // namespace

// Reports a contact as seen from one side. That side's collider must still exist; the other may be
// gone, in which case its reference stays empty and the callback is made anyway, so an Exit still
// arrives after a destruction.
void PhysicsSystem::deliverContact(const ContactEvent& e, bool sideA) {
    Collider* self = colliderFromUser(sideA ? e.userA : e.userB);
    if (!self) return;
    Collider* other = colliderFromUser(sideA ? e.userB : e.userA);
    Rigidbody* selfBody = bodyOf(sideA ? e.bodyA : e.bodyB);
    Rigidbody* otherBody = bodyOf(sideA ? e.bodyB : e.bodyA);
    // The event is stored from a's point of view, so everything with a direction is negated for b:
    // a normal of (0, 1, 0) becomes (0, -1, 0). The separation has no side and stays as it is.
    float sign = sideA ? 1.0f : -1.0f;
    engine::Collision col;
    col.collider = other ? engine::Ref<engine::Component>(other) : engine::Ref<engine::Component>();
    col.rigidbody = otherBody ? engine::Ref<engine::Component>(otherBody) : engine::Ref<engine::Component>();
    if (otherBody) col.gameObject = otherBody->gameObject().ref();
    else if (other) col.gameObject = other->gameObject().ref();
    col.thisCollider = engine::Ref<engine::Component>(self);
    col.relativeVelocity = sign * e.relativeVelocity;
    col.impulse = sign * e.impulse;
    for (const ContactPointData& p : e.points) col.contacts.push_back({p.point, sign * p.normal, p.separation});
    // A collision goes to the body's object, or to the collider's own object when there is no
    // body. Triggers differ: deliver sends those to both.
    engine::GameObject* target = selfBody ? &selfBody->gameObject() : &self->gameObject();
    for (auto& r : receivers({target})) {
        // An earlier callback in this loop may have destroyed the component, so each reference is
        // resolved just before its call.
        engine::Component* c = r.get();
        if (!c) continue;
        if (e.phase == EventPhase::Enter) c->onCollisionEnter(col);
        else if (e.phase == EventPhase::Stay) c->onCollisionStay(col);
        else c->onCollisionExit(col);
    }
}

void PhysicsSystem::deliver() {
    // A callback may cause new events and land here again. The nested call returns, and the outer
    // loop reaches the new entries because it reads the size on every pass.
    if (delivering_) return;
    delivering_ = true;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending p = pending_[i];  // the list may grow while calling out
        if (!p.trigger) {
            deliverContact(p.contact, true);
            deliverContact(p.contact, false);
            continue;
        }
        const TriggerEvent& e = p.triggerEvent;
        for (int side = 0; side < 2; ++side) {
            Collider* self = colliderFromUser(side == 0 ? e.userTrigger : e.userOther);
            Collider* other = colliderFromUser(side == 0 ? e.userOther : e.userTrigger);
            // Unlike contacts, trigger callbacks are passed the other collider by reference, so
            // both colliders have to exist.
            if (!self || !other) continue;
            Rigidbody* body = self->attachedRigidbody();
            engine::Ref<engine::Component> otherRef(other);
            for (auto& r : receivers({&self->gameObject(), body ? &body->gameObject() : nullptr})) {
                engine::Component* c = r.get();
                // Resolved again for each receiver, as a callback may destroy the other collider;
                // the remaining receivers are then skipped.
                Collider* o = static_cast<Collider*>(otherRef.get());
                if (!c || !o) continue;
                if (e.phase == EventPhase::Enter) c->onTriggerEnter(*o);
                else if (e.phase == EventPhase::Stay) c->onTriggerStay(*o);
                else c->onTriggerExit(*o);
            }
        }
    }
    // Cleared only after the loop, so that entries appended during callbacks are delivered before
    // they are dropped.
    pending_.clear();
    delivering_ = false;
}

}  // namespace physics
