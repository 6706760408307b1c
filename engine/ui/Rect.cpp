/*
 * Converts between world positions and screen pixels through a camera's view and projection
 * matrices, and builds such a camera for perspective.
 */
#include "engine/ui/Rect.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::ui {

glm::vec3 CameraView::worldToScreen(const glm::vec3& world) const {
    glm::vec4 eye = view * glm::vec4(world, 1.0f);
    glm::vec4 clip = projection * eye;
    float depth = eye.z;  // left-handed view space: +z in front
    // Avoids dividing by zero for a point in the camera plane; the depth is still returned.
    if (clip.w == 0.0f) return {0.0f, 0.0f, depth};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, depth};
}

Ray CameraView::screenPointToRay(glm::vec2 screen) const {
    // Maps pixels to -1..1, so the screen centre becomes 0.
    glm::vec2 ndc = screen / screenSize * 2.0f - 1.0f;
    glm::mat4 inv = glm::inverse(projection * view);
    // Unprojects the pixel at both depth limits, -1 and 1, to get the direction; the ray itself
    // starts at the camera position.
    glm::vec4 nearP = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farP = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 a = glm::vec3(nearP) / nearP.w;
    glm::vec3 b = glm::vec3(farP) / farP.w;
    return normalizedRay(position(), b - a);
}

glm::vec3 CameraView::position() const {
    // The fourth column of the camera-to-world matrix is its translation.
    return glm::vec3(glm::inverse(view)[3]);
}

CameraView perspectiveView(const glm::vec3& position, const glm::quat& rotation, float fovDegrees,
                           glm::vec2 screenSize, float nearClip, float farClip) {
    CameraView v;
    v.screenSize = screenSize;
    glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    v.view = glm::inverse(world);
    // A zero-height screen falls back to a square aspect.
    float aspect = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
    v.projection = glm::perspectiveLH_NO(glm::radians(fovDegrees), aspect, nearClip, farClip);
    return v;
}

}  // namespace engine::ui
