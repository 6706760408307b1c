// 64 dynamic boxes resting on a triangle-mesh ground with 2 raycasts each per step, through the
// layer and with Bullet alone on the same scene, so the layer's overhead reads as a ratio.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "physics/PhysicsWorld.h"

namespace {

constexpr int kBodies = 64;
constexpr float kDt = 0.02f;

physics::MeshData groundMesh() {
    physics::MeshData m;
    const int n = 16;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) m.vertices.push_back({x * 4.0f - 32.0f, 0.0f, z * 4.0f - 32.0f});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            uint32_t i = z * (n + 1) + x;
            m.indices.insert(m.indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
        }
    return m;
}

glm::vec3 slot(int i) { return {(i % 8) * 3.0f - 12.0f, 0.5f + (i / 64) * 1.0f, (i / 8 % 8) * 3.0f - 12.0f}; }

void LayerStep(benchmark::State& state) {
    physics::PhysicsWorld world;
    physics::MeshData mesh = groundMesh();
    world.createCollider({.shape = {.type = physics::ShapeType::TriangleMesh, .mesh = &mesh}});
    std::vector<physics::BodyHandle> bodies;
    for (int i = 0; i < kBodies; ++i) {
        physics::BodyHandle b = world.createBody({.position = slot(i)});
        world.createCollider({.shape = {.type = physics::ShapeType::Box}, .body = b});
        bodies.push_back(b);
    }
    for (int i = 0; i < 50; ++i) world.step(kDt);
    physics::RaycastHit hit;
    for (auto _ : state) {
        for (physics::BodyHandle b : bodies) {
            glm::vec3 p = world.position(b);
            benchmark::DoNotOptimize(world.raycast(p, {0, -1, 0}, 2.0f, &hit));
            benchmark::DoNotOptimize(world.raycast(p + glm::vec3(0, 2, 0), {1, 0, 0}, 3.0f, &hit));
        }
        world.step(kDt);
    }
}

void BulletStep(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    physics::MeshData mesh = groundMesh();
    std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
    std::vector<btScalar> verts;
    for (auto& v : mesh.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    btTriangleIndexVertexArray array(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                     static_cast<int>(mesh.vertices.size()), verts.data(), 3 * sizeof(btScalar));
    btBvhTriangleMeshShape groundShape(&array, true);
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    world.addCollisionObject(&ground);
    btBoxShape box({0.5f, 0.5f, 0.5f});
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btVector3 inertia;
    box.calculateLocalInertia(1.0f, inertia);
    for (int i = 0; i < kBodies; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, inertia);
        glm::vec3 p = slot(i);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin({p.x, p.y, p.z});
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    for (int i = 0; i < 50; ++i) world.stepSimulation(kDt, 0, kDt);
    for (auto _ : state) {
        for (auto& b : bodies) {
            btVector3 p = b->getWorldTransform().getOrigin();
            btCollisionWorld::ClosestRayResultCallback down(p, p - btVector3(0, 2, 0));
            world.rayTest(p, p - btVector3(0, 2, 0), down);
            btVector3 q = p + btVector3(0, 2, 0);
            btCollisionWorld::ClosestRayResultCallback side(q, q + btVector3(3, 0, 0));
            world.rayTest(q, q + btVector3(3, 0, 0), side);
            benchmark::DoNotOptimize(down.hasHit() || side.hasHit());
        }
        world.stepSimulation(kDt, 0, kDt);
    }
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&ground);
}

}  // namespace

BENCHMARK(LayerStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
