/*
 * Holds the character's state in public fields that its own methods and other classes can read and
 * write directly, so the rules between fields are kept by the methods and not by access control.
 * Links to other objects are handles that may be empty, and the code resolves and tests them
 * before use. The event record works both ways: invoking some events makes the character act,
 * while others report a change in its flags. Many operations are virtual so that a derived
 * controller can replace one step, and event-driven calls still reach the replacement. Helper
 * objects and component links are ready once awake has run.
 */
#pragma once
// The character kit's humanoid core: state flags, movement settings, animator parameter names,
// helper transforms, and the operations that move, rotate, arm, hurt, kill and revive the
// character. Its body is a Rigidbody with a CapsuleCollider on the same object. It declares no
// replicated state; KQCharacterController drives every per-frame and per-step call.
//
// Lifecycle:
//   awake      defaults, own animator / body / capsule, ground and wall masks, five helper
//              transforms, hit boxes (ignoring the capsule), item pivot, camera controller,
//              bones, health / inventory / ragdoll / foot placement / drive ability.
//   onEnable   connects its own Events record (OnDeath -> KillCharacter, ...); onDisable
//              removes them.
//   onDestroy  destroys the item pivot's object.
// Locomotion is in KQCharacterLocomotion.cpp, items and IK in KQCharacterItems.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "physics/Physics.h"

namespace engine {
class Camera;
class TypeRegistry;
class Transform;
namespace anim {
class Animator;
}
}  // namespace engine

namespace game::character {

// Declared by name because this header just keeps handles to them. A source file that calls into
// one of these types has to include its header.
class AdvancedRagdollController;
class Damager;
class DriveVehicles;
class KQCameraController;
class KQFootPlacement;
class KQHealth;
class KQHoldableItem;
class KQInventory;
class MeleeWeapon;
class Weapon;
class WeaponAimRotationCenter;

// The numbers are written out, so inserting a mode in the middle does not shift the values of the
// others.
enum class MovementMode : std::int32_t { Free = 0, AwaysInFireMode = 1, KqTpsClassic = 2 };
enum class PressAimMode : std::int32_t { HoldToAim = 0, OnePressToAim = 1 };
enum class SwitchDirection : std::int32_t { Forward = 0, Backward = 1 };

// Animator layer indices and parameter names, kept as data so that a different animator controller
// can be matched without code changes.
struct KQAnimatorParameters {
    // RessurectCharacter clears layers 1 to 5 by number and does not read these fields, so a layer
    // moved above 5 would keep its weight through a revival.
    int _BaseLayerIndex = 0, _LegsLayerIndex = 1, _RightArmLayerIndex = 2, _LeftArmLayerIndex = 3,
        _BothArmsLayerIndex = 4, _SwitchWeaponLayerIndex = 5;
    // The text is what counts for the animator, and it does not always equal the field name:
    // Crouch holds "Crouched", Dying holds "Die" and HorizontalInput holds "Horizontal".
    std::string Moving = "Moving", Running = "Running", Speed = "Speed", HorizontalInput = "Horizontal",
                VerticalInput = "Vertical", IdleTurn = "IdleTurn", MovingTurn = "MovingTurn", Grounded = "Grounded",
                Jumping = "Jumping", ItemEquiped = "ItemEquiped", FireMode = "FireMode", Crouch = "Crouched",
                Prone = "Prone", Driving = "Driving", Dying = "Die", Punch = "Punch", Roll = "Roll",
                ReloadRightWeapon = "ReloadRightWeapon", ReloadLeftWeapon = "ReloadLeftWeapon",
                PullWeaponSlider = "PullWeaponSlider", LandingIntensity = "LandingIntensity",
                ItemWieldingRightHandPoseID = "ItemWieldingRightHandPoseID",
                ItemWieldingLeftHandPoseID = "ItemWieldingLeftHandPoseID",
                ItemsWieldingIdentifier = "ItemsWieldingIdentifier";
};

// Notifications and commands in one record, along with the latches that stop a lasting state from
// being announced on every update.
struct KQCharacterEvents {
    // OnDeath, OnRessurect, OnRoll, OnJump, OnCrouch, OnGetUp and OnPunch are commands while the
    // brain is enabled: invoking one runs the bound method. A bound method must not invoke its own
    // event, or it would call itself without end. OnRun, OnSprinting, OnStartMoving, OnIdle,
    // OnEnterFireMode and OnExitFireMode are fired by UpdateRuntimeEventsCallbacks.
    engine::DesignerEvent<> OnDeath, OnRessurect, OnRun, OnSprinting, OnRoll, OnJump, OnCrouch, OnGetUp,
        OnStartMoving, OnIdle, OnEnterFireMode, OnExitFireMode, OnPunch;
    // With all latches false at the start, the first update of a character that stands still and
    // is not firing invokes both OnIdle and OnExitFireMode. Listeners must cope with an exit that
    // had no enter before it.
    bool calledRun = false, calledOnSprinting = false, calledStartMoving = false, calledStopMoving = false,
         calledOnFireMode = false, calledOnExitFireMode = false;

    // Fires each run-time notification once per change of its flag.
    void UpdateRuntimeEventsCallbacks(bool running, bool sprinting, bool moving, bool firingMode);
};

// A derived class that overrides awake, onEnable, onDisable or onDestroy has to call the version
// here as well, because the setup, the event bindings and their removal depend on it.
class KQCharacterBrain : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "KQCharacterBrain"; }

    // Orientation.
    glm::vec3 UpDirection{0.0f};
    // The quaternion constructor takes w first, so {1, 0, 0, 0} is the identity, here and in the
    // fields below.
    glm::quat UpOrientation{1, 0, 0, 0};
    glm::quat ForwardOrientation{1, 0, 0, 0};

    // Components.
    engine::Ref<engine::anim::Animator> anim;
    // Body and capsule are looked up in awake and stay empty if the object has none; the death and
    // revival code then skips the physics part.
    engine::Ref<physics::Rigidbody> rb;
    engine::Ref<physics::CapsuleCollider> coll;
    // Filled for characters that are not artificial, from the camera controller found in the
    // world. Code that reads it must accept an empty handle.
    engine::Ref<engine::Camera> MyCamera;
    engine::Ref<KQCameraController> MyPivotCamera;
    // Starts as the character's rotation at awake, the same rotation the direction helper is
    // created with.
    glm::quat lastDirectionTransformRotation{1, 0, 0, 0};
    // Optional: without it the character counts as animated, and death and revival leave out the
    // ragdoll steps.
    engine::Ref<AdvancedRagdollController> Ragdoller;
    engine::Ref<KQFootPlacement> FootPlacerIK;
    // Killing needs this component: KillCharacter logs an error and returns without marking the
    // character dead when it is missing.
    engine::Ref<KQHealth> CharacterHealth;
    engine::Ref<DriveVehicles> DriveVehicleAbility;
    engine::Ref<KQInventory> Inventory;
    // Each is searched for below the matching hand or foot bone unless it was assigned beforehand,
    // and all four are disabled on death.
    engine::Ref<Damager> LeftHandDamager, RightHandDamager, LeftFootDamager, RightFootDamager;

    // Motion state.
    float VelocityMultiplier = 0.0f, VerticalY = 0.0f, HorizontalX = 0.0f;
    // A hidden child object created in awake. Read it through directionTransform(), which gives
    // null when the object does not exist.
    engine::Ref<engine::GameObject> DirectionTransform;
    float BodyRotation = 0.0f, IdleTurn = 0.0f;
    glm::vec3 EulerRotation{0.0f};
    glm::quat DesiredCameraRotation{1, 0, 0, 0};
    glm::vec3 DesiredDirection{0.0f};
    float LastX = 0.0f, LastY = 0.0f, LastVelMult = 0.0f;

    // Step state.
    physics::Hit Step_Hit, FootStepHit;
    bool AdjustHeight = false, GoToStepPosition = false;
    glm::vec3 StartStepUpCharacterPosition{0.0f}, StepPosition{0.0f};
    float GoingToStepTime = 0.0f;

    // Movement settings.
    MovementMode LocomotionMode = MovementMode::Free;
    bool SetRigidbodyVelocity = true;
    float FireModeMaxTime = 1.0f, Speed = 3.0f, WalkSpeed = 0.5f, CrouchSpeed = 0.4f, RunSpeed = 1.0f,
          SprintingSpeedMax = 3.0f, SprintingAcceleration = 2.0f, SprintingDeceleration = 0.6f,
          RotationSpeed = 2.0f, JumpForce = 3.0f, StoppingSpeed = 2.0f, AirInfluenceControll = 0.5f,
          MaxWalkableAngle = 45.0f;
    bool CurvedMovement = true, LerpRotation = false, BodyInclination = true, MovementAffectsWeaponAccuracy = false;
    float OnMovePrecision = 4.0f;

    // Aim point: zero means "use the camera".
    glm::vec3 LookAtPosition{0.0f};

    // Sprint.
    bool SprintingSkill = true, CanSprint = true, ReachedMaxSprintSpeed = false;
    float CurrentSprintSpeedIntensity = 0.0f;
    bool SprintOnRunButton = false, UnlimitedSprintDuration = false;

    // Ground.
    bool GroundAngleDesaceleration = true;
    float GroundAngleDesacelerationMultiplier = 1.5f, SlidingVelocity = 0.0f, GroundAngle = 0.0f;
    glm::vec3 GroundNormal{0.0f}, GroundPoint{0.0f};

    // Root motion.
    bool RootMotion = false;
    float RootMotionSpeed = 1.0f;
    bool RootMotionRotation = false;
    glm::vec3 RootMotionDeltaPosition{0.0f};

    // Has an effect just when a ragdoll controller is present; otherwise the character dies
    // without switching to the ragdoll.
    bool RagdollWhenDie = false;
    KQCharacterEvents Events;

    // Probes.
    int WhatIsGround = 0;
    float GroundCheckRadius = 0.1f, GroundCheckHeighOfsset = 0.1f, GroundCheckSize = 0.5f;
    // 0 is replaced in awake by the default layers. Set a mask before awake to keep it.
    int WhatIsWall = 0;
    float WallRayHeight = 1.0f, WallRayDistance = 0.6f;
    bool EnableStepCorrection = true;
    float UpStepSpeed = 5.0f;
    // 0 is replaced in awake by the final value of WhatIsGround, so by default steps are probed on
    // the same layers as the ground.
    int StepCorrectionMask = 0;
    float FootstepHeight = 0.4f, ForwardStepOffset = 0.6f, StepHeight = 0.02f;
    bool EnableUngroundedStepUp = true;
    float UngroundedStepUpSpeed = 4.0f, UngroundedStepUpRayDistance = 0.1f, StoppingTimeOnStepPosition = 0.5f;

    KQAnimatorParameters AnimatorParameters;

    // Items.
    engine::Ref<engine::GameObject> PivotItemRotation;
    // Found among the children in awake. PivotItemRotation is then set to the same object, which
    // onDestroy removes.
    engine::Ref<WeaponAimRotationCenter> WeaponHoldingPositions;
    // awake empties the right-hand item and weapon links and leaves the left-hand ones as they
    // are.
    engine::Ref<KQHoldableItem> HoldableItemInUseRightHand, HoldableItemInUseLeftHand;
    engine::Ref<Weapon> WeaponInUseRightHand, WeaponInUseLeftHand;
    engine::Ref<MeleeWeapon> MeleeWeaponInUseRightHand, MeleeWeaponInUseLeftHand;
    // -1 stands for no item; awake sets the right-hand id to it together with emptying the
    // right-hand links.
    std::int32_t CurrentItemIDRightHand = -1, CurrentItemIDLeftHand = -1;
    PressAimMode AimMode = PressAimMode::HoldToAim;
    float FireModeWalkSpeed = 0.5f, FireModeRunSpeed = 1.3f, FireModeCrouchSpeed = 0.5f;

    // Weights.
    float IsArmedWeight = 0.0f, LegsLayerWeight = 0.0f, BothArmsLayerWeight = 0.0f, RightArmLayerWeight = 0.0f,
          LeftArmLayerWeight = 0.0f, WeaponSwitchLayerWeight = 0.0f, WeaponSwitchingCurrentTime = 0.0f;

    // Hand IK.
    engine::Ref<engine::GameObject> IKPositionRightHand, IKPositionLeftHand, RightHandIKPositionTarget,
        LeftHandIKPositionTarget;
    // Bones assigned beforehand are used first. The spine falls back to GetLastSpineBone, and the
    // feet to the humanoid bones of the animator.
    engine::Ref<engine::GameObject> HumanoidSpine, RightFootBone, LeftFootBone;
    float LookWeightIK = 0.0f, ArmsWeightIK = 0.0f, LeftHandWeightIK = 0.0f, RightHandWeightIK = 0.0f;

    float CurrentTimeToDisableFireMode = 0.0f;
    // Every collider found on the character at awake, which can include the capsule. Entries are
    // handles and may have become empty, so test them before use.
    std::vector<engine::Ref<physics::Collider>> CharacterHitBoxes;

    // State flags.
    bool IsDead = false, DisableAllMove = false, CanMove = true, CanRotate = true, IsMoving = false,
         IsRunning = false, IsSprinting = false, IsCrouched = false, IsProne = false, CanJump = false,
         IsJumping = false, IsGrounded = true, IsSliding = false, IsMeleeAttacking = false, IsPunching = false,
         IsItemEquiped = false, IsDualWielding = false, IsAiming = false, FiringMode = false, FiringModeIK = true,
         ToPickupItem = false, IsRolling = false, IsRagdolled = false, IsDriving = false, UsedItem = false,
         IsReloading = false, WallAHead = false, IsWeaponSwitching = false, InverseKinematics = true,
         IsArtificialIntelligence = false;

    // Internal.
    glm::vec3 oldEulerAngles{0.0f};
    bool UsedRightItem = false;
    engine::Ref<KQHoldableItem> oldDualItem;
    engine::Ref<engine::GameObject> SpineLookATTransform;
    glm::quat OriginalSpineRotation{1, 0, 0, 0};
    glm::vec3 SmoothedSpineLookAtPosition{0.0f}, TargetSpineLookAtPosition{0.0f};

    // The layer the object had before death moved it to the ray-ignoring layer.
    int aliveLayer = -1;

    // ---- Lifecycle.
    void awake() override;
    // Must be matched by onDisable: the bound listeners point at this object and would outlive it
    // otherwise.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- Locomotion (KQCharacterLocomotion.cpp).
    virtual void ResetDefaultLayersWeight(float speed, bool legs = false, bool rightArm = false, bool leftArm = false,
                                          bool bothArms = false, bool weaponSwitch = false);
    virtual void SetDefaultAnimatorsLayersWeight(const KQAnimatorParameters& p, float legs, float rightArm,
                                                 float leftArm, float bothArms, float weaponSwitch);
    virtual void Rotate(float horizontal, float vertical);
    virtual void DoLookAt(glm::vec3 target, float rotationSpeedMultiplier, bool freezeUpDirection);
    virtual void MoveForward(float speedMultiplier);
    virtual void Move(glm::vec3 movement, float speedMultiplier);
    virtual void Move(engine::Transform& direction, float speedMultiplier);
    virtual void MoveDirectional(float speedMultiplier);
    virtual void LookRotationToAimPosition(glm::vec3 position, float rotationSpeed, glm::vec3 up);
    virtual void FireModeTimer(bool shotInput, bool aimInput);
    virtual void DoFireModeMovement(bool firingMode);
    virtual void DoFreeMovement(bool firingMode);
    virtual void CalculateBodyRotation(float& bodyRotation);
    virtual void Sprinting();
    virtual void GroundCheck();
    virtual void WallAHeadCheck();
    virtual void SlopeSlide();
    virtual void StepCorrectionCalculation();
    virtual void StepCorrectionMovement();
    virtual void ApplyRootMotionOnLocomotion();
    void InAirMovementControl(bool jumpInert);
    // Keeps a grounded body from creeping down walkable slopes (physics step, owner).
    void HoldOnSlope();
    virtual void _Move(float horizontal, float vertical, bool running);
    virtual void _Jump();
    virtual void _NewJumpDelay(float delay, bool jumpDecreaseSpeed);
    virtual void _Crouch();
    virtual void _Prone();
    // Bound to an event like _Crouch, _Roll and _DoPunch, so its signature has to stay free of
    // arguments and return nothing.
    virtual void _GetUp();
    virtual void _Roll();
    // HealthCheck reads a zero vector from this as "nothing to snap to" and otherwise places the
    // dead character at the point returned.
    glm::vec3 GetGroundPoint();
    float GroundAngleDesacelerationValue() const;
    float DesiredRotationAngle() const;
    void CalculateRotationIntensity(float& r, float multiplier);
    glm::vec3 WordSpaceToBlendTreeSpace(glm::vec3 point, engine::Transform& directionTransform) const;

    // ---- Items, aiming and hand IK (KQCharacterItems.cpp).
    virtual void UseRightHandItem(bool shotInput, bool shotDownInput);
    virtual void UseLeftHandItem(bool shotInput, bool shotDownInput);
    virtual void UseMeleeWeapons(bool attackInputDown);
    virtual void UseWeaponRightHand(bool shot, bool shotDown, bool aim, bool aimDown);
    virtual void UseWeaponLeftHand(bool shot, bool shotDown, bool aim, bool aimDown);
    virtual void _ThrowCurrentThrowableItem();
    virtual void _ReloadEquipedWeapons(bool reloadInput);
    virtual void _ReloadWeaponRightHandWeapon();
    virtual void _ReloadWeaponLeftHandWeapon();
    virtual void _AutoReload(bool shotInput);
    virtual void _DoPunch();
    virtual void DefaultUseOfAllItems(bool shot, bool shotDown, bool reload, bool aim, bool aimDown, bool melee);
    virtual void _AimScope();
    virtual void SwitchToNextItem(bool rightHand);
    virtual void SwitchToPreviousItem(bool rightHand);
    virtual void SwitchToItem(std::int32_t id, bool rightHand);
    virtual void SwitchItens(SwitchDirection direction, bool rightHand);
    virtual void PlayWeaponSwitchAnimation();
    virtual void PullWeaponBolt();
    void UseEquipedItem(bool rightHand);
    int GetWieldingID() const;
    glm::vec3 GetLookPosition() const;
    glm::vec3 GetLookDirectionEulerAngles() const;
    glm::vec3 GetCurrentWeaponLookDirection(bool rightHand) const;
    void DoHandPositioningNoSmoothing();
    void SmoothRightHandPosition(float speed);
    void SmoothLeftHandPosition(float speed);
    void SetRightHandIKPosition(glm::vec3 position, glm::quat rotation);
    void SetLeftHandIKPosition(glm::vec3 position, glm::quat rotation);
    void SetRightHandWieldingPositionAndSpace(engine::Transform& target, engine::Transform* parent);
    void SetLeftHandWieldingPositionAndSpace(engine::Transform& target, engine::Transform* parent);
    void RightHandToRespectiveIKPosition(float ikWeight, float elbowAdjustWeight);
    void LeftHandToRespectiveIKPosition(float ikWeight, float elbowAdjustWeight);
    void LookAtIK(glm::vec3 position, float ikWeight, float bodyWeight, float headWeight);
    void SpineLookAt(glm::vec3 position, float globalWeight, float worldUpWeight, float spineInclination,
                     float smoothTime);

    // ---- Health hooks.
    virtual void TakeDamage(float damage, glm::vec3 hitPosition);
    // Reached from Events.OnDeath and from HealthCheck. It can run again on a dead character: the
    // saved layer is left alone, and no kill is requested once health reads 0.
    virtual void KillCharacter();
    // Does nothing unless IsDead is set. Health itself is refilled just on the server or on an
    // object that is not spawned.
    virtual void RessurectCharacter();
    // Has to be called repeatedly, since it both notices that health has reached 0 and reapplies
    // the dead state to flags, capsule, body and layer. It does nothing for a character without
    // health.
    void HealthCheck();
    // Copies the state of the drive ability into IsDriving; with no such ability the flag is
    // false.
    void DrivingCheck();
    // Keeps ToPickupItem up for a short time after the item is gone, through the delayed
    // DisableToPickUpItemBoolean call.
    void PickUpCheck();

    // ---- By-name operations (animation events and delayed calls).
    void enableMove();
    // Leaves DisableAllMove alone, although enableMove clears it.
    void disableMove();
    // This group is called by name, so renaming a method breaks the callers that hold its name as
    // text, and the compiler will not report it.
    void enableRotation() { CanRotate = true; }
    void disableRotation() { CanRotate = false; }
    void enableFireModeIK() { FiringModeIK = true; }
    void disableFireModeIK() { FiringModeIK = false; }
    void startRolling();
    // Sets CanMove to true even if movement was already disabled when the roll began.
    void stopRolling();
    void _disablejump() { IsJumping = false; }
    void _disableroll() { IsRolling = false; }
    void _enableCanJump() { CanJump = true; }
    // Refills the weapon when the animation reaches that point, and then ends the reloading state
    // both hands share.
    void reloadRightHandWeapon();
    void reloadLeftHandWeapon();
    void emitBulletShell();
    void DisableDamagers();
    // Target of the 0.3 second delayed call in PickUpCheck, which refers to it by this exact name.
    void DisableToPickUpItemBoolean() { ToPickupItem = false; }
    // Forwards to the virtual _Jump, so OnJump triggers an overridden jump as well.
    void _Jump0() { _Jump(); }

    // Covers the colliders of the object and its children. Passing false for ignore turns the
    // collisions back on, so a caller that ignores an object for a while must make the second call
    // itself.
    void PhysicalIgnore(engine::GameObject& object, bool ignore);
    void PhysicalIgnore(physics::Collider& col, bool ignore);
    // The world owns the new object. Keep a handle to its game object, as awake does, and not the
    // returned reference, which is no longer valid once the object is destroyed.
    engine::Transform& CreateEmptyTransform(const std::string& name, glm::vec3 position, glm::quat rotation,
                                            engine::Transform* parent, bool hide);
    // smooth is a rate that is multiplied by the frame time; 0 or less takes the input over at
    // once. Values are not limited to the range -1 to 1 here.
    void SetMoveInput(float horizontal, float vertical, float smooth);
    void SetForwardOrientation(glm::quat q) { ForwardOrientation = q; }
    glm::quat GetForwardOrientation() const { return ForwardOrientation; }
    // Null without an animator, or when the rig has none of the three spine bones.
    engine::Transform* GetLastSpineBone() const;

    // Helpers.
    engine::Transform* directionTransform() const;
    // Frame time, for work done once per frame; physics step code needs fixedDt instead, or its
    // speed would vary with the frame rate.
    float dt() const;
    float fixedDt() const;
    bool ragdollAnimated() const;

protected:
    // Events listeners added while enabled.
    std::vector<std::pair<engine::DesignerEvent<>*, std::uint64_t>> eventListeners_;
    // Belongs to the health component's OnDeath and is kept apart from eventListeners_, so it
    // stays connected while the brain is disabled and death still switches the damagers off.
    std::uint64_t healthDeathListener_ = 0;
};

void registerBrainTypes(engine::TypeRegistry& reg);

}  // namespace game::character
