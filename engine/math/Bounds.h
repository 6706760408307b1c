#pragma once

// Axis-aligned box given by its centre and half-size (extents).
#include "engine/math/Types.h"

namespace engine {

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};

    static Bounds fromMinMax(Vec3 min, Vec3 max);

    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }

    // Inclusive of the faces.
    bool contains(Vec3 point) const;
    bool intersects(const Bounds& other) const;
    // Grows the box to include point / other.
    void encapsulate(Vec3 point);
    void encapsulate(const Bounds& other);
    // Grows the size by amount on every axis (extents by amount / 2).
    void expand(float amount);
    // Nearest point of the box to point (point itself when inside).
    Vec3 closestPoint(Vec3 point) const;
};

}  // namespace engine
