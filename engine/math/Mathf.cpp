/*
 * Provides scalar helpers for clamping, wrapping, rounding and easing that build on each other.
 * The angle functions rest on repeat, which brings a value into one period; deltaAngle turns that
 * into the signed shortest turn that lerpAngle and moveTowardsAngle follow. No state is kept here,
 * so the caller of smoothDamp holds velocity between steps.
 */
#include "engine/math/Mathf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace engine::math {

float clamp(float value, float lo, float hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

int clamp(int value, int lo, int hi) {
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}

float clamp01(float value) {
    return clamp(value, 0.0f, 1.0f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float inverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return clamp01((value - a) / (b - a));
}

float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    // fmod is exact, so huge angles keep their remainder.
    float r = std::fmod(t, length);
    // fmod keeps the sign of t, so a negative remainder moves up one period: repeat(-30, 360) goes
    // from -30 to 330.
    if (r < 0.0f) r += length;
    // Rounding can land exactly on length for tiny negative t.
    if (r >= length) r = 0.0f;
    return clamp(r, 0.0f, length);
}

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // This forms a triangle wave: with length 3, t = 4 gives 3 - |4 - 3| = 2.
    return length - std::fabs(t - length);
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float wrap360(float degrees) {
    float r = repeat(degrees, 360.0f);
    return r == 0.0f ? 0.0f : r;  // no negative zero
}

float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}

float floatRemainder(float x, float y) {
    return std::fmod(x, y);
}

namespace {
template <class T>
T roundEven(T x) {
    if (!std::isfinite(x)) return x;
    T lower = std::floor(x);
    T frac = x - lower;  // exact for every finite float
    if (frac > T(0.5)) return lower + T(1);
    if (frac < T(0.5)) return lower;
    // A tie goes to the even neighbour: for -2.5 lower is -3, fmod gives -1, and the result is -2.
    return std::fmod(lower, T(2)) == T(0) ? lower : lower + T(1);
}
}  // namespace

float roundHalfEven(float x) {
    return roundEven(x);
}
double roundHalfEven(double x) {
    return roundEven(x);
}

int roundToInt(float x) {
    if (std::isnan(x)) return 0;
    // Double holds INT_MAX exactly, which float cannot, so both limits can be tested before a cast
    // that is undefined out of range.
    double r = roundEven(static_cast<double>(x));
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

bool approximately(float a, float b) {
    float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::epsilon() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Aiming at current + d keeps to the short way round: from 350 towards 10 by 5 gives 355, not
    // 345.
    return moveTowards(current, current + d, maxDelta);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) with a polynomial.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the remaining distance caps the speed. target is then moved to match, so
    // originalTarget is kept for the overshoot test.
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never pass the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

float sign(float x) {
    return x >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace engine::math
