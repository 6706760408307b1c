// The headless halves of the drawing and sound adapters: engine audio sources into the mixer,
// UTF-8 decoding and the font's layout, and engine materials into renderer materials.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/camera/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "platform/AudioBridge.h"
#include "platform/Font.h"
#include "platform/SceneComponents.h"
#include "platform/SceneDraw.h"
#include "tests/support/CannotRun.h"

namespace {

// Mixes one block and sums the squared samples. Squaring keeps positive and negative samples from
// cancelling, so a result of zero means silence and not merely a balanced wave.
float energy(platform::Mixer& m) {
    std::vector<float> out(2 * 2048);
    m.mix(out);
    float e = 0.0f;
    for (float s : out) e += s * s;
    return e;
}

struct AudioFixture : ::testing::Test {
    // Declared before the world, which holds a pointer to it, so it is destroyed after the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> w;
    platform::Mixer mixer{{.sampleRate = 22050}};
    platform::AudioBridge bridge;
    void SetUp() override {
        // The media types are registered before the world is built on the registry, and audio is
        // installed before a test adds sources.
        engine::registerMediaTypes(reg);
        w = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        engine::installAudio(*w);
    }
    // Returns a source on which play() has already been called. The reference is valid only while
    // its object exists in the world.
    engine::AudioSource& source(const char* clip, bool loop) {
        auto& go = w->createObject("Speaker");
        auto& s = go.addComponent<engine::AudioSource>();
        s.loop = loop;
        s.setClip(std::string(clip));
        s.play();
        return s;
    }
};

TEST_F(AudioFixture, PlayingSourcesSoundAndStopOrDestroyedOnesFallSilent) {
    auto& s = source("engine_idle", true);
    // The order used in this test: step the world, let the bridge pass the sources' state to the
    // mixer, then measure the mixer's output.
    w->step();
    bridge.sync(*w, mixer);
    EXPECT_EQ(bridge.trackedSources(), 1u);
    EXPECT_GT(energy(mixer), 1.0f);

    s.stop();
    w->step();
    bridge.sync(*w, mixer);
    EXPECT_FLOAT_EQ(energy(mixer), 0.0f);

    s.play();
    s.mute = true;  // muted: tracked but silent
    w->step();
    bridge.sync(*w, mixer);
    EXPECT_FLOAT_EQ(energy(mixer), 0.0f);

    // Destroys the object that owns s, so s must not be used after this line. The sync alone,
    // without a step, has to drop the source.
    w->destroyImmediate(s.gameObject());
    bridge.sync(*w, mixer);
    EXPECT_EQ(bridge.trackedSources(), 0u);
}

TEST_F(AudioFixture, OneShotsPlayOnTheirOwnVoices) {
    auto& s = source("engine_idle", false);
    s.stop();
    w->step();
    bridge.sync(*w, mixer);
    // Silence is asserted first, so the energy measured later can only come from the one-shot. The
    // source itself stays stopped throughout.
    ASSERT_FLOAT_EQ(energy(mixer), 0.0f);
    s.playOneShot("shot");
    bridge.sync(*w, mixer);
    EXPECT_GT(energy(mixer), 0.1f);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"Olá", U"Olá"},
        {"ação", U"ação"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"a\xC3", U"a\uFFFD"},                    // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
    };
    // Each byte that cannot be part of a valid sequence becomes its own U+FFFD. C0 AF would spell
    // '/' (0x2F) in two bytes where one is enough, giving two replacements; ED A0 80 would be the
    // surrogate U+D800, giving three.
    for (const Case& c : cases) EXPECT_EQ(platform::decodeUtf8(c.in), c.out) << c.in;
}

TEST(Font, BakesPortugueseTextAndScalesWithSize) {
    std::string path = platform::findDejaVu(false);
    // An empty path means the font was not found on this machine, which is reported as a test that
    // cannot run and not as a failure.
    if (path.empty()) CANNOT_RUN("fonts-dejavu-core not installed");
    std::string err;
    auto font = platform::Font::load({.path = path}, err);
    ASSERT_TRUE(font) << err;
    // A range-for over a string literal also visits its terminating zero, hence the exception for
    // cp == 0.
    for (char32_t cp : U"ãçéõúÁÇ€?") EXPECT_TRUE(cp == 0 || font->has(cp)) << static_cast<uint32_t>(cp);
    EXPECT_NEAR(font->width("Garupa", 40.0f), 2.0f * font->width("Garupa", 20.0f), 1e-3f);
    EXPECT_GT(font->width("WWW", 20.0f), font->width("iii", 20.0f));
    // An unknown code point takes the width of '?'.
    EXPECT_FLOAT_EQ(font->width("\U0001F600", 20.0f), font->width("?", 20.0f));
    // Zero-width characters (the input field's trailing U+200B) draw nothing and take no space.
    EXPECT_FLOAT_EQ(font->width("ab\u200B", 20.0f), font->width("ab", 20.0f));
    std::vector<platform::GlyphQuad> quads;
    float end = font->layout("a b", {10.0f, 100.0f}, 20.0f, quads);
    EXPECT_EQ(quads.size(), 2u);  // the space has no quad
    // layout returns the pen position after the last character: the starting x plus the text's
    // width, with the space counted although it has no quad.
    EXPECT_NEAR(end, 10.0f + font->width("a b", 20.0f), 1e-3f);
    for (const auto& q : quads) {
        // y grows upwards here, so the top of a glyph is greater than the baseline's 100.
        EXPECT_GT(q.max.y, 100.0f);  // above the baseline
        EXPECT_GT(q.uvMax.y, q.uvMin.y);
    }
}

TEST(Primitive, BuildsMeshAndMaterialFromFields) {
    engine::TypeRegistry reg;
    engine::registerMediaTypes(reg);
    platform::registerPlatformTypes(reg);
    engine::World w({.registry = &reg, .echoLog = false});
    // The JSON names just the Primitive component. The mesh filter and renderer looked up below
    // have to be added by it while the scene loads.
    ASSERT_TRUE(w.scenes().loadSceneFromJson(
        {{"objects",
          {{{"name", "Block"},
            {"components",
             {{{"type", "Primitive"},
               {"fields", {{"shape", "Box"}, {"size", {4, 10, 2}}, {"color", {1, 0, 0, 1}}}}}}}}}}},
        "t"));
    auto* go = w.find("Block");
    ASSERT_NE(go, nullptr);
    auto* filter = go->getComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh && filter->mesh->valid());
    // The bounds are recomputed from the vertices first, so the check measures the mesh itself and
    // not a stored value.
    filter->mesh->recalculateBounds();
    // The three sizes 4, 10 and 2 all differ, so swapped axes would show.
    EXPECT_NEAR(filter->mesh->bounds().size().y, 10.0f, 1e-4f);
    auto* r = go->getComponent<engine::MeshRenderer>();
    ASSERT_TRUE(r && r->sharedMaterial());
    EXPECT_EQ(r->sharedMaterial()->color().g, 0.0f);
    // Engine mesh data round-trips into renderer mesh data.
    platform::MeshData back = platform::fromEngineMesh(*filter->mesh);
    // Six faces of two triangles each.
    EXPECT_EQ(back.triangleCount(), 12u);
}

}  // namespace

TEST(MaterialEmission, GlowsOnlyWhileTheKeywordIsOn) {
    engine::Material m;
    EXPECT_EQ(platform::emissionOf(m).r, 0.0f);
    // The colour by itself must not light the material; the keyword is what switches it.
    m.setColor("_EmissionColor", engine::Color{1, 0, 0, 1});
    EXPECT_EQ(platform::emissionOf(m).r, 0.0f);  // a siren light switched off stays dark
    m.enableKeyword("_EMISSION");
    EXPECT_EQ(platform::emissionOf(m).r, 1.0f);
    m.disableKeyword("_EMISSION");
    EXPECT_EQ(platform::emissionOf(m).r, 0.0f);
}

TEST(Primitive, TwoPartBoxHasASubmeshAndAMaterialPerHalf) {
    engine::TypeRegistry reg;
    engine::registerMediaTypes(reg);
    platform::registerPlatformTypes(reg);
    engine::World w({.registry = &reg, .echoLog = false});
    ASSERT_TRUE(w.scenes().loadSceneFromJson(
        {{"objects",
          {{{"name", "Bar"},
            {"components",
             {{{"type", "Primitive"},
               {"fields",
                {{"shape", "Box"}, {"size", {2, 1, 1}}, {"parts", 2}, {"partColors", {{1, 0, 0, 1}, {0, 0, 1, 1}}}}}}}}}}}},
        "t"));
    auto* go = w.find("Bar");
    ASSERT_NE(go, nullptr);
    const auto& mesh = *go->getComponent<engine::MeshFilter>()->mesh;
    ASSERT_TRUE(mesh.valid());
    ASSERT_EQ(mesh.subMeshes.size(), 2u);
    EXPECT_EQ(mesh.subMeshes[0].indexStart, 0u);
    // The two ranges lie back to back and together cover the whole index list, so no triangle is
    // drawn twice or left out.
    EXPECT_EQ(mesh.subMeshes[1].indexStart, mesh.subMeshes[0].indexCount);
    EXPECT_EQ(mesh.subMeshes[0].indexCount + mesh.subMeshes[1].indexCount, mesh.indices.size());
    // The first half lies left of the centre, the second right; the box keeps its size.
    float minX = 1e9f, maxX = -1e9f;
    // Vertices are reached through the index list, so just those used by this half count. Its
    // largest x and the other half's smallest x must both be 0, where the two meet.
    for (uint32_t i = 0; i < mesh.subMeshes[0].indexCount; ++i) maxX = std::max(maxX, mesh.vertices[mesh.indices[i]].x);
    for (uint32_t i = mesh.subMeshes[1].indexStart; i < mesh.indices.size(); ++i)
        minX = std::min(minX, mesh.vertices[mesh.indices[i]].x);
    EXPECT_NEAR(maxX, 0.0f, 1e-5f);
    EXPECT_NEAR(minX, 0.0f, 1e-5f);
    auto* r = go->getComponent<engine::MeshRenderer>();
    // Materials follow the submesh order: red for the first half, blue for the second.
    ASSERT_EQ(r->materials().size(), 2u);
    EXPECT_EQ(r->material(0)->color().r, 1.0f);
    EXPECT_EQ(r->material(1)->color().b, 1.0f);
}
