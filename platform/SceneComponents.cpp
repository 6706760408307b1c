/*
 * Turns designer-set shape fields into engine meshes and materials, and converts mesh data between
 * the drawing layer's format and the engine's. A Primitive's rebuild() asks primitiveMesh() for
 * geometry, passes it through toEngineMesh(), then stores the mesh and fresh materials in
 * components on its own object. fromEngineMesh() goes the other way, for code that needs vertices
 * in the drawing layer's layout. The registration function makes the component fields known by
 * name and must run before anything looks them up in the registry.
 */
#include "platform/SceneComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "platform/HumanoidBody.h"

namespace platform {

namespace {
// Clamps before scaling, so 1.7 gives 255 instead of wrapping, and rounds to nearest: 0.5 becomes
// 127.5 and then 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

MeshData primitiveMesh(PrimitiveShape shape, glm::vec3 size, float uvScale) {
    // Each side ends up finite and at least 0.001: NaN or infinity becomes 1, zero or a negative
    // size becomes 0.001. The generators below therefore never see an empty or inverted shape.
    glm::vec3 s{std::max(finiteOr(size.x, 1.0f), 0.001f), std::max(finiteOr(size.y, 1.0f), 0.001f),
                std::max(finiteOr(size.z, 1.0f), 0.001f)};
    // NaN, infinite and negative scales collapse to 0, the value that the cases below treat as no
    // repeating.
    uvScale = std::max(finiteOr(uvScale, 0.0f), 0.0f);
    switch (shape) {
        case PrimitiveShape::Box: {
            MeshData m = makeBox({.size = s});
            if (uvScale > 0.0f) {
                // Repeat per metre: uv along the two axes the face spans.
                for (Vertex& v : m.vertices) {
                    glm::vec3 n = glm::abs(v.normal);
                    // Moves the origin from the box's centre to its minimum corner, so uv starts
                    // at 0 on an edge. A side 4 long at uvScale 0.5 runs from 0 to 2, which is two
                    // repeats.
                    glm::vec3 p = v.position + s * 0.5f;
                    if (n.x > 0.5f)
                        v.uv = glm::vec2(p.z, p.y) * uvScale;
                    else if (n.y > 0.5f)
                        v.uv = glm::vec2(p.x, p.z) * uvScale;
                    else
                        v.uv = glm::vec2(p.x, p.y) * uvScale;
                }
            }
            return m;
        }
        case PrimitiveShape::Sphere:
            return makeSphere({.radius = s.x * 0.5f});
        case PrimitiveShape::Capsule:
            // The height is kept at or above the diameter, since two round caps need that much
            // room. A size of x 1 and y 0.5 gives height 1.
            return makeCapsule({.radius = s.x * 0.5f, .height = std::max(s.y, s.x)});
        case PrimitiveShape::Cylinder:
            return makeCylinder({.radius = s.x * 0.5f, .height = s.y});
        case PrimitiveShape::Plane: {
            float longest = std::max(s.x, s.z);
            // One subdivision per full 20 units of the longer side: 100 gives 5, 10 gives 0 and is
            // raised to 1, and 640 or more stays at 32.
            int subdivisions = std::clamp(static_cast<int>(longest / 20.0f), 1, 32);
            // The repeat count comes from the longer side, so a 30 by 10 plane at uvScale 0.5 gets
            // 15.
            float repeats = uvScale > 0.0f ? longest * uvScale : 1.0f;
            MeshData m = makePlane({.size = {s.x, s.z}, .subdivisions = subdivisions, .uvScale = repeats});
            return m;
        }
    }
    return {};
}

void toEngineMesh(const MeshData& data, engine::Mesh& out) {
    // Emptying the arrays first lets the caller pass a mesh that already holds data. Submeshes are
    // left as they were, so a caller that reuses a mesh must deal with them itself.
    out.vertices.clear();
    out.normals.clear();
    out.uv.clear();
    out.colors.clear();
    out.vertices.reserve(data.vertices.size());
    for (const Vertex& v : data.vertices) {
        out.vertices.push_back(v.position);
        out.normals.push_back(v.normal);
        out.uv.push_back(v.uv);
        out.colors.push_back({toByte(v.color.x), toByte(v.color.y), toByte(v.color.z), toByte(v.color.w)});
    }
    out.indices = data.indices;
    // Has to follow the vertex copy, because the bounds are derived from the positions.
    out.recalculateBounds();
}

MeshData fromEngineMesh(const engine::Mesh& mesh) {
    MeshData out;
    // An invalid mesh yields empty data, not an error.
    if (!mesh.valid()) return out;
    const size_t n = mesh.vertices.size();
    out.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = out.vertices[i];
        v.position = mesh.vertices[i];
        // Normals, uv and colours are optional. An array is used when it has one entry per vertex;
        // otherwise the Vertex defaults stay, which also keeps the indexing in range.
        if (mesh.normals.size() == n) v.normal = mesh.normals[i];
        if (mesh.uv.size() == n) v.uv = mesh.uv[i];
        if (mesh.colors.size() == n) {
            const engine::Color32 c = mesh.colors[i];
            v.color = glm::vec4(c.r, c.g, c.b, c.a) / 255.0f;
        }
    }
    out.indices = mesh.indices;
    // Without usable normals the triangles go through a MeshBuilder that computes them. Vertices
    // are added in their old order so the old indices still apply, and the loop bound drops one or
    // two leftover indices at the end.
    if (mesh.normals.size() != n && !out.indices.empty()) {
        MeshBuilder b;
        for (const Vertex& v : out.vertices) b.addVertex(v);
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            b.addTriangle(out.indices[i], out.indices[i + 1], out.indices[i + 2]);
        b.recomputeNormals();
        return b.take();
    }
    return out;
}

// Safe to call repeatedly: existing components are reused, while mesh and materials are replaced
// by new objects. Changes made directly to the previous mesh or materials are therefore lost to
// this object.
void Primitive::rebuild() {
    auto* filter = getComponent<engine::MeshFilter>();
    if (!filter) filter = &gameObject().addComponent<engine::MeshFilter>();
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Primitive";
    // Any other value of parts, or any other shape, takes the single-mesh path.
    const bool split = shape == PrimitiveShape::Box && parts == 2;
    if (split) {
        // Two half boxes side by side, one submesh each.
        const glm::vec3 half{size.x * 0.5f, size.y, size.z};
        for (int i = 0; i < 2; ++i) {
            engine::Mesh part;
            toEngineMesh(primitiveMesh(shape, half, uvScale), part);
            // Each half is centred a quarter of the width from the middle. With size.x 4 the
            // halves are 2 wide, sit at -1 and +1, and meet at 0.
            const glm::vec3 offset{size.x * (i == 0 ? -0.25f : 0.25f), 0.0f, 0.0f};
            // Both counts are taken before appending. The base shifts the part's indices past the
            // vertices already present, and the start marks where its submesh begins in the shared
            // index array.
            const auto base = static_cast<uint32_t>(mesh->vertices.size());
            const auto start = static_cast<uint32_t>(mesh->indices.size());
            for (const glm::vec3& v : part.vertices) mesh->vertices.push_back(v + offset);
            mesh->normals.insert(mesh->normals.end(), part.normals.begin(), part.normals.end());
            mesh->uv.insert(mesh->uv.end(), part.uv.begin(), part.uv.end());
            mesh->colors.insert(mesh->colors.end(), part.colors.begin(), part.colors.end());
            for (uint32_t idx : part.indices) mesh->indices.push_back(base + idx);
            mesh->subMeshes.push_back({start, static_cast<uint32_t>(part.indices.size())});
        }
    } else {
        toEngineMesh(primitiveMesh(shape, size, uvScale), *mesh);
    }
    filter->mesh = std::move(mesh);

    auto* renderer = getComponent<engine::MeshRenderer>();
    if (!renderer) renderer = &gameObject().addComponent<engine::MeshRenderer>();
    auto makeMaterial = [&](engine::Color c) {
        auto material = engine::Material::create(gameObject().name());
        material->setColor(c);
        // The keyword goes on when at least one channel is above zero; emissionOf() reports black
        // without it, whatever colour is stored.
        if (emission.r > 0.0f || emission.g > 0.0f || emission.b > 0.0f) {
            material->setColor("_EmissionColor", emission);
            material->enableKeyword("_EMISSION");
        }
        if (!texture.empty()) material->setMainTexture(texture);
        return material;
    };
    if (split) {
        // Materials are pushed in submesh order, left half first. With a single entry in
        // partColors, the left half uses it and the right half falls back to color.
        renderer->sharedMaterials.clear();
        for (size_t i = 0; i < 2; ++i)
            renderer->sharedMaterials.push_back(makeMaterial(i < partColors.size() ? partColors[i] : color));
    } else {
        renderer->setSharedMaterial(makeMaterial(color));
    }
}

void registerPlatformTypes(engine::TypeRegistry& reg) {
    // Primitive stands as the marker for the whole set, so a second call on the same registry does
    // nothing.
    if (reg.find<Primitive>()) return;
    reg.enumeration<PrimitiveShape>("PrimitiveShape", {{"Box", PrimitiveShape::Box},
                                                       {"Sphere", PrimitiveShape::Sphere},
                                                       {"Capsule", PrimitiveShape::Capsule},
                                                       {"Cylinder", PrimitiveShape::Cylinder},
                                                       {"Plane", PrimitiveShape::Plane}});
    reg.add<Primitive>("Primitive", "Platform.Primitive")
        .field("shape", &Primitive::shape)
        .field("size", &Primitive::size, {.unit = "m"})
        .field("color", &Primitive::color)
        .field("parts", &Primitive::parts, {.min = 1.0f, .max = 2.0f})
        .field("partColors", &Primitive::partColors)
        .field("emission", &Primitive::emission)
        .field("texture", &Primitive::texture)
        .field("uvScale", &Primitive::uvScale)
        .method("rebuild", &Primitive::rebuild);
    reg.add<Light>("Light", "Platform.Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity, {.min = 0.0f})
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows)
        .field("shadowDistance", &Light::shadowDistance, {.unit = "m"});
    registerHumanoidBodyTypes(reg);
}

}  // namespace platform
