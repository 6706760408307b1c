#pragma once

// A small forward renderer on OpenGL 3.3 core: lit and unlit materials, one directional light
// with a shadow map, alpha-blended items, billboards and screen quads.
//
// Lifecycle: create() after a Window made its context current; use and destroy it on that
// thread while the window lives. Per frame: beginFrame(), then drawScene() once per camera,
// drawScreenQuads() for the overlay, optionally readPixels(), then Window::swap().
#include <memory>
#include <string>
#include <vector>

#include "platform/Mesh.h"
#include "platform/RenderTypes.h"

namespace platform {

struct RendererDesc {
    int shadowMapSize = 2048;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int meshes = 0;    // live meshes
    int textures = 0;  // live textures
};

// An RGBA8 image, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class Renderer {
public:
    static std::unique_ptr<Renderer> create(const RendererDesc& desc, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Meshes: `dynamic` ones are meant to be replaced often with updateMesh (skidmarks).
    MeshHandle createMesh(const MeshData& mesh, bool dynamic = false);
    bool updateMesh(MeshHandle handle, const MeshData& mesh);  // false for a stale handle
    void destroyMesh(MeshHandle handle);
    bool alive(MeshHandle handle) const;

    TextureHandle createTexture(const Image& image, bool repeat = true, bool smooth = true);
    void destroyTexture(TextureHandle handle);
    bool alive(TextureHandle handle) const;

    void beginFrame(int drawableWidth, int drawableHeight);
    void drawScene(const SceneView& view);
    void drawScreenQuads(const std::vector<ScreenQuad>& quads);
    // The frame drawn so far (call before Window::swap).
    Image readPixels() const;
    RenderStats stats() const;

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A two-colour checker texture (placeholder surfaces, sprites until real art exists).
Image makeCheckerImage(int size, int cells, engine::Color a, engine::Color b);
// Writes a PNG; returns false and fills `error` on failure.
bool writePng(const std::string& path, const Image& image, std::string& error);
// Number of distinct pixel colours, counting up to `limit` (blank-frame checks).
int distinctColours(const Image& image, int limit = 16);

}  // namespace platform
