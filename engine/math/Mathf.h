#pragma once

// Scalar helpers. Angles are in degrees.
namespace engine::math {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 57.29578f;

float clamp(float value, float lo, float hi);
int clamp(int value, int lo, int hi);
float clamp01(float value);

float lerp(float a, float b, float t);  // t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float value);

// t wrapped into [0, length); 0 when length <= 0.
float repeat(float t, float length);
// t bounced between 0 and length.
float pingPong(float t, float length);

// Shortest signed difference target - current, in (-180, 180].
float deltaAngle(float current, float target);
// Angle wrapped into [0, 360).
float wrap360(float degrees);
// Interpolates by the shortest way round; t clamped.
float lerpAngle(float a, float b, float t);

// Remainder of x / y with the sign of x (the dividend).
float floatRemainder(float x, float y);

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float roundHalfEven(float x);
double roundHalfEven(double x);
// roundHalfEven as an int, saturating at the int range; NaN gives 0.
int roundToInt(float x);

// True when a and b differ by less than a small relative tolerance.
bool approximately(float a, float b);

// Steps current towards target by at most maxDelta, never past it.
float moveTowards(float current, float target, float maxDelta);
// As moveTowards, for angles: goes the shortest way round and stops on target.
float moveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring towards target reaching it in roughly smoothTime seconds, speed capped at
// maxSpeed; updates velocity and never overshoots the target. deltaTime <= 0 leaves both unchanged.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

// 1 for x >= 0 (zero counts positive), else -1.
float sign(float x);

}  // namespace engine::math
