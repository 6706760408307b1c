/*
 * Turns the 64-bit output of one seeded engine into integers, floats, points and rotations. Whole
 * numbers go through below and floats through value, and both advance the shared engine. Adding or
 * reordering calls therefore changes the later results for a given seed, and the rejection loops
 * use a varying number of draws.
 */
#include "engine/math/Random.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {
constexpr double kUnit24 = 1.0 / 16777215.0;  // 2^24 - 1 steps cover [0, 1] inclusive
}

// If draws ran from 0 to 15 and bound were 6, limit would be 12 and draws of 12 to 15 would be
// repeated. bound must not be 0, as it is a divisor.
std::uint64_t Random::below(std::uint64_t bound) {
    // Reject the top partial block so every value is equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t x;
    do {
        x = engine_();
    } while (x >= limit);
    return x % bound;
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    // The difference can exceed the int range, so it is taken in 64 bits.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(below(span)));
}

float Random::value() {
    return static_cast<float>(static_cast<double>(engine_() >> 40) * kUnit24);
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

std::size_t Random::index(std::size_t count) {
    if (count == 0) return 0;
    return static_cast<std::size_t>(below(count));
}

float Random::signedUnit() {
    return value() * 2.0f - 1.0f;
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p{signedUnit(), signedUnit(), signedUnit()};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p{signedUnit(), signedUnit()};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float sqr = glm::dot(p, p);
        // Very short vectors are redrawn because scaling them up would magnify rounding.
        if (sqr > 1e-4f) return p / std::sqrt(sqr);
    }
}

Quat Random::rotation() {
    // Uniform over the 3-sphere from three uniforms.
    float u1 = value();
    float u2 = value() * 2.0f * math::kPi;
    float u3 = value() * 2.0f * math::kPi;
    // The squares of a and b add up to 1, so the result has unit length without normalising.
    float a = std::sqrt(1.0f - u1);
    float b = std::sqrt(u1);
    return Quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3));
}

}  // namespace engine
