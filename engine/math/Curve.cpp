/*
 * Evaluates a value that changes over time from keys sorted by time. The constructor and the
 * factories put every key through addKey, which keeps times finite, distinct and ascending.
 * evaluate relies on this for its binary search and for dividing by the key spacing.
 */
#include "engine/math/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

Curve::Curve(std::vector<Keyframe> keys) {
    keys_.reserve(keys.size());
    for (const Keyframe& k : keys) addKey(k);
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope becomes 0; addKey then drops the second key,
    // leaving a constant v0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float t0, float t1, float value) {
    return Curve({{t0, value}, {t1, value}});
}

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) {
    return Curve({{t0, v0}, {t1, v1}});
}

float Curve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, so dt rescales them. For
    // easeInOut(0, 0, 1, 10) at 0.25, h01 is 0.15625 and the result 1.5625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int Curve::addKey(const Keyframe& key) {
    // Infinite tangents are let through because evaluate treats them as a step.
    if (std::isnan(key.time) || std::isnan(key.value) || std::isnan(key.inTangent) ||
        std::isnan(key.outTangent) || std::isinf(key.time) || std::isinf(key.value))
        return -1;
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (at != keys_.end() && at->time == key.time) return -1;
    at = keys_.insert(at, key);
    return static_cast<int>(at - keys_.begin());
}

bool Curve::removeKey(std::size_t index) {
    if (index >= keys_.size()) return false;
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace engine
