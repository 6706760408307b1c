// The physics layer's overhead over plain Bullet: 64 dynamic boxes on the same triangle-mesh
// ground, kept awake and moving (every body is kicked up and sideways every half second, the
// same kick in both), with 2 raycasts each per step. The two run interleaved step by step in one
// benchmark so machine noise cancels; `ratio` is layer time over Bullet time. Goal: ratio <= 1.1.
// The run fails (SkipWithError) when the bodies are asleep, at rest or through the ground.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "physics/PhysicsWorld.h"

namespace {

constexpr int kBodies = 64;
constexpr float kDt = 0.02f;
// 25 steps of 0.02 s are the half second between kicks.
constexpr int kKickEvery = 25;

// A flat square from -32 to 32 on x and z: 17 x 17 = 289 vertices and 16 x 16 x 2 = 512 triangles.
physics::MeshData groundMesh() {
    physics::MeshData m;
    const int n = 16;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) m.vertices.push_back({x * 4.0f - 32.0f, 0.0f, z * 4.0f - 32.0f});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // A row holds n + 1 = 17 vertices, so i + 17 is the neighbour in the next row. The
            // first cell gives (0, 17, 1) and (1, 17, 18). Both wind so that their normal points
            // up; changing the order of a triple would turn that face over.
            uint32_t i = z * (n + 1) + x;
            m.indices.insert(m.indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
        }
    return m;
}

// An 8 x 8 grid 3 apart with the centres at half a box's height; slot(9) is (-9, 0.5, -9). Rows
// wrap after 64, so a larger kBodies would place boxes inside each other.
glm::vec3 slot(int i) { return {(i % 8) * 3.0f - 12.0f, 0.5f, (i / 8 % 8) * 3.0f - 12.0f}; }

// Up and sideways, turning with the step and back towards the middle so the boxes stay on the ground.
glm::vec3 kick(int body, long step, const glm::vec3& at) {
    // The body's index shifts the angle, so neighbours are pushed in different directions. The
    // pull is 0.1 per unit of distance: at 20 from the middle it is 2, as strong as the sideways
    // push, well before the edge at 32.
    const float a = static_cast<float>(body) * 0.7f + static_cast<float>(step) * 0.01f;
    return glm::vec3(std::cos(a) * 2.0f, 4.0f, std::sin(a) * 2.0f) - glm::vec3(at.x, 0.0f, at.z) * 0.1f;
}

struct Layer {
    physics::PhysicsWorld world;
    physics::MeshData mesh = groundMesh();
    std::vector<physics::BodyHandle> bodies;
    physics::RaycastHit hit;

    Layer() {
        world.createCollider({.shape = {.type = physics::ShapeType::TriangleMesh, .mesh = &mesh}});
        for (int i = 0; i < kBodies; ++i) {
            physics::BodyHandle b = world.createBody({.position = slot(i)});
            world.createCollider({.shape = {.type = physics::ShapeType::Box}, .body = b});
            bodies.push_back(b);
        }
    }
    // Kick, rays, then simulation, in the same order as Bullet::step. The two must stay alike in
    // the work they do, or the ratio compares different loads.
    void step(long n) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const physics::BodyHandle b = bodies[i];
            glm::vec3 p = world.position(b);
            if (n % kKickEvery == 0) world.setVelocity(b, kick(static_cast<int>(i), n, p));
            benchmark::DoNotOptimize(world.raycast(p, {0, -1, 0}, 2.0f, &hit));
            benchmark::DoNotOptimize(world.raycast(p + glm::vec3(0, 2, 0), {1, 0, 0}, 3.0f, &hit));
        }
        world.step(kDt);
    }
    // Counts the bodies that are awake, faster than 0.05 and above the ground plane; called
    // outside the timed intervals.
    int awakeMoving() const {
        int n = 0;
        for (auto b : bodies)
            n += !world.sleeping(b) && glm::length(world.velocity(b)) > 0.05f && world.position(b).y > 0.0f;
        return n;
    }
};

struct Bullet {
    // The world keeps pointers to these four objects, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    physics::MeshData mesh = groundMesh();
    // The Bullet array is given int indices, so the mesh's unsigned ones are copied once.
    std::vector<int> indices{mesh.indices.begin(), mesh.indices.end()};
    std::vector<btScalar> verts;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    btCollisionObject ground;
    // One shape shared by the 64 bodies. The values are half extents, so the box is a unit cube.
    btBoxShape box{{0.5f, 0.5f, 0.5f}};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Bullet() {
        world.setGravity({0, -9.81f, 0});
        for (auto& v : mesh.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
        // Bullet does not copy the indices and vertices; it reads them through these pointers and
        // byte strides. Both vectors must therefore stay unchanged for as long as the ground shape
        // is in use.
        array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                             3 * sizeof(int), static_cast<int>(mesh.vertices.size()),
                                                             verts.data(), 3 * sizeof(btScalar));
        groundShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        ground.setCollisionShape(groundShape.get());
        world.addCollisionObject(&ground);
        btVector3 inertia;
        // A dynamic body needs its inertia given explicitly; for mass 1 and a unit cube it is 1/6
        // on each axis.
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBodies; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, inertia);
            glm::vec3 p = slot(i);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin({p.x, p.y, p.z});
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    // The bodies and the ground are declared after the world, so they are destroyed before it.
    // Taking them out first keeps the world from being left with pointers to dead objects.
    ~Bullet() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&ground);
    }
    void step(long n) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& b = *bodies[i];
            btVector3 p = b.getWorldTransform().getOrigin();
            if (n % kKickEvery == 0) {
                glm::vec3 v = kick(static_cast<int>(i), n, {p.x(), p.y(), p.z()});
                b.setLinearVelocity({v.x, v.y, v.z});
                // Setting a velocity does not wake a sleeping Bullet body, so a box at rest would
                // ignore the kick without this.
                b.activate(true);
            }
            // Bullet takes end points where the layer takes a direction and a length: p - (0, 2,
            // 0) is the same segment as direction (0, -1, 0) with length 2.
            btCollisionWorld::ClosestRayResultCallback down(p, p - btVector3(0, 2, 0));
            world.rayTest(p, p - btVector3(0, 2, 0), down);
            btVector3 q = p + btVector3(0, 2, 0);
            btCollisionWorld::ClosestRayResultCallback side(q, q + btVector3(3, 0, 0));
            world.rayTest(q, q + btVector3(3, 0, 0), side);
            benchmark::DoNotOptimize(down.hasHit() || side.hasHit());
        }
        // With zero substeps Bullet advances by exactly kDt in one step, without accumulating or
        // interpolating time.
        world.stepSimulation(kDt, 0, kDt);
    }
    int awakeMoving() const {
        int n = 0;
        for (auto& b : bodies)
            n += b->isActive() && b->getLinearVelocity().length() > 0.05f && b->getWorldTransform().getOrigin().y() > 0.0f;
        return n;
    }
};

void LayerVsBullet(benchmark::State& state) {
    Layer layer;
    Bullet bullet;
    // Runs on from the warm-up into the timed loop, so the kicks keep their rhythm: at 0 and 25
    // while warming up, then at 50, the first timed step.
    long n = 0;
    for (; n < 50; ++n) {  // warm-up: off the ground and moving
        layer.step(n);
        bullet.step(n);
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration layerTime{}, bulletTime{};
    int layerMoving = 0, bulletMoving = 0;
    long steps = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        layer.step(n);
        auto t1 = Clock::now();
        bullet.step(n);
        auto t2 = Clock::now();
        layerTime += t1 - t0;
        bulletTime += t2 - t1;
        // Counted after t2, so the check adds nothing to either side of the ratio. The sums are
        // over steps: 1000 steps need at least 32,000 in each world to pass the test below.
        layerMoving += layer.awakeMoving();
        bulletMoving += bullet.awakeMoving();
        ++n;
        ++steps;
    }
    // Most bodies must be awake, moving and above the ground on an average step, in both.
    if (layerMoving < steps * kBodies / 2 || bulletMoving < steps * kBodies / 2) {
        state.SkipWithError("the bodies are asleep or at rest: nothing is timed");
        return;
    }
    // Mean microseconds per step from the separate clocks; the benchmark's own time covers both
    // worlds and the counting together.
    const double lu = std::chrono::duration<double, std::micro>(layerTime).count() / static_cast<double>(steps);
    const double bu = std::chrono::duration<double, std::micro>(bulletTime).count() / static_cast<double>(steps);
    state.counters["layer_us"] = lu;
    state.counters["bullet_us"] = bu;
    state.counters["ratio"] = bu > 0.0 ? lu / bu : 0.0;
    state.counters["moving"] = static_cast<double>(layerMoving) / static_cast<double>(steps);
    state.counters["moving_bullet"] = static_cast<double>(bulletMoving) / static_cast<double>(steps);
}

}  // namespace

BENCHMARK(LayerVsBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
