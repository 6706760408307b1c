#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/math/Ray.h"

namespace engine::ui {

// Axis-aligned rectangle, y up.
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 size() const { return max - min; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool overlaps(const Rect& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// What the UI needs of a camera: its view-projection and the pixel size of the screen it draws
// to. Screen points are pixels from the bottom-left corner, y up.
struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec2 screenSize{1920.0f, 1080.0f};

    // x, y in pixels; z the distance in front of the camera (negative behind it).
    glm::vec3 worldToScreen(const glm::vec3& world) const;
    Ray screenPointToRay(glm::vec2 screen) const;
    glm::vec3 position() const;
};

// A camera at `position` looking along `rotation`'s forward (+z, left-handed, y up), with a
// vertical field of view in degrees.
CameraView perspectiveView(const glm::vec3& position, const glm::quat& rotation, float fovDegrees,
                           glm::vec2 screenSize, float nearClip = 0.3f, float farClip = 1000.0f);

}  // namespace engine::ui
