#pragma once
// One car's skid marks: a SkidmarkRing drawn as one dynamic mesh in world space, uploaded at
// most once a frame (in lateUpdate) and only when a mark changed.
//
// Lifecycle: awake moves the object to the origin, unrotated; start makes the ring, the mesh and
// its renderer (no shadows, no light probes).
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Render.h"
#include "game/cars/SkidmarkRing.h"

namespace game::cars {

class Skidmarks : public engine::Component {
public:
    static constexpr int MaxSkidMarks = SkidmarkRing::kMaxMarks;

    engine::MaterialPtr skidmarksMaterial;
    float SkidmarkWidth = 0.5f;

    int AddSkidMark(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex);
    SkidmarkRing* ring() const { return ring_.get(); }
    const engine::MeshPtr& mesh() const { return marksMesh_; }
    bool haveSetBounds() const { return haveSetBounds_; }

    void awake() override;
    void start() override;
    void lateUpdate() override;

private:
    void ensureRing();
    std::unique_ptr<SkidmarkRing> ring_;
    engine::MeshPtr marksMesh_;
    bool haveSetBounds_ = false;
};

}  // namespace game::cars
