/*
 * Builds the matrices and screen geometry for rendering. All projections are left-handed with clip
 * depth from -1 to 1, OpenGL's convention, and must be paired with views of the same handedness,
 * as viewMatrix and shadowViewProjection produce.
 */
#include "platform/RenderMath.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace platform {

glm::mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    return glm::perspectiveLH_NO(glm::radians(fovYDegrees), aspect, nearClip, farClip);
}

glm::mat4 orthographic(float halfHeight, float aspect, float nearClip, float farClip) {
    float hw = halfHeight * aspect;
    return glm::orthoLH_NO(-hw, hw, -halfHeight, halfHeight, nearClip, farClip);
}

// Scaling the rotation's columns equals translate * rotate * scale without the matrix products, so
// scale acts along the object's own axes.
glm::mat4 worldMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

// The rotation is normalised first because a quaternion of another length would bring scale into
// the view.
glm::mat4 viewMatrix(glm::vec3 position, glm::quat rotation) {
    return glm::inverse(worldMatrix(position, glm::normalize(rotation)));
}

PixelRect pixelViewport(glm::vec4 n, int width, int height) {
    float x0 = std::clamp(n.x, 0.0f, 1.0f), y0 = std::clamp(n.y, 0.0f, 1.0f);
    float x1 = std::clamp(n.x + n.z, 0.0f, 1.0f), y1 = std::clamp(n.y + n.w, 0.0f, 1.0f);
    auto px = [](float v, int size) { return static_cast<int>(std::lround(v * static_cast<float>(size))); };
    PixelRect r{px(x0, width), px(y0, height), 0, 0};
    // Edges are rounded, not sizes, so neighbouring viewports meet without gap or overlap: two
    // halves of 101 pixels become 0 to 51 and 51 to 101.
    r.width = std::max(0, px(x1, width) - r.x);
    r.height = std::max(0, px(y1, height) - r.y);
    return r;
}

glm::mat4 shadowViewProjection(glm::vec3 lightDirection, glm::vec3 focus, float size) {
    glm::vec3 dir = glm::length(lightDirection) > 0.0f ? glm::normalize(lightDirection) : glm::vec3(0, -1, 0);
    // lookAtLH fails when up is parallel to the view direction, so nearly vertical light uses z as
    // up.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    float half = size * 0.5f;
    // The eye sits size behind focus and the depth range is twice that, which puts focus in the
    // middle: size 40 covers 20 to each side and depths 0 to 80.
    glm::mat4 view = glm::lookAtLH(focus - dir * size, focus, up);
    glm::mat4 proj = glm::orthoLH_NO(-half, half, -half, half, 0.0f, size * 2.0f);
    return proj * view;
}

// Corners run top left, top right, bottom right, bottom left before rotation. A positive angle
// turns right towards up.
std::array<glm::vec3, 4> billboardCorners(const Billboard& b, glm::vec3 right, glm::vec3 up) {
    float a = glm::radians(b.rotation);
    float c = std::cos(a), s = std::sin(a);
    glm::vec3 r = (right * c + up * s) * (b.size.x * 0.5f);
    glm::vec3 u = (up * c - right * s) * (b.size.y * 0.5f);
    return {b.position - r + u, b.position + r + u, b.position + r - u, b.position - r - u};
}

// One unit is one pixel with the origin at the bottom left. The minimum of 1 avoids dividing by
// zero for an empty window.
glm::mat4 screenProjection(int width, int height) {
    return glm::orthoLH_NO(0.0f, static_cast<float>(std::max(1, width)), 0.0f,
                           static_cast<float>(std::max(1, height)), -1.0f, 1.0f);
}

}  // namespace platform
