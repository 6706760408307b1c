/*
 * Turns one frame's riding values into gear, engine pitch and volume, wheel turn and tyre slip.
 * Nothing is stored here: the caller keeps pitch and volume and passes them back in each frame.
 * The gear from selectGear goes into bandFraction, whose fraction is the band that enginePitch
 * follows.
 */
#include "game/bike/BikeEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace game::bike::dyn {

namespace {
constexpr float kDeg = 57.29578f;
}

int selectGear(float speedKmh, std::span<const int> thresholds) {
    int gear = 1;
    for (std::size_t i = 0; i < thresholds.size() && speedKmh > static_cast<float>(thresholds[i]); ++i)
        gear = static_cast<int>(i) + 1;
    return gear;
}

float bandFraction(float speed, int gear, std::span<const int> thresholds, float maxSpeed) {
    const int n = static_cast<int>(thresholds.size());
    if (gear == n || n == 0) return maxSpeed > 0.0f ? engine::math::clamp01(speed / maxSpeed) : 0.0f;
    // Index gear is the first threshold not yet passed. With {20, 40, 60}, 12.5 m/s is 45 km/h and
    // gear 2, so the fraction is 45 / 60 = 0.75.
    const float next = static_cast<float>(thresholds[static_cast<std::size_t>(std::clamp(gear, 0, n - 1))]);
    return next > 0.0f ? engine::math::clamp01(speed * kMsToKmh / next) : 0.0f;
}

float enginePitch(float pitch, const PitchInputs& in) {
    if (!in.grounded) return pitch;
    if (in.accelerating && in.speed < 5.0f && in.standingRev) {
        pitch = engine::math::moveTowards(pitch, in.maxPitch, in.dt);
        // With maxPitch 2, passing 1.95 drops the pitch by 0.2, and the climb of 1 per second
        // starts again.
        if (pitch > in.maxPitch - 0.05f) pitch -= 0.2f;
        return pitch;
    }
    return engine::math::moveTowards(pitch, in.minPitch + (in.maxPitch - in.minPitch) * in.band, 3.0f * in.dt);
}

float engineVolume(float volume, bool throttleOrReverse) {
    return engine::math::moveTowards(volume, throttleOrReverse ? 1.0f : 0.5f, 0.01f);
}

float wheelTurn(float vz, float radius, float dt) {
    return radius > 0.0f ? vz / radius * dt * kDeg : 0.0f;
}

Slips wheelSlips(const SlipInputs& in) {
    Slips s;
    if (in.brake) {
        s.forwardFront = s.forwardRear = 1.0f;
    } else if (in.handBrake || in.burnout) {
        s.forwardRear = 1.0f;
    }
    const auto side = [&](float v) {
        return std::fabs(v) < 0.01f || !(in.maxSpeed > 0.0f) ? 0.0f : v / in.maxSpeed;
    };
    s.sideFront = side(in.sideSpeedFront);
    s.sideRear = side(in.sideSpeedRear);
    // In the air the forward and side slips are still returned, but both totals stay 0.
    if (!in.grounded) return s;
    if (in.speed >= 1.0f) {
        s.totalFront = std::fabs((s.forwardFront + s.sideFront) / 2.0f);
        s.totalRear = std::fabs((s.forwardRear + s.sideRear) / 2.0f);
    } else if (in.burnout) {
        s.totalRear = std::fabs((s.forwardRear + s.sideRear) / 2.0f);
    }
    return s;
}

}  // namespace game::bike::dyn
