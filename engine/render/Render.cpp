/*
 * Holds material properties, checks meshes before upload and gives renderers their own material
 * copies. Mesh::upload sends nothing itself: it validates through checkForUpload and counts, and
 * its result says whether the mesh may be used. Renderer keeps a shared material list and a lazily
 * made list of instances, which materials() rebuilds when the shared list has changed.
 * ensureDynamicMesh ties these together by giving an object a mesh filter, mesh and renderer.
 */
#include "engine/render/Render.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/GameObject.h"

namespace engine {

MaterialPtr Material::create(std::string name, std::string shader) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->shader = std::move(shader);
    return m;
}

MaterialPtr Material::vertexAlpha(std::string name) {
    return create(std::move(name), kVertexAlphaShader);
}

Color Material::getColor(std::string_view property) const {
    auto it = colors_.find(property);
    if (it != colors_.end()) return it->second;
    // An unset emission must add no light, so it reads as black; other unset colours read as
    // white.
    return property == "_EmissionColor" ? Color::black : Color::white;
}

void Material::setColor(std::string_view property, Color c) {
    colors_.insert_or_assign(std::string(property), c);
    // Grows on every call, even when the colour is the same as before.
    ++version_;
}

bool Material::hasColor(std::string_view property) const {
    return colors_.find(property) != colors_.end();
}

std::string Material::getTexture(std::string_view property) const {
    auto it = textures_.find(property);
    // An unset property and one set to an empty name look the same to the caller.
    return it == textures_.end() ? std::string() : it->second;
}

void Material::setTexture(std::string_view property, std::string texture) {
    textures_.insert_or_assign(std::string(property), std::move(texture));
    ++version_;
}

void Material::enableKeyword(std::string_view k) {
    keywords_.emplace(k);
    ++version_;
}
void Material::disableKeyword(std::string_view k) {
    if (auto it = keywords_.find(k); it != keywords_.end()) keywords_.erase(it);
    ++version_;
}
bool Material::isKeywordEnabled(std::string_view k) const {
    return keywords_.find(k) != keywords_.end();
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starts from the first vertex with no size, so the origin isn't pulled in: vertices at x = 10
    // and 12 give a box from 10 to 12, not from 0.
    Bounds b{vertices[0], Vec3(0.0f)};
    for (const Vec3& v : vertices) b.encapsulate(v);
    bounds_ = b;
}

bool Mesh::valid() const {
    const size_t n = vertices.size();
    // Each optional array is either absent or has one entry per vertex.
    auto fits = [n](size_t s) { return s == 0 || s == n; };
    if (!fits(normals.size()) || !fits(tangents.size()) || !fits(colors.size()) || !fits(uv.size()))
        return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    return true;
}

// Keeps one half-open range that covers all marks since the last check. Marking [0, 3) and then
// [30, 33) gives [0, 33), so distant edits also cost the indices between them.
void Mesh::markIndicesChanged(size_t first, size_t count) {
    const size_t end = first + count;
    if (changedEnd_ <= changedFirst_) {
        changedFirst_ = first;
        changedEnd_ = end;
    } else {
        changedFirst_ = std::min(changedFirst_, first);
        changedEnd_ = std::max(changedEnd_, end);
    }
}

// Runs the full check unless the index buffer's address and size and the vertex count match the
// last full pass; then only the marked indices are scanned. When any index is marked, every other
// edited one must be marked too, or it goes unchecked. With nothing marked, the full check runs.
bool Mesh::checkForUpload() {
    const size_t first = changedFirst_, end = changedEnd_;
    // The marks are used up by this call, whatever its result.
    changedFirst_ = changedEnd_ = 0;
    const size_t n = vertices.size();
    const bool sameArrays = checked_.indices && checked_.indices == indices.data() &&
                            checked_.indexCount == indices.size() && checked_.vertexCount == n;
    if (sameArrays && end > first && end <= indices.size()) {
        auto fits = [n](size_t s) { return s == 0 || s == n; };
        if (fits(normals.size()) && fits(tangents.size()) && fits(colors.size()) && fits(uv.size()) &&
            std::all_of(indices.begin() + static_cast<std::ptrdiff_t>(first),
                        indices.begin() + static_cast<std::ptrdiff_t>(end), [n](uint32_t i) { return i < n; }))
            return true;
    }
    if (!valid()) {
        // Forgetting the last good state forces a full check next time.
        checked_ = {};
        return false;
    }
    checked_ = {indices.data(), indices.size(), n};
    return true;
}

bool Mesh::upload(int64_t frame) {
    if (!checkForUpload()) return false;
    // The per-frame count restarts at the first valid upload of a different frame; invalid meshes
    // are not counted.
    if (frame != lastUploadFrame_) {
        lastUploadFrame_ = frame;
        uploadsThisFrame_ = 0;
    }
    ++uploadsThisFrame_;
    ++uploads_;
    return true;
}

const std::vector<MaterialPtr>& Renderer::materials() {
    // Re-instance when the shared list changed since the copies were made.
    if (instancedFrom_ != sharedMaterials) {
        instances_.clear();
        for (const MaterialPtr& m : sharedMaterials) {
            // An empty slot gets a default material so that indices match the shared list.
            auto copy = std::make_shared<Material>(m ? *m : Material());
            if (m) copy->name = m->name + " (Instance)";
            instances_.push_back(std::move(copy));
        }
        instancedFrom_ = sharedMaterials;
    }
    return instances_;
}

Material& Renderer::material() {
    // Guarantees an entry, since front() on an empty list is undefined.
    if (sharedMaterials.empty()) sharedMaterials.push_back(Material::create("Default"));
    return *materials().front();
}

Material* Renderer::material(size_t index) {
    const auto& list = materials();
    return index < list.size() ? list[index].get() : nullptr;
}

MaterialPtr Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

// Replaces only the first slot. Instances follow at the next materials() call.
void Renderer::setSharedMaterial(MaterialPtr m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials.front() = std::move(m);
}

// Finds or adds each part, so repeated calls return the same mesh. A mesh already on the filter is
// reused and marked dynamic, which also affects other holders of it. A null material leaves the
// renderer's list as it is.
MeshPtr ensureDynamicMesh(GameObject& object, MaterialPtr material) {
    MeshFilter* filter = object.getComponent<MeshFilter>();
    if (!filter) filter = &object.addComponent<MeshFilter>();
    if (!filter->mesh) filter->mesh = std::make_shared<Mesh>();
    filter->mesh->markDynamic();
    MeshRenderer* renderer = object.getComponent<MeshRenderer>();
    if (!renderer) renderer = &object.addComponent<MeshRenderer>();
    if (material) renderer->setSharedMaterial(std::move(material));
    return filter->mesh;
}

}  // namespace engine
