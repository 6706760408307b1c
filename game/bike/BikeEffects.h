#pragma once
// The rules behind the bike's look and sound on the owner's screen, as plain functions: gear
// selection, engine pitch and volume, wheel turn per frame and tyre slips. Speeds in m/s unless
// named km/h; the gear thresholds are in km/h.
#include <span>

namespace game::bike::dyn {

inline constexpr float kMsToKmh = 3.6f;

// The number of thresholds the speed exceeds, scanning up from the first and stopping at the
// first one it does not exceed; gear 1 at or below the first. Thresholds in km/h.
int selectGear(float speedKmh, std::span<const int> thresholds);

// Fraction of the engine's pitch band: the speed over the next gear's threshold (km/h), or over
// maxSpeed (m/s) in the top gear; 0..1.
float bandFraction(float speed, int gear, std::span<const int> thresholds, float maxSpeed);

struct PitchInputs {
    bool grounded = false;
    bool accelerating = false;     // Accelerate > 0
    bool standingRev = false;      // a burnout or the handbrake
    float speed = 0.0f;
    float band = 0.0f;             // bandFraction
    float minPitch = 0.5f, maxPitch = 2.0f;
    float dt = 0.0f;
};
// The engine pitch after one frame: frozen in the air; a standing rev climbs to maxPitch and
// stutters 0.2 below it; otherwise it follows the band at 3 per second.
float enginePitch(float pitch, const PitchInputs& in);
// The engine volume after one frame: toward 1 with throttle or reverse, 0.5 without, 0.01 a frame.
float engineVolume(float volume, bool throttleOrReverse);

// Degrees a wheel turns this frame at forward speed vz.
float wheelTurn(float vz, float radius, float dt);

struct SlipInputs {
    bool brake = false, handBrake = false, burnout = false, grounded = false;
    float speed = 0.0f, maxSpeed = 1.0f;
    float sideSpeedFront = 0.0f, sideSpeedRear = 0.0f;  // wheel-point velocity along the side axis
};
struct Slips {
    float forwardFront = 0.0f, forwardRear = 0.0f;
    float sideFront = 0.0f, sideRear = 0.0f;
    float totalFront = 0.0f, totalRear = 0.0f;
};
Slips wheelSlips(const SlipInputs& in);

}  // namespace game::bike::dyn
