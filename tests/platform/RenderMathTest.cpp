/*
 * Tests the renderer's matrix, viewport and billboard maths as plain functions, without a graphics
 * context. Points are sent through the matrices and divided by w, then compared with the place on
 * screen where they should land. The conventions held here are that the camera looks along +z,
 * depth runs from -1 at the near plane to 1 at the far plane, and front faces project clockwise.
 * The box from Mesh.h ties the last rule to the real winding of the meshes.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/Mesh.h"
#include "platform/RenderMath.h"

namespace {

// The division by w is what makes perspective shrink distant points. A point in the camera's own
// plane has w = 0 under a perspective matrix and must not be passed in.
glm::vec3 toNdc(const glm::mat4& m, glm::vec3 p) {
    glm::vec4 c = m * glm::vec4(p, 1.0f);
    return glm::vec3(c) / c.w;
}

TEST(RenderMath, PerspectiveLooksDownPlusZWithGlDepthRange) {
    glm::mat4 proj = platform::perspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(toNdc(proj, {0, 0, 0.3f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(toNdc(proj, {0, 0, 1000.0f}).z, 1.0f, 1e-4f);
    // Right is +x and up is +y on screen; the top edge of the view is at half the fov.
    EXPECT_GT(toNdc(proj, {1, 0, 10}).x, 0.0f);
    EXPECT_GT(toNdc(proj, {0, 1, 10}).y, 0.0f);
    // Half of the 60 degree field is 30 degrees, so 10 units ahead the view reaches about 5.77 up.
    // The angle is vertical; the aspect ratio affects x.
    float top = 10.0f * std::tan(glm::radians(30.0f));
    EXPECT_NEAR(toNdc(proj, {0, top, 10}).y, 1.0f, 1e-4f);
}

TEST(RenderMath, ViewMatrixPutsWhatTheCameraFacesInFront) {
    // Camera at (5, 2, 0) turned 90 degrees about y: it looks along +x.
    glm::quat yaw = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    ASSERT_NEAR(glm::distance(yaw * glm::vec3(0, 0, 1), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    glm::mat4 view = platform::viewMatrix({5, 2, 0}, yaw);
    // The point is 10 units along +x from the camera, which is straight ahead after the turn, so x
    // becomes 0 and z becomes 10.
    glm::vec3 ahead = glm::vec3(view * glm::vec4(15, 2, 0, 1));
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    glm::vec3 above = glm::vec3(view * glm::vec4(5, 7, 0, 1));
    EXPECT_NEAR(above.y, 5.0f, 1e-4f);
}

// The renderer culls with glFrontFace(GL_CW): faces turned to the camera must project clockwise.
TEST(RenderMath, FacesTowardTheCameraProjectClockwiseAndAwayFacesDoNot) {
    glm::mat4 vp = platform::perspective(60.0f, 1.0f, 0.1f, 100.0f) *
                   platform::viewMatrix({0.3f, 0.4f, -5.0f}, glm::quat(1, 0, 0, 0));
    platform::MeshData box = platform::makeBox();
    int towards = 0, away = 0;
    for (size_t t = 0; t < box.triangleCount(); ++t) {
        glm::vec3 a = toNdc(vp, box.vertices[box.indices[t * 3]].position);
        glm::vec3 b = toNdc(vp, box.vertices[box.indices[t * 3 + 1]].position);
        glm::vec3 c = toNdc(vp, box.vertices[box.indices[t * 3 + 2]].position);
        // This is twice the signed area, with y pointing up as in normalised device coordinates.
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);  // > 0: counter-clockwise
        glm::vec3 n = box.vertices[box.indices[t * 3]].normal;
        glm::vec3 toCamera = glm::vec3(0.3f, 0.4f, -5.0f) - box.vertices[box.indices[t * 3]].position;
        // The normal and a corner decide which way a face looks, without using the projected
        // winding, so the two can be checked against each other. Away faces seen almost edge-on
        // are left out, because rounding decides the sign of a tiny area.
        if (glm::dot(n, toCamera) > 0.0f) {
            EXPECT_LT(area, 0.0f) << "triangle " << t;
            ++towards;
        } else if (std::abs(area) > 1e-6f) {
            EXPECT_GT(area, 0.0f) << "triangle " << t;
            ++away;
        }
    }
    // Without these counts the test would also pass if one of the branches had not run.
    EXPECT_GT(towards, 0);
    EXPECT_GT(away, 0);
}

TEST(RenderMath, PixelViewportTable) {
    struct Case {
        glm::vec4 n;
        platform::PixelRect expected;
    };
    // The rectangle is clipped to 0..1 before it is scaled. From -0.5 with width 1, the part left
    // is 0 to 0.5, so 400 pixels. From 0.9 with width 0.5, 0.1 is left, so 80 by 60. A start at 2
    // is held at the right edge with width 0.
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 800, 600}},
        {{0.5f, 0, 0.5f, 1}, {400, 0, 400, 600}},  // right half (split screen)
        {{0.25f, 0.5f, 0.5f, 0.25f}, {200, 300, 400, 150}},
        {{-0.5f, 0, 1, 1}, {0, 0, 400, 600}},            // clipped on the left
        {{0.9f, 0.9f, 0.5f, 0.5f}, {720, 540, 80, 60}},  // clipped on the right and top
        {{2, 0, 1, 1}, {800, 0, 0, 600}},                // off screen: nothing to draw
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::pixelViewport(c.n, 800, 600), c.expected)
            << c.n.x << "," << c.n.y << "," << c.n.z;
}

TEST(RenderMath, ShadowVolumeCoversTheBoxAroundTheFocus) {
    glm::vec3 focus{30, 0, -12};
    glm::mat4 m = platform::shadowViewProjection({-0.4f, -1.0f, 0.3f}, focus, 40.0f);
    glm::vec3 centre = toNdc(m, focus);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    // Offsets of 19 stay just within half of the 40 passed in. They are tried along different axes
    // because the light is slanted and its box is not aligned with the world.
    for (glm::vec3 d :
         {glm::vec3(19, 0, 0), glm::vec3(0, 19, 0), glm::vec3(0, 0, -19), glm::vec3(-13, -13, 13)}) {
        glm::vec3 p = toNdc(m, focus + d);
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(p[k]), 1.0f) << d.x << "," << d.y << "," << d.z;
    }
    // Straight-down light does not degenerate.
    glm::mat4 down = platform::shadowViewProjection({0, -1, 0}, focus, 40.0f);
    // A light along y is parallel to the usual up vector, and a cross product of the two would be
    // zero and lead to NaN.
    EXPECT_TRUE(std::isfinite(down[0][0]) && std::isfinite(down[3][3]));
    // Ten units up is ten units nearer to the light, and depth falls by 0.25, so one unit of depth
    // stands for 40 world units.
    EXPECT_NEAR(toNdc(down, focus + glm::vec3(0, 10, 0)).z, toNdc(down, focus).z - 0.25f, 1e-4f);
}

TEST(RenderMath, BillboardFacesTheCameraAndRotatesAboutTheViewAxis) {
    glm::vec3 right{1, 0, 0}, up{0, 1, 0};
    platform::Billboard b{.position = {0, 1, 5}, .size = {2, 1}};
    auto c = platform::billboardCorners(b, right, up);
    // Half the size is (1, 0.5), so the top-left corner is (0 - 1, 1 + 0.5). Corners run clockwise
    // from there.
    EXPECT_EQ(c[0], glm::vec3(-1, 1.5f, 5));                  // top-left
    EXPECT_EQ(c[2], glm::vec3(1, 0.5f, 5));                   // bottom-right
    EXPECT_LT(glm::cross(c[1] - c[0], c[2] - c[0]).z, 0.0f);  // front faces the camera at -z
    b.rotation = 90.0f;
    auto r = platform::billboardCorners(b, right, up);
    // Turned a quarter: the long (top) side now runs vertically.
    glm::vec3 top = r[1] - r[0];
    // The absolute value leaves the direction of the turn open; the edge keeps its length of 2.
    EXPECT_NEAR(std::abs(top.y), 2.0f, 1e-5f);
    EXPECT_NEAR(top.x, 0.0f, 1e-5f);
}

}  // namespace
