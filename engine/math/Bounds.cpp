/*
 * Box operations worked out on the min and max corners, with a changed box converted back to
 * centre and half-size.
 */
#include "engine/math/Bounds.h"

namespace engine {

Bounds Bounds::fromMinMax(Vec3 min, Vec3 max) {
    // On one axis, min 2 and max 6 give centre 4 and extent 2.
    return {(min + max) * 0.5f, (max - min) * 0.5f};
}

bool Bounds::contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::intersects(const Bounds& o) const {
    Vec3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

// A default Bounds is the single point at the origin, not an empty box, so growing from it keeps
// the origin inside.
void Bounds::encapsulate(Vec3 point) {
    *this = fromMinMax(glm::min(min(), point), glm::max(max(), point));
}

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

void Bounds::expand(float amount) {
    extents += Vec3(amount * 0.5f);
}

Vec3 Bounds::closestPoint(Vec3 point) const {
    return glm::clamp(point, min(), max());
}

}  // namespace engine
