#pragma once
// Poses the seated character procedurally in the animator's IK pass: head looking ahead into the
// turn, hands on the vehicle's hand targets, feet on its foot targets (optionally grounded while
// slow) with knee hints, spine leaning with speed, throttle and steering.
//
// Lifecycle: start  finds the ability and makes the two helper foot targets under the character.
#include "engine/anim/Animator.h"
#include "game/character/KQTPSAction.h"

namespace game::cars {
class Vehicle;
}

namespace game::character {

class DriveVehicles;
class KQVehicleCharacterIK;

class ProceduralDrivingAnimation : public KQTPSAction, public engine::anim::AnimatorIKReceiver {
public:
    enum class LeanAxis : std::int32_t { X = 0, Y = 1, Z = 2 };

    engine::Ref<DriveVehicles> DriveAbility;
    bool Enabled = true;
    bool FootPlacer = false;
    engine::Ref<engine::GameObject> LeftFootTargetPosition, RightFootTargetPosition;
    int GroundLayer = 1;
    bool SpineLean = true;
    float LeanDirection = 0.2f;
    LeanAxis ForwardLeanAxis = LeanAxis::X;
    LeanAxis SidesLeanAxis = LeanAxis::Z;
    bool InvertForwardLean = false, InvertSideLean = false;

    void DoProceduralDrivingAnimation(cars::Vehicle& vehicle, KQVehicleCharacterIK& ik);
    // The left and right knee hints, in the character's axes, for speed v, steer and weight w.
    static glm::vec3 leftKneeHint(float v, float steer, float w);
    static glm::vec3 rightKneeHint(float v, float steer, float w);

    void start() override;
    void onAnimatorIK(engine::anim::Animator& a, int layer) override;
};

void registerProceduralDrivingTypes(engine::TypeRegistry& reg);

}  // namespace game::character
