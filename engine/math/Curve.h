#pragma once

// Keyframed animation curve: cubic Hermite between keys, end values held outside the key range.
#include <cstddef>
#include <span>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key
    float outTangent = 0.0f;  // slope leaving the key
};

class Curve {
public:
    Curve() = default;
    // Keys are sorted by time; a key whose time repeats an earlier one is dropped.
    explicit Curve(std::vector<Keyframe> keys);

    // Straight line from (t0, v0) to (t1, v1): both tangents are the slope.
    static Curve linear(float t0, float v0, float t1, float v1);
    // Flat at value between t0 and t1.
    static Curve constant(float t0, float t1, float value);
    // Flat tangents: v0 + (v1 - v0)(3s^2 - 2s^3).
    static Curve easeInOut(float t0, float v0, float t1, float v1);

    // Value at time. No keys gives 0, one key its value; before the first key and after the last the
    // end values hold. Between keys a and b with s = (t - a.time) / (b.time - a.time):
    // Hermite of a.value, a.outTangent, b.inTangent, b.value. A non-finite tangent on either side
    // holds a.value (a step).
    float evaluate(float time) const;

    std::span<const Keyframe> keys() const { return keys_; }
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const Keyframe& operator[](std::size_t i) const { return keys_[i]; }

    // Inserts key in time order and returns its index, or -1 when a key already has that time, a
    // field is NaN, or the time or value is infinite.
    int addKey(const Keyframe& key);
    int addKey(float time, float value) { return addKey(Keyframe{.time = time, .value = value}); }
    // Removes the key at index; false when out of range.
    bool removeKey(std::size_t index);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
