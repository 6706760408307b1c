#pragma once
// The tyre marks of one bike, drawn as one dynamic mesh in world coordinates. Marks live in a
// ring of 2048 sections; a section that continues a trail adds the quad between itself and its
// predecessor. The wheels share the ring, each keeping the index of its own last section.
//
// Lifecycle:
//   awake       moves the trail object to the world origin, unrotated (the mesh holds world
//               coordinates).
//   start       creates the ring, the fixed-size arrays and the dynamic mesh (vertex-alpha
//               material); the renderer casts and receives no shadows.
//   AddSkidMark any time after start; writes one quad in place.
//   lateUpdate  uploads the arrays once, only in a frame in which a mark was added.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/render/Render.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

struct SkidMarkSection {
    glm::vec3 Pos{0.0f};
    glm::vec3 Normal{0.0f};
    glm::vec4 Tangent{0.0f};
    glm::vec3 Posl{0.0f};
    glm::vec3 Posr{0.0f};
    engine::Color32 Colour{0, 0, 0, 0};
    int LastIndex = -1;
};

class SkidmarkController : public engine::Component {
public:
    static constexpr int MaxSkidMarks = 2048;
    static constexpr float contact_Offset = 0.02f;
    static constexpr float MinDistance = 0.25f;
    static constexpr float MinDistanceSquare = 0.0625f;
    static constexpr float MaxOpacity = 1.0f;
    // A step longer than this (squared) starts a new trail.
    static constexpr float MaxJumpSquare = 0.625f;

    engine::MaterialPtr SkidmarkMaterial;  // none: a dark vertex-alpha material
    float SkidmarkWidth = 0.5f;
    int markIndex = 0;

    // Adds a mark of the given opacity (above 1 drawn as 1); -1 for an opacity below 0.
    int AddSkidMark(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex);
    // Adds a section and returns its ring index; `lastIndex` back while the point is closer than
    // MinDistance to it; -1 when nothing is drawn. Pass the result as the next `lastIndex`. A
    // `lastIndex` outside the ring starts a new trail.
    int AddSkidMark(glm::vec3 pos, glm::vec3 normal, engine::Color32 colour, int lastIndex);

    const SkidMarkSection& section(int i) const { return skidmarks_[static_cast<std::size_t>(i)]; }
    const engine::MeshPtr& mesh() const { return marksMesh_; }
    bool meshUpdated() const { return meshUpdated_; }

    void awake() override;
    void start() override;
    void lateUpdate() override;

private:
    void updateSkidmarksMesh(int i);

    std::vector<SkidMarkSection> skidmarks_;
    engine::MeshPtr marksMesh_;
    bool meshUpdated_ = false;
    bool haveSetBounds_ = false;
    engine::Color32 black_{0, 0, 0, 255};
};

void registerSkidmarkTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
