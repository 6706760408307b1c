/*
 * Checks the camera's conversions between world, viewport and screen space, and how the main
 * camera is chosen. The fixture fixes the screen at 800 x 400, and the expected pixels and the
 * aspect ratio of 2 follow from that. Points are projected and then converted back, with the third
 * component carrying the depth along the view direction, which the way back needs.
 */
#include "engine/core/Camera.h"

#include <gtest/gtest.h>

#include "engine/camera/Register.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

using namespace engine;

namespace {

struct CameraFixture : ::testing::Test {
    TypeRegistry reg;
    std::unique_ptr<World> w;
    void SetUp() override {
        registerMediaTypes(reg);
        w = std::make_unique<World>(WorldDesc{.registry = &reg, .echoLog = false});
        w->device().setScreenSize(800, 400);
    }
    Camera& makeCamera(const char* name, Vec3 pos, Quat rot) {
        auto& go = w->createObject(name);
        go.transform().setPositionAndRotation(pos, rot);
        return go.addComponent<Camera>();
    }
};

// Compares per component, so a failure names the axis that is off.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(CameraFixture, ProjectsKnownPointsToScreen) {
    Camera& cam = makeCamera("Cam", {0, 0, 0}, quat::identity());
    cam.fieldOfView = 90.0f;  // tan(45) = 1: at depth 10 the view spans y in [-10, 10]
    // At depth 10 the view is 20 high and 40 wide. For (-10, -5, 10) that gives x = 0.5 - 10 / 40
    // = 0.25 and y = 0.5 - 5 / 20 = 0.25, which is pixel (200, 100).
    struct Case {
        Vec3 world;
        Vec3 viewport;
    } cases[] = {
        {{0, 0, 10}, {0.5f, 0.5f, 10}},      {{0, 10, 10}, {0.5f, 1.0f, 10}},
        {{20, 0, 10}, {1.0f, 0.5f, 10}},                                      // aspect 2 widens x
        {{-10, -5, 10}, {0.25f, 0.25f, 10}}, {{0, 0, -5}, {0.5f, 0.5f, -5}},  // behind: negative depth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world.x);
        expectNear(cam.worldToViewportPoint(c.world), c.viewport);
        expectNear(cam.worldToScreenPoint(c.world), {c.viewport.x * 800, c.viewport.y * 400, c.viewport.z},
                   1e-2f);
    }
}

TEST_F(CameraFixture, RoundTripsThroughRotatedCameraAndViewportRect) {
    Camera& cam = makeCamera("Cam", {3, 2, -7}, quat::euler(20, 135, 10));
    cam.fieldOfView = 50.0f;
    // On the 800 x 400 screen this covers x from 400 to 800 and y from 100 to 300, so its centre
    // is pixel (600, 200).
    cam.rect = Rect{0.5f, 0.25f, 0.5f, 0.5f};  // right half, middle band
    const Vec3 points[] = {{1, 1, 1}, {-4, 3, -20}, {10, -2, -15}, {3.5f, 2.2f, -7.5f}};
    for (Vec3 p : points) {
        SCOPED_TRACE(p.x);
        const Vec3 s = cam.worldToScreenPoint(p);
        expectNear(cam.screenToWorldPoint(s), p);
        const Vec3 v = cam.worldToViewportPoint(p);
        expectNear(cam.viewportToWorldPoint(v), p);
        // The first point lies behind this camera. It still survives the round trip through its
        // negative depth, but a ray that leaves forwards cannot reach it.
        if (v.z > 0) {
            // The screen ray through the projected point passes through the point.
            Ray r = cam.screenPointToRay(s);
            // Projecting onto the ray gives the nearest point on it, which equals p only when p
            // lies on the ray. The direction must have unit length for this to be a distance.
            const float along = glm::dot(p - r.origin, r.direction);
            expectNear(r.pointAt(along), p);
            EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
        }
    }
    // The rect's centre pixel looks straight ahead, from the near plane.
    Ray centre = cam.screenPointToRay({600, 200, 0});
    expectNear(centre.direction, cam.forward(), 1e-4f);
    expectNear(centre.origin, cam.position() + cam.forward() * cam.nearClipPlane, 1e-4f);
}

TEST_F(CameraFixture, MainCameraPrefersTaggedThenFirstEnabled) {
    EXPECT_EQ(Camera::main(*w), nullptr);
    Camera& a = makeCamera("A", {}, quat::identity());
    Camera& b = makeCamera("B", {}, quat::identity());
    EXPECT_EQ(Camera::main(*w), &a);
    b.gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(*w), &b);
    // A disabled camera loses its tag's preference, and the search falls back to A. Once A's
    // object is inactive too, no candidate remains.
    b.setEnabled(false);
    EXPECT_EQ(Camera::main(*w), &a);
    a.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(*w), nullptr);

    // Per world: another world's cameras are not seen.
    World other({.registry = &reg, .echoLog = false});
    EXPECT_EQ(Camera::main(other), nullptr);
}

TEST_F(CameraFixture, FieldsSetByName) {
    Camera& cam = makeCamera("Cam", {}, quat::identity());
    // The value arrives as a double and is stored in a float field.
    EXPECT_TRUE(reg.setField(cam, "fieldOfView", Value(35.0)));
    EXPECT_FLOAT_EQ(cam.fieldOfView, 35.0f);
    // True means that the layer's bit is set in the mask. The default mask includes layer 5, while
    // 1u << 3 leaves only layer 3.
    EXPECT_TRUE(cam.cullsLayer(5));
    cam.cullingMask = 1u << 3;
    EXPECT_FALSE(cam.cullsLayer(5));
    EXPECT_TRUE(cam.cullsLayer(3));
}
