/*
 * Implements vector arithmetic for two and three components. Normalising, angles, stepping and
 * length limiting each have one template behind the Vec2 and Vec3 overloads, so a change there
 * affects both. Functions that divide by a length first test for a zero or tiny one and return a
 * fallback.
 */
#include "engine/math/Vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine::vec {

namespace {
constexpr float kNormalizeEpsilon = 1e-5f;

template <glm::length_t N>
using V = glm::vec<N, float, glm::defaultp>;

template <glm::length_t N>
V<N> normalizedT(V<N> v) {
    float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : V<N>(0.0f);
}

template <glm::length_t N>
float angleT(V<N> from, V<N> to) {
    // Products in double so tiny vectors do not underflow.
    using D = glm::vec<N, double, glm::defaultp>;
    D f(from), t(to);
    double denom = std::sqrt(glm::dot(f, f) * glm::dot(t, t));
    if (denom < 1e-15) return 0.0f;
    // Rounding can push the ratio just past 1, where acos would give NaN.
    double c = std::clamp(glm::dot(f, t) / denom, -1.0, 1.0);
    return static_cast<float>(std::acos(c)) * math::kRad2Deg;
}

template <glm::length_t N>
V<N> moveTowardsT(V<N> current, V<N> target, float maxDistance) {
    V<N> d = target - current;
    float sqr = glm::dot(d, d);
    // Squaring loses the sign of maxDistance, so it is tested separately; a negative step moves
    // away from target. Equal points return here, before the division by their zero distance.
    if (sqr == 0.0f || (maxDistance >= 0.0f && sqr <= maxDistance * maxDistance)) return target;
    // From (0, 0) towards (3, 4) by 2, d has length 5 and the step is (1.2, 1.6).
    return current + d / std::sqrt(sqr) * maxDistance;
}

template <glm::length_t N>
V<N> clampMagnitudeT(V<N> v, float maxLength) {
    // Comparing squares avoids a square root when v is already short enough.
    if (glm::dot(v, v) > maxLength * maxLength) return normalizedT<N>(v) * maxLength;
    return v;
}
}  // namespace

Vec2 normalized(Vec2 v) {
    return normalizedT<2>(v);
}
Vec3 normalized(Vec3 v) {
    return normalizedT<3>(v);
}

float length(Vec2 v) {
    return glm::length(v);
}
float length(Vec3 v) {
    return glm::length(v);
}
float sqrLength(Vec2 v) {
    return glm::dot(v, v);
}
float sqrLength(Vec3 v) {
    return glm::dot(v, v);
}
float distance(Vec2 a, Vec2 b) {
    return glm::length(a - b);
}
float distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float angle(Vec2 from, Vec2 to) {
    return angleT<2>(from, to);
}
float angle(Vec3 from, Vec3 to) {
    return angleT<3>(from, to);
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    // math::sign gives 1 for zero, so opposite directions yield 180 rather than 0. From forward to
    // right about up gives +90.
    return angle(from, to) * math::sign(dot(axis, cross(from, to)));
}

float signedAngle(Vec2 from, Vec2 to) {
    return angle(from, to) * math::sign(from.x * to.y - from.y * to.x);
}

Vec3 project(Vec3 v, Vec3 onNormal) {
    float sqr = dot(onNormal, onNormal);
    if (sqr < FLT_MIN) return kZero;
    // Dividing by the squared length means onNormal need not be unit length: (3, 4, 0) projected
    // on (2, 0, 0) gives 2 * 6 / 4 = 3 in x.
    return onNormal * (dot(v, onNormal) / sqr);
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) {
    float sqr = dot(planeNormal, planeNormal);
    if (sqr < FLT_MIN) return v;
    return v - planeNormal * (dot(v, planeNormal) / sqr);
}

Vec3 reflect(Vec3 direction, Vec3 normal) {
    // Removing the normal part twice flips it: (1, -1, 0) off +y becomes (1, 1, 0).
    return direction - 2.0f * dot(normal, direction) * normal;
}

Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance) {
    return moveTowardsT<2>(current, target, maxDistance);
}
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    return moveTowardsT<3>(current, target, maxDistance);
}

Vec2 clampMagnitude(Vec2 v, float maxLength) {
    return clampMagnitudeT<2>(v, maxLength);
}
Vec3 clampMagnitude(Vec3 v, float maxLength) {
    return clampMagnitudeT<3>(v, maxLength);
}

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return lerpUnclamped(a, b, math::clamp01(t));
}
Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return lerpUnclamped(a, b, math::clamp01(t));
}
Vec2 lerpUnclamped(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

bool approxEqual(Vec2 a, Vec2 b) {
    // The limit is squared, so points closer than 1e-5 match; a NaN component makes the result
    // false.
    return sqrLength(a - b) < 1e-10f;
}
bool approxEqual(Vec3 a, Vec3 b) {
    return sqrLength(a - b) < 1e-10f;
}

Vec3 scale(Vec3 a, Vec3 b) {
    return a * b;
}

bool isFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace engine::vec
