/*
 * Holds the arithmetic of one bike physics step: wheel rays, surface alignment, suspension,
 * steering, drive forces, burnout and wheelie. The functions keep nothing between calls; lasting
 * state sits in BurnoutState and WheelieState, which the caller passes in to be changed, and in
 * the brake flags that drive takes and returns. Angles enter and leave in degrees and are
 * converted just before trigonometry. Divisions by step, top speed or wheelbase are guarded, so a
 * zero there gives a neutral result and not an infinity.
 */
#include "game/bike/BikeDynamics.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

namespace game::bike {

// Sets only time and value on the keys and keeps them in the order given.
engine::Curve flatCurve(std::initializer_list<std::pair<float, float>> keys) {
    std::vector<engine::Keyframe> k;
    for (auto [t, v] : keys) k.push_back({.time = t, .value = v});
    return engine::Curve(std::move(k));
}

}  // namespace game::bike

namespace game::bike::dyn {

using engine::math::clamp01;
namespace vec = engine::vec;

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// The clamp keeps the cosine at about 0.17 or more, so the functions that divide by it stay finite
// even for a rake of 90 degrees.
float rakeCos(float degrees) {
    return std::cos(engine::math::clamp(degrees, -80.0f, 80.0f) / kRadToDeg);
}

// A radius of 0.3 gives 0.6 at no rake and 0.9 at 60 degrees, where the cosine is 0.5.
float rayLength(float radius, float rakeDeg) {
    return radius * (1.0f + 1.0f / rakeCos(rakeDeg));
}

// This is rayLength minus the hit distance: with radius 0.3 and no rake, a hit at 0.5 gives 0.1,
// and a hit at the full 0.6 gives 0. The two formulas must change together.
float wheelHeight(float radius, float rakeDeg, float hitDistance) {
    return radius + radius / rakeCos(rakeDeg) - hitDistance;
}

SurfaceFrame surfaceFrame(const SurfaceInputs& in) {
    SurfaceFrame f{
        .grounded = in.frontGrounded || in.rearGrounded, .forward = in.currentForward, .up = in.currentUp};
    if (in.frontGrounded && in.rearGrounded)
        f.groundNormal = vec::normalized(in.normalFront + in.normalRear);
    else if (in.frontGrounded)
        f.groundNormal = in.normalFront;
    else if (in.rearGrounded)
        f.groundNormal = in.normalRear;
    else
        f.groundNormal = kUp;

    // Forward follows the line between the wheels with its part along the bike's right removed.
    // The normal first loses its sideways slope, then its part along forward, so up stays
    // perpendicular to the new forward. A candidate 45 degrees or more from the current up is
    // refused, which keeps a sudden steep hit from flipping the frame.
    if (f.grounded) {
        const glm::vec3 forward = vec::normalized(vec::projectOnPlane(vec::normalized(in.axle), in.right));
        if (forward != glm::vec3(0.0f)) f.forward = forward;
        const glm::vec3 flatRight = vec::normalized(vec::projectOnPlane(in.right, kUp));
        const glm::vec3 n = vec::normalized(vec::projectOnPlane(f.groundNormal, flatRight));
        const glm::vec3 candidate = vec::normalized(vec::projectOnPlane(n, f.forward));
        // An undefined angle (a zero vector) counts as followable, but a zero up is never taken.
        if (candidate != glm::vec3(0.0f) && vec::angle(f.up, candidate) < 45.0f) f.up = candidate;
    }
    // A wheelie on the rear wheel overrides the result above: the raised axle would otherwise tilt
    // the frame, so forward is flattened and up is world up.
    if (in.rearGrounded && in.doingWheelie) {
        const glm::vec3 flat = vec::normalized(vec::projectOnPlane(in.forward, kUp));
        if (flat != glm::vec3(0.0f)) f.forward = flat;
        f.up = kUp;
    } else if (!f.grounded) {
        const glm::vec3 level = vec::normalized(vec::projectOnPlane(in.forward, f.groundNormal));
        if (level != glm::vec3(0.0f)) f.forward = level;
        f.up = f.groundNormal;
    }
    return f;
}

// Compression beyond the maximum overrides both configured speeds, on the ground and in the air.
float alignRate(float compressionTotal, float maxCompression, bool grounded, const BikeSettings& s) {
    if (compressionTotal > maxCompression) return 50.0f;
    return grounded ? s.alignRotatorSpeed_Ground : s.alignRotatorSpeed_Air;
}

Compression compression(const WheelContact& front, const WheelContact& rear, float maxCompression) {
    // A ray of 0.6 that hits at 0.45 gives 0.25. A wheel off the ground counts as 0, so with one
    // such wheel the total is 0.125.
    auto share = [](const WheelContact& w) {
        return w.grounded && w.rayLength > 0.0f ? clamp01((w.rayLength - w.distance) / w.rayLength) : 0.0f;
    };
    Compression c{.front = share(front), .rear = share(rear)};
    c.total = clamp01((c.front + c.rear) / 2.0f);
    const float cf = rakeCos(front.rakeDeg);
    const float cr = rakeCos(rear.rakeDeg);
    c.forSnap = (c.front * cf + c.rear * cr) / 2.0f;
    // Negative until forSnap passes maxCompression. With no rake, two rays of 0.6, forSnap 0.25
    // and a maximum of 0.5, it is 0.6 × -0.25 = -0.15.
    c.snapDistance = (cf * front.rayLength + cr * rear.rayLength) / 2.0f * (c.forSnap - maxCompression);
    return c;
}

glm::vec3 suspensionNormal(bool frontGrounded, bool rearGrounded, glm::vec3 rearNormal,
                           glm::vec3 groundNormal, glm::vec3 axle, glm::vec3 rotatorUp, glm::vec3 bodyUp) {
    // World up also serves when only the front wheel touches; a surface normal is used only with
    // the rear wheel down.
    glm::vec3 base = kUp;
    if (rearGrounded && !frontGrounded)
        base = rearNormal;
    else if (rearGrounded)
        base = groundNormal;
    // Normalizing leaves just the sign of the dot product, so this points down when the body is
    // upside down relative to the rotator. Projecting along side then removes the sideways part of
    // the normal, and the suspension does not push the bike sideways.
    const glm::vec3 upright = vec::normalized(kUp * vec::dot(rotatorUp, bodyUp));
    const glm::vec3 side = vec::normalized(vec::cross(vec::normalized(axle), upright));
    return vec::normalized(vec::projectOnPlane(base, side));
}

glm::vec3 suspensionForce(glm::vec3 n, glm::vec3 velocity, float compressionTotal, float step,
                          const BikeSuspension& s) {
    const float m = vec::dot(n, velocity);
    const float spring = s.SpringForce * compressionTotal * (1.0f - s.groundStickFactor);
    float damper = 0.0f;
    // Used as an acceleration, the damper can stop the speed along n within one step but not
    // reverse it: at m = 2 and a step of 0.02 it is capped at 100. Below a compression of 0.05
    // only the spring acts.
    if (compressionTotal >= 0.05f && step > 0.0f)
        damper = engine::math::clamp(s.DamperForce * m, -std::abs(m) / step, std::abs(m) / step);
    return n * (spring - damper);
}

// A lean of 60 degrees halves the force, and at 90 degrees nothing is left.
glm::vec3 leanScaled(glm::vec3 force, float leanZDeg) {
    return force * std::cos(std::abs(leanZDeg) / kRadToDeg);
}

// A factor of 1 removes all speed along up, 0 leaves the velocity alone, and the rest of the
// motion is untouched.
glm::vec3 snapVelocity(glm::vec3 v, glm::vec3 up, float factor) {
    return v - factor * vec::project(v, up);
}

glm::vec3 centerOfMassTarget(glm::vec3 defaultCenter, glm::vec3 wheelieOffset, float tiltDeg) {
    glm::vec3 target = defaultCenter;
    // The shift grows from 25 degrees and is complete at 80: a tilt of 52.5 applies half the
    // offset. From 85 degrees on the default centre is returned. The x offset is not used.
    if (tiltDeg > 25.0f && tiltDeg < 85.0f) {
        const float t = clamp01((tiltDeg - 25.0f) / 55.0f);
        target.y += wheelieOffset.y * t;
        target.z += wheelieOffset.z * t;
    }
    return target;
}

// Left and right pressed together cancel out to 0.
int digitalSteer(const BikeInput& in) {
    int dir = in.SteeringLeft > 0.0f ? -1 : 0;
    if (in.SteeringRight > 0.0f) dir += 1;
    return dir;
}

float steerLock(const BikeSettings& s, const BikeCurves& c, float vz) {
    // Not clamped, so above top speed the curve is read past 1.
    const float norm = s.maxSpeed > 0.0f ? std::abs(vz) / s.maxSpeed : 0.0f;
    return s.maxTurnAngle * c.SteeringCurve.evaluate(norm);
}

float handlebarLock(float currentSteerAngle, bool doingWheelie, bool handBrake, float maxTurnAngle) {
    // The hand brake wins over a wheelie when both are active.
    if (handBrake) return -maxTurnAngle;
    if (doingWheelie) return maxTurnAngle;
    return currentSteerAngle;
}

// Yaw rate of a two-wheeled vehicle, speed × tan(steer) / wheelbase. At speed 10, 45 degrees,
// wheelbase 2 and factor 1 that is 5 radians, about 286 degrees, per second. A negative vz
// reverses the turn.
float groundTurnRate(float vz, float turnInput, float steerAngleDeg, float wheelbase, float factor) {
    const float theta = turnInput * steerAngleDeg / kRadToDeg;
    if (std::abs(theta) < 0.01f) return 0.0f;
    // Written as a negated comparison so that a NaN wheelbase is rejected too.
    if (!(wheelbase >= kMinWheelbase) || !std::isfinite(wheelbase)) return 0.0f;
    const float rate = factor * vz * std::tan(theta) / wheelbase * kRadToDeg;
    return std::isfinite(rate) ? rate : 0.0f;
}

float leanLimit(const BikeSettings& s, const BikeCurves& c, float speed) {
    const float norm = s.maxSpeed > 0.0f ? speed / s.maxSpeed : 0.0f;
    return s.maxLeanAngle * c.LeanCurve.evaluate(norm);
}

float frictionAcceleration(float vx, float step, const BikeSettings& s, const BikeCurves& c) {
    if (!(step > 0.0f)) return 0.0f;
    const float norm = s.maxSpeed > 0.0f ? std::abs(vx / s.maxSpeed) : 0.0f;
    // Dividing by step makes the coefficient a share of the sideways speed removed per step: with
    // vx 2, coefficient 0.5, step 0.02 and a curve value of 1 the result is -50, which takes away
    // 1.
    return -(vx * s.frictionCoefficient) / step * c.FrictionCurve.evaluate(norm);
}

glm::vec3 rollingResistance(glm::vec3 fwd, float vz, float R) {
    glm::vec3 dir = fwd * (vz >= 0.0f ? -R : R);
    // With a unit fwd, resistance is the full R from speed 1 upwards and fades linearly below it,
    // so a bike at rest gets no push and does not jitter around zero.
    const float cap = R * std::abs(vz);
    const float len = glm::length(dir);
    if (len > cap) dir = len > 0.0f ? dir * (cap / len) : glm::vec3(0.0f);
    return dir;
}

DriveOutput drive(const DriveInputs& d, bool isApplyingBrake, bool isApplyingHandBrake, const BikeSettings& s,
                  const BikeCurves& c) {
    DriveOutput o;
    const BikeInput& in = d.input;
    // Released brakes clear their flags before the early return, so a release also registers in
    // the air or during a burnout.
    if (in.RearBrake <= 0.0f) isApplyingBrake = false;
    if (in.HandBrake <= 0.0f) isApplyingHandBrake = false;
    o.isApplyingBrake = isApplyingBrake;
    o.isApplyingHandBrake = isApplyingHandBrake;
    if (!d.grounded || d.burnout) return o;

    const float norm = s.maxSpeed > 0.0f ? d.speed / s.maxSpeed : 0.0f;
    // The order of the branches is the priority: throttle, rear brake, hand brake, reverse, then
    // coasting. Just one of them acts per step.
    if (in.Accelerate > 0.0f) {
        const float a = in.Accelerate * s.acceleration * c.AccelerationCurve.evaluate(norm);
        o.isApplyingBrake = o.isApplyingHandBrake = false;
        if (a != 0.0f) o.atCenter += d.fwd * a;
    } else if (in.RearBrake > 0.0f) {
        o.isApplyingBrake = true;
        o.isApplyingHandBrake = false;
        // Against the forward motion only, and no more than stops it within this step.
        const float speedAlong = std::abs(d.vz);
        if (speedAlong > 1e-4f && d.step > 0.0f) {
            const float dec = std::min(s.deceleration * in.RearBrake, speedAlong / d.step);
            const glm::vec3 against = d.forward * (d.vz > 0.0f ? -dec : dec);
            // The two shares add up to 1, so the stopping limit above holds for the bike as a
            // whole.
            o.atRear += against * 0.6f;
            o.atFront += against * 0.4f;
        }
    } else if (in.HandBrake > 0.0f) {
        o.isApplyingBrake = o.isApplyingHandBrake = true;
        o.handBrakeActive = true;
        // Cancels most of the sideways speed at the rear contact point. The small forward push
        // shrinks as speed rises, and is 0 if no top speed is set.
        const glm::vec3 lateral = d.right * glm::dot(d.rearPointVelocity, d.right);
        o.atRear += lateral * -0.9f;
        const float keep = clamp01(1.0f - (s.maxSpeed > 0.0f ? std::abs(d.vz) / s.maxSpeed : 1.0f));
        o.atCenter += d.forward * keep * 0.1f;
    } else if (in.Reverse > 0.0f && d.vz > 0.5f) {
        // While the bike still rolls forward faster than 0.5, reverse input brakes; below that the
        // next branch drives it backwards.
        o.isApplyingBrake = true;
        o.isApplyingHandBrake = false;
        const float b = -s.handBrakeDeceleration * in.Reverse;
        o.atCenter += d.fwd * b * 2.0f;
    } else if (in.Reverse > 0.0f) {
        o.isApplyingBrake = o.isApplyingHandBrake = false;
        // Reverse thrust fades out towards L. With reverseMaxSpeed 10, L is 4, so at speed 2 half
        // the thrust remains, and from 4 on there is none.
        const float L = 0.4f * s.reverseMaxSpeed;
        if (L > 0.0f && std::abs(d.vz) < L) {
            const float r = in.Reverse * s.reverseAcceleration * (1.0f - clamp01(std::abs(d.vz) / L));
            o.atCenter += -d.fwd * r * 2.0f;
        }
    } else {
        o.atCenter += rollingResistance(d.fwd, d.vz, s.rollingResistance);
    }
    return o;
}

void stepBurnout(BurnoutState& b, const BikeInput& in, bool bothGrounded, float speed, float step,
                 const BikeSettings& s) {
    const bool both = in.Accelerate > 0.0f && in.Reverse > 0.0f;
    b.isDoingBurnout = both && bothGrounded;
    b.isBournoutRotating = both && std::max(in.SteeringLeft, in.SteeringRight) > 0.0f && speed < 1.0f;
    // Without a burnout, the lerp, direction and rotation amount keep their last values.
    if (!b.isDoingBurnout) return;
    if (b.isBournoutRotating) {
        // Left wins if both sides are pressed, unlike in digitalSteer.
        b.rotationDirection = in.SteeringLeft > 0.0f ? -1.0f : 1.0f;
        b.burnoutLerp = engine::math::moveTowards(b.burnoutLerp, 1.0f, step * s.burnoutSmoothness);
        b.rotationAmount = s.burnoutRotationSpeed * step;
    } else {
        b.burnoutLerp = 0.0f;
        b.rotationAmount = 0.0f;
    }
}

bool overturned(glm::vec3 rearNormal, glm::vec3 frontNormal, glm::vec3 groundNormal) {
    return vec::angle(kUp, rearNormal) > 90.0f || vec::angle(kUp, frontNormal) > 90.0f ||
           vec::angle(kUp, groundNormal) > 90.0f;
}

// Returns the next pitch in degrees, not wrapped to a range. Nose-up is negative pitch but
// positive wheelieAngle: a pitch of 330 reads as -30 and gives 30.
float stepWheelie(WheelieState& w, const WheelieInputs& in, float currentPitch, const BikeSettings& s) {
    using engine::math::deltaAngle;
    const BikeInput& k = in.input;
    w.wheelieTimer = engine::math::moveTowards(w.wheelieTimer, 1.0f, in.dt * in.dt * s.wheelieAnimationSpeed);
    const bool holding = k.Wheelie > 0.0f && k.Accelerate > 0.0f && in.speed > 0.5f;
    // Starting needs the rear wheel down. Ending needs the key released and the front wheel down,
    // so letting go in mid-wheelie keeps the state while the nose drops. The overturned test comes
    // last so that it beats a start in the same step.
    if (holding && in.rearGrounded) w.isDoingWheelie = true;
    if (k.Wheelie <= 0.0f && in.frontGrounded) w.isDoingWheelie = false;
    if (in.overturned) w.isDoingWheelie = false;

    const float current = currentPitch;
    const float signedPitch = deltaAngle(0.0f, current);
    w.wheelieAngle = -signedPitch;
    const float previous = w.wheelieAngle;

    if (!w.isDoingWheelie) {
        const float delta = deltaAngle(current, 0.0f);
        // Levelling is quicker the higher the nose: the base factor is 0.2 at 0 degrees, 0.6 at 25
        // and 1 from 50 up, before dt and the animation speed scale it.
        const float k2 = clamp01((0.2f + 0.8f * clamp01(previous / 50.0f)) * in.dt * s.wheelieAnimationSpeed);
        return current + delta * k2;
    }
    if (holding) {
        // The timer is the share of the remaining angle covered per call. Resetting it on the
        // first held call, and again on the first released one, makes both movements ease in
        // instead of jumping.
        if (!w.wheelieTrigger) {
            w.wheelieTimer = 0.0f;
            w.wheelieTrigger = true;
        }
        return current + clamp01(w.wheelieTimer) * deltaAngle(current, -s.maxWheelieAngle);
    }
    if (w.wheelieTrigger) {
        w.wheelieTrigger = false;
        w.wheelieTimer = 0.0f;
    }
    const float delta = deltaAngle(current, 0.0f);
    float next = current + clamp01(w.wheelieTimer) * delta;
    // Braking slows the drop above 40 degrees while moving faster than 1, and speeds it up below
    // 40. With the timer at 0.3, the share is 0.1 in the first case and 0.6 in the second, against
    // 0.3 without brakes.
    if (k.Reverse > 0.0f || k.HandBrake > 0.0f) {
        if (previous > 40.0f && in.speed > 1.0f)
            next = current + clamp01(w.wheelieTimer / 3.0f) * delta;
        else if (previous < 40.0f)
            next = current + clamp01(2.0f * w.wheelieTimer) * delta;
    }
    return next;
}

}  // namespace game::bike::dyn
