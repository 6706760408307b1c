// Skid marks (the shared ring and the car's mesh), tyre smoke and skid sound.
#include <cstring>

#include "CarFixture.h"
#include "engine/audio/Audio.h"
#include "engine/render/Render.h"
#include "game/cars/SkidmarkRing.h"
#include "game/cars/Skidmarks.h"
#include "game/cars/TireSmoke.h"
#include "game/cars/WheelSkid.h"

using namespace car_test;
using game::SkidmarkRing;

namespace {
constexpr glm::vec3 kUp{0, 1, 0};
}

// add takes the index of the previous section, or -1 for none, and returns the index to pass in
// next time. Too small a gap hands the old index back, a middling gap adds a section linked to the
// old one, and a large gap adds one with LastIndex -1, so that no quad is stretched across the
// jump.
TEST(SkidmarkRing, SpacingDecidesSectionsAndStrips) {
    struct Case {
        const char* name;
        float gap;
        int expectSecond;  // -1 none, 0 the first's index again, 1 a new section
        bool joined;
    };
    for (const Case c : {Case{"0.2 m: one section", 0.2f, 0, false}, Case{"0.3 m: a quad", 0.3f, 1, true},
                         Case{"0.8 m: a new strip", 0.8f, 1, false}}) {
        SkidmarkRing ring(16);
        const int a = ring.add({0, 0, 0}, kUp, 1.0f, -1);
        const int b = ring.add({0, 0, c.gap}, kUp, 1.0f, a);
        EXPECT_EQ(a, 0) << c.name;
        EXPECT_EQ(b, c.expectSecond == 0 ? a : 1) << c.name;
        if (c.expectSecond == 1) EXPECT_EQ(ring.section(b).LastIndex, c.joined ? a : -1) << c.name;
    }
    // A mark that would be invisible is refused: add returns -1 and the write position stays at 0,
    // so no slot of the ring is spent on it.
    SkidmarkRing ring(16);
    EXPECT_EQ(ring.add({0, 0, 0}, kUp, 0.0f, -1), -1);
    // 255 / 256 is 0.996, which truncates to 0, so an opacity above zero can still be refused.
    EXPECT_EQ(ring.add({0, 0, 0}, kUp, 1.0f / 256.0f, -1), -1);  // alpha truncates to 0
    EXPECT_EQ(ring.add({0, 0, 0}, kUp, -0.5f, -1), -1);
    EXPECT_EQ(ring.markIndex(), 0);
}

// Three sections 0.5 m apart along +z, width 0.25, opacity 0.5 (alpha trunc(127.5) = 127).
TEST(SkidmarkRing, ThreeSectionStripIsByteExact) {
    SkidmarkRing ring(8);
    ring.width = 0.25f;
    int last = -1;
    for (int i = 0; i < 3; ++i) last = ring.add({1, 0, 0.5f * static_cast<float>(i)}, kUp, 0.5f, last);
    const float y = 0.02f;  // contact offset along the normal
    // cross(+z, up) = -x in the engine's handedness: left edge at x - 0.125.
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0, 0, 1), kUp));
    // Side 1 lies at x = 0.875 and side -1 at x = 1.125, half the width of 0.25 to either side of
    // the mark at x = 1.
    auto edge = [&](float z, float side) { return glm::vec3(1, y, z) + x * (0.125f * side); };
    const engine::Color32 c{0, 0, 0, 127};
    // Slot 0: the strip's first section draws a zero-area quad at its own point.
    for (int v = 0; v < 4; ++v) EXPECT_EQ(ring.vertices()[static_cast<size_t>(v)], glm::vec3(1, y, 0));
    // Each quad runs from the previous section's edge to its own: slot 1 covers z 0 to 0.5 and
    // slot 2 covers 0.5 to 1. The shared edge at 0.5 must match exactly or the strip would show a
    // gap. The first point has no direction until the second arrives, so its edges appear only in
    // slot 1.
    const glm::vec3 expected[8] = {edge(0, 1), edge(0, -1), edge(0.5f, 1), edge(0.5f, -1),
                                   edge(0.5f, 1), edge(0.5f, -1), edge(1, 1), edge(1, -1)};
    // The offset of 4 skips slot 0; the eight vertices belong to slots 1 and 2.
    for (int v = 0; v < 8; ++v) {
        const glm::vec3 got = ring.vertices()[static_cast<size_t>(4 + v)];
        EXPECT_NEAR(got.x, expected[v].x, 1e-6f) << v;
        EXPECT_FLOAT_EQ(got.y, expected[v].y) << v;
        EXPECT_FLOAT_EQ(got.z, expected[v].z) << v;
        EXPECT_EQ(ring.colors()[static_cast<size_t>(4 + v)], c) << v;
        EXPECT_EQ(ring.normals()[static_cast<size_t>(4 + v)], kUp);
        EXPECT_EQ(ring.tangents()[static_cast<size_t>(4 + v)], glm::vec4(x, 1.0f));
    }
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) EXPECT_EQ(ring.uvs()[static_cast<size_t>(4 + v)], uv[v]);
    // Each slot owns four vertices and six indices, so slot 1 starts at index 6 and counts from
    // vertex 4, and slot 2 counts from vertex 8. Changing the order within a triangle would turn
    // its face over.
    const uint32_t tri[12] = {4, 6, 5, 6, 7, 5, 8, 10, 9, 10, 11, 9};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ring.triangles()[static_cast<size_t>(6 + i)], tri[i]) << i;
}

TEST(SkidmarkRing, WrapsWithoutReallocatingOrLeavingStaleQuads) {
    SkidmarkRing ring;
    // The address is kept to show that the vertex storage is filled in place for the whole run.
    const void* data = ring.vertices().data();
    int last = -1;
    // At 0.5 m apart every add makes a new section, so exactly 3000 slots are taken and the write
    // position afterwards is the remainder.
    for (int i = 0; i < 3000; ++i) {
        // A new strip every 10 sections.
        if (i % 10 == 0) last = -1;
        last = ring.add({0, 0, 0.5f * static_cast<float>(i)}, kUp, 1.0f, last);
    }
    EXPECT_EQ(ring.markIndex(), 3000 % SkidmarkRing::kMaxMarks);
    EXPECT_EQ(ring.vertices().data(), data);
    EXPECT_EQ(ring.vertices().size(), 4u * SkidmarkRing::kMaxMarks);
    // Every strip start holds a zero-area quad, not the mark that was there before the wrap.
    for (int k = 0; k < SkidmarkRing::kMaxMarks; ++k) {
        if (ring.section(k).LastIndex != -1) continue;
        const auto v = static_cast<size_t>(k) * 4;
        // Opposite corners are compared. In a real quad they lie apart by both width and length,
        // so equal pairs mean a quad without area.
        EXPECT_EQ(ring.vertices()[v], ring.vertices()[v + 3]) << k;
        EXPECT_EQ(ring.vertices()[v + 1], ring.vertices()[v + 2]) << k;
    }
}

TEST(CarSkids, HandbrakeDriftLeavesMarksAndSmokeUploadedOnceAFrame) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    game::cars::Skidmarks* marks = f.car->skidmarks();
    ASSERT_NE(marks, nullptr);
    f.launch(15.0f);
    int maxUploads = 0;
    bool smoked = false;
    f.driveUntil(0, 1, 1, 1.5f, [&] {
        // The largest count over all frames is kept. Ending at exactly 1 shows that the mesh was
        // uploaded, and never twice in a frame, although several wheels feed the same marks.
        maxUploads = std::max(maxUploads, marks->mesh()->uploadsInFrame(f.w().time().frameCount));
        return true;
    });
    EXPECT_GT(marks->ring()->markIndex(), 10);
    // Pulling away at full throttle spins the tyres: smoke.
    f.drive(0, 0, 1, 2.0f);
    f.driveUntil(1, 0, 0, 1.0f, [&] {
        maxUploads = std::max(maxUploads, marks->mesh()->uploadsInFrame(f.w().time().frameCount));
        for (auto* ws : f.car->wheelSkids) smoked = smoked || (ws && ws->smoke && ws->smoke->isSmoking());
        return true;
    });
    EXPECT_EQ(maxUploads, 1);
    EXPECT_TRUE(smoked);
    EXPECT_TRUE(marks->haveSetBounds());
    // The mesh has room for the full ring however few marks are in use.
    EXPECT_EQ(marks->mesh()->vertices.size(), 4u * SkidmarkRing::kMaxMarks);
    // Nothing changed: no upload.
    const uint64_t uploads = marks->mesh()->uploadCount();
    f.rb->setIsKinematic(true);
    f.run(0.2f);
    // One more upload is allowed for marks still waiting when the car stops. Uploading on every
    // frame of the 0.2 s would go past it.
    EXPECT_LE(marks->mesh()->uploadCount(), uploads + 1);
}

TEST(CarSkids, ADriverLeavingMidSkidStopsSmokeAndSound) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.launch(15.0f);
    f.drive(0, 1, 1, 0.8f);
    f.rb->setIsKinematic(true);  // the driver leaves: the car parks
    f.run(0.2f);
    // lastSkid must go back to -1, or the next skid would try to join the strip left here. Every
    // wheel must have its WheelSkid, while smoke and sound are checked only where they are
    // present.
    for (auto* ws : f.car->wheelSkids) {
        ASSERT_NE(ws, nullptr);
        EXPECT_EQ(ws->skidTotal, 0.0f);
        EXPECT_EQ(ws->lastSkid, -1);
        if (ws->smoke) EXPECT_FALSE(ws->smoke->isSmoking());
        if (ws->skidSound) EXPECT_TRUE(ws->skidSound->mute);
    }
}

TEST(CarSkids, SkidAmountDecidesSmokeAndVolume) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.rb->setIsKinematic(true);  // the controller stops feeding; the test does
    f.run(0.1f);
    game::cars::WheelSkid& ws = *f.car->wheelSkids[2];
    ws.skidPoint = {0, 0, 0};
    ws.normal = kUp;
    // The limit itself is still silent: smoke and sound need a total above 0.4, which is why 0.41
    // is tried next.
    ws.skidTotal = 0.4f;
    f.run(kStep);
    EXPECT_FALSE(ws.smoke->isSmoking());
    EXPECT_TRUE(ws.skidSound->mute);
    ws.skidTotal = 0.41f;
    ws.skidPoint = {0, 0, 0.3f};
    f.run(kStep);
    EXPECT_TRUE(ws.smoke->isSmoking());
    EXPECT_FALSE(ws.skidSound->mute);
    // The volume is a third of the skid total: 0.41 / 3 = 0.137.
    EXPECT_NEAR(ws.skidSound->volume, 0.41f / 3.0f, 1e-3f);
}

TEST(CarSkids, MarksGoWithTheirCar) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    engine::GameObject* marks = &f.car->skidmarks()->gameObject();
    // The Ref turns false once its object is destroyed. The raw pointer may not be used after the
    // destroy, so the check goes through the Ref.
    engine::Ref<engine::GameObject> ref(marks);
    f.w().destroy(f.car->gameObject());
    f.run(0.1f);
    EXPECT_FALSE(ref);
}
