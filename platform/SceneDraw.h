#pragma once

// Turns a World's cameras, mesh renderers, lights and particle systems into the renderer's
// scene views each frame, keeping GPU copies of the engine meshes it has seen.
//
// Lifecycle: create after the Renderer and destroy before it; draw() once per frame between
// Renderer::beginFrame and the overlay. Meshes whose engine copy is gone are released at the
// next draw.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Render.h"
#include "platform/RenderTypes.h"
#include "platform/Renderer.h"

namespace engine {
class World;
class Camera;
}  // namespace engine

namespace platform {

// Generated textures by name, made on first use ("checker", "asphalt", "grass", "concrete",
// "brick", "disc", "soft", "rounded"). Unknown names are none.
class TextureLibrary {
public:
    explicit TextureLibrary(Renderer& r) : renderer_(r) {}
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;
    TextureHandle get(const std::string& name);

private:
    Renderer& renderer_;
    std::map<std::string, TextureHandle, std::less<>> textures_;
};

// Image helpers for generated textures (white with coverage alpha).
Image makeDiscImage(int size, float softness);
Image makeRoundedRectImage(int size, float radius);

// The renderer's material for an engine material ("VertexAlpha" and "Unlit*" shaders draw unlit;
// vertex-alpha and translucent colours blend).
// A material glows only while its "_EMISSION" keyword is on; its "_EmissionColor" alone draws
// nothing (a light switched off keeps its colour).
engine::Color emissionOf(const engine::Material& m);
Material toMaterial(const engine::Material& m, TextureLibrary& textures);
// The camera's view for a drawable of the given size.
CameraView toCameraView(const engine::Camera& camera, glm::ivec2 drawable);

class SceneRenderer {
public:
    SceneRenderer(Renderer& renderer, TextureLibrary& textures) : renderer_(renderer), textures_(textures) {}
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // One view per enabled camera, lowest depth first; none without a camera.
    std::vector<SceneView> gather(engine::World& world, glm::ivec2 drawable);
    // gather() and draw every view; clears to the background when there is no camera.
    void draw(engine::World& world, glm::ivec2 drawable);
    // The main camera's view of the last draw (world-space canvases and name plates).
    const std::optional<CameraView>& mainView() const { return mainView_; }

private:
    MeshHandle meshFor(const engine::MeshPtr& mesh);
    void sweep();
    struct Cached {
        std::weak_ptr<engine::Mesh> mesh;
        MeshHandle handle;
        uint64_t uploads = 0;
        size_t vertices = 0, indices = 0;
    };
    Renderer& renderer_;
    TextureLibrary& textures_;
    std::unordered_map<const engine::Mesh*, Cached> meshes_;
    std::optional<CameraView> mainView_;
};

}  // namespace platform
