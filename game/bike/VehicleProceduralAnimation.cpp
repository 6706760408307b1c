/*
 * Derives a chest sway from the change in forward speed between physics steps, and sets the two
 * right-hand IK weights so that they add up to 1. The sway's state is mag and lastV, which carry
 * over from step to step.
 */
#include "game/bike/VehicleProceduralAnimation.h"

#include <algorithm>

#include "engine/anim/Rigging.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "physics/Components.h"

namespace game::bike {

float swayStep(float& mag, float forwardSpeed, float lastV, float step) {
    const float target = std::clamp(forwardSpeed - lastV, -1.0f, 1.0f);
    // With a step of 0.02 s, mag covers 1% of the gap to its target. Only the returned offset is
    // limited to 0.05: mag itself can go beyond that, so the chest may stay at its limit for a
    // while after the acceleration ends.
    mag += (target - mag) * engine::math::clamp01(0.5f * step);
    return std::clamp(mag, -0.05f, 0.05f);
}

void VehicleProceduralAnimation::start() {
    rb = getComponentInParent<physics::Rigidbody>();
    if (engine::GameObject* chest = chestIK.get()) initialLocalPosition = chest->transform().localPosition();
    lastV = mag = 0.0f;
}

void VehicleProceduralAnimation::fixedUpdate() {
    const physics::Rigidbody* body = rb.get();
    if (!body) return;
    const float f = body->transform().inverseTransformDirection(body->velocity()).z;
    const float back = swayStep(mag, f, lastV, world().time().fixedDeltaTime);
    if (engine::GameObject* chest = chestIK.get())
        chest->transform().setLocalPosition(initialLocalPosition - glm::vec3(0.0f, 0.0f, back));
    if (auto* h = RightHand.get()) h->weight = 1.0f - progress;
    if (auto* h = RightHandGear.get()) h->weight = progress;
    // Stored last, because swayStep needs the previous step's speed to find the change.
    lastV = f;
}

void registerProceduralAnimationTypes(engine::TypeRegistry& reg) {
    using V = VehicleProceduralAnimation;
    reg.add<V>("VehicleProceduralAnimation", "VehicleProceduralAnimation")
        .field("rb", &V::rb)
        .field("chestIK", &V::chestIK)
        .field("RightHand", &V::RightHand)
        .field("RightHandGear", &V::RightHandGear)
        .field("initialLocalPosition", &V::initialLocalPosition)
        .field("lastV", &V::lastV)
        .field("mag", &V::mag)
        .field("progress", &V::progress, {.min = 0.0f, .max = 1.0f});
}

}  // namespace game::bike
