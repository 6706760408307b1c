// Real window, renderer and sound device. Runs only under a display (./test.sh starts xvfb-run
// when there is none); skips otherwise, or fails in CI. Writes platform_scene.png into the build
// directory for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "platform/AudioOutput.h"
#include "platform/RenderMath.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "tests/support/CannotRun.h"

namespace {

using namespace platform;

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A small street: checker ground, blocks, primitives, a skidmark strip, smoke and a HUD bar.
SceneView testScene(Renderer& r, glm::ivec2 size) {
    SceneView v;
    glm::quat look = glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0));
    glm::vec3 eye{0, 7, -16};
    v.camera = {.view = viewMatrix(eye, look),
                .projection = perspective(60.0f, static_cast<float>(size.x) / size.y, 0.3f, 500.0f),
                .position = eye};
    TextureHandle checker =
        r.createTexture(makeCheckerImage(64, 8, {0.45f, 0.45f, 0.45f}, {0.55f, 0.55f, 0.5f}));
    auto add = [&](const MeshData& m, Material mat, glm::mat4 world) {
        v.items.push_back({.mesh = r.createMesh(m), .material = mat, .world = world});
    };
    add(makePlane({.size = {200, 200}, .subdivisions = 4, .uvScale = 40}), {.texture = checker},
        glm::mat4(1.0f));
    for (int i = -2; i <= 2; ++i) {
        float h = 3.0f + static_cast<float>((i + 3) % 3) * 2.0f;
        add(makeBox({.size = {4, h, 4}}), {.color = {0.8f, 0.5f + 0.1f * i, 0.35f}},
            worldMatrix({i * 7.0f, h * 0.5f, 14}, glm::quat(1, 0, 0, 0)));
    }
    add(makeSphere(), {.color = {0.2f, 0.4f, 0.9f}},
        worldMatrix({-3, 1, 0}, glm::quat(1, 0, 0, 0), glm::vec3(2)));
    add(makeCapsule(), {.color = {0.9f, 0.8f, 0.2f}}, worldMatrix({0, 1, 2}, glm::quat(1, 0, 0, 0)));
    add(makeCylinder({.radius = 0.35f, .height = 0.15f}), {.color = engine::Color::black},
        worldMatrix({3, 0.35f, -1}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))));
    add(makeBox(), {.color = {1, 0.3f, 0.1f}, .emission = {0.6f, 0.1f, 0.0f}},
        worldMatrix({3, 0.9f, 1}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0))));

    MeshBuilder skid;  // a curved strip fading out, as the tyre marks will be
    for (int i = 0; i < 20; ++i) {
        float z = -6.0f + i * 0.5f, x = 1.5f + 0.02f * static_cast<float>(i * i);
        float a = 1.0f - i / 20.0f;
        skid.addVertex({.position = {x - 0.1f, 0.0f, z}, .color = {0, 0, 0, a}});
        skid.addVertex({.position = {x + 0.1f, 0.0f, z}, .color = {0, 0, 0, a}});
        if (i > 0) {
            uint32_t b = static_cast<uint32_t>(i * 2);
            skid.addTriangle(b - 2, b, b - 1);
            skid.addTriangle(b - 1, b, b + 1);
        }
    }
    v.items.push_back({.mesh = r.createMesh(skid.mesh(), true),
                       .material = {.shading = Shading::Unlit, .blend = Blend::Alpha, .castShadows = false},
                       .world = glm::mat4(1.0f)});
    for (int i = 0; i < 6; ++i)
        v.billboards.push_back({.position = {-1.0f + 0.3f * i, 0.5f + 0.4f * i, -3.0f},
                                .size = glm::vec2(0.6f + 0.15f * i),
                                .rotation = 20.0f * i,
                                .color = {0.9f, 0.9f, 0.9f, 0.5f}});
    return v;
}

TEST(Window, RendersTheTestSceneAndTakesAScreenshot) {
    if (!hasDisplay()) CANNOT_RUN("no display (run under xvfb-run)");
    std::string error;
    auto window = Window::open({.width = 640, .height = 360, .vsync = false}, error);
    ASSERT_TRUE(window) << error;
    auto renderer = Renderer::create({}, error);
    ASSERT_TRUE(renderer) << error;
    glm::ivec2 size = window->drawableSize();
    SceneView scene = testScene(*renderer, size);
    engine::Input input;
    Image shot;
    for (int frame = 0; frame < 3; ++frame) {  // a few frames: the window settles
        window->poll(input);
        renderer->beginFrame(size.x, size.y);
        renderer->drawScene(scene);
        renderer->drawScreenQuads({{.min = {10, 10}, .max = {110, 40}, .color = engine::Color::red}});
        if (frame == 2) shot = renderer->readPixels();
        window->swap();
    }
    ASSERT_EQ(shot.width, size.x);
    ASSERT_EQ(shot.height, size.y);
    EXPECT_GT(platform::distinctColours(shot, 64), 32);
    // The HUD bar sits at the bottom-left: rows run top to bottom in the image.
    auto pixel = [&](int x, int y) { return &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4]; };
    const uint8_t* hud = pixel(50, shot.height - 1 - 25);
    EXPECT_EQ(hud[0], 255);
    EXPECT_EQ(hud[1], 0);
    // Sky at the top, ground in the lower middle.
    const uint8_t* sky = pixel(shot.width / 2, 2);
    EXPECT_NEAR(sky[2], 0.82f * 255, 2);
    EXPECT_GT(renderer->stats().drawCalls, 10);

    std::string path = std::string(GARUPA_BINARY_DIR) + "/platform_scene.png";
    EXPECT_TRUE(writePng(path, shot, error)) << error;

    // Stale handles are refused after release.
    MeshHandle m = scene.items[1].mesh;
    renderer->destroyMesh(m);
    EXPECT_FALSE(renderer->alive(m));
    EXPECT_FALSE(renderer->updateMesh(m, makeBox()));
    MeshHandle again = renderer->createMesh(makeBox());
    EXPECT_EQ(again.index, m.index);
    EXPECT_NE(again.generation, m.generation);
}

TEST(AudioOutput, PlaysThroughTheDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto out = AudioOutput::open({}, error);
    ASSERT_TRUE(out) << error;
    bool playing = out->withMixer([](Mixer& m) {
        auto clip = m.addClip(makeTone(440.0f, 0.5f));
        auto s = m.createSource({.clip = clip, .loop = true, .playing = true});
        return m.isPlaying(s);
    });
    EXPECT_TRUE(playing);
}

}  // namespace
