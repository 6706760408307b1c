#pragma once

// Seedable random source. Each world owns one; there is no global instance. The generator is
// std::mt19937_64 and every mapping from its output is written out here, so a seed reproduces the
// same sequence with any standard library.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <ranges>

#include "engine/math/Types.h"

namespace engine {

class Random {
public:
    static constexpr std::uint64_t kDefaultSeed = 5489u;

    explicit Random(std::uint64_t seed = kDefaultSeed) : engine_(seed) {}

    void setSeed(std::uint64_t seed) { engine_.seed(seed); }

    // Integer in [a, b); a when b <= a.
    int range(int a, int b);
    // Float in [a, b] (either order).
    float range(float a, float b);
    // Float in [0, 1].
    float value();
    // Index in [0, count); 0 when count is 0.
    std::size_t index(std::size_t count);

    // Pointer to a uniformly chosen element, nullptr when items is empty.
    template <std::ranges::random_access_range R>
    requires std::ranges::sized_range<R>
    auto choice(R&& items) -> decltype(std::addressof(*std::ranges::begin(items))) {
        auto n = static_cast<std::size_t>(std::ranges::size(items));
        if (n == 0) return nullptr;
        return std::addressof(std::ranges::begin(items)[static_cast<std::ptrdiff_t>(index(n))]);
    }

    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();
    Vec3 onUnitSphere();
    // Uniformly distributed rotation.
    Quat rotation();

private:
    // Uniform in [0, bound) by rejection, bound > 0.
    std::uint64_t below(std::uint64_t bound);
    // Uniform in [-1, 1].
    float signedUnit();

    std::mt19937_64 engine_;
};

}  // namespace engine
