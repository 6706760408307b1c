// Navigation meshes baked from a world's static colliders.
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "physics/Components.h"
#include "physics/Physics.h"
#include "physics/nav/NavFromColliders.h"

using namespace physics;

namespace {

// A 30 x 30 floor split by a wall with a gap at z > 8, plus objects that must not count.
struct NavScene : ::testing::Test {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        registerTypes(reg);
        engine::registerMediaTypes(reg);
        world = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        box("Floor", {0, -0.5f, 0}, {30, 1, 30});
        box("Wall", {0, 1, -3}, {1, 2, 22});  // z from -14 to 8
    }
    engine::GameObject& box(const char* name, glm::vec3 p, glm::vec3 scale,
                            glm::quat r = glm::quat(1, 0, 0, 0)) {
        engine::GameObject& go = world->createObject(name);
        go.transform().setPosition(p);
        go.transform().setRotation(r);
        go.transform().setLocalScale(scale);
        go.addComponent<BoxCollider>();
        return go;
    }
    engine::NavMesh& mesh() { return engine::NavMeshSystem::of(*world).mesh; }
};

float height(const engine::NavMesh& m, glm::vec3 p) {
    auto s = m.samplePosition(p, 3.0f);
    return s ? s->y : -100.0f;
}

}  // namespace

TEST_F(NavScene, StaticCollidersMakeTheMeshAndMovingOnesDoNot) {
    // Each would close the gap if taken: a body (on the parent), a trigger, a disabled collider,
    // an inactive object, a masked layer.
    engine::GameObject& cart = world->createObject("Cart");
    cart.addComponent<Rigidbody>().setIsKinematic(true);
    engine::GameObject& crate = box("Crate", {0, 1, 11}, {2, 2, 16});
    crate.transform().setParent(&cart.transform());
    box("Zone", {0, 1, 11}, {2, 2, 16}).getComponent<BoxCollider>()->setIsTrigger(true);
    box("Off", {0, 1, 11}, {2, 2, 16}).getComponent<BoxCollider>()->setEnabled(false);
    box("Asleep", {0, 1, 11}, {2, 2, 16}).setActive(false);
    box("Ghost", {0, 1, 11}, {2, 2, 16}).setLayer(9);
    // Taken: a table top 1 m up, turned 45 degrees.
    box("Table", {-9, 0.75f, -9}, {4, 0.5f, 4}, glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));

    std::string error;
    ASSERT_TRUE(bakeNavMeshFromColliders(*world, {.layerMask = ~(1u << 9)}, {}, &error)) << error;
    EXPECT_GT(mesh().polygonCount(), 0);

    const engine::NavPath p = mesh().calculatePath({-6, 0, -6}, {6, 0, -6});
    ASSERT_EQ(p.status, engine::NavPathStatus::Complete);
    float maxZ = -100.0f;
    for (glm::vec3 c : p.corners) maxZ = std::max(maxZ, c.z);
    EXPECT_GT(maxZ, 8.0f);   // round the wall's end, through the gap where the crate stands
    EXPECT_LT(maxZ, 12.0f);  // not round some far obstacle

    EXPECT_NEAR(height(mesh(), {0, 0.5f, 11}), 0.0f, 0.3f);  // the crate's spot is floor
    // The turned table: its corner along the diagonal (2.8 m out) is walkable on top, a spot
    // inside the unturned square's corner but outside the turned one is floor.
    EXPECT_NEAR(height(mesh(), {-9, 1.5f, -9}), 1.0f, 0.3f);
    EXPECT_NEAR(height(mesh(), {-9 + 1.3f, 1.5f, -9}), 1.0f, 0.3f);
    EXPECT_NEAR(height(mesh(), {-9 + 1.6f, 0.5f, -9 + 1.6f}), 0.0f, 0.3f);

    // Only the layers in the mask: with layer 9 too the ghost closes the gap.
    ASSERT_TRUE(bakeNavMeshFromColliders(*world, {}, {}, &error)) << error;
    EXPECT_NE(mesh().calculatePath({-6, 0, -6}, {6, 0, -6}).status, engine::NavPathStatus::Complete);
}

TEST_F(NavScene, EveryShapeKindGivesWorldSpaceTriangles) {
    struct Case {
        const char* name;
        float topY;  // walkable height above the shape's centre
    };
    // Meshes: a 6 x 6 square at y 2 (triangle mesh) and a 6 x 2 x 6 point cloud (convex hull).
    engine::GameObject& flat = world->createObject("Flat");
    flat.transform().setPosition({9, 2, -9});
    flat.addComponent<MeshCollider>().setMesh(
        {.vertices = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}}, .indices = {0, 1, 2, 0, 2, 3}});
    engine::GameObject& hull = world->createObject("Hull");
    hull.transform().setPosition({9, 1, 9});
    auto& hc = hull.addComponent<MeshCollider>();
    hc.setConvex(true);
    MeshData cloud;
    for (int i = 0; i < 8; ++i)
        cloud.vertices.push_back({(i & 1) ? 3 : -3, (i & 2) ? 1 : -1, (i & 4) ? 3 : -3});
    cloud.vertices.push_back({0, 0, 0});  // inside: not part of the hull
    hc.setMesh(cloud);
    engine::GameObject& ball = world->createObject("Ball");
    ball.transform().setPosition({-9, 0, 9});
    ball.addComponent<SphereCollider>().setRadius(3.0f);

    engine::NavGeometry g;
    EXPECT_EQ(collectNavGeometry(*world, g), 5);
    for (glm::vec3 v : g.vertices) {
        EXPECT_LE(std::abs(v.x), 15.001f);
        EXPECT_LE(v.y, 3.001f);
    }
    engine::NavGeometry capsule;
    engine::GameObject& pill = world->createObject("Pill");
    pill.transform().setPosition({0, 5, 0});
    auto& cc = pill.addComponent<CapsuleCollider>();
    cc.setDirection(0);
    cc.setHeight(6.0f);
    cc.setRadius(1.0f);
    ASSERT_TRUE(appendColliderTriangles(cc, capsule));
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (glm::vec3 v : capsule.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_NEAR(lo.x, -3.0f, 1e-4f);  // along x: 6 m tip to tip
    EXPECT_NEAR(hi.x, 3.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 6.0f, 1e-4f);
    EXPECT_NEAR(lo.y, 4.0f, 1e-4f);

    std::string error;
    ASSERT_TRUE(bakeNavMeshFromColliders(*world, {}, {}, &error)) << error;
    EXPECT_NEAR(height(mesh(), {9, 2.5f, -9}), 2.0f, 0.3f);
    EXPECT_NEAR(height(mesh(), {9, 2.5f, 9}), 2.0f, 0.3f);
    // The floor around the ball is walkable; its top is too small for an agent.
    EXPECT_NEAR(height(mesh(), {-9 + 4.5f, 0.5f, 9}), 0.0f, 0.3f);
}

TEST_F(NavScene, SurfaceCarriesTheBakeThroughSceneData) {
    engine::GameObject& holder = world->createObject("Navigation");
    auto& surface = holder.addComponent<engine::NavMeshSurface>();
    std::string error;
    ASSERT_TRUE(bakeNavMeshFromColliders(*world, {}, {.agentRadius = 0.4f}, &error, &surface)) << error;
    EXPECT_FALSE(surface.vertices.empty());
    const engine::NavPath before = mesh().calculatePath({-6, 0, -6}, {6, 0, -6});
    ASSERT_EQ(before.status, engine::NavPathStatus::Complete);

    // Another world without any collider gets the same mesh from the saved surface alone.
    const nlohmann::json data = {{"objects", nlohmann::json::array({world->scenes().serialize(holder)})}};
    engine::World other(engine::WorldDesc{.registry = &reg, .echoLog = false});
    ASSERT_TRUE(other.scenes().loadSceneFromJson(data, "Loaded"));
    const engine::NavMesh& loaded = engine::NavMeshSystem::of(other).mesh;
    ASSERT_FALSE(loaded.empty());
    const engine::NavPath after = loaded.calculatePath({-6, 0, -6}, {6, 0, -6});
    ASSERT_EQ(after.status, engine::NavPathStatus::Complete);
    ASSERT_EQ(after.corners.size(), before.corners.size());
    for (size_t i = 0; i < after.corners.size(); ++i)
        EXPECT_NEAR(glm::distance(after.corners[i], before.corners[i]), 0.0f, 1e-3f);

    // Nothing static: no mesh, and the old one is gone.
    engine::World empty(engine::WorldDesc{.registry = &reg, .echoLog = false});
    engine::NavMeshSystem::of(empty).mesh = std::move(engine::NavMeshSystem::of(other).mesh);
    EXPECT_FALSE(bakeNavMeshFromColliders(empty, {}, {}, &error));
    EXPECT_EQ(error, "no static colliders");
    EXPECT_TRUE(engine::NavMeshSystem::of(empty).mesh.empty());
}
