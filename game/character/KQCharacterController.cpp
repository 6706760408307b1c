/*
 * Runs a networked character on two paths chosen by simulates(): the simulating peer reads input,
 * moves the body and publishes its pose state, while other peers' copies overwrite their local
 * state with the replicated values. update() handles checks, animator values, input, item aiming
 * and IK weights, and ends by publishing or applying; fixedUpdate() does the movement. The steps
 * share member flags such as FiringMode, FiringModeIK and the current item ids, so their order
 * within a frame matters. Item switches also travel as RPCs, from owner to server and on to the
 * clients, and contacts feed damage and ragdoll state.
 */
#include "game/character/KQCharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ForceRootMotion.h"
#include "game/character/KQFootPlacement.h"
#include "game/character/KQGameManager.h"
#include "game/character/KQHoldableItem.h"
#include "game/character/KQInput.h"
#include "game/character/KQInventory.h"
#include "game/character/Weapon.h"
#include "game/character/NoAtropeloDamageKQ.h"
#include "game/character/WeaponStateBroadcaster.h"
#include "engine/anim/AnimationSystem.h"

namespace game::character {

namespace {

using B = KQInput::Buttons;
using engine::math::clamp01;

// Closes a fraction of the gap per call, so it slows down near the target. The clamp makes a long
// frame land on the target instead of passing it: with rate 8, dt 0.05 closes 40% of the gap, and
// any dt from 0.125 up closes all of it.
float lerpAt(float v, float target, float rate, float dt) { return v + (target - v) * clamp01(rate * dt); }
// Moves at constant speed and lands exactly on the target, unlike lerpAt. At rate 2, going from 0
// to 0.8 takes 0.4 s.
float stepAt(float v, float target, float rate, float dt) { return engine::math::moveTowards(v, target, rate * dt); }
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }
// finiteOr0 has to come first, because std::clamp hands a NaN straight back. Infinity therefore
// ends up as 0, not 1.
float weight01(float v) { return std::clamp(finiteOr0(v), 0.0f, 1.0f); }

// Gives null for an empty reference, so callers can test one pointer for both the object and its
// transform.
engine::Transform* tr(const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* g = r.get();
    return g ? &g->transform() : nullptr;
}

}  // namespace

// Wires each RPC to its handler. A switch request goes up through a ServerRpc, which needs
// ownership and is rate limited, and comes back down through the matching ClientRpc. The handlers
// capture this and run later, so they can name RPC members that are initialised further down the
// list.
KQCharacterController::KQCharacterController()
    : switchWeaponServerRpc_(
          *this, "KQCharacterController.SwitchWeaponServerRpc",
          {.requireOwnership = true, .maxPerSecond = kSwitchesPerSecond},
          [this](const net::RpcContext& c, std::int32_t id, bool right) {
              // The id comes from another peer, so it is checked against the server's own
              // inventory before it is used or passed on.
              if (!switchAllowedOnServer(c, id)) return;
              // A server without a local client holds the item itself (the hits it judges need it).
              if (!isClient() && !isOwner()) KQCharacterBrain::SwitchToItem(id, right);
              switchWeaponClientRpc_(id, right);
          },
          2376941513u),
      switchToNextWeaponServerRpc_(
          *this, "KQCharacterController.SwitchToNextWeaponServerRpc",
          {.requireOwnership = true, .maxPerSecond = kSwitchesPerSecond},
          [this](const net::RpcContext&, bool right) { switchToNextWeaponClientRpc_(right); }, 3104928049u),
      switchToPreviousWeaponServerRpc_(
          *this, "KQCharacterController.SwitchToPreviousWeaponServerRpc",
          {.requireOwnership = true, .maxPerSecond = kSwitchesPerSecond},
          [this](const net::RpcContext&, bool right) { switchToPreviousWeaponClientRpc_(right); }, 3528057139u),
      switchWeaponClientRpc_(
          *this, "KQCharacterController.SwitchWeaponClientRpc",
          [this](const net::RpcContext&, std::int32_t id, bool right) {
              // The owner already switched before sending the request, so the echo is ignored
              // there. Calling the base version keeps a copy from sending a request of its own.
              KQInventory* inv = Inventory.get();
              if (!isOwner() && inv && inv->validId(id)) KQCharacterBrain::SwitchToItem(id, right);
          },
          1132673317u),
      // Relative steps from a copy's own state could diverge: copies take the replicated ids.
      switchToNextWeaponClientRpc_(
          *this, "KQCharacterController.SwitchToNextWeaponClientRpc",
          [this](const net::RpcContext&, bool) {
              if (!isOwner()) followReplicatedItems();
          },
          2691337309u),
      switchToPreviousWeaponClientRpc_(
          *this, "KQCharacterController.SwitchToPreviousWeaponClientRpc",
          [this](const net::RpcContext&, bool) {
              if (!isOwner()) followReplicatedItems();
          },
          1855973980u) {
    installAcceptChecks();
}

// Sets the predicates that judge values for the replicated variables. The comparisons are written
// so that NaN fails them. The limits must agree with the clamping in UpdateNetworkedIKData, or the
// owner would publish values that these checks turn down.
void KQCharacterController::installAcceptChecks() {
    const auto unit = [](const float&, const float& v, bool) { return v >= 0.0f && v <= 1.0f; };
    for (auto* w : {&netLeftHandWeight, &netRightHandWeight, &netLookWeight, &netArmsWeight, &netIsArmedWeight})
        w->accept = unit;
    const auto bounded = [](const float&, const float& v, bool) { return std::abs(v) <= kMaxFactor; };
    for (auto* f : {&netVerticalInput, &netHorizontalInput, &netVelocityMultiplier}) f->accept = bounded;
    const auto itemId = [this](const std::int32_t&, const std::int32_t& v, bool) {
        const KQInventory* inv = Inventory.get();
        // -1 stands for an empty hand. Without an inventory the upper bound is also -1, so no
        // other id passes.
        return v >= -1 && v <= (inv ? inv->lastId() : -1);
    };
    netCurrentItemIDRightHand.accept = itemId;
    netCurrentItemIDLeftHand.accept = itemId;
    netLookPosition.accept = [this](const glm::vec3&, const glm::vec3& v, bool) {
        if (glm::dot(v, v) < 1e-10f) return true;  // "no point"
        // Measured from this peer's own view of the character, which can differ slightly from the
        // owner's. The owner therefore clamps to one unit less than this limit.
        return glm::distance(v, transform().position()) <= kMaxLookDistance;
    };
}

bool KQCharacterController::switchAllowedOnServer(const net::RpcContext&, std::int32_t id) const {
    const KQInventory* inv = Inventory.get();
    return inv && inv->validId(id);
}

// An unspawned character counts as local, so offline play takes the same path as an owner. A
// server holding another client's character does not simulate it.
bool KQCharacterController::simulates() const { return !isSpawned() || isOwner(); }

void KQCharacterController::awake() {
    KQCharacterBrain::awake();
    if (auto* sys = world().system<engine::anim::AnimationSystem>()) registerCharacterBehaviours(*sys);
    // Before the network spawn simulates() is true, so a live, unragdolled body starts out dynamic
    // here. onNetworkSpawn and onOwnershipChanged repeat the call because either event can change
    // the answer.
    applyBodyAuthority();
}

void KQCharacterController::onNetworkSpawn() { applyBodyAuthority(); }

void KQCharacterController::onOwnershipChanged(net::ClientId, net::ClientId) { applyBodyAuthority(); }

// Recomputes the kinematic flag from current state, so it has to be called again when one of its
// inputs changes. A copy must be kinematic because its pose comes from the transform sync, which
// physics would otherwise work against.
void KQCharacterController::applyBodyAuthority() {
    physics::Rigidbody* body = rb.get();
    if (!body) return;
    const bool ragdolled = Ragdoller && Ragdoller->RagdollEnabled;
    body->setIsKinematic(!simulates() || ragdolled || IsDead);
}

// ---- Switching.

void KQCharacterController::SwitchToItem(std::int32_t id, bool rightHand) {
    if (!simulates()) return;
    // The ids are saved before the switch because comparing them afterwards is how this method
    // learns whether anything changed. A refused or redundant switch then causes no traffic and no
    // report.
    const std::int32_t r = CurrentItemIDRightHand, l = CurrentItemIDLeftHand;
    // The explicit base qualifier matters: an unqualified call would enter this method again.
    KQCharacterBrain::SwitchToItem(id, rightHand);
    // Sends the id the hand ended up with, not the one requested, so other peers follow the actual
    // result.
    if (isSpawned() && (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand))
        switchWeaponServerRpc_(rightHand ? CurrentItemIDRightHand : CurrentItemIDLeftHand, rightHand);
    // Kept outside the isSpawned() test so that offline switches are reported too.
    if (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand) reportSwitch();
}

void KQCharacterController::SwitchToNextItem(bool rightHand) {
    if (!simulates()) return;
    // Same before-and-after comparison as SwitchToItem, but the request carries only the hand.
    // Copies respond by reading the replicated ids; if those have not arrived yet, the per-frame
    // call in ApplyNetworkedStates catches up later.
    const std::int32_t r = CurrentItemIDRightHand, l = CurrentItemIDLeftHand;
    KQCharacterBrain::SwitchItens(SwitchDirection::Forward, rightHand);
    if (isSpawned() && (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand))
        switchToNextWeaponServerRpc_(rightHand);
    if (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand) reportSwitch();
}

void KQCharacterController::SwitchToPreviousItem(bool rightHand) {
    if (!simulates()) return;
    const std::int32_t r = CurrentItemIDRightHand, l = CurrentItemIDLeftHand;
    KQCharacterBrain::SwitchItens(SwitchDirection::Backward, rightHand);
    if (isSpawned() && (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand))
        switchToPreviousWeaponServerRpc_(rightHand);
    if (r != CurrentItemIDRightHand || l != CurrentItemIDLeftHand) reportSwitch();
}

void KQCharacterController::reportSwitch() {
    // dynamic_cast of a null pointer yields null, so an empty hand counts as unarmed, and so does
    // a held item that is not a Weapon. One weapon in either hand is enough.
    const bool armed = dynamic_cast<Weapon*>(HoldableItemInUseRightHand.get()) ||
                       dynamic_cast<Weapon*>(HoldableItemInUseLeftHand.get());
    WeaponStateBroadcaster::NotifyEquipped(world(), &gameObject(), armed);
}

// Brings a copy's inventory in line with the replicated ids. It can run every frame because a hand
// that already matches is skipped, and ids the inventory does not recognise are ignored. It uses
// the base switch, so nothing is sent back to the server.
void KQCharacterController::followReplicatedItems() {
    KQInventory* inv = Inventory.get();
    if (!inv) return;
    const std::int32_t r = netCurrentItemIDRightHand.value(), l = netCurrentItemIDLeftHand.value();
    if (inv->CurrentItemIDRightHand != r && inv->validId(r)) KQCharacterBrain::SwitchToItem(r, true);
    if (inv->CurrentItemIDLeftHand != l && inv->validId(l)) KQCharacterBrain::SwitchToItem(l, false);
}

// ---- Other public operations.

void KQCharacterController::DisableLocomotion(float duration) {
    HorizontalX = VelocityMultiplier = VerticalY = 0.0f;
    DisableAllMove = true;
    CanMove = false;
    FiringMode = false;
    // A duration of zero or less schedules nothing, and locomotion stays off until some other call
    // restores it.
    if (duration > 0.0f) invoke("EnableMove", duration);
}

void KQCharacterController::DisablePhysicalDamageForSeconds(float seconds) {
    PhysicalDamage = false;
    // Drops the pending timer so the latest call decides the end. With 3 s requested at t=0 and
    // again at t=2, damage comes back at t=5 and not at t=3.
    cancelInvoke("EnablePhysicalDamage");
    invoke("EnablePhysicalDamage", seconds);
}

void KQCharacterController::HandleShootingInput() {
    // Tests the held state, so each call while the button is down uses the right-hand weapon
    // again.
    if (!simulates() || !world().input().getButton("Fire1")) return;
    if (Weapon* w = WeaponInUseRightHand.get()) w->UseItem();
}

// ---- Frame.

void KQCharacterController::update() {
    // Pausing also stops the publishing and applying of replicated state at the end of this
    // method.
    if (KQPauseGame::IsPaused(world())) return;
    const bool owner = simulates();
    // Runs ahead of GroundCheck, so it works with the grounded flag left by the previous frame.
    FootPlacementIKController();
    // A copy's ground and wall flags come from its owner: its own probes would be overwritten.
    if (owner) GroundCheck();
    HealthCheck();
    // Placed before the input step, so a crouch or fire mode change made by input below reaches
    // the animator one frame later.
    SetAnimatorParameters();
    SetupDefaultLayersWeights();
    // A dead character gets this far so that the Dying flag still reaches the animator. Input, IK
    // weights and replication all stop here.
    if (IsDead) return;
    DrivingCheck();
    if (owner) WallAHeadCheck();
    // While movement is disabled, input, aiming and hand weights stand still, but the replication
    // step below goes on, so peers still see the stopped state.
    if (DisableAllMove) {
        LegsLayerWeight = lerpAt(LegsLayerWeight, 0.0f, 8.0f, dt());
    } else {
        if (owner) {
            ControllerInputs();
            StepCorrectionCalculation();
            Rotate(HorizontalX, VerticalY);
        } else if (engine::Transform* d = directionTransform()) {
            // A copy's pose comes from the transform sync; its direction helper follows it.
            d->setRotation(transform().rotation());
        }
        RefreshItemAimRotationPivot();
        WieldingIKWeightController();
        WeaponOrientator();
    }
    Events.UpdateRuntimeEventsCallbacks(IsRunning, IsSprinting, IsMoving, FiringMode);
    // Has to come last. On a copy, the shared steps above also write weights, item ids and fire
    // mode flags, and the replicated values must overwrite them. On the owner, the same position
    // means the finished values of this frame are sent.
    if (owner)
        UpdateNetworkedIKData();
    else
        ApplyNetworkedStates();
}

void KQCharacterController::fixedUpdate() {
    // Copies never run the physics steps. Movement goes first because it refreshes fire mode and
    // the moving flag; it may itself set DisableAllMove, which this test picks up on the next
    // step.
    if (KQPauseGame::IsPaused(world()) || !simulates() || IsDead || DisableAllMove) return;
    Movement();
    HoldOnSlope();
    SlopeSlide();
    StepCorrectionMovement();
}

void KQCharacterController::FootPlacementIKController() {
    KQFootPlacement* f = FootPlacerIK.get();
    if (!f) return;
    // Foot IK needs stable ground under an upright or crouched character. Crouching keeps the feet
    // planted but turns off dynamic body placing.
    if (!IsGrounded || IsJumping || IsDriving || IsDead || IsRolling || IsRagdolled || IsProne) {
        f->SmoothIKTransition = false;
        f->BlockBodyPositioning = true;
        f->EnableDynamicBodyPlacing = false;
    } else {
        f->SmoothIKTransition = true;
        f->EnableDynamicBodyPlacing = !IsCrouched;
    }
}

void KQCharacterController::ControllerInputs() {
    if (!UseDefaultControllerInput) return;
    engine::World& w = world();
    // Buttons are sampled once at the top so that all the decisions below see the same state, even
    // after actions have run in between.
    const bool shot = KQInput::GetButton(w, B::ShotButton), shotDown = KQInput::GetButtonDown(w, B::ShotButton);
    const bool reloadDown = KQInput::GetButtonDown(w, B::ReloadButton);
    const bool aim = KQInput::GetButton(w, B::AimingButton), aimDown = KQInput::GetButtonDown(w, B::AimingButton);
    const bool run = KQInput::GetButton(w, B::RunButton), runUp = KQInput::GetButtonUp(w, B::RunButton);
    const bool mobile = KQGameManager::IsMobileControls(w);
    FireModeTimer(shot, aim);

    // A blocked axis keeps its last value; it is not reset to zero.
    if (!BlockHorizontalInput) HorizontalX = finiteOr0(KQInput::GetAxis(w, KQInput::Axis::MoveHorizontal));
    if (!BlockVerticalInput) VerticalY = finiteOr0(KQInput::GetAxis(w, KQInput::Axis::MoveVertical));
    HorizontalX = std::clamp(HorizontalX, -1.0f, 1.0f);
    VerticalY = std::clamp(VerticalY, -1.0f, 1.0f);

    if (KQInput::GetButtonDown(w, B::CrouchButton)) {
        // With AutoRun the character may be running without a button held, so crouching has to end
        // the run and reset the sprint state itself.
        if (IsRunning && AutoRun) {
            IsRunning = false;
            CanSprint = true;
            ReachedMaxSprintSpeed = false;
            CurrentSprintSpeedIntensity = 0.0f;
        }
        // A prone character goes to _Crouch() even if IsCrouched is still set; only a plain crouch
        // leads to _GetUp().
        if (!IsCrouched || IsProne)
            _Crouch();
        else
            _GetUp();
    }
    if (KQInput::GetButtonDown(w, B::ProneButton)) {
        if (IsProne) {
            _GetUp();
            _GetUp();
        } else {
            _Prone();
        }
    }
    // Prone tolerates less slope than walking: with MaxWalkableAngle at 45 the character gets up
    // above 30 degrees. A limit of zero or less turns the test off.
    if (IsProne && MaxWalkableAngle > 0.0f && GroundAngle > MaxWalkableAngle / 1.5f) _GetUp();
    if (IsCrouched && run) _GetUp();
    // Reads the held state, so IsJumping is what prevents another jump on every frame of a long
    // press.
    if (KQInput::GetButton(w, B::JumpButton) && !IsJumping) _Jump();
    _NewJumpDelay(0.2f, DecreaseSpeedOnJump);
    if (KQInput::GetButtonDown(w, B::RollButton) && EnableRoll) _Roll();

    const bool axisBeyondHalf = std::abs(HorizontalX) > 0.5f || std::abs(VerticalY) > 0.5f;
    if (run) {
        IsRunning = !WalkOnRunButton;
        // Sprinting overrides WalkOnRunButton: IsRunning is set again here even if the line above
        // just cleared it.
        if (SprintingSkill && SprintOnRunButton && !FiringMode && !IsCrouched && CanSprint && axisBeyondHalf)
            IsRunning = IsSprinting = CanSprint = true;
    } else {
        IsRunning = false;
        if (SprintingSkill && SprintOnRunButton && !IsCrouched && CanSprint) IsSprinting = false;
    }
    // Ends the sprint on release even when the character is crouched or CanSprint is false, cases
    // the branch above leaves alone.
    if (runUp && SprintOnRunButton) IsSprinting = false;
    if (SprintingSkill && IsSprinting && UnlimitedSprintDuration && !FiringMode) ReachedMaxSprintSpeed = false;
    // Comes after the run button block because that block clears IsRunning when the button is up.
    // An axis at 0.6 starts the automatic run, while exactly 0.5 does not; holding the button
    // suppresses it if WalkOnRunButton is set.
    if (AutoRun && !(WalkOnRunButton && run) && !IsCrouched && axisBeyondHalf) IsRunning = true;
    // On mobile controls, the run button with a centred stick counts as a wish to go forward, so
    // movement is supplied here and any crouch is dropped.
    if (mobile && !BlockVerticalInput && run && HorizontalX == 0.0f && VerticalY == 0.0f) {
        if (SprintOnRunButton) {
            IsSprinting = true;
            if (UnlimitedSprintDuration) ReachedMaxSprintSpeed = false;
        }
        IsCrouched = false;
        IsMoving = IsRunning = true;
        VerticalY = lerpAt(VerticalY, 1.0f, 8.0f, dt());
    }
    if (!FiringMode) IsAiming = false;
    // A visible cursor suggests that clicks belong to the interface. Movement above has already
    // been handled; item use, weapon switching and the fire mode changes below are skipped.
    if (BlockFireModeOnCursorVisible && !mobile && w.device().cursorVisible()) return;

    const bool reload = reloadDown && !(Inventory && Inventory->IsPickingItem);
    DefaultUseOfAllItems(shot, shotDown, reload, aim, aimDown, EnablePunchAttacks && shotDown);

    if (KQInput::GetButtonDown(w, B::NextWeaponButton)) SwitchToNextItem(true);
    if (KQInput::GetButtonDown(w, B::PreviousWeaponButton)) SwitchToPreviousItem(true);

    // The classic mode is left out because LocomotionModeController derives its fire mode from the
    // equipped item on every physics step.
    if ((shot || aim) && !FiringMode && !IsRolling && !IsDriving && !IsReloading &&
        LocomotionMode != MovementMode::KqTpsClassic && (!BlockFireModeOnPunching || !IsPunching))
        FiringMode = FiringModeIK = true;
    // The order matters from here on: these two tests can take back the fire mode granted just
    // above. With BlockFireModeOnPunching set, having no item equipped is enough to cancel it.
    if (BlockFireModeOnPunching && (IsPunching || !IsItemEquiped)) FiringMode = FiringModeIK = false;
    if (const KQHoldableItem* r = HoldableItemInUseRightHand.get(); r && r->BlockFireMode)
        FiringMode = FiringModeIK = false;
}

// ---- Physics step.

void KQCharacterController::LocomotionModeController() {
    switch (LocomotionMode) {
        case MovementMode::KqTpsClassic:
            FiringMode = IsItemEquiped;
            // Zeroing the timer each step keeps the fire mode timeout from building up while the
            // mode itself demands fire mode.
            if (IsItemEquiped) CurrentTimeToDisableFireMode = 0.0f;
            break;
        case MovementMode::AwaysInFireMode:
            FiringMode = true;
            CurrentTimeToDisableFireMode = 0.0f;
            if (IsReloading) FiringModeIK = false;
            break;
        case MovementMode::Free:
            break;
    }
}

void KQCharacterController::Movement() {
    // Goes before the ragdoll test so that a ragdolled character ends the step out of fire mode,
    // whatever the locomotion mode asks for.
    LocomotionModeController();
    if (AdvancedRagdollController* r = Ragdoller.get()) {
        // Any state but Animated takes control away. Because DisableAllMove is set here,
        // fixedUpdate stops calling Movement, so IsRagdolled cannot be cleared below until
        // something else lifts that flag.
        if (r->State != RagdollState::Animated) {
            IsAiming = FiringMode = false;
            ArmsWeightIK = IsArmedWeight = LeftHandWeightIK = RightHandWeightIK = BothArmsLayerWeight = 0.0f;
            IsRagdolled = true;
            IsDriving = false;
            HorizontalX = VelocityMultiplier = VerticalY = 0.0f;
            DisableAllMove = true;
            CanMove = false;
            return;
        }
        IsRagdolled = false;
    }
    // Animation drives the body only while it is grounded and free of jumping, rolling and fire
    // mode. Without RootMotion the animator's own setting is left untouched.
    if (RootMotion)
        if (engine::anim::Animator* a = anim.get()) a->applyRootMotion = IsGrounded && !IsJumping && !IsRolling && !FiringMode;
    if (IsRolling) {
        if (CurvedMovement)
            MoveForward(1.5f);
        else
            MoveDirectional(1.5f);
    }
    if (!CanMove) {
        VelocityMultiplier = 0.0f;
        return;
    }
    InAirMovementControl(true);
    IsMoving = HorizontalX != 0.0f || VerticalY != 0.0f;
    DoFreeMovement(FiringMode);
    DoFireModeMovement(FiringMode);
    // Ends a weapon switch after half a second, about 25 steps of 0.02 s. FiringModeIK is restored
    // here because SetupDefaultLayersWeights holds it off during the switch. The timer stands
    // still while CanMove is false, since the method has returned by then.
    if (IsWeaponSwitching && WeaponSwitchingCurrentTime <= 1.0f) {
        WeaponSwitchingCurrentTime += fixedDt();
        if (WeaponSwitchingCurrentTime >= 0.5f) {
            if (FiringMode) FiringModeIK = true;
            IsWeaponSwitching = false;
            WeaponSwitchingCurrentTime = 0.0f;
        }
    }
}

// ---- Animator.

void KQCharacterController::SetAnimatorParameters() {
    engine::anim::Animator* a = anim.get();
    if (!a || !a->isActiveAndEnabled()) return;
    const KQAnimatorParameters& p = AnimatorParameters;
    const float frame = dt();
    float vertical = 0.0f, horizontal = 0.0f;
    // The two blend inputs matter for strafing in fire mode; outside it, or without a direction
    // transform, both go out as zero.
    if (FiringMode)
        if (engine::Transform* d = directionTransform()) {
            const glm::vec3 b = WordSpaceToBlendTreeSpace(GetLookPosition(), *d);
            // The animator's stored values serve as the smoothing state. They are sanitised on
            // reading because a NaN would otherwise feed into every later frame.
            const float curV = finiteOr0(a->getFloat(p.VerticalInput)), curH = finiteOr0(a->getFloat(p.HorizontalInput));
            // Both schemes scale and smooth differently. With b.z at 1, VelocityMultiplier at 0.5,
            // a current value of 0 and dt 0.05, mobile aims for 4 and steps to 0.4, while the
            // other branch aims for 1.5 and reaches 0.3.
            if (KQGameManager::IsMobileControls(world())) {
                vertical = stepAt(curV, b.z * VelocityMultiplier * 8.0f, 8.0f, frame);
                horizontal = stepAt(curH, b.x * VelocityMultiplier * 8.0f, 8.0f, frame);
            } else {
                vertical = lerpAt(curV, b.z * VelocityMultiplier * 3.0f, 4.0f, frame);
                horizontal = lerpAt(curH, b.x * VelocityMultiplier * 3.0f, 4.0f, frame);
            }
        }
    a->setBool(p.Dying, IsDead);
    // Kept in members because UpdateNetworkedIKData publishes these same two numbers.
    currentVerticalAnimValue = finiteOr0(vertical);
    currentHorizontalAnimValue = finiteOr0(horizontal);
    a->setFloat(p.VerticalInput, currentVerticalAnimValue);
    a->setFloat(p.HorizontalInput, currentHorizontalAnimValue);
    a->setFloat(p.Speed, finiteOr0(VelocityMultiplier));
    a->setBool(p.Moving, IsMoving);
    a->setBool(p.Running, IsRunning);
    a->setBool(p.Grounded, IsGrounded);
    a->setBool(p.Jumping, IsJumping);
    a->setBool(p.Crouch, IsCrouched);
    a->setBool(p.Prone, IsProne);
    CalculateBodyRotation(BodyRotation);
    a->setFloat(p.MovingTurn, finiteOr0(BodyRotation));
    CalculateRotationIntensity(IdleTurn, 2.0f);
    a->setFloat(p.IdleTurn, finiteOr0(IdleTurn));
    a->setBool(p.ItemEquiped, IsItemEquiped);
    a->setBool(p.FireMode, FiringMode);
    const int sw = p._SwitchWeaponLayerIndex;
    // Rewinds the switch layer only once its weight is exactly zero, so the jump to "Empty" cannot
    // be seen. The exact comparison works because stepAt lands on its target, and the name test
    // avoids restarting the state each frame.
    if (!IsWeaponSwitching && sw >= 0 && sw < a->layerCount() && a->getLayerWeight(sw) == 0.0f &&
        !a->getCurrentStateInfo(sw).isName("Empty"))
        a->play("Empty", sw);
    a->setInteger(p.ItemsWieldingIdentifier, GetWieldingID());
    const auto pose = [](const KQHoldableItem* it) { return it ? static_cast<float>(it->HoldPose) : 0.0f; };
    a->setFloat(p.ItemWieldingRightHandPoseID, pose(HoldableItemInUseRightHand.get()));
    a->setFloat(p.ItemWieldingLeftHandPoseID, pose(HoldableItemInUseLeftHand.get()));
}

void KQCharacterController::SetupDefaultLayersWeights() {
    // Passes on the weights as the previous frame left them; those computed below go out on the
    // next call.
    SetDefaultAnimatorsLayersWeight(AnimatorParameters, LegsLayerWeight, RightArmLayerWeight, LeftArmLayerWeight,
                                    BothArmsLayerWeight, WeaponSwitchLayerWeight);
    if (IsMeleeAttacking) return;
    const float frame = dt();
    LegsLayerWeight =
        lerpAt(LegsLayerWeight, FiringMode && !IsRolling && !IsDriving && !DisableAllMove ? 1.0f : 0.0f, 5.0f, frame);
    // Either the flag or a reload state on the both-arms layer counts, so the arms stay with the
    // animation if the flag drops before the state is left. The layer index is checked first
    // because it may not exist in this animator.
    bool reloading = IsReloading;
    if (engine::anim::Animator* a = anim.get(); a && !reloading) {
        const int both = AnimatorParameters._BothArmsLayerIndex;
        if (both >= 0 && both < a->layerCount()) {
            const auto info = a->getCurrentStateInfo(both);
            reloading = info.isName("Reload Right Hand Weapon") || info.isName("Reload Left Hand Weapon");
        }
    }
    const KQHoldableItem* right = HoldableItemInUseRightHand.get();
    const KQHoldableItem* left = HoldableItemInUseLeftHand.get();
    const bool busy = IsDriving || IsRolling || reloading;
    RightArmLayerWeight =
        stepAt(RightArmLayerWeight, right && right->HoldPose != ItemHoldingPose::Free && !busy ? 0.8f : 0.0f, 2.0f, frame);
    LeftArmLayerWeight = stepAt(LeftArmLayerWeight, left && !busy ? 0.8f : 0.0f, 2.0f, frame);
    // A single right-hand item with an OppositeHandPosition needs both arms. A reload takes the
    // layer to 1 at once, without a fade, but afterwards it takes half a second to sink back to 0.
    const float bothTarget = reloading ? 1.0f : (right && !left && right->OppositeHandPosition) ? 1.0f : 0.0f;
    BothArmsLayerWeight = reloading ? 1.0f : stepAt(BothArmsLayerWeight, bothTarget, 2.0f, frame);
    if (IsWeaponSwitching) {
        // Fades in within 0.1 s and out over a third of a second.
        WeaponSwitchLayerWeight = stepAt(WeaponSwitchLayerWeight, 1.0f, 10.0f, frame);
        FiringModeIK = false;
    } else {
        WeaponSwitchLayerWeight = stepAt(WeaponSwitchLayerWeight, 0.0f, 3.0f, frame);
    }
}

// ---- Item pivot, weights and weapon orientation.

void KQCharacterController::RefreshItemAimRotationPivot() {
    engine::Transform* pivot = tr(PivotItemRotation);
    engine::Transform* spine = tr(HumanoidSpine);
    if (!pivot || !spine) return;
    glm::vec3 p = spine->position();
    // Lying down, the pivot is shifted forward and down by 0.2 each from the spine.
    if (IsProne) p += transform().forward() * 0.2f - transform().up() * 0.2f;
    pivot->setPosition(p);
    const glm::quat look = engine::quat::euler(GetLookDirectionEulerAngles());
    if (IsAiming) {
        // Detached with its world pose kept, so that turning the body no longer carries the pivot
        // along. Aiming then sets the look rotation directly, with no smoothing lag.
        if (pivot->parent()) pivot->setParent(nullptr, true);
        pivot->setRotation(look);
    } else if (FiringMode) {
        // The clamp keeps slerp from going past the look rotation. With RotationSpeed 3 and dt
        // 0.02 the factor is 0.6.
        pivot->setRotation(engine::quat::slerp(pivot->rotation(), look, clamp01(RotationSpeed * 10.0f * dt())));
    } else {
        pivot->setRotation(engine::quat::slerp(pivot->rotation(), transform().rotation(), clamp01(RotationSpeed * 8.0f * dt())));
    }
}

void KQCharacterController::WieldingIKWeightController() {
    const float frame = dt();
    // Keeps the rule that FiringModeIK is never on without FiringMode; the arm and hand targets
    // below rely on it.
    if (!FiringMode) FiringModeIK = false;
    if (IsItemEquiped) {
        if (IsAiming) {
            DoHandPositioningNoSmoothing();
        } else {
            SmoothRightHandPosition(25.0f);
            SmoothLeftHandPosition(25.0f);
        }
    }
    const bool looking = FiringMode && !IsReloading;
    LookWeightIK = lerpAt(LookWeightIK, looking ? 1.0f : 0.0f, looking ? 5.0f : 6.0f, frame);
    const bool arms = FiringModeIK && !IsWeaponSwitching && !IsRolling;
    // Arms come up in half a second and take two seconds to go down from full weight.
    ArmsWeightIK = stepAt(ArmsWeightIK, arms ? 1.0f : 0.0f, arms ? 2.0f : 0.5f, frame);
    // Hand weights are cut at once, not faded, so the hands do not reach for a grip that is
    // changing or rolling with the body.
    if (IsWeaponSwitching || IsRolling) {
        LeftHandWeightIK = RightHandWeightIK = 0.0f;
        return;
    }
    if (IsReloading) {
        LeftHandWeightIK = lerpAt(LeftHandWeightIK, 0.0f, 15.0f, frame);
        RightHandWeightIK = lerpAt(RightHandWeightIK, 0.0f, 15.0f, frame);
        return;
    }
    // Picks the weight for one hand from its own item and the other hand's. Take a non-Free item
    // in the right hand that offers an OppositeHandPosition, and an empty left hand. Out of fire
    // mode the right gets 0 and the left 1, as support. With FiringModeIK on, both get 1. In fire
    // mode with FiringModeIK off, both get 0, so neither hand is pinned.
    const auto target = [&](const KQHoldableItem* own, const KQHoldableItem* other) {
        const bool otherOffersHand = other && other->OppositeHandPosition;
        if (own && own->HoldPose != ItemHoldingPose::Free) return FiringModeIK ? 1.0f : 0.0f;
        if (own) return otherOffersHand ? 1.0f : 0.0f;
        if (!otherOffersHand) return 0.0f;
        return FiringMode && !FiringModeIK ? 0.0f : 1.0f;
    };
    const KQHoldableItem* right = HoldableItemInUseRightHand.get();
    const KQHoldableItem* left = HoldableItemInUseLeftHand.get();
    RightHandWeightIK = lerpAt(RightHandWeightIK, target(right, left), 15.0f, frame);
    LeftHandWeightIK = lerpAt(LeftHandWeightIK, target(left, right), 15.0f, frame);
}

void KQCharacterController::WeaponOrientator() {
    // The inventory is the source for the ids and the equipped flag at this point. On a copy,
    // ApplyNetworkedStates replaces them later in the frame.
    if (KQInventory* inv = Inventory.get()) {
        CurrentItemIDRightHand = inv->CurrentItemIDRightHand;
        CurrentItemIDLeftHand = inv->CurrentItemIDLeftHand;
        IsItemEquiped = inv->IsItemSelected;
    }
    if (IsItemEquiped) {
        const engine::Camera* cam = MyCamera.get();
        const glm::vec3 camPos = cam ? cam->position() : glm::vec3(0.0f);
        // A zero LookAtPosition means that no point is set, so the camera's forward is used, or
        // the character's own if there is no camera.
        const bool noLook = glm::dot(LookAtPosition, LookAtPosition) == 0.0f;
        const glm::vec3 dir = noLook ? (cam ? cam->forward() : transform().forward()) : GetCurrentWeaponLookDirection(true);
        for (Weapon* w : {WeaponInUseRightHand.get(), WeaponInUseLeftHand.get()})
            if (w) w->SetWeaponOrientation(camPos, dir);
    }
    // Derived again from the ids, so the flag that leaves this method means that at least one hand
    // holds something.
    IsItemEquiped = CurrentItemIDRightHand != -1 || CurrentItemIDLeftHand != -1;
    // Checks both hands, while ControllerInputs looks at the right one only, so a blocking
    // left-hand item takes effect here.
    for (const KQHoldableItem* it : {HoldableItemInUseRightHand.get(), HoldableItemInUseLeftHand.get()})
        if (it && it->BlockFireMode) FiringMode = FiringModeIK = false;
}

// ---- Replication.

void KQCharacterController::UpdateNetworkedIKData() {
    if (!isSpawned()) return;
    // IK_UPDATE_RATE is used as an interval in seconds, not as a frequency. Resetting to zero
    // drops the excess, so the real spacing is the interval or slightly more.
    ikUpdateTimer += dt();
    if (ikUpdateTimer < IK_UPDATE_RATE) return;
    ikUpdateTimer = 0.0f;
    // Changes of up to 0.01 are not worth a write; this keeps smoothing tails from causing
    // traffic.
    const auto differs = [](float a, float b) { return std::abs(a - b) > 0.01f; };

    glm::vec3 look = GetLookPosition();
    // Zero is the agreed value for "no point", and an unusable look point is sent as that.
    if (!engine::vec::isFinite(look)) look = glm::vec3(0.0f);
    if (glm::dot(look, look) >= 1e-10f) {
        const glm::vec3 from = transform().position();
        const glm::vec3 off = look - from;
        const float len = glm::length(off);
        // Pulls a distant point back along its own direction to one unit inside the receivers'
        // limit. If the limit were 100, a point 250 away would go out at 99, leaving room for a
        // copy whose position lags.
        if (len > kMaxLookDistance - 1.0f) look = from + off / len * (kMaxLookDistance - 1.0f);
    }
    const float lw = weight01(LeftHandWeightIK), rw = weight01(RightHandWeightIK), kw = weight01(LookWeightIK),
                aw = weight01(ArmsWeightIK), iw = weight01(IsArmedWeight);
    // State is compared and written in three groups. One changed member rewrites its whole group,
    // so related values go out together, and groupWrites counts these writes.
    if (glm::distance(netLookPosition.value(), look) > 0.01f || differs(netLeftHandWeight, lw) ||
        differs(netRightHandWeight, rw) || differs(netLookWeight, kw) || differs(netArmsWeight, aw) ||
        differs(netIsArmedWeight, iw)) {
        netLookPosition = look;
        netLeftHandWeight = lw;
        netRightHandWeight = rw;
        netLookWeight = kw;
        netArmsWeight = aw;
        netIsArmedWeight = iw;
        ++groupWrites;
    }
    if (netIsItemEquiped != IsItemEquiped || netFiringMode != FiringMode || netFiringModeIK != FiringModeIK ||
        netIsAiming != IsAiming || netCurrentItemIDRightHand != CurrentItemIDRightHand ||
        netCurrentItemIDLeftHand != CurrentItemIDLeftHand || netIsWeaponSwitching != IsWeaponSwitching) {
        netIsItemEquiped = IsItemEquiped;
        netFiringMode = FiringMode;
        netFiringModeIK = FiringModeIK;
        netIsAiming = IsAiming;
        netCurrentItemIDRightHand = CurrentItemIDRightHand;
        netCurrentItemIDLeftHand = CurrentItemIDLeftHand;
        netIsWeaponSwitching = IsWeaponSwitching;
        ++groupWrites;
    }
    // Stays within the range that installAcceptChecks allows for the same three variables.
    const auto bounded = [](float v) { return std::clamp(finiteOr0(v), -kMaxFactor, kMaxFactor); };
    const float v = bounded(currentVerticalAnimValue), h = bounded(currentHorizontalAnimValue),
                m = bounded(VelocityMultiplier);
    if (differs(netVerticalInput, v) || differs(netHorizontalInput, h) || netIsMoving != IsMoving ||
        netIsRunning != IsRunning || netIsGrounded != IsGrounded || netIsJumping != IsJumping ||
        netIsCrouched != IsCrouched || netIsProne != IsProne || differs(netVelocityMultiplier, m)) {
        netVerticalInput = v;
        netHorizontalInput = h;
        netIsMoving = IsMoving;
        netIsRunning = IsRunning;
        netIsGrounded = IsGrounded;
        netIsJumping = IsJumping;
        netVelocityMultiplier = m;
        netIsCrouched = IsCrouched;
        netIsProne = IsProne;
        ++groupWrites;
    }
}

void KQCharacterController::ApplyNetworkedStates() {
    LeftHandWeightIK = netLeftHandWeight;
    RightHandWeightIK = netRightHandWeight;
    LookWeightIK = netLookWeight;
    ArmsWeightIK = netArmsWeight;
    IsArmedWeight = netIsArmedWeight;
    IsItemEquiped = netIsItemEquiped;
    FiringMode = netFiringMode;
    FiringModeIK = netFiringModeIK;
    IsAiming = netIsAiming;
    // Goes before the assignments below so that the replicated ids and switching flag have the
    // last word over anything the switch changes.
    followReplicatedItems();
    CurrentItemIDRightHand = netCurrentItemIDRightHand;
    CurrentItemIDLeftHand = netCurrentItemIDLeftHand;
    IsWeaponSwitching = netIsWeaponSwitching;
    IsMoving = netIsMoving;
    IsRunning = netIsRunning;
    IsGrounded = netIsGrounded;
    IsJumping = netIsJumping;
    VelocityMultiplier = netVelocityMultiplier;
    IsCrouched = netIsCrouched;
    IsProne = netIsProne;
    // Replaces the blend inputs that SetAnimatorParameters worked out locally earlier in the
    // frame, so the copy shows the owner's strafing.
    if (engine::anim::Animator* a = anim.get(); a && a->isActiveAndEnabled()) {
        a->setFloat(AnimatorParameters.VerticalInput, netVerticalInput);
        a->setFloat(AnimatorParameters.HorizontalInput, netHorizontalInput);
    }
    const glm::vec3 look = netLookPosition;
    // With no point replicated, the last known LookAtPosition is kept.
    if (glm::dot(look, look) >= 1e-10f) LookAtPosition = look;
}

// ---- Animator callbacks.

void KQCharacterController::onAnimatorIK(engine::anim::Animator&, int) {
    if (!isActiveAndEnabled() || IsDead || !InverseKinematics) return;
    // Stored before the IK calls below can bend the spine, and also while rolling or driving, when
    // those calls are skipped.
    if (engine::Transform* spine = tr(HumanoidSpine)) OriginalSpineRotation = spine->localRotation();
    if (IsRolling || IsDriving) return;
    const bool owner = simulates();
    const float look = owner ? LookWeightIK : netLookWeight.value();
    const float left = owner ? LeftHandWeightIK : netLeftHandWeight.value();
    const float right = owner ? RightHandWeightIK : netRightHandWeight.value();
    const glm::vec3 point = owner ? GetLookPosition() : netLookPosition.value();
    LeftHandToRespectiveIKPosition(left, 0.0f);
    RightHandToRespectiveIKPosition(right, right / 1.2f);
    const glm::vec3 d = point - transform().position();
    // A point on top of the character has no direction, and normalising it would produce NaN.
    if (glm::dot(d, d) < 1e-10f) return;
    // Fades the look as the point moves away from straight ahead: full weight in front, half at 60
    // degrees, none at 90.
    const float w = look * glm::dot(transform().forward(), glm::normalize(d));
    LookAtIK(point, w, IsProne ? 0.1f : 0.3f, 0.6f);
}

void KQCharacterController::onAnimatorMove(engine::anim::Animator&) {
    // A copy must not add root motion, since its position already arrives through the transform
    // sync.
    if (isActiveAndEnabled() && simulates()) ApplyRootMotionOnLocomotion();
}

// ---- Contacts: the owner alone judges kills and damage (every peer would count the same hit);
// a ragdoll zone ragdolls every peer's copy.

void KQCharacterController::onTriggerEnter(engine::Component& other) {
    if (IsDead) return;
    if (other.compareTag("DeadZone")) {
        if (simulates()) KillCharacter();
    } else if (other.compareTag("RagdollZone") && Ragdoller && !IsDriving) {
        IsArmedWeight = 0.0f;
        Ragdoller->State = RagdollState::Ragdolled;
    }
}

void KQCharacterController::onCollisionEnter(const engine::Collision& c) {
    engine::GameObject* other = c.gameObject.get();
    if (IsDead || !other) return;
    // Stands before the simulates() test on purpose: the ragdoll zone acts on each peer, whereas
    // everything after that test is for the simulating peer.
    if (other->compareTag("RagdollZone") && Ragdoller) Ragdoller->State = RagdollState::Ragdolled;
    if (!simulates()) return;
    if (other->compareTag("DeadZone")) {
        KillCharacter();
        return;
    }
    if (!PhysicalDamage || KQCharacterArtificialInteligenceBrain::TagMatches(other->tag(), PhysicalDamageIgnoreTags))
        return;
    auto* body = dynamic_cast<physics::Rigidbody*>(c.rigidbody.get());
    // Only bodies with a Rigidbody can hurt here, because the damage formula needs a mass; the
    // contact list must not be empty since its first point is read below.
    if (!body || c.contacts.empty()) return;
    if (auto* guard = getComponent<NoAtropeloDamageKQ>(); guard && guard->IsVehicleHit(c)) return;
    const glm::vec3 rel = c.relativeVelocity;  // the other body's velocity relative to ours, before the step
    const float speed = glm::length(rel);
    // Written as a negated comparison so that NaN is turned away too, along with speeds too small
    // to divide by.
    if (!(speed > 1e-4f) || !std::isfinite(speed)) return;
    const glm::vec3 d = engine::vec::normalized(c.contacts.front().point - transform().position());
    // d points from the character to the contact, so an approaching body has a relative velocity
    // against it. A contact ahead at (0,0,1) and a velocity of (0,0,-10) give -1 and count as a
    // hit; separating or nearly sideways contacts stay above -0.1 and are dropped.
    if (glm::dot(d, rel / speed) > -0.1f) return;
    // Grows with speed and mass: multiplier 1, speed 10 and mass 50 give 25. The damage and
    // ragdoll thresholds are tested separately, so a hit may cause either one, both or neither.
    const float damage = PhysicalDamageMultiplier * (speed / 20.0f) * body->mass();
    if (damage > PhysicalDamageStartAt) TakeDamage(damage, c.contacts.front().point);
    if (damage > RagdollStartAtDamage && Ragdoller) Ragdoller->State = RagdollState::Ragdolled;
}

// ---- Registration.

void registerControllerTypes(engine::TypeRegistry& reg) {
    using C = KQCharacterController;
    // "EnableMove" and "EnablePhysicalDamage" are registered under the same strings that the timed
    // calls above pass to invoke(), so a renamed method has to be changed in both places.
    reg.add<C>("KQCharacterController", "KQTPS.KQCharacterController")
        .base<KQCharacterBrain>()
        .priority(engine::ExecOrder::Controller)
        .networkName("KQCharacterController")
        .field("UseDefaultControllerInput", &C::UseDefaultControllerInput)
        .field("AutoRun", &C::AutoRun)
        .field("WalkOnRunButton", &C::WalkOnRunButton)
        .field("DecreaseSpeedOnJump", &C::DecreaseSpeedOnJump)
        .field("BlockVerticalInput", &C::BlockVerticalInput)
        .field("BlockHorizontalInput", &C::BlockHorizontalInput)
        .field("BlockFireModeOnCursorVisible", &C::BlockFireModeOnCursorVisible)
        .field("BlockFireModeOnPunching", &C::BlockFireModeOnPunching)
        .field("EnablePunchAttacks", &C::EnablePunchAttacks)
        .field("EnableRoll", &C::EnableRoll)
        .field("PhysicalDamage", &C::PhysicalDamage)
        .field("DoRagdollPhysicalDamage", &C::DoRagdollPhysicalDamage)
        .field("PhysicalDamageStartAt", &C::PhysicalDamageStartAt)
        .field("PhysicalDamageMultiplier", &C::PhysicalDamageMultiplier)
        .field("RagdollStartAtDamage", &C::RagdollStartAtDamage)
        .field("PhysicalDamageIgnoreTags", &C::PhysicalDamageIgnoreTags)
        .method("EnableMove", &C::EnableMove)
        .method("EnablePhysicalDamage", &C::EnablePhysicalDamage)
        .method("DisablePhysicalDamage", &C::DisablePhysicalDamage)
        .method("DisableLocomotion", &C::DisableLocomotion)
        .method("DisablePhysicalDamageForSeconds", &C::DisablePhysicalDamageForSeconds)
        .method("HandleShootingInput", &C::HandleShootingInput);
}

}  // namespace game::character
