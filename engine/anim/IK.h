#pragma once

#include <optional>

#include "engine/core/Transform.h"
#include "engine/math/Types.h"

namespace engine::anim {

// Goal of a two-bone chain (root, mid, tip). Weights are clamped to 0..1; a non-finite target or
// hint leaves the chain as it is.
struct TwoBoneGoal {
    Vec3 targetPosition{0.0f};
    Quat targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float positionWeight = 1.0f;
    float rotationWeight = 0.0f;
    std::optional<Vec3> hint;  // bend direction; also picks the bend plane of a straight chain
    float hintWeight = 0.0f;
};

// Bends mid and turns root so that tip reaches the target (or points straight at it when out of
// reach), then turns the chain about the root-target line toward the hint. Chains with a
// zero-length bone are left unchanged.
void solveTwoBoneIK(Transform& root, Transform& mid, Transform& tip, const TwoBoneGoal& goal);

// Shortest rotation from a to b turned by at most maxDegrees (and scaled by weight 0..1).
Quat limitedFromTo(const Vec3& a, const Vec3& b, float weight, float maxDegrees = 180.0f);

float clamp01Finite(float v);

}  // namespace engine::anim
