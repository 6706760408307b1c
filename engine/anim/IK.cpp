/*
 * Solves a root, mid and tip chain analytically in world space. Joint angles come from the
 * triangle of the two bone lengths and the distance to the target: mid is bent first, root then
 * swings the tip toward the target, an optional hint spins the chain about that line, and the
 * tip's own rotation comes last. Positions are read again after each turn, so the transforms must
 * be parented root to mid to tip. A separate helper gives a weighted, capped turn between two
 * directions.
 */
#include "engine/anim/IK.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Quaternion.h"

namespace engine::anim {

namespace {

constexpr float kEps = 1e-5f;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Law of cosines for the angle facing the opposite side; the other two sides must be above zero.
// Sides 0.42 and 0.42 with opposite 0.42 give 60 degrees, and an opposite of 1.0 clamps to 180, a
// straight joint.
float triangleAngle(float opposite, float side1, float side2) {
    float c = (side1 * side1 + side2 * side2 - opposite * opposite) / (2.0f * side1 * side2);
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

}  // namespace

float clamp01Finite(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

Quat limitedFromTo(const Vec3& a, const Vec3& b, float weight, float maxDegrees) {
    weight = clamp01Finite(weight);
    if (weight <= 0.0f || !finite(a) || !finite(b)) return quat::identity();
    Quat full = quat::fromToRotation(a, b);
    float ang = quat::angle(quat::identity(), full);
    float limit = std::max(0.0f, maxDegrees);
    // A 90 degree turn with a limit of 45 gives f = 0.5, and weight 0.5 then leaves 22.5 degrees.
    float f = ang > limit && ang > 1e-6f ? limit / ang : 1.0f;
    return quat::slerp(quat::identity(), full, f * weight);
}

void solveTwoBoneIK(Transform& root, Transform& mid, Transform& tip, const TwoBoneGoal& goal) {
    const float posW = clamp01Finite(goal.positionWeight);
    const float rotW = clamp01Finite(goal.rotationWeight);
    const float hintW = clamp01Finite(goal.hintWeight);
    if (!finite(goal.targetPosition)) return;
    if (goal.hint && !finite(*goal.hint)) return;

    const Vec3 a = root.position();
    const Vec3 b = mid.position();
    const Vec3 c = tip.position();
    const Vec3 ab = b - a, bc = c - b, ac = c - a;
    const float abLen = glm::length(ab), bcLen = glm::length(bc);
    if (abLen < kEps || bcLen < kEps) return;

    if (posW > 0.0f) {
        const Vec3 t = c + (goal.targetPosition - c) * posW;
        const Vec3 at = t - a;
        const float atLen = glm::length(at);
        const float oldAngle = triangleAngle(glm::length(ac), abLen, bcLen);
        const float newAngle = triangleAngle(atLen, abLen, bcLen);
        // A straight chain has no bend plane of its own, so the axis falls back to the hint, the
        // target direction, then world y and x. Normalising a zero vector would give NaN.
        Vec3 axis = glm::cross(ab, bc);
        if (glm::dot(axis, axis) < kEps * kEps && goal.hint) axis = glm::cross(*goal.hint - a, bc);
        if (glm::dot(axis, axis) < kEps * kEps) axis = glm::cross(at, bc);
        if (glm::dot(axis, axis) < kEps * kEps) axis = glm::cross(ab, Vec3(0.0f, 1.0f, 0.0f));
        if (glm::dot(axis, axis) < kEps * kEps) axis = glm::cross(ab, Vec3(1.0f, 0.0f, 0.0f));
        axis = glm::normalize(axis);
        // Opening the mid joint from oldAngle to newAngle: rotate mid about the bend axis.
        const float half = 0.5f * (oldAngle - newAngle);
        Quat delta(std::cos(half), axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half));
        mid.setRotation(quat::normalizeSafe(delta * mid.rotation()));

        const Vec3 ac2 = tip.position() - a;
        if (atLen > kEps && glm::dot(ac2, ac2) > kEps * kEps)
            root.setRotation(quat::normalizeSafe(quat::fromToRotation(ac2, at) * root.rotation()));

        if (goal.hint && hintW > 0.0f) {
            const Vec3 ac3 = tip.position() - a;
            const float acSq = glm::dot(ac3, ac3);
            if (acSq > kEps * kEps) {
                const Vec3 n = ac3 / std::sqrt(acSq);
                const Vec3 ab3 = mid.position() - a;
                const Vec3 ah = *goal.hint - a;
                const Vec3 abProj = ab3 - n * glm::dot(ab3, n);
                const Vec3 ahProj = ah - n * glm::dot(ah, n);
                const float reach = abLen + bcLen;
                // Near full extension the mid joint lies almost on the root-tip line and its
                // direction is mostly noise, so the hint acts only when mid is off that line by
                // about 3 percent of the reach.
                if (glm::dot(abProj, abProj) > reach * reach * 0.001f &&
                    glm::dot(ahProj, ahProj) > kEps * kEps) {
                    Quat h = quat::slerp(quat::identity(), quat::fromToRotation(abProj, ahProj), hintW);
                    root.setRotation(quat::normalizeSafe(h * root.rotation()));
                }
            }
        }
    }
    // Comes last because turning root and mid also turns the tip.
    if (rotW > 0.0f)
        tip.setRotation(quat::slerp(tip.rotation(), quat::normalizeSafe(goal.targetRotation), rotW));
}

}  // namespace engine::anim
