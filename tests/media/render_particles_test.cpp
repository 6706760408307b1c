/*
 * Covers material instances, checks on dynamic mesh data, and the life of particle systems. Upload
 * takes a frame number, and the mesh checks its arrays before it counts an upload for that frame.
 * The tests break valid meshes in one way at a time, so a refusal can be traced to one cause.
 * Particle tests advance the world in fixed steps and watch counts, caps and the removal of the
 * object.
 */
#include <gtest/gtest.h>

#include "engine/camera/Register.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Render.h"

using namespace engine;

namespace {
struct MediaWorld : ::testing::Test {
    TypeRegistry reg;
    std::unique_ptr<World> w;
    void SetUp() override {
        registerMediaTypes(reg);
        w = std::make_unique<World>(WorldDesc{.registry = &reg, .echoLog = false});
    }
};
}  // namespace

TEST_F(MediaWorld, RendererMaterialInstancesLeaveSharedAssetsUntouched) {
    MaterialPtr shared = Material::create("Paint");
    shared->setColor(Color::red);
    auto& go = w->createObject("Bike");
    auto& a = go.addComponent<MeshRenderer>();
    auto& b = w->createObject("Other").addComponent<MeshRenderer>();
    a.sharedMaterials = {shared, Material::create("Glass")};
    b.sharedMaterials = {shared};

    // The first access gives this renderer its own copy of the slot's material; later calls return
    // that same copy, so the changes add up.
    a.material().setColor(Color::green);
    a.material().enableKeyword("_EMISSION");
    a.material().setColor("_EmissionColor", Color::yellow);
    a.material(1)->setMainTexture("glass_tint");
    // Access by index returns a pointer, null for a slot that does not exist; the form without an
    // index returns a reference.
    EXPECT_EQ(a.material(2), nullptr);
    EXPECT_EQ(a.material().color().g, 1.0f);
    EXPECT_TRUE(a.material().isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(shared->color().r, 1.0f);  // the asset keeps red
    EXPECT_FALSE(shared->isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(shared->getColor("_EmissionColor").r, 0.0f);
    EXPECT_EQ(b.material().color().r, 1.0f);  // the other renderer has its own copy
    // The shared slot still points at the asset after the renderer has made its own copy.
    EXPECT_EQ(a.sharedMaterial(), shared);
    EXPECT_EQ(a.material(1)->mainTexture(), "glass_tint");
    a.material().disableKeyword("_EMISSION");
    EXPECT_FALSE(a.material().isKeywordEnabled("_EMISSION"));
}

TEST_F(MediaWorld, DynamicMeshChecksArraysAndCountsUploadsPerFrame) {
    auto& go = w->createObject("Skidmarks");
    MeshPtr mesh = ensureDynamicMesh(go, Material::vertexAlpha());
    // Called without a material, it must keep the one set by the first call, as the shader check
    // below shows.
    EXPECT_EQ(ensureDynamicMesh(go), mesh);  // reused, not duplicated
    EXPECT_TRUE(mesh->isDynamic());
    EXPECT_EQ(go.getComponent<MeshRenderer>()->sharedMaterial()->shader, Material::kVertexAlphaShader);

    // Four corners and two triangles sharing the edge between vertices 1 and 2. Each per-vertex
    // array that is filled needs the same four entries.
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    mesh->normals.assign(4, {0, 1, 0});
    mesh->tangents.assign(4, {1, 0, 0, 1});
    mesh->colors.assign(4, Color32{0, 0, 0, 128});
    mesh->uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh->indices = {0, 2, 1, 2, 3, 1};
    // Far larger than the quad, whose own extents would be 0.5 in x, so a recalculation during
    // upload would show up.
    mesh->setBounds(Bounds{{0, 0, 0}, {500, 10, 500}});
    EXPECT_TRUE(mesh->upload(7));
    EXPECT_EQ(mesh->uploadsInFrame(7), 1);
    EXPECT_EQ(mesh->bounds().extents.x, 500.0f);  // explicit bounds kept

    struct Broken {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(Mesh&);
    } cases[] = {
        {"index out of range", [](Mesh& m) { m.indices.back() = 4; }},
        {"partial triangle", [](Mesh& m) { m.indices.pop_back(); }},
        {"short colour array", [](Mesh& m) { m.colors.pop_back(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy so that each case starts from valid arrays. With four vertices the
        // highest valid index is 3, so 4 is just outside.
        Mesh copy = *mesh;
        c.spoil(copy);
        EXPECT_FALSE(copy.upload(8));
        EXPECT_EQ(copy.uploadsInFrame(8), 0);
    }
}

TEST_F(MediaWorld, ReportedIndexEditsAreCheckedUntilTheArraysChange) {
    auto quadMesh = [] {
        Mesh m;
        // Two separate quads: indices 0 to 5 use vertices 0 to 3, and indices 6 to 11 use vertices
        // 4 to 7. All positions may be zero because the cases depend only on array sizes and index
        // values.
        m.vertices.assign(8, {0, 0, 0});
        m.indices = {0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5};
        return m;
    };
    // markIndicesChanged takes a first index and a count, so (6, 6) covers the second quad. With
    // six vertices left, the reported range 0 to 2 is fine but the second quad still uses 6 and 7,
    // so checking only the reported range would miss it.
    struct Edit {
        const char* what;
        void (*edit)(Mesh&);
        bool accepted;
    } cases[] = {
        {"good edit in the reported range", [](Mesh& m) { m.indices[6] = 7; m.markIndicesChanged(6, 6); }, true},
        {"bad edit in the reported range", [](Mesh& m) { m.indices[7] = 8; m.markIndicesChanged(6, 6); }, false},
        {"unreported bad edit", [](Mesh& m) { m.indices[0] = 9; }, false},
        {"fewer vertices under old indices",
         [](Mesh& m) { m.vertices.resize(6); m.indices[0] = 1; m.markIndicesChanged(0, 3); }, false},
        {"per-vertex array resized", [](Mesh& m) { m.colors.resize(3); m.markIndicesChanged(0, 3); }, false},
        {"range past the end", [](Mesh& m) { m.indices[1] = 8; m.markIndicesChanged(0, 99); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m = quadMesh();
        // This passes the full check that a reported edit may then build on.
        ASSERT_TRUE(m.upload(1));
        c.edit(m);
        EXPECT_EQ(m.upload(2), c.accepted);
    }
    // A failed upload forgets the last full check: a later reported edit re-checks everything.
    Mesh m = quadMesh();
    ASSERT_TRUE(m.upload(1));
    m.indices[0] = 8;
    EXPECT_FALSE(m.upload(2));
    m.indices[6] = 4;
    // The reported range 6 to 8 is valid, but index 0 still holds 8. Checking only that range
    // would let the bad index through.
    m.markIndicesChanged(6, 3);
    EXPECT_FALSE(m.upload(3));
}

TEST_F(MediaWorld, ParticlesPlayEmitStopAndDestroyThemselves) {
    auto& go = w->createObject("Blood");
    // Kept inactive while it is configured, so that activation starts it with the blood settings
    // and their burst.
    go.setActive(false);
    auto& ps = go.addComponent<ParticleSystem>();
    ps.main = particles::blood();
    go.setActive(true);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 16);  // the burst
    ps.play();                          // no-op while playing
    EXPECT_EQ(ps.particleCount(), 16);
    ps.emit(4);
    EXPECT_EQ(ps.particleCount(), 20);
    // Once the object has removed itself, go and ps refer to nothing. The Ref turns false at that
    // point, so the loop and the check use it alone.
    Ref<GameObject> ref(&go);
    for (int i = 0; i < 10 && ref; ++i) w->step(0.1f);
    EXPECT_FALSE(ref);  // ended, then removed itself

    auto& smoke = w->createObject("Smoke").addComponent<ParticleSystem>();
    smoke.main = particles::smoke();
    // The cap is set before play; 20 steps of 0.1 s give the emitter 2 s to reach it.
    smoke.main.maxParticles = 5;
    smoke.play();
    for (int i = 0; i < 20; ++i) w->step(0.1f);
    EXPECT_EQ(smoke.particleCount(), 5);  // capped
    // Passing true also removes the living particles, so nothing is alive right after the call.
    smoke.stop(true);
    EXPECT_FALSE(smoke.isAlive());
    EXPECT_TRUE(reg.invoke(smoke, "play"));
    EXPECT_TRUE(smoke.isPlaying());
}
