// Ray, sphere and line casts and overlaps, tested collider by collider so that compound
// children are told apart and the start-inside rule can be applied to each.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "physics/detail/Impl.h"

namespace physics {

namespace {

const ObjectTag* objectTag(const btCollisionObject* o) { return static_cast<const ObjectTag*>(o->getUserPointer()); }

// Candidate lists borrow their storage from a per-thread pool: warm queries allocate nothing.
struct PooledObjects {
    // An empty vector until the constructor swaps in pooled storage; the broadphase callbacks push
    // into it and the query loops read it after the traversal has ended.
    std::vector<const btCollisionObject*> objects;
    // Takes the buffer returned last on this thread. With an empty pool, as on a thread's first
    // query, it starts with a fresh vector that joins the pool on destruction.
    PooledObjects() {
        auto& p = pool();
        if (!p.empty()) {
            objects = std::move(p.back());
            p.pop_back();
        }
    }
    ~PooledObjects() {
        // clear() drops the entries but keeps the capacity, which is what lets the next borrower
        // fill the buffer without allocating.
        objects.clear();
        pool().push_back(std::move(objects));
    }
    // A copy would also hand its storage to the pool when destroyed. Without copies, each borrower
    // returns one buffer.
    PooledObjects(const PooledObjects&) = delete;
    PooledObjects& operator=(const PooledObjects&) = delete;
    static std::vector<std::vector<const btCollisionObject*>>& pool() {
        // Thread-local, so borrowing and returning need no lock. Two queries alive at once on one
        // thread pop different buffers.
        thread_local std::vector<std::vector<const btCollisionObject*>> p;
        return p;
    }
};

// Gathers the objects whose broadphase boxes the segment crosses. The base class fields filled in
// here are what Bullet's tree traversal reads for its ray against box tests, so they must be set
// before rayTest runs.
struct RayCandidates : btBroadphaseRayCallback, PooledObjects {
    RayCandidates(const btVector3& from, const btVector3& to) {
        btVector3 dir = to - from;
        btScalar len = dir.length();
        // `to` can round to the same point as `from` when the cast is tiny compared with the
        // coordinates. Any unit vector then does, because m_lambda_max is 0.
        btVector3 unit = len > 0 ? dir / len : btVector3(1, 0, 0);
        for (int i = 0; i < 3; ++i) {
            // Bullet's convention for an axis the ray does not move along: a huge reciprocal in
            // place of a division by zero.
            m_rayDirectionInverse[i] = unit[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / unit[i];
            // Tells the traversal which of a box's two planes on this axis the ray reaches first:
            // 1 for a ray travelling in the negative direction.
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The direction above has unit length, so the ray parameter is in world units and its
        // limit is the segment's length.
        m_lambda_max = len;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Collected now and tested after the traversal. A hit here means that the boxes overlap,
        // nothing more.
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The overlap queries' counterpart of RayCandidates: gathers objects whose broadphase boxes touch
// the query's box.
struct AabbCandidates : btBroadphaseAabbCallback, PooledObjects {
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct AnyContact : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet can also report points that are close but still apart, with a positive distance.
        // Those are not overlaps.
        if (cp.getDistance() <= 0.0f) hit = true;
        return 0;
    }
};

// Guards the casts to btConvexShape below. A triangle mesh has no inside to measure, so the casts
// skip the start-inside test for it.
bool isConvex(const ColliderRec& c) { return c.desc.shape.type != ShapeType::TriangleMesh; }

// Signed distance from a point to a convex collider's surface (negative inside).
// Boxes, spheres and capsules are measured exactly (GJK/EPA is slow and inexact inside a shape).
btScalar signedDistance(const ColliderRec& c, const btTransform& xf, const btVector3& p) {
    const ShapeType type = c.desc.shape.type;
    if (type == ShapeType::Box || type == ShapeType::Sphere || type == ShapeType::Capsule) {
        // The transform is a rotation and a translation, so a distance measured in the collider's
        // frame holds in the world too.
        const btVector3 o = xf.invXform(p);
        if (type == ShapeType::Sphere)
            return o.length() - static_cast<const btSphereShape*>(c.shape.get())->getRadius();
        if (type == ShapeType::Box) {
            // Bullet stores box extents shrunk by the collision margin; this accessor gives the
            // full size back.
            const btVector3 h = static_cast<const btBoxShape*>(c.shape.get())->getHalfExtentsWithMargin();
            // How far the point lies beyond each pair of faces, negative when between them. With
            // half extents of 1, the point (3, 0, 0) gives (2, -1, -1) and a distance of 2; the
            // point (0.5, 0, 0) gives (-0.5, -1, -1) and a distance of -0.5.
            const btVector3 q(std::abs(o.x()) - h.x(), std::abs(o.y()) - h.y(), std::abs(o.z()) - h.z());
            const btVector3 outside(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)),
                                    std::max(q.z(), btScalar(0)));
            // The first term is zero inside the box and the second is zero outside, so one sum
            // covers both cases.
            return outside.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), btScalar(0));
        }
        const auto* cap = static_cast<const btCapsuleShape*>(c.shape.get());
        const int up = cap->getUpAxis();
        btVector3 axisPoint(0, 0, 0);
        // The nearest point on the capsule's core segment. The half height leaves out the round
        // caps: with half height 1 and radius 0.5, a point 2 up the axis clamps to 1 and is 1 -
        // 0.5 = 0.5 from the surface.
        axisPoint[up] = std::clamp(o[up], -cap->getHalfHeight(), cap->getHalfHeight());
        return (o - axisPoint).length() - cap->getRadius();
    }
    btGjkEpaSolver2::sResults r;
    // The 0 is the radius of the probe sphere, which makes it a point. The details in `r` are not
    // needed here.
    return btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(c.shape.get()), xf, r);
}

// Exact ray against a box or sphere in its own frame (Bullet's convex ray cast loses precision on
// large boxes). Returns the entry fraction and normal; false when missing or starting inside.
bool analyticRay(const ColliderRec& c, const btTransform& xf, const btVector3& from, const btVector3& to,
                 btScalar& fraction, btVector3& normal) {
    btTransform inv = xf.inverse();
    // `d` spans the whole segment and is not normalised, so each parameter t found below is
    // already the fraction from `from` to `to`.
    btVector3 o = inv * from, d = inv.getBasis() * (to - from);
    if (c.desc.shape.type == ShapeType::Sphere) {
        btScalar r = static_cast<const btSphereShape*>(c.shape.get())->getRadius();
        // Coefficients of a t² + 2 b t + cc = 0, with the factor 2 taken out of b. For radius 1, o
        // = (-5, 0, 0) and d = (10, 0, 0): a = 100, b = -50, cc = 24, disc = 100, so t = (50 - 10)
        // / 100 = 0.4, which is x = -1.
        btScalar a = d.dot(d), b = o.dot(d), cc = o.dot(o) - r * r;
        btScalar disc = b * b - a * cc;
        if (a <= 0 || disc < 0) return false;
        btScalar t = (-b - std::sqrt(disc)) / a;
        // Just the nearer root is tried. From inside the sphere it is negative, so the ray misses
        // as the start-inside rule requires.
        if (t < 0 || t > 1) return false;
        fraction = t;
        normal = xf.getBasis() * ((o + d * t) / r);
        return true;
    }
    btVector3 h = static_cast<const btBoxShape*>(c.shape.get())->getHalfExtentsWithMargin();
    // The range of t for which the segment is between the faces of every axis seen so far. Each
    // axis narrows it, and an empty range is a miss.
    btScalar tmin = 0, tmax = 1;
    // The axis whose face was entered last, -1 while no entry after the start has been found.
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and the segment is between them
        // for its whole length or not at all.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        // The sign of the outward normal of the entry face. It is -1 while t1 belongs to the face
        // at -h, and turns to +1 when the swap shows that the ray comes from the positive side.
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // Strictly greater, so an entry at t = 0 does not count and a tie between axes keeps the
        // lower one.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // No face was crossed after the start, so the ray began inside the box or on its surface.
    if (axis < 0) return false;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    fraction = tmin;
    normal = xf.getBasis() * n;
    return true;
}

// Earliest entry fraction of the segment o + d t (t in [0, 1]) into a capsule along axis k of the
// box's frame, its axis at `c` (c[k] ignored) from -hk to hk; > 1 when it misses.
btScalar sweepAxisCapsule(const btVector3& o, const btVector3& d, int k, const btVector3& c, btScalar hk, btScalar r) {
    // The two axes across the capsule. In their plane the capsule's side is a circle of radius r.
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    // Any value above 1 means a miss; callers take the minimum or compare with 1.
    btScalar best = 2;
    const btScalar ox = o[i] - c[i], oy = o[j] - c[j], a = d[i] * d[i] + d[j] * d[j];
    // Moving along the axis cannot enter through the side, so that case is left to the end
    // spheres.
    if (a > 1e-12f) {
        const btScalar b = ox * d[i] + oy * d[j], disc = b * b - a * (ox * ox + oy * oy - r * r);
        if (disc >= 0) {
            const btScalar t = (-b - std::sqrt(disc)) / a;
            // The circle test treats the side as endless, so the hit must also lie between the two
            // ends. Beyond them the spheres below decide.
            if (t >= 0 && t <= 1 && std::abs(o[k] + d[k] * t) <= hk) best = t;
        }
    }
    for (btScalar end : {-hk, hk}) {
        btVector3 centre = c;
        // Replaces the component of `c` that the caller leaves meaningless.
        centre[k] = end;
        const btVector3 oc = o - centre;
        const btScalar aa = d.dot(d), b = oc.dot(d), disc = b * b - aa * (oc.dot(oc) - r * r);
        if (aa <= 0 || disc < 0) continue;
        const btScalar t = (-b - std::sqrt(disc)) / aa;
        if (t >= 0 && t <= 1) best = std::min(best, t);
    }
    return best;
}

// Exact sweep of a sphere (radius r) from `from` to `to` against a box or sphere collider it does
// not start in. Returns the entry fraction, the contact point and normal in world space.
bool analyticSphereSweep(const ColliderRec& c, const btTransform& xf, const btVector3& from, const btVector3& to,
                         btScalar r, btScalar& fraction, btVector3& point, btVector3& normal) {
    // For a rotation the transpose is the inverse. As in analyticRay, `d` keeps the segment's
    // length and t is a fraction.
    const btVector3 o = xf.invXform(from), d = xf.getBasis().transpose() * (to - from);
    if (c.desc.shape.type == ShapeType::Sphere) {
        // Sweeping a sphere against a sphere equals casting its centre against one with the summed
        // radius. With rs = 1, r = 0.5 and a centre going from x = -5 to 5, R = 1.5 and t = 0.35:
        // the centre stops at -1.5 and touches at -1.
        const btScalar rs = static_cast<const btSphereShape*>(c.shape.get())->getRadius(), R = rs + r;
        const btScalar a = d.dot(d), b = o.dot(d), disc = b * b - a * (o.dot(o) - R * R);
        if (a <= 0 || disc < 0) return false;
        const btScalar t = (-b - std::sqrt(disc)) / a;
        if (t < 0 || t > 1) return false;
        const btVector3 n = (o + d * t) / R;
        fraction = t;
        normal = xf.getBasis() * n;
        // The contact lies on the collider's own surface, so the normal is scaled by rs and not by
        // R.
        point = xf * (n * rs);
        return true;
    }
    const btVector3 h = static_cast<const btBoxShape*>(c.shape.get())->getHalfExtentsWithMargin();
    // The box grown by r on every side, then its edges and corners rounded.
    btScalar tmin = 0, tmax = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar e = h[i] + r;
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -e || o[i] > e) return false;
            continue;
        }
        btScalar t1 = (-e - o[i]) / d[i], t2 = (e - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        // Starts from 0, so an entry behind the start is not taken.
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // Where the centre enters the grown box. This box has square edges, so near an edge or corner
    // the spheres may still be apart from it.
    const btVector3 p = o + d * tmin;
    // Counts the axes on which p is past the real box. One means p is over a face, where tmin is
    // already exact; two means beside an edge; three means near a corner. With h = (1, 1, 1), r =
    // 0.5 and p = (-1.5, 1.2, 0) it is 2, and the edge runs along z.
    int outside = 0;
    btVector3 corner(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        if (std::abs(p[i]) > h[i]) {
            ++outside;
            // Axes on which p is within the box stay 0; the edge case finds its direction by that
            // zero.
            corner[i] = p[i] < 0 ? -h[i] : h[i];
        }
    }
    btScalar t = tmin;
    if (outside == 2) {
        int k = 0;
        while (corner[k] != 0) ++k;
        // The centre touches a rounded edge when it enters a capsule of radius r around that edge.
        t = sweepAxisCapsule(o, d, k, corner, h[k], r);
    } else if (outside == 3) {
        t = 2;
        // Three edges meet at the corner and the sphere may reach any one of them first.
        // sweepAxisCapsule ignores corner[k], so the same corner serves for each.
        for (int k = 0; k < 3; ++k) t = std::min(t, sweepAxisCapsule(o, d, k, corner, h[k], r));
    }
    // The centre cut through the square edge of the grown box without coming within r of the real
    // one.
    if (t > 1) return false;
    const btVector3 centre = o + d * t;
    // Clamping the centre to the box gives the box point nearest to it, which is where the sphere
    // touches.
    const btVector3 q(std::clamp(centre.x(), -h.x(), h.x()), std::clamp(centre.y(), -h.y(), h.y()),
                      std::clamp(centre.z(), -h.z(), h.z()));
    btVector3 n = centre - q;
    // A centre on or in the box gives no direction for a normal, so no hit is reported.
    if (n.length2() < 1e-12f) return false;
    fraction = t;
    normal = xf.getBasis() * n.normalized();
    point = xf * q;
    return true;
}

}  // namespace

bool PhysicsWorld::Impl::queryTriggers(QueryTriggers t) const {
    // UseGlobal defers to the world's setting. Of the other values, Collide lets triggers in and
    // anything else leaves them out.
    return t == QueryTriggers::UseGlobal ? self.desc_.queriesHitTriggers : t == QueryTriggers::Collide;
}

// The filter shared by the casts and overlaps. It runs before any geometry test, as it is cheap
// and drops records that should not be reported.
bool PhysicsWorld::Impl::colliderPasses(const ColliderRec& c, uint32_t mask, QueryTriggers t) const {
    if (!c.live || !c.inBullet || c.pendingDestroy) return false;
    // Bit n of the mask stands for layer n. With mask 6 (binary 110), layers 1 and 2 pass and
    // layer 3 does not. The layer must be below 32 for the shift to be defined.
    if (!((mask >> c.desc.layer) & 1u)) return false;
    if (c.desc.isTrigger && !queryTriggers(t)) return false;
    return true;
}

// Calls fn(index, record, world transform) for each collider of a collision object.
template <class F>
void PhysicsWorld::Impl::forEachCollider(const btCollisionObject* obj, F&& fn) const {
    const ObjectTag* tag = objectTag(obj);
    // Objects with no tag, or tagged by another world, have no index that is valid in this one's
    // arrays.
    if (!tag || tag->world != &self) return;
    // The tag's index means a slot in `colliders` here but a slot in `bodies` below, so the kind
    // has to be checked first.
    if (tag->kind == ObjectKind::Collider) {
        fn(tag->index, colliders[tag->index], obj->getWorldTransform());
        return;
    }
    const BodyRec& b = bodies[tag->index];
    // Child k of the compound must be the shape of solids[k]. Code that adds or removes one must
    // keep the other in the same order, or colliders get tested at a sibling's pose.
    for (size_t k = 0; k < b.solids.size(); ++k)
        fn(b.solids[k], colliders[b.solids[k]],
           b.rb->getWorldTransform() * b.compound->getChildTransform(static_cast<int>(k)));
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 uint32_t mask, QueryTriggers triggers) const {
    std::vector<RaycastHit> hits;
    // maxDistance is checked for NaN alone because infinity is a legal value; it is clamped below.
    if (!finite(origin, "ray origin") || !finite(direction, "ray direction") || std::isnan(maxDistance)) return hits;
    float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f) return hits;
    glm::vec3 dir = direction / len;
    // Makes an infinite range finite, so the end point and the fractions stay usable. Nothing
    // beyond 1e7 units is found.
    maxDistance = std::min(maxDistance, 1e7f);
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    RayCandidates cands(from, to);
    // Must come before the broadphase test, which works from the stored boxes: an outdated box
    // could leave a moved collider out of the candidates.
    impl_->refreshStaleAabbs();
    impl_->broadphase.rayTest(from, to, cands);
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    for (const btCollisionObject* obj : cands.objects) {
        impl_->forEachCollider(obj, [&](uint32_t index, const ColliderRec& c, const btTransform& xf) {
            if (!impl_->colliderPasses(c, mask, triggers)) return;
            ShapeType type = c.desc.shape.type;
            if (type == ShapeType::Box || type == ShapeType::Sphere) {
                btScalar fraction;
                btVector3 normal;
                if (!analyticRay(c, xf, from, to, fraction, normal)) return;
                // The direction has unit length, so fraction times maxDistance is the distance in
                // world units.
                hits.push_back({.point = toGlm(from.lerp(to, fraction)), .normal = glm::normalize(toGlm(normal)),
                                .distance = fraction * maxDistance, .collider = c.handle(index), .body = c.desc.body});
                return;
            }
            // Applies the start-inside rule to the remaining convex shapes; analyticRay does this
            // itself for boxes and spheres. A start exactly on the surface is skipped too.
            if (isConvex(c) && signedDistance(c, xf, from) <= 0.0f) return;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            // Backface filtering means a mesh triangle is hit from its front side only, so a ray
            // leaving a closed mesh passes through.
            cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // The record's own shape and pose are passed, not those of the object, so one child of
            // a compound is tested by itself. Bullet's signature needs the const_cast.
            btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(obj), c.shape.get(), xf, cb);
            if (!cb.hasHit()) return;
            RaycastHit h;
            h.point = toGlm(cb.m_hitPointWorld);
            h.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
            h.distance = cb.m_closestHitFraction * maxDistance;
            h.collider = c.handle(index);
            h.body = c.desc.body;
            hits.push_back(h);
        });
    }
    // Nearest first, which raycast relies on. Equal distances fall back on the collider index, so
    // the result does not vary with the broadphase's order.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider.index < b.collider.index;
    });
    return hits;
}

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit,
                           uint32_t mask, QueryTriggers triggers) const {
    // Collects and sorts every hit even though one is kept, so its cost is that of raycastAll.
    std::vector<RaycastHit> all = raycastAll(origin, direction, maxDistance, mask, triggers);
    if (hit) *hit = all.empty() ? RaycastHit{} : all.front();
    return !all.empty();
}

bool PhysicsWorld::linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit, uint32_t mask,
                            QueryTriggers triggers) const {
    // Checked before subtracting, so a bad value is reported as the line's start or end. This path
    // does not reach raycast, so it clears the hit itself.
    if (!finite(from, "line start") || !finite(to, "line end")) {
        if (hit) *hit = {};
        return false;
    }
    // Identical end points give a zero direction, which raycastAll turns into a miss.
    return raycast(from, to - from, glm::length(to - from), hit, mask, triggers);
}

// Keeps a shape cast's hit when it is closer than the best so far (ties: the lower collider
// index, so the answer does not depend on the broadphase's order).
template <class Rec>
bool keepCloserCastHit(btScalar fraction, const btVector3& point, const btVector3& normal, float maxDistance,
                       uint32_t index, const Rec& c, RaycastHit& best) {
    // A zero fraction means the shape already touched or overlapped at the start. For meshes,
    // which have no start-inside test, this is the check that skips them.
    if (fraction <= 0.0f) return false;
    float d = fraction * maxDistance;
    // Callers start best.distance above maxDistance, so the first hit is accepted before
    // best.collider holds anything meaningful.
    if (d > best.distance || (d == best.distance && index > best.collider.index)) return false;
    best.point = toGlm(point);
    best.normal = glm::normalize(toGlm(normal));
    best.distance = d;
    best.collider = c.handle(index);
    best.body = c.desc.body;
    return true;
}

// Unpacks Bullet's callback for the version above. Its point and normal are read only once
// hasHit() says they were written.
template <class Rec>
bool keepCloserCastHit(const btCollisionWorld::ClosestConvexResultCallback& cb, float maxDistance, uint32_t index,
                       const Rec& c, RaycastHit& best) {
    return cb.hasHit() &&
           keepCloserCastHit(cb.m_closestHitFraction, cb.m_hitPointWorld, cb.m_hitNormalWorld, maxDistance, index, c, best);
}

bool PhysicsWorld::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              RaycastHit* hit, uint32_t mask, QueryTriggers triggers) const {
    // Cleared first so that every early return below leaves a zeroed hit.
    if (hit) *hit = {};
    if (!finite(origin, "cast origin") || !finite(direction, "cast direction") || std::isnan(maxDistance) ||
        !finite(radius, "cast radius"))
        return false;
    float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f || radius <= 0.0f) return false;
    glm::vec3 dir = direction / len;
    maxDistance = std::min(maxDistance, 1e7f);
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    RayCandidates cands(from, to);
    // Grows each broadphase box by the radius during the ray test, so colliders that the sphere
    // grazes beside its centre line become candidates.
    btVector3 ext(radius, radius, radius);
    impl_->refreshStaleAabbs();
    impl_->broadphase.rayTest(from, to, cands, -ext, ext);
    btSphereShape sphere(radius);
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    bool found = false;
    RaycastHit best;
    // Just past the longest possible hit, so one at exactly maxDistance still wins. At the 1e7
    // clamp a float can still hold the extra 1.
    best.distance = maxDistance + 1.0f;
    for (const btCollisionObject* obj : cands.objects) {
        impl_->forEachCollider(obj, [&](uint32_t index, const ColliderRec& c, const btTransform& xf) {
            if (!impl_->colliderPasses(c, mask, triggers)) return;
            // The sphere's version of the start-inside rule: it skips colliders that the sphere
            // already overlaps. With radius 0.5, a box 0.3 from the centre is skipped although the
            // centre is outside it.
            if (isConvex(c) && signedDistance(c, xf, from) < radius) return;
            const ShapeType type = c.desc.shape.type;
            if (type == ShapeType::Box || type == ShapeType::Sphere) {
                btScalar fraction;
                btVector3 point, normal;
                if (analyticSphereSweep(c, xf, from, to, radius, fraction, point, normal) &&
                    keepCloserCastHit(fraction, point, normal, maxDistance, index, c, best))
                    found = true;
                return;
            }
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            btCollisionWorld::objectQuerySingle(&sphere, fromT, toT, const_cast<btCollisionObject*>(obj), c.shape.get(),
                                                xf, cb, 0.0f);
            if (keepCloserCastHit(cb, maxDistance, index, c, best)) found = true;
        });
    }
    if (found && hit) *hit = best;
    return found;
}

bool PhysicsWorld::capsuleCast(const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& direction,
                               float maxDistance, RaycastHit* hit, uint32_t mask, QueryTriggers triggers,
                               ColliderHandle ignore) const {
    // Wraps the single handle as a list of one, or of none when the handle is empty. The span
    // points at the parameter, which outlives the call.
    return capsuleCast(p0, p1, radius, direction, maxDistance, hit, mask, triggers,
                       std::span<const ColliderHandle>(&ignore, ignore ? 1 : 0));
}

bool PhysicsWorld::capsuleCast(const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& direction,
                               float maxDistance, RaycastHit* hit, uint32_t mask, QueryTriggers triggers,
                               std::span<const ColliderHandle> ignore) const {
    if (hit) *hit = {};
    if (!finite(p0, "cast point") || !finite(p1, "cast point") || !finite(direction, "cast direction") ||
        std::isnan(maxDistance) || !finite(radius, "cast radius"))
        return false;
    float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f || radius <= 0.0f) return false;
    glm::vec3 dir = direction / len;
    maxDistance = std::min(maxDistance, 1e7f);
    glm::vec3 axis = p1 - p0;
    float axisLen = glm::length(axis);
    glm::quat rot(1, 0, 0, 0);
    // Bullet's capsule stands along Y, so it is turned onto the p0 to p1 axis. When the points
    // coincide there is no axis to normalise; the identity is kept and the capsule acts as a
    // sphere.
    if (axisLen > 1e-6f) rot = glm::rotation(glm::vec3(0, 1, 0), axis / axisLen);
    btCapsuleShape capsule(radius, axisLen);
    glm::vec3 mid = (p0 + p1) * 0.5f;
    btTransform fromT = toBt(mid, rot), toT = toBt(mid + dir * maxDistance, rot);
    btVector3 mn, mx;
    // Only the rotation is used, which leaves the bounds centred on the origin. rayTest needs them
    // as offsets around the moving centre, not as a box in world space.
    capsule.getAabb(btTransform(fromT.getBasis()), mn, mx);
    RayCandidates cands(fromT.getOrigin(), toT.getOrigin());
    impl_->refreshStaleAabbs();
    impl_->broadphase.rayTest(fromT.getOrigin(), toT.getOrigin(), cands, mn, mx);
    bool found = false;
    RaycastHit best;
    best.distance = maxDistance + 1.0f;
    for (const btCollisionObject* obj : cands.objects) {
        impl_->forEachCollider(obj, [&](uint32_t index, const ColliderRec& c, const btTransform& xf) {
            // Ignored colliders are dropped one by one, so the other colliders of the same body
            // can still be hit.
            if (!impl_->colliderPasses(c, mask, triggers) ||
                std::find(ignore.begin(), ignore.end(), c.handle(index)) != ignore.end())
                return;
            if (isConvex(c)) {
                btGjkEpaSolver2::sResults r;
                auto* convex = static_cast<const btConvexShape*>(c.shape.get());
                // Distance between the cores: the margins (the capsule's radius) make the surfaces.
                if (!btGjkEpaSolver2::Distance(&capsule, fromT, convex, xf, btVector3(1, 0, 0), r) ||
                    r.distance <= capsule.getMargin() + convex->getMargin())
                    return;
            }
            // Every shape type goes through Bullet's sweep here; the closed-form tests above cover
            // rays and spheres only.
            btCollisionWorld::ClosestConvexResultCallback cb(fromT.getOrigin(), toT.getOrigin());
            btCollisionWorld::objectQuerySingle(&capsule, fromT, toT, const_cast<btCollisionObject*>(obj),
                                                c.shape.get(), xf, cb, 0.0f);
            if (keepCloserCastHit(cb, maxDistance, index, c, best)) found = true;
        });
    }
    if (found && hit) *hit = best;
    return found;
}

namespace {
// The common part of the three overlap queries. Callers must refresh stale bounds first, as the
// candidates come from the broadphase boxes.
template <class Impl, class World>
std::vector<ColliderHandle> overlapShape(const Impl& impl, World& world, btBroadphaseInterface& broadphase,
                                         const btConvexShape& query, const btTransform& pose, uint32_t mask,
                                         QueryTriggers triggers) {
    std::vector<ColliderHandle> out;
    btVector3 mn, mx;
    query.getAabb(pose, mn, mx);
    AabbCandidates cands;
    broadphase.aabbTest(mn, mx, cands);
    // A temporary object, not added to the world, which gives contactPairTest the object it needs
    // for the mesh case.
    btCollisionObject queryObj;
    queryObj.setCollisionShape(const_cast<btConvexShape*>(&query));
    queryObj.setWorldTransform(pose);
    for (const btCollisionObject* obj : cands.objects) {
        impl.forEachCollider(obj, [&](uint32_t index, const ColliderRec& c, const btTransform& xf) {
            if (!impl.colliderPasses(c, mask, triggers)) return;
            bool hit;
            if (c.desc.shape.type != ShapeType::TriangleMesh) {
                btGjkEpaSolver2::sResults r;
                auto* convex = static_cast<const btConvexShape*>(c.shape.get());
                // False when the cores, the shapes without their margins, intersect; that is an
                // overlap whatever `r` holds. The vector is just the first search direction.
                bool separated = btGjkEpaSolver2::Distance(&query, pose, convex, xf, btVector3(1, 0, 0), r);
                // The surfaces lie one margin outside each core, so they overlap when the gap
                // between cores is below the sum. A sphere of radius 0.5 against a shape with
                // margin 0.04 overlaps at a core gap under 0.54.
                hit = !separated || r.distance < query.getMargin() + convex->getMargin();
            } else {
                // Carries just this collider's shape and world pose, so a mesh is tested without
                // the rest of its object.
                btCollisionObject other;
                other.setCollisionShape(c.shape.get());
                other.setWorldTransform(xf);
                AnyContact cb;
                world.contactPairTest(&queryObj, &other, cb);
                hit = cb.hit;
            }
            if (hit) out.push_back(c.handle(index));
        });
    }
    // Ordered by collider index so that callers get the same order whatever the broadphase did.
    std::sort(out.begin(), out.end(), [](ColliderHandle a, ColliderHandle b) { return a.index < b.index; });
    return out;
}
}  // namespace

std::vector<ColliderHandle> PhysicsWorld::overlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                     const glm::quat& rotation, uint32_t mask,
                                                     QueryTriggers triggers) const {
    if (!finite(center, "box centre") || !finite(halfExtents, "box size") || !finite(rotation, "box rotation"))
        return {};
    // Negative extents are taken as their size, and zero ones get a small minimum so the box keeps
    // some volume.
    btBoxShape box(toBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
    impl_->refreshStaleAabbs();
    return overlapShape(*impl_, impl_->world, impl_->broadphase, box, toBt(center, glm::normalize(rotation)), mask,
                        triggers);
}

std::vector<ColliderHandle> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, uint32_t mask,
                                                        QueryTriggers triggers) const {
    if (!finite(center, "sphere centre") || !finite(radius, "sphere radius")) return {};
    // Zero and negative radii become a tiny probe here, whereas the casts reject them.
    btSphereShape sphere(std::max(radius, 1e-4f));
    impl_->refreshStaleAabbs();
    return overlapShape(*impl_, impl_->world, impl_->broadphase, sphere, toBt(center, glm::quat(1, 0, 0, 0)), mask,
                        triggers);
}

std::vector<ColliderHandle> PhysicsWorld::overlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius,
                                                         uint32_t mask, QueryTriggers triggers) const {
    if (!finite(p0, "capsule point") || !finite(p1, "capsule point") || !finite(radius, "capsule radius")) return {};
    glm::vec3 axis = p1 - p0;
    float len = glm::length(axis);
    glm::quat rot(1, 0, 0, 0);
    if (len > 1e-6f) rot = glm::rotation(glm::vec3(0, 1, 0), axis / len);
    // Bullet's height is the distance between the cap centres. For p0 = (0, 0, 0), p1 = (0, 2, 0)
    // and radius 0.5 it is 2, the centre is at y = 1 and the capsule spans y from -0.5 to 2.5.
    btCapsuleShape capsule(std::max(radius, 1e-4f), len);
    impl_->refreshStaleAabbs();
    return overlapShape(*impl_, impl_->world, impl_->broadphase, capsule, toBt((p0 + p1) * 0.5f, rot), mask, triggers);
}

glm::vec3 PhysicsWorld::closestPoint(ColliderHandle h, const glm::vec3& point) const {
    const ColliderRec* c = impl_->collider(h);
    // A handle that resolves to nothing, or a non-finite point, gives the input back, so the
    // caller cannot tell it from a point inside the collider.
    if (!c || !finite(point, "point")) return point;
    btTransform xf = impl_->colliderWorld(*c);
    // Meshes are answered from their bounds and not their triangles, so the result may lie off the
    // actual surface.
    if (c->desc.shape.type == ShapeType::TriangleMesh) return bounds(h).closestPoint(point);
    btGjkEpaSolver2::sResults r;
    btScalar d = btGjkEpaSolver2::SignedDistance(toBt(point), 0.0f, static_cast<const btConvexShape*>(c->shape.get()),
                                                 xf, r);
    // Inside or on the surface, the point is its own closest point.
    if (d <= 0.0f) return point;
    // Witness 0 is the one on the collider, already moved out by its margin to the real surface.
    return toGlm(r.witnesses[0]);
}

}  // namespace physics
