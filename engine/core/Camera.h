#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Ray.h"
#include "engine/math/Types.h"
#include "engine/util/Device.h"

namespace engine {

class World;

// A view into the world from its object's transform (position and rotation; scale ignored).
// Perspective only. Camera space is left-handed: x right, y up, z forward.
//
// Coordinates:
//   viewport: (0, 0) bottom-left to (1, 1) top-right of this camera's rect; z = distance in
//             world units in front of the camera (along forward).
//   screen:   pixels of the whole screen (world.device() size), (0, 0) bottom-left; z as above.
// The main camera is found each time it is asked for: no state outside the World's objects.
class Camera : public Component {
public:
    // Designer-set fields.
    float fieldOfView = 60.0f;  // vertical, degrees, (0, 180)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};   // normalised viewport rectangle on the screen
    uint32_t cullingMask = 0xFFFFFFFFu;  // layers drawn (bit n = layer n)
    float depth = 0.0f;                  // drawing order; higher draws on top

    // The enabled camera on an active object tagged "MainCamera", else the first enabled camera
    // in scene order; null when there is none.
    static Camera* main(const World& world);

    Vec3 position() const;
    Vec3 forward() const;
    Quat rotation() const;

    // Pixel size of this camera's rect on the current screen (at least 1x1).
    float pixelWidth() const;
    float pixelHeight() const;
    float aspect() const { return pixelWidth() / pixelHeight(); }
    Rect pixelRect() const;
    bool cullsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

    Mat4 worldToCameraMatrix() const;  // left-handed view, +z forward
    Mat4 projectionMatrix() const;     // clip space with z in [-1, 1]

    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    // Inverses: z is the distance in front of the camera.
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;

    // Ray from the near plane through the point (z of the input is ignored); unit direction.
    Ray viewportPointToRay(Vec3 viewport) const;
    Ray screenPointToRay(Vec3 screen) const;

private:
    Vec3 cameraDirection(Vec3 viewport) const;  // camera space, z = 1
    float tanHalfFov() const;
    float screenWidth() const;
    float screenHeight() const;
};

}  // namespace engine
