/*
 * Finds a target under the pointer, eases the stored aim point toward it and hands the result to
 * the character as its look-at position. The zero vector doubles as the sign for no aim point,
 * both in the hit test and when aiming is switched off.
 */
#include "game/character/AimOnMousePosition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQInput.h"
#include "physics/Physics.h"

namespace game::character {

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void AimOnMousePosition::update() {
    KQCharacterController* c = TPSCharacter.get();
    if (!c || !c->simulates()) return;
    engine::Camera* camera = cam.get();
    if (!Enabled || !camera) {
        AimPosition = glm::vec3(0.0f);
        c->LookAtPosition = AimPosition;
        return;
    }
    // A 0.02 s frame covers a fifth of the remaining gap; from 0.1 s upward the clamp lands
    // exactly on the target.
    const float k = engine::math::clamp01(10.0f * world().time().deltaTime);
    const glm::vec2 mouse = KQInput::GetMousePosition(world());
    const engine::Ray ray = camera->screenPointToRay({mouse.x, mouse.y, 0.0f});
    glm::vec3 target{0.0f};
    glm::vec3 hitPoint{0.0f};
    if (!TwoDimensional) {
        const KQCameraController* pivot = c->MyPivotCamera.get();
        // Without a pivot camera the mask is 0 and the raycast is skipped, which counts as no hit.
        const uint32_t mask = pivot ? static_cast<uint32_t>(pivot->CrosshairRaycastLayerMask) : 0u;
        physics::Hit hit;
        if (mask != 0 && physics::raycast(world(), ray.origin, ray.direction, &hit, physics::kInfinity, mask,
                                          physics::QueryTriggers::Ignore)) {
            hitPoint = hit.point;
            target = hit.point + hit.normal * NormalOffset;
        }
        // A hit point left at the origin, or within 0.00001 m of it, reads as a miss.
        const bool hitSomething = glm::dot(hitPoint, hitPoint) >= 1e-10f;
        // On a miss this mode keeps the last aim point; the other one clears it at once.
        if (PreventResetingAimPosition) {
            if (hitSomething) AimPosition += (target - AimPosition) * k;
        } else {
            AimPosition += (target - AimPosition) * k;
            if (!hitSomething) AimPosition = glm::vec3(0.0f);
        }
    } else {
        const glm::vec3 p = transform().position();
        const engine::GameObject* spine = c->HumanoidSpine.get();
        const float s = spine ? spine->transform().position().y : p.y;
        // The point on the pointer ray as far from the ray's origin as this object is, measured at
        // spine height.
        const glm::vec3 q = ray.origin + ray.direction * glm::length(glm::vec3(p.x, s, p.z) - ray.origin);
        const glm::vec3 cpos = c->transform().position();
        // Depth depends on the sideways distance. With both z positions at 0, a pointer directly
        // in line gives z = -3, half a metre aside gives -1.5, and one metre or more gives 0.
        target = {q.x, q.y, cpos.z - 3.0f + std::min(std::abs(p.x - q.x), 1.0f) * (p.z - (cpos.z - 3.0f))};
        AimPosition += (target - AimPosition) * k;
    }
    // The next value is eased from this one, so a NaN left here would never go away.
    if (!finite(AimPosition)) AimPosition = glm::vec3(0.0f);
    c->LookAtPosition = AimPosition;
}

void registerAimActionTypes(engine::TypeRegistry& reg) {
    using M = AimOnMousePosition;
    reg.add<M>("AimOnMousePosition", "KQTPS.AimOnMousePosition")
        .base<KQTPSAction>()
        .field("Enabled", &M::Enabled)
        .field("NormalOffset", &M::NormalOffset)
        .field("PreventResetingAimPosition", &M::PreventResetingAimPosition)
        .field("TwoDimensional", &M::TwoDimensional)
        .field("AimPosition", &M::AimPosition);
}

}  // namespace game::character
