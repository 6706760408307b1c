/*
 * Computes steering, suspension, drive, tyre and gear values from plain arguments and keeps no
 * state between calls. What must last from one step to the next, such as the previous compression,
 * the skid amount or the gear, is passed in by the caller. Functions that divide by step,
 * wheelRadius or maxSpeed need these above zero.
 */
#include "game/cars/CarDynamics.h"

#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace game::cars::dyn {

float deltaAngle(float a, float b) {
    float d = b - a;
    // From 350 to 10, d is -340; the floor is -1, so d becomes 20. Exactly 180 stays positive.
    d -= 360.0f * std::floor(d / 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float wrap360(float degrees) {
    return engine::math::wrap360(degrees);
}

float clampSigned(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

float clampUnit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

Ackermann ackermann(float steer, float wheelBase, float rearTrack, float maxTurnAngle) {
    steer = clampSigned(steer);
    if (steer == 0.0f) return {};
    // R is the turning radius at full lock, measured to the middle of the track. With wheelbase
    // 2.5, track 1.5 and 30 degrees, R is about 4.33, the outer wheel gets 26.2 degrees and the
    // inner 34.9. The steer input then scales both and gives them their sign.
    const float R = wheelBase / std::tan(maxTurnAngle * kDegToRad);
    const float h = rearTrack * 0.5f;
    const float outer = std::atan(wheelBase / (R + h)) * kRadToDeg * steer;
    const float inner = std::atan(wheelBase / (R - h)) * kRadToDeg * steer;
    // Turning right, the left wheel runs on the outside.
    return steer > 0.0f ? Ackermann{outer, inner} : Ackermann{inner, outer};
}

const char* geometryFault(const Geometry& g) {
    // The negated comparisons also catch NaN, which a plain "<= 0" would let through.
    if (!(g.wheelRadius > 0.0f)) return "wheelRadius must be above 0";
    if (!(std::abs(g.drop) > 1e-3f)) return "the wheels sit at their hard points (no suspension travel)";
    if (!(g.wheelBase > 1e-3f)) return "the front and rear wheels coincide (no wheelbase)";
    if (!(g.rearTrack > 1e-3f)) return "the front wheels coincide (no track)";
    return nullptr;
}

float compression(float d, float maxSpringDistance, float wheelRadius) {
    const float span = maxSpringDistance - wheelRadius - 0.1f;
    if (!(span > 0.0f)) return 0.0f;
    // With a spring distance of 0.8 and a radius of 0.3 the span is 0.4: a hit at 0.9 gives 0, at
    // 0.7 gives 0.5, and at 0.5 or nearer gives 1.
    return std::clamp((maxSpringDistance + 0.1f - d) / span, 0.0f, 1.0f);
}

float springForce(const SpringInputs& s) {
    float rate = (s.c - s.prev) / s.step;
    // There is no damping in the first 30% of travel. Beyond 60%, a wheel still compressing is
    // damped ten times as hard, unless the contact point already rises at 10 or more.
    if (s.c < 0.3f)
        rate = 0.0f;
    else if (s.contactUpSpeed < 10.0f && rate > 0.0f && s.c > 0.6f)
        rate *= 10.0f;
    // Over one step the damper can give at most the impulse that stops a quarter of the mass at
    // the contact speed.
    const float limit = std::abs(s.contactUpSpeed) * s.mass * 0.25f / s.step;
    float damper = std::clamp(s.springDamper * rate, -limit, limit);
    if (s.hitDistance > s.maxSpringDistance) damper = 0.0f;
    // The spring grows with the square of compression: 0.5 at 30000 gives 7500.
    return s.c * s.c * s.springForce + damper;
}

float driveDelta(const DriveInputs& d) {
    if (!(d.handbrake < 0.1f) || !(d.vz < d.maxSpeed)) return 0.0f;
    const float e = d.input;
    // Input against the motion skips the curve and gains strength with speed: at 50 of 200 the
    // factor is 1.25.
    if ((e > 0.0f && d.vz < 0.0f) || (e < 0.0f && d.vz > 0.0f))
        return d.step * e * d.acceleration * (std::abs(d.vz / d.maxSpeed) + 1.0f);
    return std::clamp(d.acceleration * e * d.step, -d.maxSpeed, d.maxSpeed) * d.curve;
}

float brakeLoss(float strength, float vf, float step, float maxSpeed) {
    // The result takes its sign from strength and not from vf, so the caller has to apply it
    // against the motion.
    return std::clamp(strength * step * std::min(std::abs(vf), 1.0f), -maxSpeed, maxSpeed);
}

Spin tyreSpin(float v, float wheelRadius, float maxSpeed, float step, float throttle, float handbrake) {
    Spin s;
    s.roll = v / wheelRadius * step * kRadToDeg;
    s.maxSpin = maxSpeed / wheelRadius * step * kRadToDeg * (v < 0.0f ? -1.0f : 1.0f);
    float used = 0.0f;
    if (handbrake > 0.1f) {
        s.turn = 0.0f;
    } else if (std::abs(throttle) > 0.1f) {
        s.turn = s.maxSpin * 0.5f;
        used = s.maxSpin;
    } else {
        s.turn = s.roll;
        used = s.roll;
    }
    // At 50 of a top speed of 200, throttle gives a slip of 0.75, a held handbrake 0.25 and
    // coasting 0.
    s.forwardSlip = s.maxSpin != 0.0f ? std::abs(std::clamp((used - s.roll) / s.maxSpin, -1.0f, 1.0f)) : 0.0f;
    return s;
}

float moveTowards(float value, float target, float step) {
    if (std::abs(target - value) <= step) return target;
    return value + (target > value ? step : -step);
}

float skidStep(float skid, float forwardSlip, float slipCoeff, bool touching) {
    if (!touching) return 0.0f;
    return moveTowards(skid, (forwardSlip + slipCoeff) * 0.5f, 0.05f);
}

float kmh(float mps) {
    return std::nearbyint(mps * 3.6f);  // the default rounding mode rounds halves to even
}

int gearFor(float speedKmh, std::span<const int> gearSpeeds, int current) {
    if (gearSpeeds.empty()) return current;
    if (!(speedKmh > static_cast<float>(gearSpeeds[0]))) return 1;
    int gear = current;
    // The last threshold passed wins, so the list must ascend: with 10, 30, 60, a speed of 40
    // gives gear 2. The current gear is returned only when the list is empty.
    for (size_t i = 0; i < gearSpeeds.size() && i < 5; ++i)
        if (speedKmh > static_cast<float>(gearSpeeds[i])) gear = static_cast<int>(i) + 1;
    return gear;
}

}  // namespace game::cars::dyn
