/*
 * Moves a character into and out of vehicles through a small state machine. DriveVehicle() opens
 * the entering state and EndEnterVehicleState() seats the character; ExitVehicle() places it
 * outside and EndExitVehicleState() lets go of the vehicle, usually after a delay. IsDriving,
 * IsCharacterEntering and IsCharacterExiting are shared by these steps, and each step checks them
 * so that a late or repeated call does nothing. update() holds the driver on the seat, watches for
 * interruptions, refreshes the nearest vehicle and handles the interact input.
 */
#include "game/character/DriveVehicles.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/cars/Vehicle.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQFootstep.h"
#include "game/character/KQInput.h"
#include "game/character/KQInputManager.h"
#include "game/character/KQVehicleCharacterIK.h"
#include "physics/Components.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
// A missing vehicle or body counts as standing still, so it passes the speed limits in
// OnInteract().
float speedOf(const cars::Vehicle* v) {
    const physics::Rigidbody* rb = v ? v->RigidBody.get() : nullptr;
    return rb ? glm::length(rb->velocity()) : 0.0f;
}
// Keeps only the heading: the forward vector is flattened and its angle measured from +Z, so a
// forward of (1, 0, 0) gives 90 degrees. A forward pointing almost straight up or down has no
// heading and yields the identity rotation.
glm::quat yawOnly(glm::quat q) {
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    f.y = 0.0f;
    if (glm::dot(f, f) < 1e-10f) return glm::quat(1, 0, 0, 0);
    f = glm::normalize(f);
    return glm::quat(glm::vec3(0.0f, std::atan2(f.x, f.z), 0.0f));
}
}  // namespace

bool DriveVehicles::ragdolled() const {
    const AdvancedRagdollController* r = _ragdoller.get();
    return r && r->State == RagdollState::Ragdolled;
}

// The ragdoll must be fully in the Animated state; any other state blocks entry, not just
// Ragdolled. A character without a controller or a ragdoll component is not held back by those
// checks.
bool DriveVehicles::CanEnterVehicle() const {
    const KQCharacterController* c = TPSCharacter.get();
    const AdvancedRagdollController* r = _ragdoller.get();
    return !IsCharacterEntering && !IsCharacterExiting && EnterVehiclesEnabled && !IsDriving &&
           !(c && c->IsRolling) && (!r || r->State == RagdollState::Animated) && isActiveAndEnabled();
}

// The speed must be strictly below the limit. If the vehicle no longer exists, its speed is not
// checked.
bool DriveVehicles::CanExitVehicle() const {
    const cars::Vehicle* v = CurrentVehicle.get();
    return ExitVehiclesEnabled && IsDriving && !IsCharacterEntering && !IsCharacterExiting &&
           (!v || glm::length(v->Velocity()) < MaxVehicleSpeedToExit);
}

void DriveVehicles::start() {
    // These references are fetched before the start vehicle is handled, because DriveVehicle()
    // uses both of them.
    _footstepSoundsToDisable = getComponent<KQFootstep>();
    _ragdoller = getComponent<AdvancedRagdollController>();
    if (cars::Vehicle* v = _startVehicle.get()) DriveVehicle(v, v->getComponent<KQVehicleCharacterIK>(), true);
}

// All refusals come before the first change, so a rejected call leaves the state as it was. An
// immediate entry runs both halves in one call; otherwise the second half waits for
// DelayToReenableAction, during which update() may cancel it.
void DriveVehicles::DriveVehicle(cars::Vehicle* vehicle, KQVehicleCharacterIK* ik, bool immediately) {
    if (!vehicle || !CanEnterVehicle() || !TPSCharacter) return;
    if (rb && glm::length(rb->velocity()) > MaxCharacterSpeedToEnter) return;
    if (ik && !ik->CharactersCanGetVehicle) return;
    CurrentVehicle = vehicle;
    CurrentVehicleCharacterIK = ik;
    if (auto* f = _footstepSoundsToDisable.get()) f->Mute = true;
    StartEnterVehicleState();
    if (immediately) EndEnterVehicleState();
    else invoke("EndEnterVehicleState", DelayToReenableAction);
}

void DriveVehicles::TryDriveNearestVehicle() { DriveVehicle(NearestVehicle.get(), NearestVehicleCharacterIK.get(), false); }

// Once IsCharacterEntering is set, CanEnterVehicle() refuses a second entry until this one ends or
// is cancelled.
void DriveVehicles::StartEnterVehicleState() {
    if (IsCharacterEntering || IsCharacterExiting) return;
    IsCharacterEntering = true;
    OnStartEnterVehicle.invoke();
}

void DriveVehicles::seatedSetUp() {
    // Nothing needs a seated pose when EndEnterVehicleState() is about to deactivate the whole
    // object.
    if (DisableCharacterOnEnter) return;
    KQCharacterController* c = TPSCharacter.get();
    if (engine::anim::Animator* a = anim.get()) {
        a->setBool("Driving", true);
        // Silences layers 1 to 3 as far as they exist and leaves base layer 0 alone; with three
        // layers in total, only 1 and 2 are touched.
        for (int layer = 1; layer <= 3 && layer < a->layerCount(); ++layer) a->setLayerWeight(layer, 0.0f);
        for (const char* flag : {"Crouched", "ItemEquiped", "FireMode", "Running"}) a->setBool(flag, false);
        a->setBool("Grounded", true);
        a->setFloat("IdleTurn", 0.0f);
        a->setFloat("Speed", 0.0f);
    }
    if (c) {
        c->IsJumping = false;
        c->IsGrounded = false;
        c->VelocityMultiplier = 0.0f;
        c->SwitchToItem(-1, true);
        c->DisableLocomotion(0.0f);
    }
    // Without gravity and with a trigger collider, the body neither falls nor pushes against the
    // vehicle while update() places it on the seat.
    if (rb) rb->setUseGravity(false);
    if (coll) coll->setIsTrigger(true);
}

// The guard lets this finish only an entry that is still open, so a delayed call arriving after a
// cancel has no effect.
void DriveVehicles::EndEnterVehicleState() {
    if (!IsCharacterEntering || IsCharacterExiting) return;
    seatedSetUp();
    IsDriving = true;
    if (cars::Vehicle* v = CurrentVehicle.get()) v->IsOn = true;
    IsCharacterEntering = false;
    if (DisableCharacterOnEnter) gameObject().setActive(false);
    if (KQCharacterController* c = TPSCharacter.get()) {
        c->DrivingCheck();
        // Collisions with the vehicle stay ignored until EndExitVehicleState() turns them back on.
        if (cars::Vehicle* v = CurrentVehicle.get()) c->PhysicalIgnore(v->gameObject(), true);
    }
    OnEnterVehicle.invoke();
}

void DriveVehicles::CancelEnterVehicle() {
    if (!IsCharacterEntering || IsCharacterExiting) return;
    IsCharacterEntering = false;
    CurrentVehicle = {};
    CurrentVehicleCharacterIK = {};
    if (KQCharacterController* c = TPSCharacter.get()) c->enableMove();
    // A leftover delayed call could otherwise complete a later entry too early.
    cancelInvoke("EndEnterVehicleState");
    OnCancelEnterVehicle.invoke();
}

// The exit position is settled before anything changes, so a refused exit leaves the character
// seated and driving.
void DriveVehicles::ExitVehicle() {
    if (!CanExitVehicle() || !TPSCharacter || !IsDriving) return;
    cars::Vehicle* v = CurrentVehicle.get();
    std::optional<glm::vec3> at;
    if (KQVehicleCharacterIK* ik = CurrentVehicleCharacterIK.get()) at = ik->GetExitPosition(GroundLayer);
    else if (v) at = v->transform().position() - v->transform().right() * 3.0f;
    if (!at) {
        // Both sides blocked: stay seated rather than drop the character at the world's origin.
        if (!exitBlockedWarned_)
            world().log().warning("[DriveVehicles] No free side to leave the vehicle " + (v ? v->gameObject().name() : ""));
        // Limits the warning to one per blocked spell; the flag is reset once a position is found.
        exitBlockedWarned_ = true;
        return;
    }
    exitBlockedWarned_ = false;
    if (auto* f = _footstepSoundsToDisable.get()) f->Mute = false;
    transform().setPosition(*at);
    // The body is moved along with the transform so that physics continues from the same place.
    if (rb) rb->setPosition(*at);
    standingSetUp();
    // Must come before the delayed call is due, since EndExitVehicleState() returns unless
    // IsCharacterExiting is set.
    StartExitVehicleState();
    invoke("EndExitVehicleState", DelayToReenableAction);
}

void DriveVehicles::standingSetUp() {
    KQCharacterController* c = TPSCharacter.get();
    if (!c || !anim) return;
    c->DisableAllMove = false;
    // Drops any pitch or roll taken over from the seat, so the character stands upright facing the
    // same way.
    transform().setRotation(yawOnly(transform().rotation()));
    if (DisableCharacterOnEnter) return;
    anim->setBool("Driving", false);
    c->EnableMove();
    if (coll) coll->setIsTrigger(false);
    if (rb) rb->setUseGravity(true);
    c->ResetDefaultLayersWeight(0.0f);
}

// CurrentVehicle is kept here on purpose: EndExitVehicleState() still needs it to restore
// collisions.
void DriveVehicles::StartExitVehicleState() {
    if (IsCharacterEntering || IsCharacterExiting) return;
    IsDriving = false;
    IsCharacterExiting = true;
    if (cars::Vehicle* v = CurrentVehicle.get()) v->IsOn = false;
    if (DisableCharacterOnEnter) gameObject().setActive(true);
    OnStartExitVehicle.invoke();
}

void DriveVehicles::EndExitVehicleState() {
    if (!IsCharacterExiting || IsCharacterEntering) return;
    KQCharacterController* c = TPSCharacter.get();
    // Collisions come back only now, so the character can move clear of the vehicle during the
    // delay. This has to happen before CurrentVehicle is cleared below.
    if (!IsDriving && c)
        if (cars::Vehicle* v = CurrentVehicle.get()) c->PhysicalIgnore(v->gameObject(), false);
    IsCharacterExiting = false;
    CurrentVehicle = {};
    CurrentVehicleCharacterIK = {};
    if (c) {
        c->enableMove();
        c->DrivingCheck();
    }
    OnExitVehicle.invoke();
}

void DriveVehicles::CancelExitVehicle() {
    EndEnterVehicleState();
    OnCancelExitVehicle.invoke();
}

// Looks for tagged entry areas around the character and takes the vehicle above the nearest one.
// Trigger colliders are included in this search.
void DriveVehicles::FindNearVehicles() {
    const std::string& tag = CheckNearVehicles.EnterVehiclesAreaTag;
    if (tag.empty()) {
        world().log().info("The DriveVehicles of the gameObject " + gameObject().name() +
                           " hasn't EnterVehiclesAreaTag configured. Can't find near vehicles.");
        return;
    }
    const glm::vec3 c = coll ? coll->bounds().center : transform().position();
    const auto mask = static_cast<std::uint32_t>(CheckNearVehicles.Layer);
    std::vector<physics::Collider*> areas;
    for (physics::Collider* a : physics::overlapSphere(world(), c, CheckNearVehicles.CheckRange, mask,
                                                       physics::QueryTriggers::Collide))
        if (a->compareTag(tag)) areas.push_back(a);
    // Cleared before the remaining checks, so an early return leaves no outdated vehicle to enter.
    NearestVehicle = {};
    NearestVehicleCharacterIK = {};
    if (areas.empty()) return;
    // Nearest first; a strict ordering, so equal distances compare as equal.
    std::sort(areas.begin(), areas.end(), [&](physics::Collider* a, physics::Collider* b) {
        return glm::length(c - a->transform().position()) < glm::length(c - b->transform().position());
    });
    physics::Collider* nearest = areas.front();
    // A solid collider between the character and the area, other than the area itself or the
    // character's own collider, rejects the result. Areas further away are not tried in its place.
    if (CheckNearVehicles.AvoidObstacles) {
        physics::Hit hit;
        if (physics::linecast(world(), c, nearest->bounds().center, &hit, mask, physics::QueryTriggers::Ignore) &&
            hit.collider != nearest && hit.collider != coll.get())
            return;
    }
    if (auto* v = nearest->getComponentInParent<cars::Vehicle>()) {
        NearestVehicle = v;
        NearestVehicleCharacterIK = v->getComponent<KQVehicleCharacterIK>();
    }
}

// One input serves both directions: it leaves the current vehicle when driving and enters the
// nearest one otherwise.
void DriveVehicles::OnInteract() {
    if (!UseDefaultInputs) return;
    const KQCharacterController* c = TPSCharacter.get();
    if (c && c->isSpawned() && !c->isOwner()) return;  // another peer's character
    const float s = IsDriving ? speedOf(CurrentVehicle.get()) : speedOf(NearestVehicle.get());
    if (IsDriving) {
        if (s >= MaxVehicleSpeedToExit) return;
        ExitVehicle();
        // Still driving means ExitVehicle() refused, so no entry is attempted.
        if (IsDriving) return;
    }
    // Right after an exit, DriveVehicle() turns this call down for as long as IsCharacterExiting
    // is set.
    if (s < MaxVehicleSpeedToEnter) DriveVehicle(NearestVehicle.get(), NearestVehicleCharacterIK.get(), false);
}

void DriveVehicles::update() {
    KQCharacterController* c = TPSCharacter.get();
    cars::Vehicle* v = CurrentVehicle.get();
    if (IsDriving) {
        if (ragdolled()) {
            // A ragdolled driver goes through the usual exit checks, so the attempt repeats each
            // frame until the vehicle is slow enough and a place is free.
            ExitVehicle();
        } else if (v) {
            const engine::GameObject* seat =
                CurrentVehicleCharacterIK ? CurrentVehicleCharacterIK->InverseKinematicTargetPositions.CharacterPosition.get()
                                          : nullptr;
            const engine::Transform& at = seat ? seat->transform() : v->transform();
            // The body takes the vehicle's velocity while the transform is set to the seat, or to
            // the vehicle itself when no seat is given.
            if (rb) rb->setVelocity(v->Velocity());
            transform().setPositionAndRotation(at.position(), at.rotation());
        }
    }
    if (IsCharacterEntering || IsCharacterExiting) {
        // Repeated each frame so that locomotion stays off for the whole transition.
        if (c) c->DisableLocomotion(0.0f);
        // Moving on purpose or being pushed above the entry speed both count as walking away, and
        // cancel an entry.
        const bool moving = (c && c->IsMoving) || (rb && glm::length(rb->velocity()) > MaxCharacterSpeedToEnter);
        if (IsCharacterEntering && (moving || ragdolled())) CancelEnterVehicle();
        else if (IsCharacterExiting && ragdolled()) {
            EndEnterVehicleState();
            OnCancelExitVehicle.invoke();
        }
    }
    if (CheckNearVehicles.AutoCheck) {
        _checkNearVehiclesTimer += world().time().deltaTime;
        if (_checkNearVehiclesTimer > CheckNearVehicles.AutoCheckInterval) {
            _checkNearVehiclesTimer = 0.0f;
            FindNearVehicles();
        }
    }
    // Handled after the area search, so a press uses a vehicle found in this same frame.
    if (KQInput::Instance(world()).PressedInteractDown) OnInteract();
}

void registerDriveVehiclesTypes(engine::TypeRegistry& reg) {
    using D = DriveVehicles;
    using S = D::CheckNearVehiclesSettings;
    reg.record<S>("CheckNearVehiclesSettings")
        .field("Layer", &S::Layer)
        .field("AvoidObstacles", &S::AvoidObstacles)
        .field("EnterVehiclesAreaTag", &S::EnterVehiclesAreaTag)
        .field("CheckRange", &S::CheckRange, {.min = 0.0f, .unit = "m"})
        .field("AutoCheck", &S::AutoCheck)
        .field("AutoCheckInterval", &S::AutoCheckInterval, {.min = 0.0f, .unit = "s"});
    // The names of the two End methods must match the strings given to invoke() and cancelInvoke()
    // above.
    reg.add<D>("DriveVehicles", "KQTPS.VehicleSystem.DriveVehicles")
        .base<KQTPSAction>()
        .field("_startVehicle", &D::_startVehicle)
        .field("EnterVehiclesEnabled", &D::EnterVehiclesEnabled)
        .field("ExitVehiclesEnabled", &D::ExitVehiclesEnabled)
        .field("DisableCharacterOnEnter", &D::DisableCharacterOnEnter)
        .field("DelayToReenableAction", &D::DelayToReenableAction, {.min = 0.0f, .unit = "s"})
        .field("UseDefaultInputs", &D::UseDefaultInputs)
        .field("CheckNearVehicles", &D::CheckNearVehicles)
        .field("MaxVehicleSpeedToEnter", &D::MaxVehicleSpeedToEnter, {.unit = "m/s"})
        .field("MaxVehicleSpeedToExit", &D::MaxVehicleSpeedToExit, {.unit = "m/s"})
        .field("MaxCharacterSpeedToEnter", &D::MaxCharacterSpeedToEnter, {.unit = "m/s"})
        .field("GroundLayer", &D::GroundLayer)
        .field("OnEnterVehicle", &D::OnEnterVehicle)
        .field("OnExitVehicle", &D::OnExitVehicle)
        .field("IsDriving", &D::IsDriving)
        .field("IsCharacterEntering", &D::IsCharacterEntering)
        .field("IsCharacterExiting", &D::IsCharacterExiting)
        .field("NearestVehicle", &D::NearestVehicle)
        .field("CurrentVehicle", &D::CurrentVehicle)
        .method("EndEnterVehicleState", &D::EndEnterVehicleState)
        .method("EndExitVehicleState", &D::EndExitVehicleState)
        .method("TryDriveNearestVehicle", &D::TryDriveNearestVehicle)
        .method("ExitVehicle", &D::ExitVehicle);
}

}  // namespace game::character
