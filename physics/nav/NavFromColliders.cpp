/*
 * Turns colliders into world-space triangles and bakes a navigation mesh from them.
 * bakeNavMeshFromColliders gathers geometry through collectNavGeometry, which filters the world's
 * colliders and hands the rest one by one to appendColliderTriangles. That picks a builder by
 * shape type, and the builders append to one shared NavGeometry. Since the buffers already hold
 * earlier shapes, a builder notes the vertex count as its base before adding vertices and offsets
 * its indices by it. Shapes with unusable numbers are skipped, so one bad collider does not stop
 * the bake.
 */
#include "physics/nav/NavFromColliders.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "physics/Components.h"

namespace physics {

namespace {

constexpr int kSegments = 12;  // around the axis of spheres and capsules
constexpr int kHalfRings = 4;  // latitude steps per hemisphere
constexpr float kPi = 3.14159265f;

// Carries no scale: apply() rotates and then moves, so shape dimensions have to arrive at their
// final size.
struct Pose {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 apply(glm::vec3 local) const { return position + rotation * local; }
};

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A capsule along `axis` (0 x, 1 y, 2 z): two hemispheres `halfLength` either side of the centre
// joined by a cylinder; halfLength 0 is a sphere.
void appendCapsule(const Pose& pose, float radius, float halfLength, int axis, engine::NavGeometry& out) {
    // The cyclic choice keeps (a, u, v) right-handed for any axis, so one index order gives
    // outward-facing triangles in all three cases. Axis 1 gives u = 2 and v = 0, that is y, z, x.
    // An axis outside 0 to 2 is clamped, because it indexes the vector below.
    const int a = std::clamp(axis, 0, 2), u = (a + 1) % 3, v = (a + 2) % 3;
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    // With kHalfRings 4 this is 10 rings. Rings 4 and 5 both sit at latitude 0 but are shifted by
    // -halfLength and +halfLength, and the band between them is the cylinder wall. For a sphere
    // that band has no height.
    const int rings = 2 * kHalfRings + 2;  // the equator twice: once per hemisphere
    for (int r = 0; r < rings; ++r) {
        const bool upper = r > kHalfRings;
        const int step = upper ? r - 1 : r;  // 0 .. 2 * kHalfRings
        const float lat = -0.5f * kPi + kPi * static_cast<float>(step) / static_cast<float>(2 * kHalfRings);
        const float along = radius * std::sin(lat) + (upper ? halfLength : -halfLength);
        const float across = radius * std::cos(lat);
        for (int s = 0; s < kSegments; ++s) {
            const float lon = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(kSegments);
            glm::vec3 p(0.0f);
            p[a] = along;
            p[u] = across * std::cos(lon);
            p[v] = across * std::sin(lon);
            out.vertices.push_back(pose.apply(p));
        }
    }
    // Joins each ring to the next with two triangles per segment. The modulo closes the ring:
    // segment 11 connects back to segment 0. At the poles a ring shrinks to a point, so one
    // triangle of each pair there has practically no area.
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const uint32_t i0 = base + static_cast<uint32_t>(r * kSegments + s);
            const uint32_t i1 = base + static_cast<uint32_t>(r * kSegments + (s + 1) % kSegments);
            const uint32_t j0 = i0 + kSegments, j1 = i1 + kSegments;
            out.indices.insert(out.indices.end(), {i0, i1, j1, i0, j1, j0});
        }
}

// Appends the convex hull of a point cloud, ignoring the mesh's own triangles. Fewer than four
// points cannot enclose a volume and add nothing; the check also keeps points[0] valid for an
// empty list.
void appendHull(const Pose& pose, const std::vector<glm::vec3>& points, engine::NavGeometry& out) {
    if (points.size() < 4) return;
    btConvexHullComputer hull;
    // The stride lets Bullet read the packed glm vectors in place, and the two zeros ask for no
    // shrinking, so the hull keeps the size of the points.
    if (hull.compute(&points[0].x, static_cast<int>(sizeof(glm::vec3)), static_cast<int>(points.size()), 0.0f,
                     0.0f) < 0)
        return;
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    for (int i = 0; i < hull.vertices.size(); ++i) {
        const btVector3& p = hull.vertices[i];
        out.vertices.push_back(
            pose.apply({static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())}));
    }
    // A face entry is the index of one edge of its loop. For a quad 0-1-2-3 starting with edge 0
    // to 1, the walk emits (0,1,2) and (0,2,3), then stops at the edge that returns to 0. A face
    // with n corners gives n - 2 triangles.
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const int origin = first->getSourceVertex();
        // Fan from the face's first vertex over the rest of its loop.
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
             e != first && e->getTargetVertex() != origin; e = e->getNextEdgeOfFace())
            out.indices.insert(out.indices.end(), {base + static_cast<uint32_t>(origin),
                                                   base + static_cast<uint32_t>(e->getSourceVertex()),
                                                   base + static_cast<uint32_t>(e->getTargetVertex())});
    }
}

}  // namespace

bool appendColliderTriangles(Collider& collider, engine::NavGeometry& out) {
    if (!collider.simulated()) return false;
    const engine::Transform& t = collider.transform();
    // The centre goes through the whole transform, while the pose keeps just the unit rotation for
    // orienting the shape around it.
    const Pose pose{t.transformPoint(collider.center()), glm::normalize(t.rotation())};
    if (!finite(pose.position)) return false;
    // Success is judged by index growth, so a shape rejected by a check in the switch reports
    // false without needing its own return.
    const size_t before = out.indices.size();
    const ShapeDesc shape = collider.shapeDesc();
    switch (shape.type) {
        case ShapeType::Box:
            if (finite(shape.size)) out.addBox(pose.position, glm::abs(shape.size) * 0.5f, pose.rotation);
            break;
        case ShapeType::Sphere:
            if (std::isfinite(shape.radius) && shape.radius > 0.0f)
                appendCapsule(pose, shape.radius, 0.0f, 1, out);
            break;
        case ShapeType::Capsule:
            // The stored height includes both caps. Height 2 and radius 0.5 give a half length of
            // 0.5, while a height below twice the radius gives 0 and the capsule becomes a sphere.
            if (std::isfinite(shape.radius) && std::isfinite(shape.height) && shape.radius > 0.0f)
                appendCapsule(pose, shape.radius, std::max(0.0f, shape.height * 0.5f - shape.radius),
                              shape.direction, out);
            break;
        case ShapeType::ConvexMesh:
            if (shape.mesh && std::all_of(shape.mesh->vertices.begin(), shape.mesh->vertices.end(), finite))
                appendHull(pose, shape.mesh->vertices, out);
            break;
        case ShapeType::TriangleMesh: {
            if (!shape.mesh) break;
            const MeshData& m = *shape.mesh;
            const size_t n = m.vertices.size();
            // Checked before anything is appended, so a mesh with one bad vertex or index is left
            // out whole rather than half added.
            if (!std::all_of(m.vertices.begin(), m.vertices.end(), finite) ||
                std::any_of(m.indices.begin(), m.indices.end(), [n](uint32_t i) { return i >= n; }))
                break;
            const uint32_t base = static_cast<uint32_t>(out.vertices.size());
            for (const glm::vec3& v : m.vertices) out.vertices.push_back(pose.apply(v));
            // One or two leftover indices at the end are dropped: 7 indices make two triangles.
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
                out.indices.insert(out.indices.end(),
                                   {base + m.indices[i], base + m.indices[i + 1], base + m.indices[i + 2]});
            break;
        }
    }
    return out.indices.size() > before;
}

int collectNavGeometry(const engine::World& world, engine::NavGeometry& out, const NavSourceDesc& desc) {
    int taken = 0;
    for (Collider* c : world.findObjectsOfType<Collider>(desc.includeInactive)) {
        if (c->isDestroying() || (!desc.includeInactive && !c->enabled())) continue;
        if (c->isTrigger() && !desc.includeTriggers) continue;
        const int layer = c->gameObject().layer();
        // The range check comes before the shift, since shifting a 32-bit value by a negative
        // count or by 32 or more is undefined. Layer 8 tests bit 0x100.
        if (layer < 0 || layer > 31 || !(desc.layerMask & (1u << layer))) continue;
        if (c->attachedRigidbody()) continue;  // moves: not part of the static scene
        // Colliders that pass the filters but yield no triangles are not counted, so a result of 0
        // tells the bake there is nothing to build from.
        if (appendColliderTriangles(*c, out)) ++taken;
    }
    return taken;
}

bool bakeNavMeshFromColliders(engine::World& world, const NavSourceDesc& desc,
                              const engine::NavBuildSettings& settings, std::string* error,
                              engine::NavMeshSurface* surface) {
    engine::NavGeometry geometry;
    if (collectNavGeometry(world, geometry, desc) == 0) {
        if (error) *error = "no static colliders";
        // The old mesh is replaced by an empty one, so agents do not keep walking on geometry that
        // is gone. A given surface is left as it was.
        engine::NavMeshSystem::of(world).mesh = engine::NavMesh();
        return false;
    }
    if (surface) {
        // The settings are stored before setGeometry() is called, so the surface already holds
        // them when it receives the geometry.
        surface->settings = settings;
        return surface->setGeometry(geometry, error);
    }
    return engine::NavMeshSystem::of(world).mesh.build(geometry, settings, error);
}

}  // namespace physics
