#pragma once

// Vector helpers. Cross products use the component formula, so forward x right = up.
#include "engine/math/Types.h"

namespace engine::vec {

inline constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kOne{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kLeft{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kBack{0.0f, 0.0f, -1.0f};

// Unit vector; the zero vector when the length is <= 1e-5.
Vec2 normalized(Vec2 v);
Vec3 normalized(Vec3 v);

float length(Vec2 v);
float length(Vec3 v);
float sqrLength(Vec2 v);
float sqrLength(Vec3 v);
float distance(Vec2 a, Vec2 b);
float distance(Vec3 a, Vec3 b);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);

// Unsigned angle in degrees, 0 when the product of the lengths is below 1e-15.
float angle(Vec2 from, Vec2 to);
float angle(Vec3 from, Vec3 to);
// angle() signed by axis . (from x to); zero counts positive. About +y, turning right is positive.
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);
// 2D: counter-clockwise is positive; zero counts positive.
float signedAngle(Vec2 from, Vec2 to);

// Component of v along onNormal; zero when onNormal is (near) zero.
Vec3 project(Vec3 v, Vec3 onNormal);
// v with its component along planeNormal removed; v itself when planeNormal . planeNormal < FLT_MIN.
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
// Reflects direction off the plane with unit normal.
Vec3 reflect(Vec3 direction, Vec3 normal);

// Steps current towards target by at most maxDistance, never past it.
Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
// v shortened to maxLength when longer.
Vec2 clampMagnitude(Vec2 v, float maxLength);
Vec3 clampMagnitude(Vec3 v, float maxLength);

Vec2 lerp(Vec2 a, Vec2 b, float t);  // t clamped to [0, 1]
Vec3 lerp(Vec3 a, Vec3 b, float t);
Vec2 lerpUnclamped(Vec2 a, Vec2 b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);

// Equal when the squared distance is below 1e-10.
bool approxEqual(Vec2 a, Vec2 b);
bool approxEqual(Vec3 a, Vec3 b);

// Component-wise product.
Vec3 scale(Vec3 a, Vec3 b);

bool isFinite(Vec3 v);

}  // namespace engine::vec
