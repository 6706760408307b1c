#pragma once
// The bike's riding rules as plain functions of their inputs: no nodes, no bodies. The
// controller feeds them each frame and each physics step and applies what they return.
#include <glm/glm.hpp>

#include "game/bike/BikeTypes.h"

namespace game::bike::dyn {

// Degrees per radian, as the turning rule uses it.
inline constexpr float kRadToDeg = 57.29578f;
// Wheelbases below this are treated as "no wheelbase": no ground turning.
inline constexpr float kMinWheelbase = 1e-3f;

// ---- ground contact, surface frame and suspension ----

// Cosine of a suspension rake; rakes are held short of 90° so ray lengths stay finite.
float rakeCos(float degrees);
// Length of a wheel ray: radius × (1 + 1 / cos rake).
float rayLength(float radius, float rakeDeg);
// Local height of a wheel whose ray hit at this distance: 0 at the full ray length.
float wheelHeight(float radius, float rakeDeg, float hitDistance);

struct SurfaceInputs {
    bool frontGrounded = false, rearGrounded = false;
    glm::vec3 normalFront{0, 1, 0}, normalRear{0, 1, 0};
    glm::vec3 axle{0, 0, 1};                     // rear wheel to front wheel
    glm::vec3 right{1, 0, 0}, forward{0, 0, 1};  // the heading node's axes
    glm::vec3 currentForward{0, 0, 1}, currentUp{0, 1, 0};
    bool doingWheelie = false;
};
struct SurfaceFrame {
    bool grounded = false;
    glm::vec3 groundNormal{0, 1, 0};
    glm::vec3 forward{0, 0, 1}, up{0, 1, 0};  // the frame the heading node aligns to
};
// The bike's surface frame from its two wheel contacts. A surface more than 45° off the current
// up (a wall) is not followed in one frame.
SurfaceFrame surfaceFrame(const SurfaceInputs& in);

// Heading-node alignment rate: 50 while over-compressed, else the ground or air rate.
float alignRate(float compressionTotal, float maxCompression, bool grounded, const BikeSettings& s);

struct Compression {
    float front = 0.0f, rear = 0.0f, total = 0.0f;
    float forSnap = 0.0f;       // vertical share of the compression
    float snapDistance = 0.0f;  // lift of a ground snap
};
struct WheelContact {
    bool grounded = false;
    float distance = 0.0f;
    float rayLength = 0.0f;
    float rakeDeg = 0.0f;
};
Compression compression(const WheelContact& front, const WheelContact& rear, float maxCompression);

// Suspension direction: the ground normal (rear contact first) with its sideways tilt removed.
// axle: rear to front anchor; rotatorUp and bodyUp: the heading node's and the bike's up axes.
glm::vec3 suspensionNormal(bool frontGrounded, bool rearGrounded, glm::vec3 rearNormal,
                           glm::vec3 groundNormal, glm::vec3 axle, glm::vec3 rotatorUp, glm::vec3 bodyUp);
// Spring minus damper along n, before the lean scale.
glm::vec3 suspensionForce(glm::vec3 n, glm::vec3 velocity, float compressionTotal, float step,
                          const BikeSuspension& s);
// A leaning bike pushes less along its normal: F × cos(|lean|).
glm::vec3 leanScaled(glm::vec3 force, float leanZDeg);
// Velocity after a ground snap: factor of its share along up removed.
glm::vec3 snapVelocity(glm::vec3 v, glm::vec3 up, float factor);

// Centre of mass the body moves toward at this tilt (degrees between world up and its up).
glm::vec3 centerOfMassTarget(glm::vec3 defaultCenter, glm::vec3 wheelieOffset, float tiltDeg);

// -1 left, +1 right, 0 for none or both.
int digitalSteer(const BikeInput& in);

// Speed-scaled steering lock (currentSteerAngle), degrees.
float steerLock(const BikeSettings& s, const BikeCurves& c, float vz);
// Handlebar lock: the wheelie uses the full lock, the handbrake points the bar against the turn.
float handlebarLock(float currentSteerAngle, bool doingWheelie, bool handBrake, float maxTurnAngle);
// Ground yaw rate in degrees per second by the bicycle rule, factor × vz × tan(θ) / wheelbase with
// θ = turnInput × steerAngle; 0 below 0.01 rad of steer or without a usable wheelbase.
float groundTurnRate(float vz, float turnInput, float steerAngleDeg, float wheelbase, float factor);

// Lean limit for this speed, degrees, and the roll target for a smoothed lean input (-1..1).
float leanLimit(const BikeSettings& s, const BikeCurves& c, float speed);
inline float leanRoll(float leanSmoother, float limit) {
    return -leanSmoother * limit;
}

// Sideways grip acceleration along the heading's right axis (before the handbrake factor).
float frictionAcceleration(float vx, float step, const BikeSettings& s, const BikeCurves& c);

// Coasting deceleration along fwd: R against the direction of travel, never more than R × |vz|.
glm::vec3 rollingResistance(glm::vec3 fwd, float vz, float R);

struct DriveInputs {
    BikeInput input;
    float vz = 0.0f;           // forward speed (signed)
    float speed = 0.0f;        // length of the bike-local velocity
    float step = 0.02f;        // physics step
    glm::vec3 fwd{0.0f};       // projected forward on the ground plane (not renormalised)
    glm::vec3 forward{0.0f};   // projectedBikeForward
    glm::vec3 right{1, 0, 0};  // heading node's right axis
    glm::vec3 rearPointVelocity{0.0f};
    bool grounded = false;
    bool burnout = false;
};

struct DriveOutput {
    glm::vec3 atCenter{0.0f};  // accelerations at the centre of mass
    glm::vec3 atRear{0.0f};    // at the rear wheel
    glm::vec3 atFront{0.0f};   // at the front wheel
    bool isApplyingBrake = false;
    bool isApplyingHandBrake = false;
    bool handBrakeActive = false;  // the handbrake branch ran (drag ramps toward its drift value)
};

// One physics step of drive, brakes, reverse and coasting. The flags come in with their last
// values and go out updated. The rear brake opposes forward motion only and never reverses it.
DriveOutput drive(const DriveInputs& d, bool isApplyingBrake, bool isApplyingHandBrake, const BikeSettings& s,
                  const BikeCurves& c);

struct BurnoutState {
    bool isDoingBurnout = false;
    bool isBournoutRotating = false;
    float burnoutLerp = 0.0f;
    float rotationAmount = 0.0f;
    float rotationDirection = 0.0f;
};
// Burnout flags and spin ramp for one physics step.
void stepBurnout(BurnoutState& b, const BikeInput& in, bool bothGrounded, float speed, float step,
                 const BikeSettings& s);

struct WheelieState {
    bool isDoingWheelie = false;
    float wheelieTimer = 0.0f;
    bool wheelieTrigger = false;
    float wheelieAngle = 0.0f;  // previous frame's pitch, nose up positive
};

struct WheelieInputs {
    BikeInput input;
    float speed = 0.0f;
    bool rearGrounded = false;
    bool frontGrounded = false;
    bool overturned = false;  // a ground normal more than 90° off world up
    float dt = 0.0f;          // frame time
};

// True when any of the three ground normals is more than 90° off world up: no wheelie there.
bool overturned(glm::vec3 rearNormal, glm::vec3 frontNormal, glm::vec3 groundNormal);

// One frame of the wheelie. currentPitch is the wheelie node's local x Euler angle (0..360);
// returns its new local x angle (degrees, nose up negative).
float stepWheelie(WheelieState& w, const WheelieInputs& in, float currentPitch, const BikeSettings& s);

}  // namespace game::bike::dyn
