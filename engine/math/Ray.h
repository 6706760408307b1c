#pragma once

// Rays and planes for casts and camera picking.
#include <optional>

#include "engine/math/Types.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length; see normalizedRay()

    Vec3 pointAt(float distance) const { return origin + direction * distance; }
};

// Ray with its direction normalised (zero when shorter than 1e-5).
Ray normalizedRay(Vec3 origin, Vec3 direction);

// Points p with dot(normal, p) + distance == 0; normal is unit length.
struct Plane {
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;

    // Plane through point with the given normal (normalised here).
    static Plane fromNormalAndPoint(Vec3 normal, Vec3 point);

    // Signed distance, positive on the side the normal points to.
    float distanceTo(Vec3 point) const;
    Vec3 closestPoint(Vec3 point) const;
    bool sameSide(Vec3 a, Vec3 b) const;
    // Distance along ray to the plane when the ray hits it going forward; none when parallel or
    // behind the origin.
    std::optional<float> raycast(const Ray& ray) const;
};

}  // namespace engine
