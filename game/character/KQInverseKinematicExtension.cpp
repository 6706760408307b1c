/*
 * Turns targets, poses and lean vectors into IK goals, hints, look-at settings and bone rotations
 * on the animator passed in, keeping no state between calls. The hand and foot setters share
 * goalOn, and the foot setters add a knee hint through hintOn. Spine and head functions fetch the
 * bone first and do nothing when the rig lacks it. The lean functions hand a local rotation to the
 * animator, while the Unclamped look-ats write the bone's transform directly.
 */
#include "game/character/KQInverseKinematicExtension.h"

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace game::character {

using engine::anim::AvatarIKGoal;
using engine::anim::AvatarIKHint;
using engine::anim::HumanBone;

namespace {

void goalOn(engine::anim::Animator& a, AvatarIKGoal g, glm::vec3 p, glm::quat q, float w) {
    a.setIKPositionWeight(g, w);
    a.setIKRotationWeight(g, w);
    a.setIKPosition(g, p);
    a.setIKRotation(g, q);
}

// The hint is an offset along the character's own axes, so it turns with the character: (0, 0.5,
// 1) on an unrotated character at (10, 0, 0) puts the hint at (10, 0.5, 1).
void hintOn(engine::anim::Animator& a, AvatarIKHint h, glm::vec3 hint, float w) {
    const engine::Transform& t = a.transform();
    a.setIKHintPositionWeight(h, w);
    a.setIKHintPosition(h, t.position() + t.right() * hint.x + t.up() * hint.y + t.forward() * hint.z);
}

}  // namespace

void KQInverseKinematicExtension::SetLeftHandOn(Animator& a, const engine::Transform* target, float w) {
    // Weights are written before the target check, so a caller can release the hand with weight 0
    // and a null target.
    a.setIKPositionWeight(AvatarIKGoal::LeftHand, w);
    a.setIKRotationWeight(AvatarIKGoal::LeftHand, w);
    if (target) goalOn(a, AvatarIKGoal::LeftHand, target->position(), target->rotation(), w);
}

void KQInverseKinematicExtension::SetRightHandOn(Animator& a, const engine::Transform* target, float w) {
    a.setIKPositionWeight(AvatarIKGoal::RightHand, w);
    a.setIKRotationWeight(AvatarIKGoal::RightHand, w);
    if (target) goalOn(a, AvatarIKGoal::RightHand, target->position(), target->rotation(), w);
}

void KQInverseKinematicExtension::SetLeftFootOn(Animator& a, const engine::Transform* target, float w, glm::vec3 hint,
                                                float hw) {
    // Unlike the hands, a null target leaves the foot's goal weights as they were; the knee hint
    // is still applied.
    if (target) goalOn(a, AvatarIKGoal::LeftFoot, target->position(), target->rotation(), w);
    hintOn(a, AvatarIKHint::LeftKnee, hint, hw);
}

void KQInverseKinematicExtension::SetRightFootOn(Animator& a, const engine::Transform* target, float w, glm::vec3 hint,
                                                 float hw) {
    if (target) goalOn(a, AvatarIKGoal::RightFoot, target->position(), target->rotation(), w);
    hintOn(a, AvatarIKHint::RightKnee, hint, hw);
}

void KQInverseKinematicExtension::SetLeftFootOn(Animator& a, glm::vec3 p, glm::quat q, float w, glm::vec3 hint, float hw) {
    goalOn(a, AvatarIKGoal::LeftFoot, p, q, w);
    hintOn(a, AvatarIKHint::LeftKnee, hint, hw);
}

void KQInverseKinematicExtension::SetRightFootOn(Animator& a, glm::vec3 p, glm::quat q, float w, glm::vec3 hint,
                                                 float hw) {
    goalOn(a, AvatarIKGoal::RightFoot, p, q, w);
    hintOn(a, AvatarIKHint::RightKnee, hint, hw);
}

void KQInverseKinematicExtension::SpineInclination(Animator& a, glm::vec3 lean, float w) {
    engine::Transform* spine = a.getBoneTransform(HumanBone::Spine);
    if (!spine) return;
    // Only the weight is clamped: a lean of (20, 0, 0) at weight 0.5 adds 10 to the local x angle.
    const glm::vec3 e = spine->localEulerAngles() + lean * engine::math::clamp01(w);
    a.setBoneLocalRotation(HumanBone::Spine, engine::quat::euler(e));
}

void KQInverseKinematicExtension::SpineInclination(Animator& a, glm::vec3 direction, float intensity, float w) {
    engine::Transform* spine = a.getBoneTransform(HumanBone::Spine);
    if (!spine) return;
    // Intensity multiplies after the clamp and can push the lean past `direction`: 10 at weight 2
    // and intensity 3 gives 10 * 1 * 3 = 30.
    const glm::quat world = engine::quat::euler(spine->eulerAngles() + direction * engine::math::clamp01(w) * intensity);
    // The animator takes a local rotation, so the parent's world rotation is divided out; a spine
    // without a parent uses identity.
    const glm::quat parent = spine->parent() ? spine->parent()->rotation() : glm::quat(1, 0, 0, 0);
    a.setBoneLocalRotation(HumanBone::Spine, engine::quat::inverse(parent) * world);
}

void KQInverseKinematicExtension::NormalLookAt(Animator& a, glm::vec3 p, float w, float body, float global) {
    // The argument order differs from this function's own: `global` goes first and `w` last. All
    // three are floats, so a swap would still compile.
    a.setLookAtWeight(global, body, w);
    a.setLookAtPosition(p);
}

namespace {

void turnToward(engine::Transform* bone, glm::vec3 p) {
    if (!bone) return;
    const glm::vec3 d = p - bone->position();
    // A point closer than about 0.00001 to the bone gives no usable direction, so the bone keeps
    // its rotation.
    if (glm::dot(d, d) < 1e-10f) return;
    bone->setRotation(engine::quat::lookRotation(d, bone->up()));
}

}  // namespace

void KQInverseKinematicExtension::SpineLookAtUnclamped(Animator& a, glm::vec3 p) { turnToward(GetLastSpineBone(a), p); }
void KQInverseKinematicExtension::HeadLookAtUnclamped(Animator& a, glm::vec3 p) {
    turnToward(a.getBoneTransform(HumanBone::Head), p);
}

engine::Transform* KQInverseKinematicExtension::GetLastSpineBone(Animator& a) {
    // Searched from the top down, so the highest mapped bone wins; with none the result is null,
    // which turnToward accepts.
    for (HumanBone b : {HumanBone::UpperChest, HumanBone::Chest, HumanBone::Spine})
        if (engine::Transform* t = a.getBoneTransform(b)) return t;
    return nullptr;
}

}  // namespace game::character
