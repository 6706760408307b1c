#pragma once
// The car's driving rules as plain functions of their inputs: no nodes, no bodies. The
// controller, the gearbox and the replication feed them and apply what they return.
#include <array>
#include <span>

#include <glm/glm.hpp>

namespace engine {
class Curve;
}

namespace game::cars::dyn {

inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kDegToRad = 0.017453292f;

// b − a wrapped into −180..180 degrees.
float deltaAngle(float a, float b);
// An angle brought into [0, 360).
float wrap360(float degrees);

// Clamps a driver value to its range; a non-finite value counts as 0.
float clampSigned(float v);  // −1..1
float clampUnit(float v);    // 0..1

struct Ackermann {
    float left = 0.0f;   // degrees, wheel 0
    float right = 0.0f;  // degrees, wheel 1
};
// Front wheel angles for a steer input (clamped to ±1) on a car of this wheelbase and track.
Ackermann ackermann(float steer, float wheelBase, float rearTrack, float maxTurnAngle);

// Geometry checks the controller makes when it wakes; empty when the car can simulate.
struct Geometry {
    float wheelRadius = 0.0f;
    float drop = 0.0f;  // wheel 0's local height below its hard point
    float wheelBase = 0.0f;
    float rearTrack = 0.0f;
};
const char* geometryFault(const Geometry& g);

// Suspension compression 0..1 of a cast that hit at distance d.
float compression(float d, float maxSpringDistance, float wheelRadius);
// Spring and damper force of one wheel (newtons), from the compression now and at the last step.
struct SpringInputs {
    float c = 0.0f, prev = 0.0f;
    float contactUpSpeed = 0.0f;  // point velocity at the contact along the body's up axis
    float hitDistance = 0.0f, maxSpringDistance = 0.0f;
    float springForce = 30000.0f, springDamper = 200.0f;
    float mass = 1.0f, step = 0.02f;
};
float springForce(const SpringInputs& s);

// Change of forward speed by the drive for one step (Δ along the body's forward axis).
struct DriveInputs {
    float input = 0.0f;           // acceleration input after the incline factor
    float vz = 0.0f;              // forward speed
    float acceleration = 0.0f;    // m/s² per unit input
    float maxSpeed = 200.0f;
    float curve = 1.0f;           // AccelerationCurve(|vz| / maxSpeed)
    float handbrake = 0.0f;
    float step = 0.02f;
};
// Zero when the handbrake holds (≥ 0.1) or the car is at its top speed.
float driveDelta(const DriveInputs& d);
// Speed lost to a braking term of this strength: fades out below 1 m/s.
float brakeLoss(float strength, float vf, float step, float maxSpeed);

// Tyre spin of one step, degrees, and the slip it measures.
struct Spin {
    float roll = 0.0f;     // travel / radius this step, degrees
    float maxSpin = 0.0f;  // top speed / radius this step, degrees, signed like roll
    float turn = 0.0f;     // what the tyre turns this step
    float forwardSlip = 0.0f;
};
Spin tyreSpin(float pointForwardSpeed, float wheelRadius, float maxSpeed, float step, float throttle,
              float handbrake);

// The skid amount moving toward its target by 0.05 a step; 0 off the ground.
float skidStep(float skid, float forwardSlip, float slipCoeff, bool touching);

// Speed in whole km/h, halves to even.
float kmh(float metresPerSecond);
// Gear for a speed in km/h. At or below the first threshold the car is in gear 1 (the last gear
// never outlives a stop).
int gearFor(float speedKmh, std::span<const int> gearSpeeds, int current);

// Moves value toward target by at most step.
float moveTowards(float value, float target, float step);

}  // namespace game::cars::dyn
