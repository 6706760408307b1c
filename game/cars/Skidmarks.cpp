/*
 * Joins a skid-mark ring to a drawable mesh. Marks go into the ring at any time, start binds the
 * ring to the mesh, and lateUpdate uploads what changed.
 */
#include "game/cars/Skidmarks.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"

namespace game::cars {

void Skidmarks::awake() {
    engine::Transform& t = transform();
    if (engine::vec::sqrLength(t.position()) >= 1e-10f || t.rotation() != glm::quat(1, 0, 0, 0))
        t.setPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
}

// Marks may arrive before start: they gather in the ring's own arrays until bindTo moves them to
// the mesh.
void Skidmarks::ensureRing() {
    if (ring_) return;
    ring_ = std::make_unique<SkidmarkRing>();
    ring_->width = SkidmarkWidth;
}

void Skidmarks::start() {
    ensureRing();
    if (!skidmarksMaterial) skidmarksMaterial = engine::Material::vertexAlpha("Skidmarks");
    marksMesh_ = engine::ensureDynamicMesh(gameObject(), skidmarksMaterial);
    ring_->bindTo(*marksMesh_);
    if (auto* r = getComponent<engine::MeshRenderer>()) {
        r->shadowCasting = engine::ShadowCasting::Off;
        r->receiveShadows = false;
        r->useLightProbes = false;
    }
}

int Skidmarks::AddSkidMark(glm::vec3 pos, glm::vec3 normal, float opacity, int lastIndex) {
    ensureRing();
    // Refreshed on each call, so a changed width applies to new marks.
    ring_->width = SkidmarkWidth;
    return ring_->add(pos, normal, opacity, lastIndex);
}

void Skidmarks::lateUpdate() {
    if (!ring_ || !ring_->changed || !marksMesh_) return;
    ring_->changed = false;
    if (!haveSetBounds_) {
        // Set once and very wide, so the bounds need not follow the marks.
        marksMesh_->setBounds(engine::Bounds{glm::vec3(0.0f), glm::vec3(5000.0f)});
        haveSetBounds_ = true;
    }
    marksMesh_->upload(world().time().frameCount);
}

}  // namespace game::cars
