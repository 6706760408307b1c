// Stepping, the Bullet-side filters and the collection and delivery of contact events.
#include <algorithm>
#include <cmath>

#include "engine/util/Log.h"
#include "physics/detail/Impl.h"

namespace physics {

namespace {
// The cast from the user pointer is unchecked, so every collision object in this Bullet world must
// carry either an ObjectTag or null.
const ObjectTag* objectTag(const btCollisionObject* o) { return static_cast<const ObjectTag*>(o->getUserPointer()); }
// Packs two slot indices into one map key, the first in the high half: (2, 5) becomes 0x200000005.
// (5, 2) is a different key, so callers must settle the order first. Generations are left out,
// which is why collectEvents also compares the full handles.
uint64_t pairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
}  // namespace

// The per-collider verdict: both alive and enabled, layers allowed, pair not ignored, and neither
// filter objecting. The layer row and the ignore list are read from `a` only, so both have to be
// stored symmetrically for the answer not to depend on argument order. Each filter receives its
// own collider first.
bool PhysicsWorld::Impl::collidersMayMeet(ColliderHandle a, ColliderHandle b) const {
    const ColliderRec* ca = collider(a);
    const ColliderRec* cb = collider(b);
    if (!ca || !cb || !ca->desc.enabled || !cb->desc.enabled) return false;
    // Each row of layerMatrix is a bit mask: for layers 3 and 5, bit 5 of row 3 decides.
    if (!((layerMatrix[ca->desc.layer] >> cb->desc.layer) & 1u)) return false;
    if (std::find(ca->ignores.begin(), ca->ignores.end(), b) != ca->ignores.end()) return false;
    if (ca->filter && !ca->filter(a, b)) return false;
    if (cb->filter && !cb->filter(b, a)) return false;
    return true;
}

// The coarser verdict on whole Bullet objects. An object is either a body, whose compound may hold
// many colliders, or a single collider. Ignores and filters belong to collider pairs, so they are
// consulted only when both sides are single colliders; a true result involving a body still leaves
// them to be checked per child, as SweepCallback::addSingleResult does.
bool PhysicsWorld::Impl::objectsMayMeet(const btCollisionObject* oa, const btCollisionObject* ob) const {
    const ObjectTag* ta = objectTag(oa);
    const ObjectTag* tb = objectTag(ob);
    if (!ta || !tb || ta->world != &self || tb->world != &self) return false;
    struct Side {
        const BodyRec* body = nullptr;
        const ColliderRec* col = nullptr;
        ColliderHandle handle;
        bool trigger = false;
        uint32_t bits = 0, meet = 0;
    };
    // Brings both kinds of object to the same form: the layers it occupies (bits) and the layers
    // it may meet (meet). A lone collider has one bit set; a body uses the masks kept in its
    // record.
    auto describe = [&](const ObjectTag& t) {
        Side s;
        if (t.kind == ObjectKind::Body) {
            s.body = &bodies[t.index];
            s.bits = s.body->layerBits;
            s.meet = s.body->meetMask;
        } else {
            s.col = &colliders[t.index];
            s.handle = s.col->handle(t.index);
            s.body = body(s.col->desc.body);
            s.trigger = s.col->desc.isTrigger;
            s.bits = 1u << s.col->desc.layer;
            s.meet = layerMatrix[s.col->desc.layer];
        }
        return s;
    };
    Side a = describe(*ta);
    Side b = describe(*tb);
    // Two objects of one body never meet. The null test keeps two bodiless colliders from counting
    // as the same body; those are turned down further on, where a body is required.
    if (a.body && a.body == b.body) return false;
    if ((a.body && !a.body->detect) || (b.body && !b.body->detect)) return false;
    if (!(a.bits & b.meet) || !(b.bits & a.meet)) return false;
    bool ok;
    if (a.trigger || b.trigger) {
        // An overlap with a trigger needs a body on at least one side, and a kinematic one is
        // enough. A trigger without a body therefore does not notice a solid without a body.
        ok = a.body || b.body;
    } else {
        // Solid pairs need a dynamic side (a solid with a body is always the body's compound).
        ok = (a.body && !a.col && !a.body->kinematic) || (b.body && !b.col && !b.body->kinematic);
    }
    if (!ok) return false;
    if (a.col && b.col) return collidersMayMeet(a.handle, b.handle);
    return true;
}

void PhysicsWorld::Impl::contactAdded(btManifoldPoint& cp, ColliderHandle c0, ColliderHandle c1) const {
    // The point remembers its two colliders; the step's event collection reads them back.
    cp.m_partId0 = static_cast<int>(c0.index);
    // Index and generation are both stored, since collectEvents needs the two to rebuild the
    // handle. The casts to int and back to uint32_t keep the bits.
    cp.m_index0 = static_cast<int>(c0.generation);
    cp.m_partId1 = static_cast<int>(c1.index);
    cp.m_index1 = static_cast<int>(c1.generation);
    const ColliderRec* a = collider(c0);
    const ColliderRec* b = collider(c1);
    if (!a || !b) return;
    const MaterialDesc& ma = material(a->desc.material);
    const MaterialDesc& mb = material(b->desc.material);
    // Replaces the values Bullet combined by itself with the two materials' own combine modes. If
    // either collider no longer resolves, the early return above leaves Bullet's values in place.
    cp.m_combinedFriction = PhysicsWorld::combine(ma.dynamicFriction, ma.frictionCombine, mb.dynamicFriction,
                                                  mb.frictionCombine);
    cp.m_combinedRestitution =
        PhysicsWorld::combine(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine);
    cp.m_combinedRollingFriction = 0.0f;
    cp.m_combinedSpinningFriction = 0.0f;
}

// Applies the velocity changes gathered since the last step, then drag and limits, and records the
// state each body enters the step with. It has to run before stepSimulation: clampFastMotion
// sweeps from the preCom saved here.
void PhysicsWorld::Impl::preStep(float dt) {
    for (BodyRec& b : bodies) {
        if (!b.live) continue;
        btRigidBody& rb = *b.rb;
        if (b.kinematic) {
            btVector3 lin, ang;
            // A kinematic body is moved by setting its pose, so its velocity is derived from the
            // distance between the two transforms: 0.1 units in a 0.02 s step gives 5 units per
            // second.
            btTransformUtil::calculateVelocity(rb.getInterpolationWorldTransform(), rb.getWorldTransform(), dt, lin, ang);
            b.preVel = toGlm(lin);
            b.preAng = toGlm(ang);
        } else {
            // Accelerations are scaled by the step, velocity changes are added whole: linAcc 10
            // and linDv 1 at dt 0.02 add 1.2.
            glm::vec3 v = toGlm(rb.getLinearVelocity()) + b.linAcc * dt + b.linDv;
            glm::vec3 w = toGlm(rb.getAngularVelocity()) + b.angAcc * dt + b.angDv;
            // Has to be worked out before the accumulators are cleared on the next line, as it
            // decides whether a sleeping body is touched and woken.
            bool pushed = b.linAcc != glm::vec3(0.0f) || b.linDv != glm::vec3(0.0f) || b.angAcc != glm::vec3(0.0f) ||
                          b.angDv != glm::vec3(0.0f);
            // Cleared for each dynamic body on each step, so a push counts exactly once.
            b.linAcc = b.linDv = b.angAcc = b.angDv = glm::vec3(0.0f);
            if (rb.isActive() || pushed) {
                // Dividing instead of multiplying by 1 - dt * drag keeps strong drag from
                // reversing the motion. With drag 100 and dt 0.02 the velocity falls to a third,
                // where the product form would give -1 times the velocity.
                v /= 1.0f + dt * b.drag;
                w /= 1.0f + dt * b.angularDrag;
                // The factors work per axis, so a factor of 0 removes what was gained along a
                // locked axis.
                v *= toGlm(rb.getLinearFactor());
                w *= toGlm(rb.getAngularFactor());
                float speed = glm::length(w);
                // Shortens the spin to the limit and keeps its axis: a limit of 7 and a speed of
                // 14 scale by 0.5.
                if (speed > b.maxAngular && speed > 0.0f) w *= b.maxAngular / speed;
                rb.setLinearVelocity(toBt(v));
                rb.setAngularVelocity(toBt(w));
                if (pushed) rb.activate(true);
            }
            // Read back after the assignments above, so drag, axis factors and the spin limit are
            // included.
            b.preVel = toGlm(rb.getLinearVelocity());
            b.preAng = toGlm(rb.getAngularVelocity());
        }
        b.preCom = toGlm(rb.getWorldTransform().getOrigin());
        placeTriggers(b);
    }
}

// Runs one step in a fixed order: prepare bodies, simulate, pull back fast movers, collect events,
// deliver them. A step that is not finite or not positive does nothing, and a call from inside a
// running step is refused with a warning.
void PhysicsWorld::step(float dt) {
    if (!finite(dt, "time step") || dt <= 0.0f) return;
    if (stepping()) {
        if (desc_.log) desc_.log->warning("[Physics] Step refused while stepping");
        return;
    }
    impl_->preStep(dt);
    // Bullet compares the impulse of a step, not a force, so the limit is force times time: 500 at
    // dt 0.02 gives 10. It is set anew for each step because dt may differ.
    for (JointRec& j : impl_->joints)
        if (j.live && j.desc.breakForce > 0.0f) j.constraint->setBreakingImpulseThreshold(j.desc.breakForce * dt);
    impl_->refreshStaleAabbs(/*activeToBullet=*/true);
    stepping_ = true;
    // Zero substeps puts Bullet in variable-step mode: it advances by dt in one go and keeps no
    // leftover time.
    impl_->world.stepSimulation(dt, 0, dt);
    impl_->clampFastMotion();
    // Must be reset before flush, which returns at once while stepping_ is set and would leave
    // this step's events queued.
    stepping_ = false;
    ++steps_;
    impl_->collectEvents();
    impl_->flush();
}

namespace {
const ShapeTag* shapeTag(const btCollisionShape* s) { return static_cast<const ShapeTag*>(s->getUserPointer()); }

// Nearest solid a swept collider meets, skipping the body itself, pairs that may not meet (layers,
// pair ignores, contact filters: as in the step) and surfaces the motion leaves.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl& impl;
    const btCollisionObject* self;
    const ShapeTag* swept;  // the swept child's collider
    SweepCallback(const PhysicsWorld::Impl& i, const btCollisionObject* me, const ShapeTag* child,
                  const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), impl(i), self(me), swept(child) {}
    // Replaces Bullet's group and mask test with the world's own rules. This is the object-level
    // check; the child actually hit is judged later in addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != self && other->hasContactResponse() && impl.objectsMayMeet(self, other);
    }
    // The collider that was hit: a compound reports its child's index.
    const ShapeTag* hitTag(const btCollisionWorld::LocalConvexResult& r) const {
        const btCollisionShape* shape = r.m_hitCollisionObject->getCollisionShape();
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // For a compound, Bullet reports the child's index in the triangle index field.
            // Without a usable index the result is null, and the hit then counts without a
            // per-collider check.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
            shape = compound->getChildShape(child);
        }
        return shapeTag(shape);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Ignores surfaces the motion runs along or away from. Moving (1, 0, 0) over a floor with
        // normal (0, 1, 0) gives 0 and is skipped; falling (0, -1, 0) onto it gives -1 and counts.
        // Without this, a body resting on the floor could be held in place while sliding.
        // Returning without calling the base leaves the closest hit unchanged.
        if ((m_convexToWorld - m_convexFromWorld).dot(n) >= 0.0f) return 1.0f;
        const ShapeTag* other = hitTag(r);
        // Handles only have meaning within their own world, hence the world comparison before they
        // are used together.
        if (swept && other && swept->world == other->world && !impl.collidersMayMeet(swept->collider, other->collider))
            return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};
}  // namespace

// Bullet sweeps only convex bodies, and ours are compounds: a body with continuous detection
// whose step moved it further than its motion threshold has each convex child swept along the
// step's motion and is put back where the first one touched a solid; the next step's contact
// stops it there.
void PhysicsWorld::Impl::clampFastMotion() {
    for (BodyRec& b : bodies) {
        if (!b.live || b.kinematic || b.ccd == CollisionDetection::Discrete || b.solids.empty()) continue;
        btRigidBody& rb = *b.rb;
        btVector3 from = toBt(b.preCom);
        btTransform end = rb.getWorldTransform();
        btScalar threshold = rb.getCcdMotionThreshold();
        // Lengths are compared squared to avoid a root: a move of 0.3 against a threshold of 0.5
        // is 0.09 <= 0.25, so no sweep. A threshold of 0 turns the sweep off.
        if (threshold <= 0.0f || (end.getOrigin() - from).length2() <= threshold * threshold) continue;
        // The start takes the final rotation, so the sweep covers only the translation and not the
        // turn made during the step.
        btTransform start(end.getBasis(), from);
        btScalar fraction = 1.0f;
        for (int k = 0; k < b.compound->getNumChildShapes(); ++k) {
            auto* shape = b.compound->getChildShape(k);
            if (!shape->isConvex()) continue;
            const btTransform& local = b.compound->getChildTransform(k);
            btTransform s0 = start * local, s1 = end * local;
            SweepCallback cb(*this, &rb, shapeTag(shape), s0.getOrigin(), s1.getOrigin());
            world.convexSweepTest(static_cast<btConvexShape*>(shape), s0, s1, cb,
                                  world.getDispatchInfo().m_allowedCcdPenetration);
            // The earliest touch among all children limits the whole body.
            if (cb.hasHit()) fraction = std::min(fraction, cb.m_closestHitFraction);
        }
        if (fraction >= 1.0f) continue;
        // With a move from x = 0 to x = 10 and a fraction of 0.3 the body ends at x = 3, keeping
        // its final rotation. Its velocity is left alone, which is what makes the contact in the
        // next step.
        btTransform at(end.getBasis(), from.lerp(end.getOrigin(), fraction));
        rb.setWorldTransform(at);
        rb.setInterpolationWorldTransform(at);
        // The bounds still belong to the pose at the end of the step and have to follow the body
        // back.
        world.updateSingleAabb(&rb);
    }
}

// Turns Bullet's contact points into one event per collider pair and finds the phase by comparing
// with the pairs kept from the last step: new is Enter, known is Stay, gone is Exit. Events are
// only queued here; flush delivers them. Contacts are queued before triggers, and within each kind
// exits come first.
void PhysicsWorld::Impl::collectEvents() {
    std::map<uint64_t, ContactEvent> nowContacts;
    std::map<uint64_t, TriggerEvent> nowTriggers;
    const float offset = self.desc_.contactOffset;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            ColliderHandle h0{static_cast<uint32_t>(cp.m_partId0), static_cast<uint32_t>(cp.m_index0)};
            ColliderHandle h1{static_cast<uint32_t>(cp.m_partId1), static_cast<uint32_t>(cp.m_index1)};
            const ColliderRec* c0 = collider(h0);
            const ColliderRec* c1 = collider(h1);
            if (!c0 || !c1 || !c0->inBullet || !c1->inBullet || h0 == h1) continue;
            if (c0->desc.isTrigger || c1->desc.isTrigger) {
                // A trigger needs real overlap, whereas solids already count within contactOffset.
                // At an offset of 0.01, a gap of 0.005 is a contact between solids but nothing to
                // a trigger.
                if (cp.getDistance() > 0.0f) continue;
                // When both are triggers, the lower index takes the trigger role. Bullet may list
                // the two in either order, and without a fixed choice the pair's key could change
                // between steps and produce a false Exit and Enter.
                bool firstIsTrigger = c0->desc.isTrigger && (!c1->desc.isTrigger || h0.index < h1.index);
                ColliderHandle t = firstIsTrigger ? h0 : h1;
                ColliderHandle o = firstIsTrigger ? h1 : h0;
                auto [it, fresh] = nowTriggers.try_emplace(pairKey(t.index, o.index));
                if (fresh) {
                    it->second.trigger = t;
                    it->second.other = o;
                    it->second.userTrigger = colliders[t.index].desc.userData;
                    it->second.userOther = colliders[o.index].desc.userData;
                }
                continue;
            }
            if (cp.getDistance() > offset) continue;
            // Side a is the collider with the lower index, whatever order Bullet used. For h0 = 8
            // and h1 = 3, a is 3 and b is 8, and the normal and impulse are negated to match.
            bool flip = h0.index > h1.index;
            // One pair can have many points, even across manifolds; all of them land in the same
            // event.
            auto [it, fresh] = nowContacts.try_emplace(pairKey(std::min(h0.index, h1.index), std::max(h0.index, h1.index)));
            ContactEvent& e = it->second;
            if (fresh) {
                e.a = flip ? h1 : h0;
                e.b = flip ? h0 : h1;
                e.bodyA = colliders[e.a.index].desc.body;
                e.bodyB = colliders[e.b.index].desc.body;
                e.userA = colliders[e.a.index].desc.userData;
                e.userB = colliders[e.b.index].desc.userData;
            }
            // Bullet's normal on B points towards A, so this is the push on the first collider:
            // the normal part plus the friction along up to two directions.
            btVector3 imp = cp.m_normalWorldOnB * cp.m_appliedImpulse;
            if (cp.m_appliedImpulseLateral1 != 0.0f) imp += cp.m_lateralFrictionDir1 * cp.m_appliedImpulseLateral1;
            if (cp.m_appliedImpulseLateral2 != 0.0f) imp += cp.m_lateralFrictionDir2 * cp.m_appliedImpulseLateral2;
            e.impulse += flip ? -toGlm(imp) : toGlm(imp);
            ContactPointData pd;
            pd.point = toGlm((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            pd.normal = flip ? -toGlm(cp.m_normalWorldOnB) : toGlm(cp.m_normalWorldOnB);
            pd.separation = cp.getDistance();
            pd.impulse = cp.m_appliedImpulse;
            // The relative velocity is b's minus a's, taken at the first point only.
            if (e.points.empty())
                e.relativeVelocity = velocityAt(e.bodyB, pd.point, true) - velocityAt(e.bodyA, pd.point, true);
            e.points.push_back(pd);
        }
    }

    std::map<uint64_t, PairRec> nextContacts;
    for (auto& [key, rec] : contacts) {
        auto it = nowContacts.find(key);
        // Comparing the handles catches a reused slot: the key matches but the collider is another
        // one, so the old pair gets an Exit here and the new one an Enter below.
        if (it != nowContacts.end() && it->second.a == rec.a && it->second.b == rec.b) continue;
        PendingEvent pe;
        // Built from the stored record alone, because the colliders may no longer exist. An Exit
        // has no contact points.
        pe.contact = {.phase = EventPhase::Exit, .a = rec.a, .b = rec.b, .bodyA = rec.bodyA, .bodyB = rec.bodyB,
                      .userA = rec.userA, .userB = rec.userB};
        pending.push_back(std::move(pe));
    }
    for (auto& [key, e] : nowContacts) {
        auto it = contacts.find(key);
        e.phase = it != contacts.end() && it->second.a == e.a && it->second.b == e.b ? EventPhase::Stay : EventPhase::Enter;
        // The record has to be copied before the event is moved into the queue two lines down.
        nextContacts[key] = PairRec{e.a, e.b, e.bodyA, e.bodyB, e.userA, e.userB};
        PendingEvent pe;
        pe.contact = std::move(e);
        pending.push_back(std::move(pe));
    }
    contacts = std::move(nextContacts);

    std::map<uint64_t, PairRec> nextTriggers;
    for (auto& [key, rec] : triggers) {
        auto it = nowTriggers.find(key);
        if (it != nowTriggers.end() && it->second.trigger == rec.a && it->second.other == rec.b) continue;
        PendingEvent pe;
        pe.trigger = true;
        pe.triggerEvent = {EventPhase::Exit, rec.a, rec.b, rec.userA, rec.userB};
        pending.push_back(std::move(pe));
    }
    for (auto& [key, e] : nowTriggers) {
        auto it = triggers.find(key);
        e.phase = it != triggers.end() && it->second.a == e.trigger && it->second.b == e.other ? EventPhase::Stay
                                                                                                : EventPhase::Enter;
        // For triggers, a holds the trigger and b the other collider, and the body handles stay
        // empty.
        nextTriggers[key] = PairRec{e.trigger, e.other, {}, {}, e.userTrigger, e.userOther};
        PendingEvent pe;
        pe.trigger = true;
        pe.triggerEvent = e;
        pending.push_back(std::move(pe));
    }
    triggers = std::move(nextTriggers);
}

// An empty second handle stands for any partner.
void PhysicsWorld::Impl::dropPairsOf(ColliderHandle c) { dropPair(c, {}); }

// Exits for the pairs of `a` (with `b` only, when given), as if they had separated.
void PhysicsWorld::Impl::dropPair(ColliderHandle a, ColliderHandle b) {
    auto matches = [&](const PairRec& r) {
        // Both orders are tried, since the caller's order need not be the stored one.
        if (b) return (r.a == a && r.b == b) || (r.a == b && r.b == a);
        return r.a == a || r.b == a;
    };
    for (auto it = contacts.begin(); it != contacts.end();) {
        if (!matches(it->second)) {
            ++it;
            continue;
        }
        const PairRec& r = it->second;
        PendingEvent pe;
        pe.contact = {.phase = EventPhase::Exit, .a = r.a, .b = r.b, .bodyA = r.bodyA, .bodyB = r.bodyB,
                      .userA = r.userA, .userB = r.userB};
        pending.push_back(std::move(pe));
        // `r` refers into this map entry, so the event must be complete before the erase. With the
        // record gone, collectEvents sends no second Exit, and a pair still touching in the next
        // step starts again with Enter.
        it = contacts.erase(it);
    }
    for (auto it = triggers.begin(); it != triggers.end();) {
        if (!matches(it->second)) {
            ++it;
            continue;
        }
        const PairRec& r = it->second;
        PendingEvent pe;
        pe.trigger = true;
        pe.triggerEvent = {EventPhase::Exit, r.a, r.b, r.userA, r.userB};
        pending.push_back(std::move(pe));
        it = triggers.erase(it);
    }
}

// Delivers queued events and then carries out deferred destruction, repeating until nothing is
// left, since a listener may queue more of either. A call made during a step or from within a
// listener returns at once; in the latter case the outer loop picks up the new work.
void PhysicsWorld::Impl::flush() {
    if (self.stepping_ || self.dispatching_ > 0) return;
    ++self.dispatching_;
    while (!pending.empty() || !destroyColliderQueue.empty() || !destroyBodyQueue.empty()) {
        // The batch is moved out because a listener may append to pending while the loop runs.
        std::vector<PendingEvent> batch = std::move(pending);
        pending.clear();
        for (const PendingEvent& e : batch) {
            // The listener is tested for each event as it may be removed during a callback; the
            // rest of the batch is then dropped.
            if (!self.listener_) break;
            if (e.trigger) self.listener_->onTrigger(e.triggerEvent);
            else self.listener_->onContact(e.contact);
        }
        // Destruction follows the events of the batch, so a listener can still look up the
        // colliders named in them. Colliders go before bodies, and each handle is checked again
        // because it may be queued twice or already gone.
        std::vector<ColliderHandle> cq = std::move(destroyColliderQueue);
        destroyColliderQueue.clear();
        for (ColliderHandle h : cq)
            if (collider(h)) destroyColliderNow(h.index);
        std::vector<BodyHandle> bq = std::move(destroyBodyQueue);
        destroyBodyQueue.clear();
        for (BodyHandle h : bq)
            if (body(h)) destroyBodyNow(h.index);
    }
    --self.dispatching_;
}

bool PhysicsWorld::Impl::handleLive(ColliderHandle h) const { return collider(h) != nullptr; }

}  // namespace physics
