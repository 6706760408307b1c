/*
 * Gathers a world's cameras, light, meshes and particles into scene views and hands those to the
 * renderer. SceneRenderer::draw() calls gather(), which first releases GPU meshes whose engine
 * mesh has died, then builds one shared list of items and billboards and filters it by layer for
 * each camera. Meshes go through a cache keyed by address and materials through toMaterial(),
 * which takes textures from the shared TextureLibrary. gather() also records the main camera's
 * view, which stays readable through mainView() until the next call.
 */
#include "platform/SceneDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "platform/RenderMath.h"
#include "platform/SceneComponents.h"

namespace platform {

namespace {

// One generated checker texture: the two colours and the cell count passed to makeCheckerImage().
struct Surface {
    const char* name;
    engine::Color a, b;
    int cells;
};
// A new row is enough to make a name available from TextureLibrary::get(). Names must be unique
// and differ from "disc", "soft" and "rounded", because a second match there would overwrite the
// first handle.
constexpr Surface kSurfaces[] = {
    {"checker", {0.45f, 0.45f, 0.45f}, {0.55f, 0.55f, 0.52f}, 8},
    {"asphalt", {0.22f, 0.22f, 0.24f}, {0.26f, 0.26f, 0.28f}, 16},
    {"grass", {0.30f, 0.52f, 0.24f}, {0.34f, 0.57f, 0.27f}, 8},
    {"concrete", {0.70f, 0.69f, 0.66f}, {0.76f, 0.75f, 0.72f}, 4},
    {"brick", {0.62f, 0.33f, 0.26f}, {0.70f, 0.40f, 0.31f}, 8},
};

}  // namespace

// The fade band at the rim is softness times the radius, but at least one pixel. For size 64,
// softness 0.08 gives a band of 2.56 pixels, while 1.0 fades all the way from the centre.
Image makeDiscImage(int size, float softness) {
    Image img{.width = size, .height = size};
    img.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    const float r = size * 0.5f;
    const float edge = std::max(1.0f, softness * r);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are measured from pixel centres, hence the half. With radius 32 and band
            // 2.56, a distance of 30.72 gives alpha 0.5, stored as 127.
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            float a = std::clamp((r - d) / edge, 0.0f, 1.0f);
            img.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(a * 255.0f);
        }
    return img;
}

// The radius is a fraction of the image size, so 0.2 at size 64 means 12.8 pixels. It must not
// exceed 0.5, or the clamp bounds below would cross.
Image makeRoundedRectImage(int size, float radius) {
    Image img{.width = size, .height = size};
    img.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    const float rad = radius * size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Finds the nearest point of the inner rectangle, which is inset by the radius. Along
            // a straight edge the first pixel is 12.3 away and stays opaque; the corner pixel is
            // about 17.4 away and becomes transparent.
            float px = std::clamp(x + 0.5f, rad, size - rad), py = std::clamp(y + 0.5f, rad, size - rad);
            float d = std::hypot(x + 0.5f - px, y + 0.5f - py);
            float a = std::clamp(rad - d + 0.5f, 0.0f, 1.0f);
            img.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(a * 255.0f);
        }
    return img;
}

// Handles given out by get() end here, so nothing may draw with them afterwards.
TextureLibrary::~TextureLibrary() {
    for (auto& [name, t] : textures_) renderer_.destroyTexture(t);
}

// The first request for a name creates the texture and later ones return the same handle. The
// library keeps ownership, so callers must not destroy it.
TextureHandle TextureLibrary::get(const std::string& name) {
    if (name.empty()) return {};
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    TextureHandle t;
    for (const Surface& s : kSurfaces)
        if (name == s.name) t = renderer_.createTexture(makeCheckerImage(64, s.cells, s.a, s.b));
    if (name == "disc") t = renderer_.createTexture(makeDiscImage(64, 0.08f), false);
    if (name == "soft") t = renderer_.createTexture(makeDiscImage(64, 1.0f), false);
    if (name == "rounded") t = renderer_.createTexture(makeRoundedRectImage(64, 0.2f), false);
    textures_[name] = t;  // none is remembered too
    return t;
}

engine::Color emissionOf(const engine::Material& m) {
    return m.isKeywordEnabled("_EMISSION") ? m.getColor("_EmissionColor") : engine::Color::black;
}

Material toMaterial(const engine::Material& m, TextureLibrary& textures) {
    Material out;
    out.color = m.color();
    out.texture = textures.get(m.mainTexture());
    out.emission = emissionOf(m);
    const bool vertexAlpha = m.shader == engine::Material::kVertexAlphaShader;
    // The rfind at position 0 is a prefix test: "Unlit/Color" matches, "MyUnlit" does not.
    if (vertexAlpha || m.shader.rfind("Unlit", 0) == 0) out.shading = Shading::Unlit;
    // Alpha of 0.999 or more counts as opaque, which tolerates small rounding errors. Anything
    // lower blends and casts no shadow.
    if (vertexAlpha || out.color.a < 0.999f) {
        out.blend = Blend::Alpha;
        out.castShadows = false;
    }
    out.doubleSided = vertexAlpha;
    return out;
}

CameraView toCameraView(const engine::Camera& camera, glm::ivec2 drawable) {
    CameraView v;
    const engine::Rect r = camera.rect;
    v.viewport = {r.x, r.y, r.width, r.height};
    PixelRect px = pixelViewport(v.viewport, drawable.x, drawable.y);
    // The aspect comes from the camera's own pixel rectangle, not the window: the left half of a
    // 1600 by 900 window is 800 by 900, about 0.89. The minimum of 1 avoids dividing by zero in a
    // collapsed viewport.
    float aspect = static_cast<float>(std::max(1, px.width)) / static_cast<float>(std::max(1, px.height));
    float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
    float nearClip = std::max(camera.nearClipPlane, 0.001f);
    // Keeps the far plane beyond the near one; equal planes would make the projection divide by
    // zero.
    float farClip = std::max(camera.farClipPlane, nearClip + 0.01f);
    v.position = camera.position();
    v.view = viewMatrix(v.position, camera.rotation());
    v.projection = perspective(fov, aspect, nearClip, farClip);
    return v;
}

SceneRenderer::~SceneRenderer() {
    for (auto& [key, c] : meshes_) renderer_.destroyMesh(c.handle);
}

// Returns the GPU copy of a mesh, uploading it on first sight or after a change. A null or empty
// mesh gives an invalid handle and creates no cache entry.
MeshHandle SceneRenderer::meshFor(const engine::MeshPtr& mesh) {
    if (!mesh || mesh->vertices.empty() || mesh->indices.empty()) return {};
    Cached& c = meshes_[mesh.get()];
    // A brand-new entry holds an empty weak pointer, which locks to null and so differs from the
    // mesh as well.
    if (c.mesh.lock() != mesh) {  // new, or an address reused after the old mesh died
        if (c.handle.valid()) renderer_.destroyMesh(c.handle);
        c = Cached{.mesh = mesh};
    }
    // An edit that keeps both array sizes is noticed through uploadCount() alone, so code that
    // changes vertices in place has to advance that counter.
    const bool changed = !c.handle.valid() || c.uploads != mesh->uploadCount() ||
                         c.vertices != mesh->vertices.size() || c.indices != mesh->indices.size();
    // While a changed mesh is invalid, the last good copy keeps being drawn. The recorded counts
    // stay old, so the upload is tried again on the next call.
    if (changed && mesh->valid()) {
        MeshData data = fromEngineMesh(*mesh);
        if (c.handle.valid())
            renderer_.updateMesh(c.handle, data);
        else
            c.handle = renderer_.createMesh(data, mesh->isDynamic());
        c.uploads = mesh->uploadCount();
        c.vertices = mesh->vertices.size();
        c.indices = mesh->indices.size();
    }
    return c.handle;
}

// The cache holds weak pointers, so it never keeps an engine mesh alive; this pass frees the GPU
// side afterwards.
void SceneRenderer::sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            renderer_.destroyMesh(it->second.handle);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<SceneView> SceneRenderer::gather(engine::World& world, glm::ivec2 drawable) {
    sweep();
    std::vector<engine::Camera*> cameras;
    for (engine::Camera* c : world.findObjectsOfType<engine::Camera>())
        if (c->enabled()) cameras.push_back(c);
    // The stable sort keeps cameras of equal depth in the order the world listed them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
    engine::Camera* main = engine::Camera::main(world);
    // Cleared up front so that a frame without a matching camera cannot leave an old view behind.
    mainView_.reset();
    // A scene whose "MainCamera" object carries no Camera yet is seen with the default lens.
    engine::GameObject* tagged = cameras.empty() ? world.findWithTag("MainCamera") : nullptr;
    if (cameras.empty() && !tagged) return {};

    DirectionalLight light;
    // The first enabled light wins and the rest are ignored. With none, the DirectionalLight
    // defaults apply.
    for (Light* l : world.findObjectsOfType<Light>()) {
        if (!l->enabled()) continue;
        light.direction = l->transform().rotation() * glm::vec3(0, 0, 1);
        light.color = l->color;
        // NaN or infinity becomes 1, and a negative intensity becomes 0.
        light.intensity = std::isfinite(l->intensity) ? std::max(0.0f, l->intensity) : 1.0f;
        light.ambient = l->ambient;
        light.shadows = l->shadows;
        light.shadowDistance = l->shadowDistance;
        break;
    }

    // Items with their layers, shared by every camera.
    struct Layered {
        DrawItem item;
        int layer;
    };
    std::vector<Layered> items;
    auto addRenderer = [&](engine::Renderer& r, const engine::MeshPtr& mesh) {
        if (!r.enabled() || !mesh) return;
        MeshHandle h = meshFor(mesh);
        if (!h.valid()) return;
        const auto& mats = r.materials();
        auto materialAt = [&](size_t i) {
            // With fewer materials than submeshes the last one repeats: for two materials, submesh
            // 2 uses index 1. An empty list or a null entry draws with a default Material.
            const size_t k = mats.empty() ? 0 : std::min(i, mats.size() - 1);
            Material m = mats.empty() || !mats[k] ? Material{} : toMaterial(*mats[k], textures_);
            // This can only take shadows away; a blended material that already casts none stays
            // that way.
            if (r.shadowCasting == engine::ShadowCasting::Off) m.castShadows = false;
            return m;
        };
        const glm::mat4 world = r.transform().localToWorldMatrix();
        if (mesh->subMeshes.empty()) {
            items.push_back({{.mesh = h, .material = materialAt(0), .world = world}, r.gameObject().layer()});
            return;
        }
        // Material i draws submesh i.
        for (size_t i = 0; i < mesh->subMeshes.size(); ++i) {
            const auto& sub = mesh->subMeshes[i];
            if (sub.indexCount == 0) continue;
            items.push_back({{.mesh = h,
                              .material = materialAt(i),
                              .world = world,
                              .indexStart = sub.indexStart,
                              .indexCount = sub.indexCount},
                             r.gameObject().layer()});
        }
    };
    for (engine::MeshRenderer* r : world.findObjectsOfType<engine::MeshRenderer>()) {
        auto* filter = r->getComponent<engine::MeshFilter>();
        if (filter) addRenderer(*r, filter->mesh);
    }
    for (engine::SkinnedMeshRenderer* r : world.findObjectsOfType<engine::SkinnedMeshRenderer>())
        addRenderer(*r, r->sharedMesh);

    struct LayeredBillboard {
        Billboard b;
        int layer;
    };
    std::vector<LayeredBillboard> billboards;
    const TextureHandle soft = textures_.get("soft");
    for (engine::ParticleSystem* ps : world.findObjectsOfType<engine::ParticleSystem>()) {
        if (!ps->enabled()) continue;
        for (const engine::Particle& p : ps->particles()) {
            // A particle without a positive lifetime gets 0 and so never fades.
            float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 0.0f;
            engine::Color c = p.color;
            // The squared curve holds the colour for long: halfway through life 0.75 of the alpha
            // remains, at nine tenths 0.19.
            c.a *= 1.0f - t * t;  // fade out near the end of life
            billboards.push_back(
                {{.position = p.position, .size = glm::vec2(p.size), .color = c, .texture = soft},
                 ps->gameObject().layer()});
        }
    }

    std::vector<SceneView> views;
    if (tagged) {
        SceneView v;
        const engine::Camera lens;
        float aspect =
            static_cast<float>(std::max(1, drawable.x)) / static_cast<float>(std::max(1, drawable.y));
        v.camera.position = tagged->transform().position();
        v.camera.view = viewMatrix(v.camera.position, tagged->transform().rotation());
        v.camera.projection = perspective(lens.fieldOfView, aspect, lens.nearClipPlane, lens.farClipPlane);
        v.light = light;
        for (const Layered& l : items) v.items.push_back(l.item);
        for (const LayeredBillboard& b : billboards) v.billboards.push_back(b.b);
        mainView_ = v.camera;
        views.push_back(std::move(v));
    }
    for (engine::Camera* cam : cameras) {
        SceneView v;
        v.camera = toCameraView(*cam, drawable);
        // The first view clears the colour; later ones must not, or they would erase what cameras
        // of lower depth drew.
        v.camera.clearColor = views.empty();
        v.light = light;
        for (const Layered& l : items)
            if (cam->cullsLayer(l.layer)) v.items.push_back(l.item);
        for (const LayeredBillboard& b : billboards)
            if (cam->cullsLayer(b.layer)) v.billboards.push_back(b.b);
        // Stays unset if the main camera is not among the enabled ones collected above.
        if (cam == main) mainView_ = v.camera;
        views.push_back(std::move(v));
    }
    return views;
}

void SceneRenderer::draw(engine::World& world, glm::ivec2 drawable) {
    std::vector<SceneView> views = gather(world, drawable);
    if (views.empty()) {
        SceneView empty;  // the sky colour behind the overlay
        renderer_.drawScene(empty);
        return;
    }
    for (const SceneView& v : views) renderer_.drawScene(v);
}

}  // namespace platform
