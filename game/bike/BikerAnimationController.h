#pragma once
// Poses the rider on a bike: every frame, on every peer, reads the bike's state (the owner its
// own controller, every other peer the replicated values of BikeSync, smoothed), picks for each
// body part a pose target under the bike (idle, normal speed, high speed, in air, reverse or a
// trick) and eases the rig's targets toward it, with lean, knee and stepping offsets. Only the
// constraint targets move; the rig (on the rider) solves the bones after the animator.
//
// Six tricks are toggled by the HUD's six trick buttons (the game manager's), replicated through
// BikeSync's trick index and shown while the rider holds the wheelie input. A press acts only on
// the bike the local player rides (owned here, its input provider enabled); every other copy
// follows the replicated index.
//
// Lifecycle:
//   start      remembers the hints' and reverse leg targets' rest positions, puts the rig in the
//              idle pose, takes the bike's BikeSync; a bike without an AI driver also listens to
//              the trick buttons and logs "[<name>] trick list size = <n>".
//   update     inputs, lean, hip, spine, legs, hands, knees, stepping.
//   onDestroy  removes its button listeners.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/math/Types.h"
#include "game/bike/BikerAnimationTargets.h"
#include "game/world/GameManager_Tevro.h"
#include "net/NetworkManager.h"

namespace engine {
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class BikeSync;
class MototrixControllerPro;

class BikerAnimationController : public net::NetworkBehaviour, public RiderPoseTargets {
public:
    std::string networkTypeName() const override { return "BikerAnimationController"; }

    struct Trick {
        std::string trickName;
        Node hipTarget, spineTarget, leftLegTarget, rightLegTarget, leftHandTarget, rightHandTarget;
    };
    using Trickbutons = world::GameManager_Tevro::Trickbutons;

    engine::Ref<MototrixControllerPro> bikeController;
    float maxHipPosOffset = 0.2f;
    float maxHipRotOffset = 20.0f;
    float maxSpineRotOffset = 10.0f;
    float maxKneeOffset = 0.2f;
    float spineTipOffset = 10.0f;
    float normalSpeedThreshold = 1.0f;
    float highSpeedThreshold = 10.0f;
    float leanSpeed = 20.0f;
    float transitionSpeed = 5.0f;
    bool useReverseLegAnimation = true;
    float reverseStepHeight = 0.25f;
    float reverseStepDistance = 0.5f;
    float reverseStepSpeed = 5.0f;

    // Rig targets (moved here; headLookAtTarget_rig is not).
    Node hipTarget_rig, spineRootTarget_rig, spineTipTarget_rig, rightLegTarget_rig, rightLegHint_rig,
        leftLegTarget_rig, leftLegHint_rig, rightHandTarget_rig, leftHandTarget_rig, headLookAtTarget_rig;

    std::vector<Trick> tricks;
    Trickbutons trickButtons;
    std::string AddTrickName;
    Node TrickParentTransform;

    // Run-time state.
    engine::Ref<BikeSync> bikeSync;
    float syncedAccelerate = 0.0f, syncedWheelie = 0.0f;
    int syncedCurrentSteerInput = 0;
    float currentSpeed = 0.0f, currentLeanAngle = 0.0f;
    float smoothedAccelerate = 0.0f, smoothedWheelie = 0.0f, smoothedCurrentSteerInput = 0.0f;
    float smoothedCurrentSpeed = 0.0f, smoothedCurrentLeanAngle = 0.0f, smoothedLocalVelocityMagnitude = 0.0f;
    float smoothedWheelieAngle = 0.0f;
    bool smoothedBikeIsGrounded = false, smoothedIsDoingBurnout = false;
    engine::Vec3 leanPosOffsetForHip{0.0f}, leanRotOffsetForHip{0.0f}, leanRotOffsetForSpine{0.0f};
    float leanLerp = 0.0f;
    bool isTrickActive = false;

    // The selected trick (none: -1).
    int selectedTrickIndex() const { return selectedTrick_; }
    const Trick* selectedTrick() const;

    void ApplyTrick0() { ApplyTrick(0); }
    void ApplyTrick1() { ApplyTrick(1); }
    void ApplyTrick2() { ApplyTrick(2); }
    void ApplyTrick3() { ApplyTrick(3); }
    void ApplyTrick4() { ApplyTrick(4); }
    void ApplyTrick5() { ApplyTrick(5); }
    // Toggles trick n (a second press ends it); the owner's BikeSync replicates the index.
    void ApplyTrick(int n);
    void AddNewTrick();
    // Eases target toward desired's transform of the local point positionOffset and its rotation
    // times the Euler offset (degrees), by clamp01(frame time x transitionSpeed).
    void TransitionToTarget(engine::Transform& target, const engine::Transform& desired,
                            engine::Vec3 positionOffset, engine::Vec3 rotationOffset);

    // The local player rides this bike: owned here with its input provider enabled.
    bool ridden() const;
    // The trick pose shows: a trick is active and the wheelie input held.
    bool trickPoseShown() const { return isTrickActive && smoothedWheelie > 0.1f; }
    // Listeners this copy holds on the trick buttons.
    int buttonListenerCount() const;

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void readOwnerInputs();
    void followSync(float dt);
    void updateLean(float dt);
    void updateHip(float dt);
    void updateSpine();
    void updateLegs();
    void updateHands();
    void updateKnees(float dt);
    void updateReverseSteps();
    bool reversing() const;
    // The speed pose of a body part (idle, normal, high speed or reverse; any may be none).
    engine::GameObject* speedPose(const Node& idle, const Node& normal, const Node& high, const Node& reverse) const;
    float maxLean() const;
    void ease(const Node& rig, const Node& pose, engine::Vec3 p = engine::Vec3(0.0f), engine::Vec3 e = engine::Vec3(0.0f));
    void onTrickButton(int n);
    void removeButtonListeners();

    int selectedTrick_ = -1;
    bool warnedNoSync_ = false;
    float dt_ = 0.0f;
    engine::Vec3 leftHintRest_{0.0f}, rightHintRest_{0.0f}, leftReverseRest_{0.0f}, rightReverseRest_{0.0f};
    struct Listener {
        engine::Ref<engine::ui::Button> button;
        engine::DesignerEvent<>::Id id = 0;
    };
    std::vector<Listener> listeners_;
};

void registerBikerAnimationControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
