/*
 * Blends colours and evaluates gradients. Gradient's setKeys, which the constructor also uses,
 * sorts both key lists, and evaluate depends on that order for its binary search. Colour and alpha
 * keys run through one template, and the alpha result then overwrites the alpha of the blended
 * colour.
 */
#include "engine/math/Color.h"

#include <algorithm>

#include "engine/math/Mathf.h"

namespace engine {

Color lerpUnclamped(Color a, Color b, float t) {
    return a + (b - a) * t;
}

Color lerp(Color a, Color b, float t) {
    return lerpUnclamped(a, b, math::clamp01(t));
}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode)
    : mode_(mode) {
    setKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    auto byTime = [](const auto& x, const auto& y) { return x.time < y.time; };
    // Stable, so keys with equal times keep the order given. Two inner keys at 0.5 make a hard
    // step: blending from below approaches the first, and t = 0.5 returns the last.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), byTime);
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), byTime);
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

namespace {
// Evaluates sorted keys with value(key) and mix(a, b, s); fallback when there are no keys.
template <class Key, class T, class Get, class Mix>
T evaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, T fallback, Get value, Mix mix) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return value(keys.front());
    if (t >= keys.back().time) return value(keys.back());
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& k) { return time < k.time; });
    auto prev = next - 1;
    if (prev->time == t) return value(*prev);
    if (mode == GradientMode::Fixed) return value(*next);
    // next is strictly later than t and prev is not, so the divisor is above zero. With keys at
    // 0.2 and 0.6, t = 0.3 gives s = 0.25.
    float s = (t - prev->time) / (next->time - prev->time);
    return mix(value(*prev), value(*next), s);
}
}  // namespace

Color Gradient::evaluate(float t) const {
    Color c = evaluateKeys(
        colorKeys_, t, mode_, Color::white, [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float s) { return lerpUnclamped(a, b, s); });
    c.a = evaluateKeys(
        alphaKeys_, t, mode_, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float s) { return math::lerpUnclamped(a, b, s); });
    return c;
}

}  // namespace engine
