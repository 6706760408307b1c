#pragma once

// Rotation helpers on unit quaternions. Angles are in degrees. Axes are left-handed (x right, y up,
// z forward): a positive angle about z raises the right side, about y turns the nose right, about x
// lowers the nose.
#include "engine/math/Types.h"

namespace engine::quat {

Quat identity();

// Rotation of angleDeg about axis (normalised here; a zero axis gives identity).
Quat angleAxis(float angleDeg, Vec3 axis);
// Shortest rotation taking direction from onto direction to. Zero inputs give identity; opposite
// directions turn 180 degrees about an axis perpendicular to from (+y when from is +-z).
Quat fromToRotation(Vec3 from, Vec3 to);
// Rotation whose +z points along forward and whose +y lies in the plane of forward and up.
// Zero forward gives identity; up parallel to forward (or zero) gives fromToRotation(+z, forward).
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));

// Euler angles in degrees, applied z first, then x, then y, about fixed axes: qy * qx * qz.
Quat euler(float x, float y, float z);
Quat euler(Vec3 degrees);
// Inverse of euler(): x in [-90, 90] read as asin, y and z by atan2, each reported in [0, 360).
// Near x = +-90 degrees z is 0 and y carries the whole turn about the vertical.
Vec3 eulerAngles(Quat q);

// Spherical interpolation by the shortest path, t clamped to [0, 1] / unclamped.
Quat slerp(Quat a, Quat b, float t);
Quat slerpUnclamped(Quat a, Quat b, float t);
// Normalised linear interpolation in the hemisphere of a, t clamped / unclamped.
Quat lerp(Quat a, Quat b, float t);
Quat lerpUnclamped(Quat a, Quat b, float t);
// Turns from towards to by at most maxDegrees, never past it.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);

// Angle between two rotations in degrees; 0 when |dot| > 0.999999.
float angle(Quat a, Quat b);
float dot(Quat a, Quat b);
Quat inverse(Quat q);
// Unit quaternion; a zero (length < 1e-6) or non-finite quaternion gives identity.
Quat normalizeSafe(Quat q);
// q applied to v (q * v).
Vec3 rotate(Quat q, Vec3 v);

// The rotated axes of q.
Vec3 right(Quat q);
Vec3 up(Quat q);
Vec3 forward(Quat q);

// Equal as rotations (q and -q are the same rotation).
bool approxEqual(Quat a, Quat b, float toleranceDeg = 0.05f);

}  // namespace engine::quat
