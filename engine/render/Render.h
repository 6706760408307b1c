#pragma once

// Renderers, materials and meshes as data: every property stays readable headless; the drawing
// layer reads them.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Types.h"

namespace engine {

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
};

// Shader name and property values. Shared assets are held by shared_ptr; a renderer's
// materials() makes private copies so shared ones stay untouched.
class Material {
public:
    std::string name;
    std::string shader = "Standard";
    // Shader that multiplies the main colour by each vertex's colour, alpha included.
    static constexpr const char* kVertexAlphaShader = "VertexAlpha";

    static std::shared_ptr<Material> create(std::string name, std::string shader = "Standard");
    static std::shared_ptr<Material> vertexAlpha(std::string name = "VertexAlpha");

    // "_Color" is the main colour, "_EmissionColor" the emission colour; "_MainTex" the main texture.
    Color color() const { return getColor("_Color"); }
    void setColor(Color c) { setColor("_Color", c); }
    Color getColor(std::string_view property) const;  // white when unset ("_EmissionColor": black)
    void setColor(std::string_view property, Color c);
    bool hasColor(std::string_view property) const;
    std::string mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::string texture) { setTexture("_MainTex", std::move(texture)); }
    std::string getTexture(std::string_view property) const;  // empty when unset
    void setTexture(std::string_view property, std::string texture);

    void enableKeyword(std::string_view keyword);  // e.g. "_EMISSION"
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;

    uint64_t version() const { return version_; }  // grows on each change

private:
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::string, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
    uint64_t version_ = 1;
};
using MaterialPtr = std::shared_ptr<Material>;

// Vertex data for drawing. Arrays are replaced whole; upload() marks them ready for the GPU and
// counts uploads per frame (a dynamic mesh is uploaded at most once a frame).
class Mesh {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;  // xyz direction, w handedness
    std::vector<Color32> colors;
    std::vector<Vec2> uv;
    std::vector<uint32_t> indices;  // triangles
    // Index ranges drawn with the renderer's material of the same position (the last material
    // serves the rest); empty: the whole mesh with the first material.
    struct SubMesh {
        uint32_t indexStart = 0;
        uint32_t indexCount = 0;
    };
    std::vector<SubMesh> subMeshes;

    void markDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // Explicit bounds are kept as set; recalculateBounds() fits them to the vertices.
    void setBounds(const Bounds& b) { bounds_ = b; }
    const Bounds& bounds() const { return bounds_; }
    void recalculateBounds();

    // Checks the arrays agree (per-vertex arrays empty or vertex-sized, indices in range, whole
    // triangles) and records an upload at `frame`. False (and nothing recorded) when they do not.
    // A writer that edits indices in place may report the edited range instead: while the arrays
    // are the ones last checked in full (same storage and sizes), the next upload checks only the
    // reported indices. Without a report every upload checks all of them.
    bool upload(int64_t frame);
    void markIndicesChanged(size_t first, size_t count);
    int uploadsInFrame(int64_t frame) const { return frame == lastUploadFrame_ ? uploadsThisFrame_ : 0; }
    uint64_t uploadCount() const { return uploads_; }
    bool valid() const;

private:
    Bounds bounds_;
    bool dynamic_ = false;
    uint64_t uploads_ = 0;
    int64_t lastUploadFrame_ = -1;
    int uploadsThisFrame_ = 0;
    // What the last full check passed, and the indices reported changed since.
    struct Checked {
        const uint32_t* indices = nullptr;
        size_t indexCount = 0;
        size_t vertexCount = 0;
    };
    Checked checked_;
    size_t changedFirst_ = 0;
    size_t changedEnd_ = 0;
    bool checkForUpload();
};
using MeshPtr = std::shared_ptr<Mesh>;

// Holds the mesh a MeshRenderer draws.
class MeshFilter : public Component {
public:
    MeshPtr mesh;
};

enum class ShadowCasting { Off, On, TwoSided, ShadowsOnly };

// Base of drawable components. enabled() is the renderer's visibility.
class Renderer : public Component {
public:
    std::vector<MaterialPtr> sharedMaterials;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    bool useLightProbes = true;

    // Private copies of the shared materials, made on first use (the shared ones stay untouched).
    const std::vector<MaterialPtr>& materials();
    // The first private material (created from the first shared one, or a new default).
    Material& material();
    Material* material(size_t index);  // null outside the array
    MaterialPtr sharedMaterial() const;
    void setSharedMaterial(MaterialPtr m);

private:
    std::vector<MaterialPtr> instances_;
    std::vector<MaterialPtr> instancedFrom_;
};

class MeshRenderer : public Renderer {};

class SkinnedMeshRenderer : public Renderer {
public:
    MeshPtr sharedMesh;
};

// Adds a MeshFilter (with a new dynamic mesh) and a MeshRenderer to `object` when missing; returns
// the mesh. For trails drawn in world space the object should sit at the origin, unrotated.
MeshPtr ensureDynamicMesh(class GameObject& object, MaterialPtr material = nullptr);

}  // namespace engine
