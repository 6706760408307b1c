/*
 * Converts between world, viewport and screen space from a camera's transform, field of view and
 * rect. Screen conversions go through viewport space, and the path back to the world is built on
 * cameraDirection. Nothing is cached, so a change to the transform, rect or screen size shows in
 * the next call.
 */
#include "engine/core/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

namespace {
constexpr float kMinDepth = 1e-6f;
}

Camera* Camera::main(const World& world) {
    Camera* first = nullptr;
    for (Camera* c : world.findObjectsOfType<Camera>(false)) {
        if (!c->enabled()) continue;
        // A tagged camera ends the search at once, so it wins even over untagged ones found
        // earlier.
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Vec3 Camera::position() const {
    return transform().position();
}
Vec3 Camera::forward() const {
    return transform().forward();
}
Quat Camera::rotation() const {
    return transform().rotation();
}

float Camera::screenWidth() const {
    return static_cast<float>(std::max(1, world().device().screenWidth()));
}
float Camera::screenHeight() const {
    return static_cast<float>(std::max(1, world().device().screenHeight()));
}

float Camera::pixelWidth() const {
    // The floor of one pixel keeps aspect() and screenToViewportPoint from dividing by zero, even
    // for an empty rect.
    return std::max(1.0f, rect.width * screenWidth());
}
float Camera::pixelHeight() const {
    return std::max(1.0f, rect.height * screenHeight());
}

Rect Camera::pixelRect() const {
    return Rect{rect.x * screenWidth(), rect.y * screenHeight(), pixelWidth(), pixelHeight()};
}

float Camera::tanHalfFov() const {
    // The tangent grows without bound towards 180 degrees, and zero would make the projection
    // divide by zero.
    const float fov = std::clamp(fieldOfView, 1e-3f, 179.0f);
    return std::tan(glm::radians(fov) * 0.5f);
}

Mat4 Camera::worldToCameraMatrix() const {
    const Quat q = rotation();
    const Mat4 camToWorld = glm::translate(Mat4(1.0f), position()) * glm::mat4_cast(q);
    return glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const {
    const float fov = std::clamp(fieldOfView, 1e-3f, 179.0f);
    const float n = std::max(nearClipPlane, 1e-5f);
    // Keeps far beyond near, since equal planes would give a zero depth range.
    const float f = std::max(farClipPlane, n * 1.0001f);
    return glm::perspectiveLH_NO(glm::radians(fov), aspect(), n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Vec3 local = quat::rotate(quat::inverse(rotation()), world - position());
    float z = local.z;
    // Only the divisor is kept away from zero, with its sign preserved; the returned z is the real
    // depth, negative for points behind the camera.
    if (std::fabs(z) < kMinDepth) z = z < 0.0f ? -kMinDepth : kMinDepth;
    const float t = tanHalfFov();
    const float x = local.x / (z * t * aspect());
    const float y = local.y / (z * t);
    // With a 90 degree field of view and aspect 1, a local point (5, 0, 10) gives x = 0.5 and a
    // viewport x of 0.75.
    return {0.5f + 0.5f * x, 0.5f + 0.5f * y, local.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 s) const {
    const Rect r = pixelRect();
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

Vec3 Camera::cameraDirection(Vec3 v) const {
    const float t = tanHalfFov();
    // Reverses that mapping: viewport x 0.75 gives 0.5. As z is 1, multiplying by a depth of 10
    // returns (5, 0, 10).
    return {(2.0f * v.x - 1.0f) * t * aspect(), (2.0f * v.y - 1.0f) * t, 1.0f};
}

Vec3 Camera::viewportToWorldPoint(Vec3 v) const {
    return position() + quat::rotate(rotation(), cameraDirection(v) * v.z);
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    return viewportToWorldPoint(screenToViewportPoint(s));
}

Ray Camera::viewportPointToRay(Vec3 v) const {
    const Vec3 d = cameraDirection(v);
    const Quat q = rotation();
    // The origin uses d before normalizing, because its z of 1 puts the scaled point on the near
    // plane rather than at that distance along the ray.
    return Ray{position() + quat::rotate(q, d * nearClipPlane), vec::normalized(quat::rotate(q, d))};
}

Ray Camera::screenPointToRay(Vec3 s) const {
    return viewportPointToRay(screenToViewportPoint(s));
}

}  // namespace engine
