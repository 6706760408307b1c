/*
 * Builds, blends and reads rotations held as quaternions. angleAxis and fromToRotation normalise
 * their input and give identity when it is too short to have a direction. Blending relies on q and
 * -q being the same rotation: b is flipped when the dot product is negative, and slerpUnclamped
 * hands close pairs to lerpUnclamped. angle expects unit input, since it reads the dot product as
 * a cosine.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

namespace engine::quat {

namespace {
// Directions closer than this (1 - cos) count as parallel.
constexpr float kParallelEpsilon = 1e-6f;

Quat fromAxes(Vec3 right, Vec3 up, Vec3 forward) {
    // The axes become the matrix columns and must be unit length and mutually perpendicular for
    // the cast to give a rotation.
    return glm::quat_cast(glm::mat3(right, up, forward));
}

Quat negate(Quat q) {
    return Quat(-q.w, -q.x, -q.y, -q.z);
}
}  // namespace

Quat identity() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

Quat angleAxis(float angleDeg, Vec3 axis) {
    Vec3 n = vec::normalized(axis);
    if (n == vec::kZero) return identity();
    // A quaternion stores the cosine and sine of half the angle: 90 degrees about y gives w and y
    // of about 0.7071.
    float half = angleDeg * math::kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return Quat(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    Vec3 f = vec::normalized(from);
    Vec3 t = vec::normalized(to);
    if (f == vec::kZero || t == vec::kZero) return identity();
    float d = vec::dot(f, t);
    if (d >= 1.0f - kParallelEpsilon) return identity();
    if (d <= -1.0f + kParallelEpsilon) {
        Vec3 axis = vec::cross(f, vec::kRight);
        // When f lies along x the first cross product vanishes, so y is used instead.
        if (vec::sqrLength(axis) < 1e-6f) axis = vec::cross(f, vec::kUp);
        return angleAxis(180.0f, axis);
    }
    Vec3 c = vec::cross(f, t);
    // 1 + d and |c| are in the ratio of cosine to sine of the half angle, so normalising yields
    // the rotation without acos. Opposite directions are handled above because this quaternion
    // would shrink to nearly zero.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = vec::normalized(forward);
    if (f == vec::kZero) return identity();
    Vec3 u = vec::normalized(up);
    Vec3 r = vec::cross(u, f);
    // |r| is the sine of the angle between up and forward.
    if (vec::sqrLength(r) < kParallelEpsilon * kParallelEpsilon * 4.0f)
        return fromToRotation(vec::kForward, f);
    r = glm::normalize(r);
    // The given up need not be perpendicular to forward, so the final up axis is recomputed from f
    // and r.
    return normalizeSafe(fromAxes(r, vec::cross(f, r), f));
}

Quat euler(float x, float y, float z) {
    return angleAxis(y, vec::kUp) * angleAxis(x, vec::kRight) * angleAxis(z, vec::kForward);
}

Quat euler(Vec3 degrees) {
    return euler(degrees.x, degrees.y, degrees.z);
}

Vec3 eulerAngles(Quat q) {
    q = normalizeSafe(q);
    // Rotation matrix entries m_row,col in double.
    double w = q.w, x = q.x, y = q.y, z = q.z;
    double mxx = 1.0 - 2.0 * (y * y + z * z);
    double mxz = 2.0 * (x * z + w * y);
    double myx = 2.0 * (x * y + w * z);
    double myy = 1.0 - 2.0 * (x * x + z * z);
    double myz = 2.0 * (y * z - w * x);
    double mzx = 2.0 * (x * z - w * y);
    double mzz = 1.0 - 2.0 * (x * x + y * y);

    constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
    // myz is -sin(x); rounding can push it slightly past 1, where asin would give NaN.
    double ex = std::asin(std::clamp(-myz, -1.0, 1.0));
    double ey;
    double ez;
    if (std::fabs(myz) > 1.0 - 1e-6) {
        // Gimbal lock: only y + z (or y - z) is defined; put it all in y.
        ez = 0.0;
        // With cos(x) near 0, both arguments of each atan2 below would vanish. With z set to 0,
        // mzx is -sin(y) and mxx is cos(y).
        ey = std::atan2(-mzx, mxx);
    } else {
        ey = std::atan2(mxz, mzz);
        ez = std::atan2(myx, myy);
    }
    return {math::wrap360(static_cast<float>(ex * kRadToDeg)),
            math::wrap360(static_cast<float>(ey * kRadToDeg)),
            math::wrap360(static_cast<float>(ez * kRadToDeg))};
}

Quat slerpUnclamped(Quat a, Quat b, float t) {
    float c = dot(a, b);
    if (c < 0.0f) {
        b = negate(b);
        c = -c;
    }
    // For nearly equal rotations sin(theta) approaches 0, and dividing by it would lose precision.
    if (c > 0.9995f) return lerpUnclamped(a, b, t);
    float theta = std::acos(std::min(c, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return normalizeSafe(
        Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z));
}

Quat slerp(Quat a, Quat b, float t) {
    return slerpUnclamped(a, b, math::clamp01(t));
}

Quat lerpUnclamped(Quat a, Quat b, float t) {
    if (dot(a, b) < 0.0f) b = negate(b);
    float s = 1.0f - t;
    return normalizeSafe(Quat(s * a.w + t * b.w, s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z));
}

Quat lerp(Quat a, Quat b, float t) {
    return lerpUnclamped(a, b, math::clamp01(t));
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    float total = angle(from, to);
    // angle reports 0 for gaps under about 0.16 degrees, so those snap to the goal; this also
    // avoids dividing by zero.
    if (total == 0.0f) return to;
    return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / total));
}

float angle(Quat a, Quat b) {
    float d = std::fabs(dot(a, b));
    if (d > 0.999999f) return 0.0f;
    // The dot product is the cosine of half the turn, hence the factor 2.
    return 2.0f * std::acos(std::min(d, 1.0f)) * math::kRad2Deg;
}

float dot(Quat a, Quat b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quat inverse(Quat q) {
    float n = dot(q, q);
    if (!(n > 0.0f)) return identity();
    return Quat(q.w / n, -q.x / n, -q.y / n, -q.z / n);
}

Quat normalizeSafe(Quat q) {
    float len = std::sqrt(dot(q, q));
    if (!std::isfinite(len) || len < 1e-6f) return identity();
    return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Vec3 rotate(Quat q, Vec3 v) {
    return q * v;
}

Vec3 right(Quat q) {
    return q * vec::kRight;
}
Vec3 up(Quat q) {
    return q * vec::kUp;
}
Vec3 forward(Quat q) {
    return q * vec::kForward;
}

bool approxEqual(Quat a, Quat b, float toleranceDeg) {
    a = normalizeSafe(a);
    b = normalizeSafe(b);
    double d = std::fabs(double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
    // Worked out here because angle has a cutoff of about 0.16 degrees, coarser than the default
    // tolerance.
    return 2.0 * std::acos(std::min(d, 1.0)) * 180.0 / 3.14159265358979323846 <= toleranceDeg;
}

}  // namespace engine::quat
