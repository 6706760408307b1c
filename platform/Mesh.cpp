/*
 * Builds triangle meshes on the CPU. The curved shapes describe an outline that addRevolution
 * sweeps around y, and it, the box and the plane all go through addGrid, which turns a sampled
 * surface into indexed quads. Each helper appends to the mesh it is given and offsets its indices
 * by the vertices already there, so parts can be combined in one mesh. Winding is clockwise from
 * the front throughout, and append and the builder's normals depend on that.
 */
#include "platform/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>

namespace platform {

namespace {
constexpr float kPi = glm::pi<float>();

// Grid of (cols + 1) x (rows + 1) vertices from `at(u, v)` into quads. Seen from the front,
// u must run to the right and v downwards for the quads to wind clockwise.
template <class F>
void addGrid(MeshData& m, int cols, int rows, F at) {
    // Taken before any vertex is pushed, so the new indices skip what the mesh already holds.
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            m.vertices.push_back(at(static_cast<float>(c) / cols, static_cast<float>(r) / rows));
    const auto stride = static_cast<uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint32_t i0 = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // With cols = 2, rows = 1 and base = 0 the stride is 3, so the first cell has corners
            // 0, 1, 3, 4 and yields triangles (0, 1, 3) and (1, 4, 3).
            m.indices.insert(m.indices.end(), {i0, i1, i2, i1, i3, i2});
        }
    }
}

// Surface of revolution about y: profile(t) gives (radius, y, normal radial part, normal y).
template <class F>
void addRevolution(MeshData& m, int segments, int steps, F profile) {
    // The first and last columns coincide in space but stay separate vertices, because u is 0 on
    // one and 1 on the other; sharing them would squeeze the whole texture back into the last
    // segment.
    addGrid(m, segments, steps, [&](float u, float t) {
        glm::vec4 p = profile(t);
        float a = (1.0f - u) * 2.0f * kPi;  // seen from outside, u runs to the right
        glm::vec3 dir{std::sin(a), 0.0f, std::cos(a)};
        Vertex v;
        v.position = dir * p.x + glm::vec3(0.0f, p.y, 0.0f);
        // The profile supplies the normal separately from the radius, so a pole with radius 0
        // still gets a usable direction. Its normal part must not be zero, or normalize would
        // divide by zero.
        v.normal = glm::normalize(dir * p.z + glm::vec3(0.0f, p.w, 0.0f));
        v.uv = {u, t};
        return v;
    });
}

// Triangle fan around a centre vertex. The rim has segments + 1 vertices, the last one repeating
// the first, so b = a + 1 needs no wrap: 3 segments use rim vertices 1 to 4 after centre 0.
void addDisc(MeshData& m, float radius, float y, bool up, int segments) {
    const auto centre = static_cast<uint32_t>(m.vertices.size());
    glm::vec3 n{0.0f, up ? 1.0f : -1.0f, 0.0f};
    m.vertices.push_back({.position = {0.0f, y, 0.0f}, .normal = n, .uv = {0.5f, 0.5f}});
    for (int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) / segments * 2.0f * kPi;
        glm::vec3 dir{std::sin(a), 0.0f, std::cos(a)};
        m.vertices.push_back({.position = dir * radius + glm::vec3(0.0f, y, 0.0f),
                              .normal = n,
                              .uv = {0.5f + 0.5f * dir.x, 0.5f + 0.5f * dir.z}});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t a = centre + 1 + static_cast<uint32_t>(i), b = a + 1;
        // The angle runs from +z towards +x, which is clockwise seen from above; the downward disc
        // swaps two corners to face the other way.
        if (up)
            m.indices.insert(m.indices.end(), {centre, a, b});
        else
            m.indices.insert(m.indices.end(), {centre, b, a});
    }
}
}  // namespace

void MeshData::append(const MeshData& other, const glm::mat4& m) {
    const auto base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // halves the normal's x before it is normalised again.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    const bool flips = glm::determinant(glm::mat3(m)) < 0.0f;
    for (Vertex v : other.vertices) {
        v.position = glm::vec3(m * glm::vec4(v.position, 1.0f));
        glm::vec3 n = nm * v.normal;
        float len = glm::length(n);
        // A normal that comes out with zero length keeps its untransformed value instead of
        // becoming NaN.
        v.normal = len > 0.0f ? n / len : v.normal;
        vertices.push_back(v);
    }
    // Only whole triangles are copied; with 7 indices the last one is ignored.
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        uint32_t a = other.indices[i] + base, b = other.indices[i + 1] + base,
                 c = other.indices[i + 2] + base;
        // A mirroring transform would turn the faces inside out; keep them clockwise.
        if (flips) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
}

// An empty mesh reports the origin for both bounds rather than the huge starting values.
glm::vec3 MeshData::boundsMin() const {
    if (vertices.empty()) return glm::vec3(0.0f);
    glm::vec3 r(std::numeric_limits<float>::max());
    for (const auto& v : vertices) r = glm::min(r, v.position);
    return r;
}

glm::vec3 MeshData::boundsMax() const {
    if (vertices.empty()) return glm::vec3(0.0f);
    // lowest() is the most negative float; min() is a tiny positive number and would win over a
    // mesh lying wholly at negative coordinates.
    glm::vec3 r(std::numeric_limits<float>::lowest());
    for (const auto& v : vertices) r = glm::max(r, v.position);
    return r;
}

// Every face gets its own four vertices, 24 in total, so normals stay flat and edges hard.
MeshData makeBox(const BoxDesc& d) {
    MeshData m;
    const glm::vec3 h = d.size * 0.5f;
    // Each face: normal, and the face's right and up axes seen from outside.
    struct Face {
        glm::vec3 n, right, up;
    };
    // In each row cross(up, right) equals n. A row that breaks this would wind its face inwards.
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        addGrid(m, 1, 1, [&](float u, float v) {
            // Rows run top to bottom so that the grid winds clockwise seen from outside.
            glm::vec3 p = f.n + f.right * (u * 2.0f - 1.0f) + f.up * (1.0f - v * 2.0f);
            // p is a corner of the cube from -1 to 1, scaled by the half size: for size (2, 4, 6)
            // the first corner (-1, 1, -1) becomes (-1, 2, -3).
            return Vertex{.position = p * h, .normal = f.n, .uv = {u, 1.0f - v}};
        });
    }
    return m;
}

MeshData makeSphere(const SphereDesc& d) {
    MeshData m;
    // Fewer than 3 segments or 2 rings would enclose no volume, so smaller requests are raised.
    const int seg = std::max(3, d.segments), rings = std::max(2, d.rings);
    addRevolution(m, seg, rings, [&](float t) {
        float phi = t * kPi;  // 0 at the top pole
        float s = std::sin(phi), c = std::cos(phi);
        return glm::vec4(s * d.radius, c * d.radius, s, c);
    });
    return m;
}

// The side is a single step from top to bottom, as addRevolution needs t to run downwards. The
// discs add their own rim vertices, which keeps the side's radial normals apart from the vertical
// ones of the caps.
MeshData makeCylinder(const CylinderDesc& d) {
    MeshData m;
    const int seg = std::max(3, d.segments);
    const float h = d.height * 0.5f;
    addRevolution(m, seg, 1, [&](float t) { return glm::vec4(d.radius, h - t * d.height, 1.0f, 0.0f); });
    addDisc(m, d.radius, h, true, seg);
    addDisc(m, d.radius, -h, false, seg);
    return m;
}

MeshData makeCapsule(const CapsuleDesc& d) {
    MeshData m;
    const int seg = std::max(3, d.segments), cap = std::max(1, d.capRings);
    const float r = d.radius;
    // A height below 2 * r leaves no straight part, and the result is a sphere of radius r.
    const float half = std::max(0.0f, d.height * 0.5f - r);  // half the straight part
    // Profile: top hemisphere (cap steps), the straight side (1 step), bottom hemisphere.
    const int steps = cap * 2 + 1;
    addRevolution(m, seg, steps, [&](float t) {
        // t arrives as row / steps, so rounding recovers the exact row despite float error.
        int i = static_cast<int>(std::lround(t * steps));
        float phi;
        float y;
        // With cap = 8 there are 17 steps: rows 0 to 8 form the top half and 9 to 17 the bottom.
        // Rows 8 and 9 are both at the equator angle, one at +half and one at -half, and the step
        // between them is the straight side.
        if (i <= cap) {
            phi = static_cast<float>(i) / cap * kPi * 0.5f;
            y = half;
        } else {
            phi = kPi * 0.5f + static_cast<float>(i - cap - 1) / cap * kPi * 0.5f;
            y = -half;
        }
        float s = std::sin(phi), c = std::cos(phi);
        return glm::vec4(s * r, y + c * r, s, c);
    });
    return m;
}

// size.y is the extent along z. The default size of 10 starts at (-5, 0, 5).
MeshData makePlane(const PlaneDesc& d) {
    MeshData m;
    const int n = std::max(1, d.subdivisions);
    addGrid(m, n, n, [&](float u, float v) {
        // Rows from +z to -z: clockwise seen from above.
        glm::vec3 p{(u - 0.5f) * d.size.x, 0.0f, (0.5f - v) * d.size.y};
        return Vertex{.position = p, .normal = {0, 1, 0}, .uv = glm::vec2(u, 1.0f - v) * d.uvScale};
    });
    return m;
}

uint32_t MeshBuilder::addVertex(const Vertex& v) {
    mesh_.vertices.push_back(v);
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
}

// Indices are stored unchecked; recomputeNormals reads them with at(), which throws if one is out
// of range.
void MeshBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

// Adds three vertices of its own so the face normal is not shared with neighbours. For a = (0, 0,
// 0), b = (0, 0, 1), c = (1, 0, 0) the cross product is (0, 1, 0), facing up. A triangle without
// area gets the up normal.
void MeshBuilder::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, engine::Color color) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
    glm::vec4 col = color.toVec4();
    uint32_t i = addVertex({.position = a, .normal = n, .uv = {0, 0}, .color = col});
    addVertex({.position = b, .normal = n, .uv = {0, 1}, .color = col});
    addVertex({.position = c, .normal = n, .uv = {1, 1}, .color = col});
    addTriangle(i, i + 1, i + 2);
}

// The normal comes from a, b and c alone, so d should lie in their plane. The quad is split along
// the diagonal from a to c.
void MeshBuilder::addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, engine::Color color) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
    glm::vec4 col = color.toVec4();
    uint32_t i = addVertex({.position = a, .normal = n, .uv = {0, 0}, .color = col});
    addVertex({.position = b, .normal = n, .uv = {0, 1}, .color = col});
    addVertex({.position = c, .normal = n, .uv = {1, 1}, .color = col});
    addVertex({.position = d, .normal = n, .uv = {1, 0}, .color = col});
    addTriangle(i, i + 1, i + 2);
    addTriangle(i, i + 2, i + 3);
}

void MeshBuilder::recomputeNormals() {
    for (auto& v : mesh_.vertices) v.normal = glm::vec3(0.0f);
    for (size_t i = 0; i + 2 < mesh_.indices.size(); i += 3) {
        Vertex& a = mesh_.vertices.at(mesh_.indices[i]);
        Vertex& b = mesh_.vertices.at(mesh_.indices[i + 1]);
        Vertex& c = mesh_.vertices.at(mesh_.indices[i + 2]);
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger
        // triangles weigh more in the sum. Smoothing happens only across shared indices; vertices
        // from the flat-shaded calls keep their face's normal.
        glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (auto& v : mesh_.vertices) {
        float len = glm::length(v.normal);
        // Vertices used by no triangle, or whose normals cancel out, point up.
        v.normal = len > 0.0f ? v.normal / len : glm::vec3(0, 1, 0);
    }
}

}  // namespace platform
