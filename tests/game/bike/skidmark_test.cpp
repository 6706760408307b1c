// Skidmark trails: the ring of sections, the quads they draw and the one upload per frame.
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "game/bike/SkidmarkController.h"

namespace {

using namespace bike_test;
using game::bike::SkidmarkController;

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
// Slots in the ring, 2048 of them. Section indices run from 0 to kRing - 1, and -1 stands for no
// previous section.
constexpr int kRing = SkidmarkController::MaxSkidMarks;

// A world holding one skidmark object and no bike, so tests lay the marks by hand. The registry is
// declared before the world because the world keeps a pointer to it and must be destroyed first.
struct Trail : testing::Test {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    SkidmarkController* marks = nullptr;

    void SetUp() override {
        registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        // Placed away from the origin, which gives the origin check in the first test its meaning.
        engine::GameObject* go = world->instantiate("Skidmarks", {.position = glm::vec3(5, 1, 5)});
        ASSERT_NE(go, nullptr);
        marks = go->getComponent<SkidmarkController>();
        ASSERT_NE(marks, nullptr);
        world->step(kStep);
    }
    // A straight trail along z, one section every `spacing` metres; returns the last index.
    int lay(int sections, float spacing, int last = -1, float z0 = 0.0f) {
        // Each returned index goes in as the previous section of the next call, which links the
        // trail. Passing the result on as `last`, with z0 set to the next position, continues it
        // in a later call.
        for (int i = 0; i < sections; ++i) last = marks->AddSkidMark({0, 0, z0 + spacing * i}, kUp, 1.0f, last);
        return last;
    }
    // Each slot owns four vertices in a row: slot 3, corner 1 is vertex 13.
    glm::vec3 vertex(int slot, int k) const { return marks->mesh()->vertices[static_cast<std::size_t>(slot * 4 + k)]; }
};

TEST_F(Trail, TheObjectSitsAtTheOriginWithBoundsOnceSet) {
    EXPECT_EQ(marks->transform().position(), glm::vec3(0.0f));
    // Buffers have their full size from the start, four vertices and six indices a slot: 8192 and
    // 12288 for 2048 slots.
    EXPECT_EQ(marks->mesh()->vertices.size(), 4u * kRing);
    EXPECT_EQ(marks->mesh()->indices.size(), 6u * kRing);
    EXPECT_TRUE(marks->mesh()->isDynamic());
    auto* r = marks->gameObject().getComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sharedMaterial()->shader, engine::Material::kVertexAlphaShader);
    EXPECT_EQ(r->shadowCasting, engine::ShadowCasting::Off);
    EXPECT_FALSE(r->receiveShadows);
    lay(3, 0.3f);
    world->step(kStep);
    // The three marks span just 0.6 m, so bounds recomputed from the vertices would be far
    // smaller. The wide ones have to survive the upload.
    EXPECT_EQ(marks->mesh()->bounds().extents, glm::vec3(5000.0f));
}

TEST_F(Trail, OpacityTable) {
    // Opacity is clamped to 0..1, scaled by 255 and cut to a whole number, so 0.5 gives 127.5 and
    // then 127. An alpha of 0 stores no section.
    const struct {
        float opacity;
        bool drawn;
        int alpha;
    } cases[] = {
        {0.003f, false, 0},  // 0.003 x 255 < 1
        {1.7f, true, 255},
        {-0.1f, false, 0},
        {0.5f, true, 127},
        {1.0f, true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        const int first = marks->AddSkidMark({0, 0, 0}, kUp, c.opacity, -1);
        if (!c.drawn) {
            EXPECT_EQ(first, -1) << "the next mark starts a new trail";
            continue;
        }
        ASSERT_GE(first, 0);
        EXPECT_EQ(marks->section(first).Colour.a, c.alpha);
        EXPECT_EQ(marks->section(first).Colour.r, 0);
    }
}

TEST_F(Trail, SpacingJumpsAndIndicesOutsideTheRing) {
    const int start = marks->AddSkidMark({0, 0, 0}, kUp, 1.0f, -1);
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0.2f}, kUp, 1.0f, start), start) << "0.2 from the last section";
    // Measured from the section at 0, because the mark at 0.2 was too close to be stored. The
    // least spacing thus lies between 0.2 and 0.26.
    const int next = marks->AddSkidMark({0, 0, 0.26f}, kUp, 1.0f, start);
    EXPECT_EQ(next, start + 1);
    EXPECT_EQ(marks->section(next).LastIndex, start);
    // 0.94 m from the section at 0.26. The mark is still stored, but without a link, so no quad
    // stretches across the gap.
    const int jumped = marks->AddSkidMark({0, 0, 1.2f}, kUp, 1.0f, next);
    EXPECT_EQ(marks->section(jumped).LastIndex, -1) << "a jump over about 0.79 starts a new trail";
    // kRing is the first index past the end. Such values must be treated as no previous section
    // and not used to read the ring.
    for (int outside : {kRing, kRing + 1, -5}) {
        SCOPED_TRACE(outside);
        const int i = marks->AddSkidMark({3, 0, 0}, kUp, 1.0f, outside);
        ASSERT_GE(i, 0);
        EXPECT_EQ(marks->section(i).LastIndex, -1);
    }
    EXPECT_FLOAT_EQ(marks->section(start).Pos.y, 0.02f) << "lifted along the normal";
}

TEST_F(Trail, ATrailsFirstQuadIsAsWideAsTheMark) {
    marks->SkidmarkWidth = 0.4f;
    const int a = marks->AddSkidMark({0, 0, 0}, kUp, 1.0f, -1);
    // A quad needs two sections, so the first one leaves its slot's vertices at their initial
    // zeros.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vertex(a, k), glm::vec3(0.0f)) << "no quad for a trail's first section";
    EXPECT_EQ(marks->section(a).Normal, kUp);
    const int b = marks->AddSkidMark({0, 0, 0.3f}, kUp, 1.0f, a);
    // Quad b spans from section a's edges to section b's: a 0.4 x 0.3 rectangle.
    EXPECT_NEAR(glm::distance(vertex(b, 0), vertex(b, 1)), 0.4f, 1e-5f);
    EXPECT_NEAR(glm::distance(vertex(b, 2), vertex(b, 3)), 0.4f, 1e-5f);
    EXPECT_NEAR(glm::distance(vertex(b, 0), vertex(b, 2)), 0.3f, 1e-5f);
    EXPECT_NEAR(vertex(b, 0).z, 0.0f, 1e-5f) << "the first section's edges lie around its own position";
    const auto& idx = marks->mesh()->indices;
    // First vertex of slot b. On this fresh ring b is 1, so v is 4 and indices 6 to 11 hold the
    // triangles 4, 6, 5 and 6, 7, 5.
    const auto v = static_cast<std::uint32_t>(b * 4);
    EXPECT_EQ(std::vector<std::uint32_t>(idx.begin() + b * 6, idx.begin() + b * 6 + 6),
              (std::vector<std::uint32_t>{v, v + 2, v + 1, v + 2, v + 3, v + 1}));
    EXPECT_EQ(marks->mesh()->colors[v].a, 255);
    for (std::uint32_t k = v; k < v + 4; ++k) EXPECT_EQ(marks->mesh()->normals[k], kUp);
}

TEST_F(Trail, TheRingWrapsAndNoArrayGrows) {
    // Taken before any mark, so the comparison at the end would reveal a reallocation.
    const std::size_t capacity = marks->mesh()->vertices.capacity();
    int last = lay(kRing, 0.3f);
    EXPECT_EQ(last, kRing - 1);
    last = marks->AddSkidMark({0, 0, 0.3f * kRing}, kUp, 1.0f, last);
    EXPECT_EQ(last, 0) << "the 2049th section reuses slot 0";
    EXPECT_EQ(marks->section(0).LastIndex, kRing - 1);
    // 951 more sections after the 2049 already laid, 3000 in total. z0 carries on at the same 0.3
    // m spacing, so the trail has no jump at the join.
    lay(3000 - kRing - 1, 0.3f, last, 0.3f * (kRing + 1));
    // The next slot to write: 3000 % 2048 = 952, one past the last section in slot 951.
    EXPECT_EQ(marks->markIndex, 3000 % kRing);
    EXPECT_EQ(marks->mesh()->vertices.size(), 4u * kRing);
    EXPECT_EQ(marks->mesh()->vertices.capacity(), capacity);
    EXPECT_EQ(marks->mesh()->indices.size(), 6u * kRing);
    EXPECT_TRUE(marks->mesh()->valid());
}

TEST_F(Trail, OneUploadInAFrameWithMarksAndNoneWithout) {
    // Counts are compared with this one, so uploads made during set-up do not matter.
    const std::uint64_t start = marks->mesh()->uploadCount();
    world->step(kStep);
    EXPECT_EQ(marks->mesh()->uploadCount(), start) << "no mark, no upload";
    lay(10, 0.3f);
    world->step(kStep);
    // Ten marks within one frame share a single upload.
    EXPECT_EQ(marks->mesh()->uploadCount(), start + 1);
    // The pending flag is cleared by the upload; left set, it would cause another one in the next
    // frame.
    EXPECT_FALSE(marks->meshUpdated());
    marks->AddSkidMark({9, 0, 9}, kUp, 0.0f, -1);
    world->step(kStep);
    EXPECT_EQ(marks->mesh()->uploadCount(), start + 1) << "an invisible mark draws nothing";
}

TEST(BikeTrail, TheBikeMakesItsTrailAndSetsItsWidth) {
    BikeWorld b;
    game::bike::SkidmarkController* s = b.bike->skidmarkController();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->SkidmarkWidth, b.bike->bikeGeometry.RearWheelWidth);
    EXPECT_EQ(s->transform().position(), glm::vec3(0.0f));
}

}  // namespace
