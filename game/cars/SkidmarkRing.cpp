/*
 * Turns a stream of contact points into textured ribbons. Each accepted point fills one section,
 * and buildQuad then writes that section's quad into whichever arrays mesh_ points at: the ring's
 * own at first, the bound mesh's after bindTo. A caller passes the index it got back as the next
 * lastIndex to continue a strip, and −1 starts a new one. When the ring is full, the next point
 * overwrites the oldest slot.
 */
#include "game/cars/SkidmarkRing.h"

#include <cmath>

#include "engine/math/Vector.h"

namespace game {

namespace {

// With every index at 0 the triangles have no area, so unwritten slots draw nothing.
void sizeArrays(engine::Mesh& m, size_t n) {
    m.vertices.assign(n * 4, glm::vec3(0.0f));
    m.normals.assign(n * 4, glm::vec3(0.0f));
    m.tangents.assign(n * 4, glm::vec4(0.0f));
    m.colors.assign(n * 4, engine::Color32{0, 0, 0, 0});
    m.uv.assign(n * 4, glm::vec2(0.0f));
    m.indices.assign(n * 6, 0u);
}

}  // namespace

// A capacity of zero or less becomes 1, so the modulo in add has a divisor and slot 0 exists.
SkidmarkRing::SkidmarkRing(int capacity) : sections_(static_cast<size_t>(capacity > 0 ? capacity : 1)) {
    sizeArrays(own_, sections_.size());
    ownArrays_ = {&own_.vertices, &own_.normals, &own_.tangents, &own_.colors, &own_.uv, &own_.indices};
    mesh_ = &ownArrays_;
}

// The mesh must outlive the ring's writes: only pointers to its arrays are kept. mesh_ goes on
// pointing at ownArrays_, so refilling that struct redirects every later write.
void SkidmarkRing::bindTo(engine::Mesh& mesh) {
    // Marks written so far move along.
    mesh.vertices = std::move(own_.vertices);
    mesh.normals = std::move(own_.normals);
    mesh.tangents = std::move(own_.tangents);
    mesh.colors = std::move(own_.colors);
    mesh.uv = std::move(own_.uv);
    mesh.indices = std::move(own_.indices);
    if (mesh.vertices.size() != sections_.size() * 4) sizeArrays(mesh, sections_.size());
    ownArrays_ = {&mesh.vertices, &mesh.normals, &mesh.tangents, &mesh.colors, &mesh.uv, &mesh.indices};
    bound_ = &mesh;
    changed = true;
}

int SkidmarkRing::add(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex) {
    // Written as a negated test so that NaN is refused along with negative values.
    if (!(opacity >= 0.0f)) return -1;
    if (opacity > 1.0f) opacity = 1.0f;
    // Truncates: 0.5 gives 127, and an opacity under 1/255 gives 0, which the other overload
    // refuses.
    const auto alpha = static_cast<uint8_t>(opacity * 255.0f);
    return add(pos, normal, engine::Color32{0, 0, 0, alpha}, lastIndex);
}

int SkidmarkRing::add(glm::vec3 pos, glm::vec3 normal, engine::Color32 colour, int lastIndex) {
    if (colour.a == 0) return -1;
    const glm::vec3 p = pos + normal * kContactOffset;
    const int n = capacity();
    if (lastIndex >= n) lastIndex = -1;
    if (lastIndex >= 0) {
        const float d2 = engine::vec::sqrLength(p - sections_[static_cast<size_t>(lastIndex)].Pos);
        // Under 0.25 units from the last point nothing is written, and the strip can still go on
        // from the same index.
        if (d2 < kMinDistanceSquare) return lastIndex;
        // Beyond about 0.79 units (0.625 squared) the points are not joined and a new strip
        // begins.
        if (d2 > kMinDistanceSquare * 10.0f) lastIndex = -1;
    }
    Section& cur = sections_[static_cast<size_t>(markIndex_)];
    cur.Pos = p;
    cur.Normal = normal;
    cur.Colour = colour;
    cur.LastIndex = lastIndex;
    if (lastIndex >= 0) {
        Section& last = sections_[static_cast<size_t>(lastIndex)];
        glm::vec3 x = engine::vec::cross(cur.Pos - last.Pos, normal);
        const float len = engine::vec::length(x);
        x = len > 1e-5f ? x / len : glm::vec3(0.0f);
        const glm::vec3 half = x * width * 0.5f;
        cur.Posl = cur.Pos + half;
        cur.Posr = cur.Pos - half;
        cur.Tangent = glm::vec4(x, 1.0f);
        // A strip's first section had no direction when written; the second one lends it edges and
        // tangent, before buildQuad reads them.
        if (last.LastIndex == -1) {
            last.Tangent = cur.Tangent;
            last.Posl = last.Pos + half;
            last.Posr = last.Pos - half;
        }
    } else {
        cur.Posl = cur.Posr = cur.Pos;
        cur.Tangent = glm::vec4(0.0f);
    }
    buildQuad(markIndex_);
    const int written = markIndex_;
    markIndex_ = (markIndex_ + 1) % n;
    return written;
}

// Slot k owns vertices 4k to 4k+3 and indices 6k to 6k+5: slot 3 has vertices 12–15 and triangles
// 12,14,13 and 14,15,13.
void SkidmarkRing::buildQuad(int k) {
    const Section& cur = sections_[static_cast<size_t>(k)];
    const auto v = static_cast<size_t>(k) * 4;
    const auto t = static_cast<size_t>(k) * 6;
    // A strip's first section draws nothing: its slot becomes a zero-area quad, so an older mark
    // overwritten in the ring leaves no stale piece behind.
    const Section& last = cur.LastIndex >= 0 ? sections_[static_cast<size_t>(cur.LastIndex)] : cur;
    auto& vertices = *mesh_->vertices;
    auto& normals = *mesh_->normals;
    auto& tangents = *mesh_->tangents;
    auto& colors = *mesh_->colors;
    auto& uvs = *mesh_->uvs;
    auto& triangles = *mesh_->triangles;
    vertices[v] = cur.LastIndex >= 0 ? last.Posl : cur.Pos;
    vertices[v + 1] = cur.LastIndex >= 0 ? last.Posr : cur.Pos;
    vertices[v + 2] = cur.LastIndex >= 0 ? cur.Posl : cur.Pos;
    vertices[v + 3] = cur.LastIndex >= 0 ? cur.Posr : cur.Pos;
    normals[v] = normals[v + 1] = last.Normal;
    normals[v + 2] = normals[v + 3] = cur.Normal;
    tangents[v] = tangents[v + 1] = last.Tangent;
    tangents[v + 2] = tangents[v + 3] = cur.Tangent;
    colors[v] = colors[v + 1] = last.Colour;
    colors[v + 2] = colors[v + 3] = cur.Colour;
    uvs[v] = {0.0f, 0.0f};
    uvs[v + 1] = {1.0f, 0.0f};
    uvs[v + 2] = {0.0f, 1.0f};
    uvs[v + 3] = {1.0f, 1.0f};
    const auto b = static_cast<uint32_t>(v);
    const uint32_t idx[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    for (size_t i = 0; i < 6; ++i) triangles[t + i] = idx[i];
    if (bound_) bound_->markIndicesChanged(t, 6);
    changed = true;
}


}  // namespace game
