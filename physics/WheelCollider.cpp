/*
 * Models a wheel as a suspension ray plus slip-based tyre friction, and turns the result into one
 * force on the attached body. Waking registers the wheel with the PhysicsSystem and destruction
 * unregisters it. The torque and steering setters only store inputs, which take effect when
 * simulate next reads them. Each simulate call carries spin and compression over from the previous
 * one and leaves the contact and pose state that getGroundHit and getWorldPose report.
 */
#include "physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "physics/PhysicsSystem.h"

namespace physics {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Has zero slope at t = 0 and t = 1, so the two curve pieces meet at the peak without a kink; t
// must already lie in 0..1.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

// With the default curve, slip 0.2 gives 0.5 and slip 0.6 gives 0.75. Stiffness is left to the
// caller.
float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::abs(slip);
    if (extremumSlip <= 0.0f) return extremumValue;
    if (s <= extremumSlip) return extremumValue * smooth(s / extremumSlip);
    // The second test also keeps the divisor below positive.
    if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
    float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    return extremumValue + (asymptoteValue - extremumValue) * smooth(t);
}

void WheelCollider::awake() {
    Collider::awake();
    PhysicsSystem::of(world()).addWheel(*this);
}

void WheelCollider::onDestroy() {
    PhysicsSystem::of(world()).removeWheel(*this);
    Collider::onDestroy();
}

ShapeDesc WheelCollider::shapeDesc() const { return {.type = ShapeType::Sphere, .radius = radius_}; }

void WheelCollider::setMotorTorque(float t) {
    // A non-finite torque would stay in the spin, which accumulates from step to step.
    if (std::isfinite(t)) motorTorque_ = t;
}
void WheelCollider::setBrakeTorque(float t) {
    if (std::isfinite(t)) brakeTorque_ = std::max(0.0f, t);
}
void WheelCollider::setSteerAngle(float d) {
    if (std::isfinite(d)) steerAngle_ = d;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    hit = grounded_ ? hit_ : WheelHit{};
    return grounded_;
}

void WheelCollider::getWorldPose(glm::vec3& position, glm::quat& rotation) const {
    const engine::Transform& t = transform();
    glm::vec3 up = t.up();
    // With travel 0.3 and compression 0.1 the centre sits 0.2 below the anchor.
    position = t.transformPoint(center_) - up * (suspensionDistance_ - compression_);
    glm::quat steer = glm::angleAxis(glm::radians(steerAngle_), glm::vec3(0, 1, 0));
    glm::quat spin = glm::angleAxis(glm::radians(spinAngle_), glm::vec3(1, 0, 0));
    // Spin applies first, about the axle, then steering turns the axle.
    rotation = t.rotation() * steer * spin;
}

// dt must be positive, since speeds and force limits divide by it.
void WheelCollider::simulate(float dt) {
    Rigidbody* body = attachedRigidbody();
    PhysicsSystem& sys = PhysicsSystem::of(world());
    const engine::Transform& t = transform();
    const float r = std::max(radius_, 1e-3f);
    const float inertia = std::max(0.5f * mass_ * r * r, 1e-4f);
    glm::vec3 up = t.up();
    glm::vec3 origin = t.transformPoint(center_);
    glm::quat steer = glm::angleAxis(glm::radians(steerAngle_), up);
    glm::vec3 forward = steer * t.forward();

    // Ground: the nearest hit along the suspension that is not our own body.
    RaycastHit ground;
    bool found = false;
    if (body) {
        // Hits come nearest first, so the first one off our own body is the ground. Without a body
        // nothing is found, and the grounded branch relies on that.
        for (const RaycastHit& h : sys.physics().raycastAll(origin, -up, suspensionDistance_ + r, kDefaultQueryMask,
                                                            QueryTriggers::Ignore)) {
            if (h.body == body->handle()) continue;
            ground = h;
            found = true;
            break;
        }
    }
    float previous = compression_;
    grounded_ = found;
    float driveTorque = motorTorque_;
    if (!found) {
        compression_ = 0.0f;
        hit_ = {};
        spin_ += driveTorque / inertia * dt;
    } else {
        // For radius 0.5 and travel 0.3, a hit at 0.7 means a 0.2 drop, so compression is 0.1.
        compression_ = std::clamp(suspensionDistance_ - (ground.distance - r), 0.0f, suspensionDistance_);
        float compressionSpeed = (compression_ - previous) / dt;
        // The floor at zero stops a fast rebound from pulling the body down.
        float load = std::max(0.0f, suspensionSpring_.spring *
                                            (compression_ - suspensionSpring_.targetPosition * suspensionDistance_) +
                                        suspensionSpring_.damper * compressionSpeed);
        glm::vec3 n = ground.normal;
        glm::vec3 fwd = forward - n * glm::dot(forward, n);
        fwd = glm::length(fwd) > 1e-6f ? glm::normalize(fwd) : forward;
        glm::vec3 side = glm::normalize(glm::cross(n, fwd));
        glm::vec3 v = body->getPointVelocity(ground.point);
        float vf = glm::dot(v, fwd);
        float vs = glm::dot(v, side);
        // Share of the body's mass this wheel can stop within the step.
        float share = body->mass() * 0.25f;

        // Spin before friction: motor, then brake (locks, never reverses).
        float spin = spin_ + driveTorque / inertia * dt;
        float brake = brakeTorque_ / inertia * dt;
        spin = std::abs(spin) <= brake ? 0.0f : spin - std::copysign(brake, spin);

        // The floor of 1 keeps slip finite near standstill.
        float forwardSlip = (spin * r - vf) / std::max(std::abs(vf), 1.0f);
        float grip = forwardFriction_.evaluate(forwardSlip) * forwardFriction_.stiffness * load;
        // Force that would make the tread roll with the ground in this step (wheel and body).
        float match = (spin * r - vf) / (r * r / inertia + 1.0f / share) / dt;
        // With inertia 2.5, radius 0.5, share 250, a 1 m/s gap and dt 0.02, match is about 481 N;
        // grip caps it.
        float fx = std::clamp(match, -grip, grip);
        spin -= fx * r / inertia * dt;

        float sideSlip = std::atan2(vs, std::max(std::abs(vf), 0.5f));
        float sideGrip = sidewaysFriction_.evaluate(sideSlip) * sidewaysFriction_.stiffness * load;
        float stop = share * std::abs(vs) / dt;
        float fy = -std::copysign(std::min(sideGrip, stop), vs);

        spin_ = spin;
        hit_ = {.point = ground.point,
                .normal = n,
                .forwardDir = fwd,
                .sidewaysDir = side,
                .force = load,
                .forwardSlip = forwardSlip,
                .sidewaysSlip = sideSlip,
                .collider = sys.colliderOf(ground.collider)};
        body->addForceAtPosition(up * load + fwd * fx + side * fy, ground.point);
    }
    // The cap at 1 lets strong damping stop the wheel but not reverse it.
    spin_ -= spin_ * std::min(1.0f, wheelDampingRate_ / inertia * dt);
    rpm_ = spin_ * 60.0f / (2.0f * kPi);
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(spin_ * dt), 360.0f);
}

}  // namespace physics
