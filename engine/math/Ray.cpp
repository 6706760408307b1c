/*
 * Answers ray and plane queries through the signed distance dot(normal, point) + distance, which
 * is a true distance when normal has unit length.
 */
#include "engine/math/Ray.h"

#include <cmath>

#include "engine/math/Vector.h"

namespace engine {

Ray normalizedRay(Vec3 origin, Vec3 direction) {
    return {origin, vec::normalized(direction)};
}

Plane Plane::fromNormalAndPoint(Vec3 normal, Vec3 point) {
    Vec3 n = vec::normalized(normal);
    return {n, -vec::dot(n, point)};
}

float Plane::distanceTo(Vec3 point) const {
    return vec::dot(normal, point) + distance;
}

Vec3 Plane::closestPoint(Vec3 point) const {
    return point - normal * distanceTo(point);
}

bool Plane::sameSide(Vec3 a, Vec3 b) const {
    float da = distanceTo(a), db = distanceTo(b);
    // A point exactly on the plane counts with the negative side.
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

std::optional<float> Plane::raycast(const Ray& ray) const {
    float denom = vec::dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return std::nullopt;
    // From 2 above the plane looking straight down, denom is -1 and t is 2.
    float t = -distanceTo(ray.origin) / denom;
    if (t < 0.0f) return std::nullopt;
    return t;
}

}  // namespace engine
