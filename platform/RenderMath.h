#pragma once

// Matrices for the renderer in the engine's left-handed axes (x right, y up, z forward), with
// OpenGL clip space (depth -1 at the near plane, +1 at the far plane).
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/RenderTypes.h"

namespace platform {

// fovY in degrees; aspect = width / height.
glm::mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
// Orthographic, `halfHeight` metres above and below the view axis.
glm::mat4 orthographic(float halfHeight, float aspect, float nearClip, float farClip);
// The view matrix of a camera placed at `position` with `rotation` (it looks along rotation * +z).
glm::mat4 viewMatrix(glm::vec3 position, glm::quat rotation);
glm::mat4 worldMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale = glm::vec3(1.0f));

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(PixelRect, PixelRect) = default;
};
// A normalised viewport clipped to the unit square, in pixels of a width x height target.
PixelRect pixelViewport(glm::vec4 normalised, int width, int height);

// Light view-projection covering a cube of `size` metres centred on `focus`.
glm::mat4 shadowViewProjection(glm::vec3 lightDirection, glm::vec3 focus, float size);

// Corners of a camera-facing quad, clockwise from the top-left as the camera sees it.
std::array<glm::vec3, 4> billboardCorners(const Billboard& b, glm::vec3 cameraRight, glm::vec3 cameraUp);

// Orthographic projection of window pixels (origin bottom-left) for screen quads.
glm::mat4 screenProjection(int width, int height);

}  // namespace platform
