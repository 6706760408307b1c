/*
 * Adjusts an animated pose by weighted constraints. RigBuilder runs its rigs in order, each Rig
 * passes its clamped weight to the active constraints below it, and a solving constraint
 * multiplies that by its own weight and writes world transforms directly. Later constraints see
 * what earlier ones wrote, so order affects the result. The source-driven constraints share
 * liveSources, which drops dead or zero-weight entries and scales down excess weight, and they
 * blend the outcome with the pose found on the object.
 */
#include "engine/anim/Rigging.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/IK.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace engine::anim {

namespace {

Transform* tf(const Ref<GameObject>& r) {
    GameObject* go = r.get();
    return go ? &go->transform() : nullptr;
}

struct Live {
    Transform* t;
    float w;
    // Position in the original list, kept because dropped sources would otherwise shift the match
    // with offsets_.
    size_t index;
};

// Sources with a live object and positive weight; weights normalised when their sum exceeds 1.
std::vector<Live> liveSources(const std::vector<WeightedSource>& sources, float& sum) {
    std::vector<Live> out;
    sum = 0.0f;
    for (size_t i = 0; i < sources.size(); ++i) {
        float w = clamp01Finite(sources[i].weight);
        Transform* t = tf(sources[i].object);
        if (!t || w <= 0.0f) continue;
        out.push_back({t, w, i});
        sum += w;
    }
    // Weights 1 and 1 become 0.5 each with sum 1, while 0.3 and 0.2 stay as they are with sum 0.5,
    // leaving half for the animated pose.
    if (sum > 1.0f) {
        for (Live& l : out) l.w /= sum;
        sum = 1.0f;
    }
    return out;
}

// A quaternion and its negative are the same rotation, so q is flipped to the side of ref before
// adding; otherwise similar rotations could cancel. The sum is not unit length in general, and the
// caller must normalise it.
Quat accumulate(Quat acc, Quat q, float w, Quat ref) {
    if (glm::dot(q, ref) < 0.0f) q = -q;
    return acc + q * w;
}

}  // namespace

void MultiParentConstraint::solve(float rigWeight) {
    Transform* obj = tf(constrainedObject);
    const float w = clamp01Finite(weight) * clamp01Finite(rigWeight);
    if (!obj || w <= 0.0f) return;
    // Offsets are captured on the first solve with positive weight, and again after resetOffsets()
    // or when the number of sources changes. Swapping one source for another at the same count
    // keeps the old offset.
    if (offsets_.size() != sources.size()) {
        offsets_.assign(sources.size(), {});
        if (maintainOffset)
            for (size_t i = 0; i < sources.size(); ++i)
                if (Transform* s = tf(sources[i].object)) {
                    // Stored in the source's rotated frame, without its scale, so the object
                    // swings around the source as the source turns.
                    Quat inv = quat::inverse(s->rotation());
                    offsets_[i] = {inv * (obj->position() - s->position()), inv * obj->rotation()};
                }
    }
    float sum = 0.0f;
    std::vector<Live> live = liveSources(sources, sum);
    if (live.empty()) return;
    const Vec3 p0 = obj->position();
    const Quat r0 = obj->rotation();
    // The share not claimed by sources stays with the current pose. With the object at x = 0 and
    // one source at x = 4 of weight 0.25 and no offset, p is 1, and w = 0.5 then moves the object
    // to 0.5.
    Vec3 p = p0 * (1.0f - sum);
    Quat r = r0 * (1.0f - sum);
    for (const Live& l : live) {
        const Offset& o = offsets_[l.index];
        const Quat sr = l.t->rotation();
        p += (l.t->position() + sr * o.position) * l.w;
        r = accumulate(r, sr * o.rotation, l.w, r0);
    }
    r = quat::normalizeSafe(r);
    if (constrainPosition) obj->setPosition(glm::mix(p0, p, w));
    if (constrainRotation) obj->setRotation(quat::slerp(r0, r, w));
}

void MultiRotationConstraint::solve(float rigWeight) {
    Transform* obj = tf(constrainedObject);
    const float w = clamp01Finite(weight) * clamp01Finite(rigWeight);
    if (!obj || w <= 0.0f) return;
    if (offsets_.size() != sources.size()) {
        offsets_.assign(sources.size(), quat::identity());
        if (maintainOffset)
            for (size_t i = 0; i < sources.size(); ++i)
                if (Transform* s = tf(sources[i].object))
                    offsets_[i] = quat::inverse(s->rotation()) * obj->rotation();
    }
    float sum = 0.0f;
    std::vector<Live> live = liveSources(sources, sum);
    if (live.empty()) return;
    const Quat r0 = obj->rotation();
    Quat r = r0 * (1.0f - sum);
    for (const Live& l : live) r = accumulate(r, l.t->rotation() * offsets_[l.index], l.w, r0);
    // Multiplying on the right applies the Euler offset about the object's own axes, and doing so
    // before the slerp fades it with w.
    r = quat::normalizeSafe(r) * quat::euler(offset);
    obj->setRotation(quat::slerp(r0, r, w));
}

void TwoBoneIKConstraint::solve(float rigWeight) {
    Transform *a = tf(root), *b = tf(mid), *c = tf(tip), *t = tf(target);
    const float w = clamp01Finite(weight) * clamp01Finite(rigWeight);
    if (!a || !b || !c || !t || w <= 0.0f) return;
    Transform* h = tf(hint);
    TwoBoneGoal goal{.targetPosition = t->position(),
                     .targetRotation = t->rotation(),
                     .positionWeight = w * clamp01Finite(targetPositionWeight),
                     .rotationWeight = w * clamp01Finite(targetRotationWeight),
                     .hintWeight = h ? w * clamp01Finite(hintWeight) : 0.0f};
    // The hint is passed even at weight 0, since the solver also uses it to choose the bend plane
    // of a straight chain.
    if (h) goal.hint = h->position();
    solveTwoBoneIK(*a, *b, *c, goal);
}

void MultiAimConstraint::solve(float rigWeight) {
    Transform* obj = tf(constrainedObject);
    const float w = clamp01Finite(weight) * clamp01Finite(rigWeight);
    if (!obj || w <= 0.0f) return;
    float sum = 0.0f;
    std::vector<Live> live = liveSources(sources, sum);
    if (live.empty() || sum <= 0.0f) return;
    Vec3 target(0.0f);
    // Dividing by sum gives a true average point, so low weights do not pull it toward the world
    // origin. The sum then scales the turn: weights 0.2 and 0.2 aim 40 percent of the way to the
    // midpoint.
    for (const Live& l : live) target += l.t->position() * (l.w / sum);
    const Quat r0 = obj->rotation();
    const Vec3 aimWorld = quat::rotate(r0, aimAxis);
    const Vec3 toTarget = target - obj->position();
    if (glm::dot(toTarget, toTarget) < 1e-10f || glm::dot(aimWorld, aimWorld) < 1e-10f) return;
    // The limit is one cone around the animated aim, not two separate bounds: -30 and 60 allow 60
    // degrees in whichever direction the target lies.
    const float limit = std::max(std::abs(minLimit), std::abs(maxLimit));
    Quat r = limitedFromTo(aimWorld, toTarget, sum, limit) * r0;
    if (useWorldUp) {
        // Twist about the aim direction so the up axis leans toward world up.
        Vec3 aim = glm::normalize(quat::rotate(r, aimAxis));
        Vec3 up = quat::rotate(r, upAxis);
        Vec3 upP = up - aim * glm::dot(up, aim);
        Vec3 wantP = worldUp - aim * glm::dot(worldUp, aim);
        // When the aim runs parallel to either up vector, that projection vanishes and no twist
        // can be found, so the step is skipped.
        if (glm::dot(upP, upP) > 1e-8f && glm::dot(wantP, wantP) > 1e-8f)
            r = quat::fromToRotation(upP, wantP) * r;
    }
    r = quat::normalizeSafe(r * quat::euler(offset));
    obj->setRotation(quat::slerp(r0, r, w));
}

void Rig::solve() {
    const float w = clamp01Finite(weight);
    if (w <= 0.0f) return;
    for (RigConstraint* c : getComponentsInChildren<RigConstraint>())
        if (c->isActiveAndEnabled()) c->solve(w);
}

void RigBuilder::solve() {
    // An empty list means search the subtree; a list with only dead or inactive entries solves
    // nothing.
    if (rigs.empty()) {
        for (Rig* r : getComponentsInChildren<Rig>())
            if (r->isActiveAndEnabled()) r->solve();
        return;
    }
    for (const Ref<GameObject>& ref : rigs)
        if (GameObject* go = ref.get())
            if (Rig* r = go->getComponent<Rig>(); r && r->isActiveAndEnabled()) r->solve();
}

// The ranges given here are field settings only; the solve methods clamp the weights themselves.
// Captured offsets_ are runtime state and are not registered.
void registerRigging(TypeRegistry& reg) {
    reg.record<WeightedSource>("WeightedSource")
        .field("object", &WeightedSource::object)
        .field("weight", &WeightedSource::weight);
    reg.add<RigConstraint>("RigConstraint", "Garupa.Anim.RigConstraint")
        .field("weight", &RigConstraint::weight, {.min = 0, .max = 1});
    reg.add<MultiParentConstraint>("MultiParentConstraint", "Garupa.Anim.MultiParentConstraint")
        .base<RigConstraint>()
        .field("constrainedObject", &MultiParentConstraint::constrainedObject)
        .field("sources", &MultiParentConstraint::sources)
        .field("maintainOffset", &MultiParentConstraint::maintainOffset)
        .field("constrainPosition", &MultiParentConstraint::constrainPosition)
        .field("constrainRotation", &MultiParentConstraint::constrainRotation);
    reg.add<MultiRotationConstraint>("MultiRotationConstraint", "Garupa.Anim.MultiRotationConstraint")
        .base<RigConstraint>()
        .field("constrainedObject", &MultiRotationConstraint::constrainedObject)
        .field("sources", &MultiRotationConstraint::sources)
        .field("maintainOffset", &MultiRotationConstraint::maintainOffset)
        .field("offset", &MultiRotationConstraint::offset);
    reg.add<TwoBoneIKConstraint>("TwoBoneIKConstraint", "Garupa.Anim.TwoBoneIKConstraint")
        .base<RigConstraint>()
        .field("root", &TwoBoneIKConstraint::root)
        .field("mid", &TwoBoneIKConstraint::mid)
        .field("tip", &TwoBoneIKConstraint::tip)
        .field("target", &TwoBoneIKConstraint::target)
        .field("hint", &TwoBoneIKConstraint::hint)
        .field("targetPositionWeight", &TwoBoneIKConstraint::targetPositionWeight, {.min = 0, .max = 1})
        .field("targetRotationWeight", &TwoBoneIKConstraint::targetRotationWeight, {.min = 0, .max = 1})
        .field("hintWeight", &TwoBoneIKConstraint::hintWeight, {.min = 0, .max = 1});
    reg.add<MultiAimConstraint>("MultiAimConstraint", "Garupa.Anim.MultiAimConstraint")
        .base<RigConstraint>()
        .field("constrainedObject", &MultiAimConstraint::constrainedObject)
        .field("sources", &MultiAimConstraint::sources)
        .field("aimAxis", &MultiAimConstraint::aimAxis)
        .field("upAxis", &MultiAimConstraint::upAxis)
        .field("useWorldUp", &MultiAimConstraint::useWorldUp)
        .field("worldUp", &MultiAimConstraint::worldUp)
        .field("offset", &MultiAimConstraint::offset)
        .field("minLimit", &MultiAimConstraint::minLimit)
        .field("maxLimit", &MultiAimConstraint::maxLimit);
    reg.add<TwistChainConstraint>("TwistChainConstraint", "Garupa.Anim.TwistChainConstraint")
        .base<RigConstraint>()
        .field("root", &TwistChainConstraint::root)
        .field("tip", &TwistChainConstraint::tip)
        .field("rootTarget", &TwistChainConstraint::rootTarget)
        .field("tipTarget", &TwistChainConstraint::tipTarget);
    reg.add<Rig>("Rig", "Garupa.Anim.Rig").field("weight", &Rig::weight, {.min = 0, .max = 1});
    reg.add<RigBuilder>("RigBuilder", "Garupa.Anim.RigBuilder").field("rigs", &RigBuilder::rigs);
}

}  // namespace engine::anim
