/*
 * Poses a driving character on each animator IK call from the vehicle's speed, steering and
 * throttle. onAnimatorIK checks that driving is under way and passes the vehicle and its IK data
 * to DoProceduralDrivingAnimation, which sets the look target, hands, feet and spine in turn. The
 * feet either follow the vehicle's foot targets directly or go through two helper objects made in
 * start, which keep their rotation between calls.
 */
#include "game/character/ProceduralDrivingAnimation.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/cars/Vehicle.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/DriveVehicles.h"
#include "game/character/KQInverseKinematicExtension.h"
#include "game/character/KQVehicleCharacterIK.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
using IK = KQInverseKinematicExtension;

// Turns a lean axis setting into a unit vector, negated when inverted. Any value other than X or Y
// gives Z.
glm::vec3 axisOf(ProceduralDrivingAnimation::LeanAxis a, bool invert) {
    glm::vec3 v = a == ProceduralDrivingAnimation::LeanAxis::X   ? glm::vec3(1, 0, 0)
                  : a == ProceduralDrivingAnimation::LeanAxis::Y ? glm::vec3(0, 1, 0)
                                                                 : glm::vec3(0, 0, 1);
    return invert ? -v : v;
}
}  // namespace

// The knee hint sits 10 ahead and 3w to the left, and moves further out only while steering left.
// With v = 10, w = 1 and steer = -1, x is -(3 + 3) = -6; steering right clamps to 0 and leaves -3.
// The steering part is not scaled by w.
glm::vec3 ProceduralDrivingAnimation::leftKneeHint(float v, float steer, float w) {
    return {-(3.0f * w - v * std::clamp(steer, -1.0f, 0.0f) * 0.3f), 0.0f, 10.0f};
}

// Mirror of the left hint: it widens only for positive steer, so v = 10, w = 1 and steer = 1 give
// x = 6, while steering left leaves 3.
glm::vec3 ProceduralDrivingAnimation::rightKneeHint(float v, float steer, float w) {
    return {3.0f * w + v * std::clamp(steer, 0.0f, 1.0f) * 0.3f, 0.0f, 10.0f};
}

// Keeps a DriveAbility that is already assigned and looks on its own object otherwise. The helper
// foot targets are created here whatever the slots held before, so the foot placement has
// something to move.
void ProceduralDrivingAnimation::start() {
    if (!DriveAbility) DriveAbility = getComponent<DriveVehicles>();
    for (auto* slot : {&LeftFootTargetPosition, &RightFootTargetPosition}) {
        // The loop runs over pointers to the two slots, so comparing addresses tells which foot is
        // being made and picks its name.
        auto& go = world().createObject(slot == &LeftFootTargetPosition ? "LeftFootTargetPosition" : "RightFootTargetPosition",
                                        &transform());
        go.transform().setPosition(transform().position());
        go.setHideFlags(engine::HideInHierarchy);
        *slot = &go;
    }
}

// Uses neither the animator nor the layer it is given; the pose goes to the inherited anim
// instead. It does nothing when the ability hides the character on entering, when nobody is
// driving, or while the character is ragdolled, so the IK does not pull against the ragdoll.
void ProceduralDrivingAnimation::onAnimatorIK(engine::anim::Animator&, int) {
    const DriveVehicles* d = DriveAbility.get();
    if (!Enabled || !d || d->DisableCharacterOnEnter || !d->IsDriving) return;
    if (const auto* r = getComponent<AdvancedRagdollController>(); r && r->State == RagdollState::Ragdolled) return;
    cars::Vehicle* v = d->CurrentVehicle.get();
    KQVehicleCharacterIK* ik = d->CurrentVehicleCharacterIK.get();
    // Both refs can be empty, and the pose needs both, so a vehicle without IK data leaves the
    // character's animation alone.
    if (v && ik) DoProceduralDrivingAnimation(*v, *ik);
}

void ProceduralDrivingAnimation::DoProceduralDrivingAnimation(cars::Vehicle& vehicle, KQVehicleCharacterIK& ik) {
    engine::anim::Animator* a = anim.get();
    if (!a) return;
    const engine::Transform& vt = vehicle.transform();
    const auto& w = ik.AnimationWeights;
    const auto& t = ik.InverseKinematicTargetPositions;
    // The look point is 10 ahead along the vehicle's axes and moves 8 sideways at full steer,
    // which turns the gaze by about 39 degrees (atan of 0.8).
    const glm::vec3 look =
        transform().position() + vt.forward() * 10.0f + vt.up() * 0.6f + vt.right() * vehicle.FinalSteer * 8.0f;
    IK::NormalLookAt(*a, look, w.LookAtDirectionWeight, 0.0f, 1.0f);
    // Absolute speed, so reversing poses the body like driving forward, and capped at 15 to bound
    // the knee hints and the leans below.
    const float v = std::min(std::fabs(vehicle.ForwardSpeed()), 15.0f);
    // Hands are placed as a pair: with one target missing, neither is moved. The feet follow the
    // same rule.
    if (t.LeftHandPositionIK && t.RightHandPositionIK) {
        IK::SetLeftHandOn(*a, &t.LeftHandPositionIK->transform(), 1.0f);
        IK::SetRightHandOn(*a, &t.RightHandPositionIK->transform(), 1.0f);
    }
    if (t.LeftFootPositionIK && t.RightFootPositionIK) {
        const float hw = w.HintMovementWeight;
        const glm::vec3 leftHint = leftKneeHint(v, vehicle.FinalSteer, hw);
        const glm::vec3 rightHint = rightKneeHint(v, vehicle.FinalSteer, hw);
        // Without foot placement, or if either helper is gone, the feet go straight to the
        // vehicle's targets at any speed.
        if (!FootPlacer || !w.FootPlacement || !LeftFootTargetPosition || !RightFootTargetPosition) {
            IK::SetLeftFootOn(*a, &t.LeftFootPositionIK->transform(), 1.0f, leftHint, hw);
            IK::SetRightFootOn(*a, &t.RightFootPositionIK->transform(), 1.0f, rightHint, hw);
        } else {
            // Places one helper between the ground and the vehicle's foot target according to
            // speed. The ray starts at the foot target, moved forward by v / 5 and 0.2 outward,
            // and looks 0.8 along the vehicle's down direction. On a miss, the position falls back
            // to the target and the rotation to the helper's current one.
            auto ground = [&](const engine::Transform& target, engine::Transform& helper, float side) {
                const glm::vec3 from = target.position() + vt.forward() * (v / 5.0f) + vt.right() * (0.2f * side);
                physics::Hit hit;
                glm::vec3 point = target.position();
                glm::quat onGround = helper.rotation();
                if (physics::raycast(world(), from, -vt.up(), &hit, 0.8f, static_cast<std::uint32_t>(GroundLayer),
                                     physics::QueryTriggers::Ignore)) {
                    // The foot is held 0.15 off the surface along its normal, since the IK
                    // position is not the sole itself.
                    point = hit.point + hit.normal * 0.15f;
                    // Turns the helper's current rotation by the least amount that brings its up
                    // onto the surface normal, so its heading carries over from the previous call.
                    onGround = engine::quat::fromToRotation(helper.up(), hit.normal) * helper.rotation();
                }
                // At standstill k is 0 and the foot stays on the ground; at v = 2.5 it is halfway;
                // from v = 5 up it rests fully on the vehicle's target.
                const float k = std::min(v / 5.0f, 1.0f);
                helper.setPositionAndRotation(glm::mix(point, target.position(), k),
                                              glm::slerp(onGround, target.rotation(), std::clamp(v / 5.0f, 0.0f, 1.0f)));
            };
            ground(t.LeftFootPositionIK->transform(), LeftFootTargetPosition->transform(), -1.0f);
            ground(t.RightFootPositionIK->transform(), RightFootTargetPosition->transform(), 1.0f);
            const auto& l = LeftFootTargetPosition->transform();
            const auto& r = RightFootTargetPosition->transform();
            IK::SetLeftFootOn(*a, l.position(), l.rotation(), 1.0f, leftHint, hw);
            IK::SetRightFootOn(*a, r.position(), r.rotation(), 1.0f, rightHint, hw);
        }
    }
    if (SpineLean) {
        // The forward lean grows with speed and throttle: at v = 15 and full throttle it is 3.75,
        // and at rest it is 0. Negative throttle leans the other way.
        IK::SpineInclination(*a, axisOf(ForwardLeanAxis, InvertForwardLean), v * 0.25f * vehicle.FinalThrottle,
                             w.FrontalLeanWeight);
        // Blends from the up axis toward the side axis without normalising. The defaults, 0.2 and
        // Z, give (0, 0.8, 0.2), which is mostly a twist with a little sideways tilt.
        const glm::vec3 dir =
            glm::mix(glm::vec3(0, 1, 0), axisOf(SidesLeanAxis, InvertSideLean), std::clamp(LeanDirection, 0.0f, 1.0f));
        // The negative divisor makes the lean oppose the sign of the steering: v = 15 and steer =
        // 1 give -3.
        IK::SpineInclination(*a, dir, v / -5.0f * vehicle.FinalSteer, w.SideLeanWeight);
    }
}

void registerProceduralDrivingTypes(engine::TypeRegistry& reg) {
    using P = ProceduralDrivingAnimation;
    // The axis enum is registered ahead of the component because two of the component's fields
    // have that type. The helper foot targets are left out of the fields, as start creates them.
    reg.enumeration<P::LeanAxis>("LeanAxis", {{"X", P::LeanAxis::X}, {"Y", P::LeanAxis::Y}, {"Z", P::LeanAxis::Z}});
    reg.add<P>("ProceduralDrivingAnimation", "KQTPS.VehicleSystem.ProceduralDrivingAnimation")
        .base<KQTPSAction>()
        .field("DriveAbility", &P::DriveAbility)
        .field("Enabled", &P::Enabled)
        .field("FootPlacer", &P::FootPlacer)
        .field("GroundLayer", &P::GroundLayer)
        .field("SpineLean", &P::SpineLean)
        .field("LeanDirection", &P::LeanDirection)
        .field("ForwardLeanAxis", &P::ForwardLeanAxis)
        .field("SidesLeanAxis", &P::SidesLeanAxis)
        .field("InvertForwardLean", &P::InvertForwardLean)
        .field("InvertSideLean", &P::InvertSideLean);
}

}  // namespace game::character
