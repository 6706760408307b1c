/*
 * Turns successive contact points into ribbons of quads. AddSkidMark decides whether a point
 * continues the section at lastIndex, stores it in the ring and calls updateSkidmarksMesh to write
 * the quad that joins the two. lateUpdate then sends all marks of the frame to the mesh together.
 * Section i uses vertices from 4i and indices from 6i, so the ring index alone locates its quad.
 */
#include "game/bike/SkidmarkController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace game::bike {

namespace {

constexpr std::size_t kQuads = SkidmarkController::MaxSkidMarks;

// Very short vectors give zero instead of a division by almost nothing, which would produce huge
// or NaN values.
glm::vec3 normalizedOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec3(0.0f);
}

}  // namespace

void SkidmarkController::awake() {
    engine::Transform& t = transform();
    if (t.position() != glm::vec3(0.0f) || t.rotation() != glm::quat(1, 0, 0, 0))
        t.setPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
}

void SkidmarkController::start() {
    skidmarks_.assign(kQuads, SkidMarkSection{});
    // A material assigned beforehand is kept as it is; the dark colour applies only to the
    // fallback.
    if (!SkidmarkMaterial) {
        SkidmarkMaterial = engine::Material::vertexAlpha("Skidmarks");
        SkidmarkMaterial->setColor({0.05f, 0.05f, 0.05f, 1.0f});
    }
    marksMesh_ = engine::ensureDynamicMesh(gameObject(), SkidmarkMaterial);
    marksMesh_->name = "Skidmarks";
    marksMesh_->vertices.assign(kQuads * 4, glm::vec3(0.0f));
    marksMesh_->normals.assign(kQuads * 4, glm::vec3(0.0f));
    marksMesh_->tangents.assign(kQuads * 4, glm::vec4(0.0f));
    marksMesh_->colors.assign(kQuads * 4, engine::Color32{0, 0, 0, 0});
    marksMesh_->uv.assign(kQuads * 4, glm::vec2(0.0f));
    // All-zero indices make every triangle collapse onto vertex 0, so unused quads cover no area.
    marksMesh_->indices.assign(kQuads * 6, 0u);
    if (auto* r = gameObject().getComponent<engine::MeshRenderer>()) {
        r->shadowCasting = engine::ShadowCasting::Off;
        r->receiveShadows = false;
        r->useLightProbes = false;
    }
}

int SkidmarkController::AddSkidMark(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex) {
    if (opacity > MaxOpacity) opacity = MaxOpacity;
    // Written as a negated test so that NaN is rejected along with negative values.
    if (!(opacity >= 0.0f)) return -1;
    engine::Color32 c = black_;
    // The fraction is dropped: 0.5 becomes 127, and an opacity below 1/255 becomes 0, which the
    // other overload refuses.
    c.a = static_cast<std::uint8_t>(opacity * 255.0f);
    return AddSkidMark(pos, normal, c, lastIndex);
}

int SkidmarkController::AddSkidMark(glm::vec3 pos, glm::vec3 normal, engine::Color32 colour, int lastIndex) {
    // The ring is empty until start has run, so earlier calls return -1.
    if (colour.a == 0 || skidmarks_.empty()) return -1;
    if (lastIndex < -1 || lastIndex >= MaxSkidMarks) lastIndex = -1;
    const glm::vec3 p = pos + normal * contact_Offset;
    glm::vec3 d(0.0f);
    if (lastIndex != -1) {
        d = p - skidmarks_[static_cast<std::size_t>(lastIndex)].Pos;
        const float dist2 = glm::dot(d, d);
        // Squared lengths avoid a root. A 0.2 m step gives 0.04 and adds nothing, 0.5 m gives 0.25
        // and extends the trail, and 1 m gives 1.0 and starts a new one.
        if (dist2 < MinDistanceSquare) return lastIndex;
        if (dist2 > MaxJumpSquare) lastIndex = -1;
    }
    SkidMarkSection& s = skidmarks_[static_cast<std::size_t>(markIndex)];
    s.Pos = p;
    s.Normal = normal;
    s.Colour = colour;
    s.LastIndex = lastIndex;
    if (lastIndex != -1) {
        SkidMarkSection& q = skidmarks_[static_cast<std::size_t>(lastIndex)];
        // Points sideways across the trail. Moving along +z on ground with normal +y gives -x, so
        // a width of 0.5 puts Posl at x -0.25 and Posr at +0.25.
        const glm::vec3 x = normalizedOrZero(glm::cross(d, normal));
        const glm::vec3 half = x * (SkidmarkWidth * 0.5f);
        s.Posl = p + half;
        s.Posr = p - half;
        s.Tangent = glm::vec4(x, 1.0f);
        // A trail's first section takes its edges around its own position, so the trail's
        // first quad is as wide as the mark.
        if (q.LastIndex == -1) {
            q.Tangent = s.Tangent;
            q.Posl = q.Pos + half;
            q.Posr = q.Pos - half;
        }
    }
    updateSkidmarksMesh(markIndex);
    const int added = markIndex;
    // Wraps after the last slot, from 2047 to 0, so the oldest section is the next to be replaced.
    markIndex = (markIndex + 1) % MaxSkidMarks;
    return added;
}

void SkidmarkController::updateSkidmarksMesh(int i) {
    const SkidMarkSection& s = skidmarks_[static_cast<std::size_t>(i)];
    if (s.LastIndex == -1) return;
    const SkidMarkSection& q = skidmarks_[static_cast<std::size_t>(s.LastIndex)];
    engine::Mesh& m = *marksMesh_;
    const auto v = static_cast<std::size_t>(i) * 4;
    m.vertices[v] = q.Posl;
    m.vertices[v + 1] = q.Posr;
    m.vertices[v + 2] = s.Posl;
    m.vertices[v + 3] = s.Posr;
    m.normals[v] = m.normals[v + 1] = q.Normal;
    m.normals[v + 2] = m.normals[v + 3] = s.Normal;
    m.tangents[v] = m.tangents[v + 1] = q.Tangent;
    m.tangents[v + 2] = m.tangents[v + 3] = s.Tangent;
    m.colors[v] = m.colors[v + 1] = q.Colour;
    m.colors[v + 2] = m.colors[v + 3] = s.Colour;
    m.uv[v] = {0.0f, 0.0f};
    m.uv[v + 1] = {1.0f, 0.0f};
    m.uv[v + 2] = {0.0f, 1.0f};
    m.uv[v + 3] = {1.0f, 1.0f};
    const auto t = static_cast<std::size_t>(i) * 6;
    const auto b = static_cast<std::uint32_t>(v);
    // Two triangles sharing one diagonal, with the same winding. Section 2 starts at vertex 8 and
    // gets 8, 10, 9 and 10, 11, 9.
    const std::uint32_t tri[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    for (std::size_t k = 0; k < 6; ++k) m.indices[t + k] = tri[k];
    meshUpdated_ = true;
}

void SkidmarkController::lateUpdate() {
    if (!meshUpdated_ || !marksMesh_) return;
    meshUpdated_ = false;
    if (!haveSetBounds_) {
        // Set once and very large, so the bounds need no update as marks spread over the world.
        marksMesh_->setBounds(engine::Bounds{glm::vec3(0.0f), glm::vec3(5000.0f)});
        haveSetBounds_ = true;
    }
    if (!marksMesh_->upload(world().time().frameCount))
        world().log().error("[Skidmarks] mesh upload refused");
    if (auto* f = gameObject().getComponent<engine::MeshFilter>()) f->mesh = marksMesh_;
}

void registerSkidmarkTypes(engine::TypeRegistry& reg) {
    // markIndex is used directly as a ring index, so it must stay within 0 to 2047.
    reg.add<SkidmarkController>("SkidmarkController", "Rodaflex_Pro.SkidmarkController")
        .field("SkidmarkWidth", &SkidmarkController::SkidmarkWidth, {.unit = "m"})
        .field("markIndex", &SkidmarkController::markIndex, {.min = 0.0f, .max = 2047.0f});
}

}  // namespace game::bike
