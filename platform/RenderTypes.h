#pragma once

// What the renderer draws: plain lists of draw items, billboards and screen quads seen by a
// camera under one directional light. Engine components are turned into these each frame.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/math/Color.h"

namespace platform {

// Renderer resources are named by index + generation; a released one reads as invalid.
struct MeshHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: none
    bool valid() const { return generation != 0; }
    friend bool operator==(MeshHandle, MeshHandle) = default;
};
struct TextureHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend bool operator==(TextureHandle, TextureHandle) = default;
};

enum class Shading : uint8_t {
    Lit,    // directional light, ambient and shadows
    Unlit,  // vertex colour x colour x texture (skidmarks, UI, particles)
};
enum class Blend : uint8_t { Opaque, Alpha };

struct Material {
    engine::Color color = engine::Color::white;
    TextureHandle texture;                          // none: white
    engine::Color emission = engine::Color::black;  // added after lighting
    Shading shading = Shading::Lit;
    Blend blend = Blend::Opaque;
    bool castShadows = true;
    bool doubleSided = false;
};

struct DrawItem {
    MeshHandle mesh;
    Material material;
    glm::mat4 world{1.0f};
    // A range of the mesh's indices; count 0 draws them all.
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// A camera-facing quad (particles), drawn unlit and alpha blended.
struct Billboard {
    glm::vec3 position{0.0f};
    glm::vec2 size{1.0f};
    float rotation = 0.0f;  // degrees about the view axis
    engine::Color color = engine::Color::white;
    TextureHandle texture;
};

// A quad in window pixels (origin bottom-left, as mouse positions), drawn over the scene.
struct ScreenQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    engine::Color color = engine::Color::white;
    TextureHandle texture;
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{1.0f};
};

struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};        // world position, for billboards and the shadow focus
    glm::vec4 viewport{0, 0, 1, 1};  // normalised x, y, width, height (origin bottom-left)
    bool clearColor = true;
    bool clearDepth = true;
    engine::Color background{0.45f, 0.62f, 0.82f, 1.0f};
};

struct DirectionalLight {
    glm::vec3 direction{-0.4f, -1.0f, 0.3f};  // where the light travels
    engine::Color color = engine::Color::white;
    float intensity = 1.0f;
    engine::Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    bool shadows = true;
    float shadowDistance = 60.0f;  // shadows cover a box this wide ahead of the camera
};

// One camera's pass over the scene.
struct SceneView {
    CameraView camera;
    DirectionalLight light;
    std::vector<DrawItem> items;
    std::vector<Billboard> billboards;
};

}  // namespace platform
