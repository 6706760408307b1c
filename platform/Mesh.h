#pragma once

// Plain mesh data built on the CPU: the primitives and a builder for meshes made in code.
// Axes are the engine's (left-handed, y up); front faces wind clockwise seen from outside,
// so cross(b - a, c - a) of every triangle points out of the surface.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/math/Color.h"

namespace platform {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};  // multiplied with the material colour; alpha used by blended materials
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangle list

    // Appends `other` transformed by `m` (normals by its inverse transpose).
    void append(const MeshData& other, const glm::mat4& m = glm::mat4(1.0f));
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
    size_t triangleCount() const { return indices.size() / 3; }
};

// Primitive sizes default to the engine's standard primitives.
struct BoxDesc {
    glm::vec3 size{1.0f};
};
struct SphereDesc {
    float radius = 0.5f;
    int segments = 24;  // around y, >= 3
    int rings = 16;     // pole to pole, >= 2
};
struct CylinderDesc {
    float radius = 0.5f;
    float height = 2.0f;  // along y, centred
    int segments = 24;
};
struct CapsuleDesc {
    float radius = 0.5f;
    float height = 2.0f;  // total, caps included; at least 2 * radius
    int segments = 24;
    int capRings = 8;  // per hemisphere
};
struct PlaneDesc {
    glm::vec2 size{10.0f};  // x by z, facing +y
    int subdivisions = 1;   // quads per side
    float uvScale = 1.0f;   // texture repeats across the plane
};

MeshData makeBox(const BoxDesc& d = {});
MeshData makeSphere(const SphereDesc& d = {});
MeshData makeCylinder(const CylinderDesc& d = {});
MeshData makeCapsule(const CapsuleDesc& d = {});
MeshData makePlane(const PlaneDesc& d = {});

// Builds triangle meshes in code (bike frames, car bodies, limbs, skidmark strips).
class MeshBuilder {
public:
    uint32_t addVertex(const Vertex& v);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Flat-shaded triangle / quad (a, b, c, d in clockwise order seen from the front).
    void addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, engine::Color color = engine::Color::white);
    void addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
                 engine::Color color = engine::Color::white);
    void append(const MeshData& mesh, const glm::mat4& m = glm::mat4(1.0f)) { mesh_.append(mesh, m); }
    // Smooth normals from the triangles (area weighted), replacing the current ones.
    void recomputeNormals();
    void clear() { mesh_ = {}; }
    const MeshData& mesh() const { return mesh_; }
    MeshData take() { return std::move(mesh_); }

private:
    MeshData mesh_;
};

}  // namespace platform
