#pragma once
// Stateless IK operations on a humanoid animator: hands and feet on targets with knee or elbow
// hints, spine lean, look-at. Meant to be called from an animator IK callback.
#include <glm/glm.hpp>

namespace engine {
class Transform;
namespace anim {
class Animator;
}
}  // namespace engine

namespace game::character {

struct KQInverseKinematicExtension {
    using Animator = engine::anim::Animator;
    static void SetLeftHandOn(Animator& anim, const engine::Transform* target, float weight);
    static void SetRightHandOn(Animator& anim, const engine::Transform* target, float weight);
    static void SetLeftFootOn(Animator& anim, const engine::Transform* target, float weight, glm::vec3 hint,
                              float hintWeight);
    static void SetRightFootOn(Animator& anim, const engine::Transform* target, float weight, glm::vec3 hint,
                               float hintWeight);
    static void SetLeftFootOn(Animator& anim, glm::vec3 position, glm::quat rotation, float weight, glm::vec3 hint,
                              float hintWeight);
    static void SetRightFootOn(Animator& anim, glm::vec3 position, glm::quat rotation, float weight, glm::vec3 hint,
                               float hintWeight);
    // Local lean: the spine's local Euler angles + lerp(0, lean, clamp01(weight)).
    static void SpineInclination(Animator& anim, glm::vec3 leanVector, float weight);
    // World lean: world Euler angles + lerp(0, direction, clamp01(weight)) * intensity.
    static void SpineInclination(Animator& anim, glm::vec3 direction, float leanIntensity, float weight);
    static void NormalLookAt(Animator& anim, glm::vec3 position, float weight, float bodyWeight, float globalWeight);
    static void SpineLookAtUnclamped(Animator& anim, glm::vec3 position);
    static void HeadLookAtUnclamped(Animator& anim, glm::vec3 position);
    static engine::Transform* GetLastSpineBone(Animator& anim);
};

}  // namespace game::character
