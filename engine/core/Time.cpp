/*
 * Sanitises two clock settings: a non-finite step leaves the old one, a non-finite scale stops
 * game time.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Time::setFixedDeltaTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    fixedDeltaTime = std::clamp(seconds, 0.001f, 0.333f);
}

void Time::setTimeScale(float scale) { timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f; }

}  // namespace engine
