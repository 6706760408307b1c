/*
 * Prepares a humanoid character, turns its state flags into events and carries it through death
 * and revival. Setup gathers the components and bones the character needs and creates helper
 * objects under it, so later methods test handles and act. While the component is enabled, events
 * such as OnDeath lead straight to the matching operation. KillCharacter marks the character dead
 * and asks for the health change, HealthCheck then holds the body in its dead state on each call,
 * and RessurectCharacter undoes that. The three share IsDead and aliveLayer, so a change to what
 * death alters needs its counterpart in revival.
 */
#include "game/character/KQCharacterBrain.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "physics/PhysicsWorld.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/Damager.h"
#include "game/character/DriveVehicles.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQFootPlacement.h"
#include "game/character/KQHealth.h"
#include "game/character/KQInventory.h"
#include "game/character/TPSCameraController.h"
#include "game/character/Weapon.h"
#include "game/character/WeaponAimRotationCenter.h"

namespace game::character {

using engine::anim::HumanBone;

// Latches are set before their event fires, so a listener that calls back in with the same flags
// does not fire it twice. Running and sprinting have no stop event, so a false flag just re-arms
// them. Moving and firing use a latch for each side: with moving passed as false, false, true on a
// fresh record, the calls give OnIdle, nothing, OnStartMoving.
void KQCharacterEvents::UpdateRuntimeEventsCallbacks(bool running, bool sprinting, bool moving, bool firingMode) {
    if (running && !calledRun) {
        calledRun = true;
        OnRun.invoke();
    } else if (!running) {
        calledRun = false;
    }
    if (sprinting && !calledOnSprinting) {
        calledOnSprinting = true;
        OnSprinting.invoke();
    } else if (!sprinting) {
        calledOnSprinting = false;
    }
    if (moving && !calledStartMoving) {
        calledStartMoving = true;
        calledStopMoving = false;
        OnStartMoving.invoke();
    } else if (!moving && !calledStopMoving) {
        calledStopMoving = true;
        calledStartMoving = false;
        OnIdle.invoke();
    }
    if (firingMode && !calledOnFireMode) {
        calledOnFireMode = true;
        calledOnExitFireMode = false;
        OnEnterFireMode.invoke();
    } else if (!firingMode && !calledOnExitFireMode) {
        calledOnExitFireMode = true;
        calledOnFireMode = false;
        OnExitFireMode.invoke();
    }
}

float KQCharacterBrain::dt() const { return world().time().deltaTime; }
float KQCharacterBrain::fixedDt() const { return world().time().fixedDeltaTime; }

engine::Transform* KQCharacterBrain::directionTransform() const {
    engine::GameObject* go = DirectionTransform.get();
    return go ? &go->transform() : nullptr;
}

// A character with no ragdoll controller counts as animated, so callers need no separate test for
// one.
bool KQCharacterBrain::ragdollAnimated() const {
    const AdvancedRagdollController* r = Ragdoller.get();
    return !r || r->State == RagdollState::Animated;
}

// The object gets its parent first and its pose second, so the pose passed in is what it ends up
// with under that parent.
engine::Transform& KQCharacterBrain::CreateEmptyTransform(const std::string& name, glm::vec3 position,
                                                          glm::quat rotation, engine::Transform* parent, bool hide) {
    engine::GameObject& go = world().createObject(name, parent);
    go.transform().setPositionAndRotation(position, rotation);
    if (hide) go.setHideFlags(engine::HideInHierarchy);
    return go.transform();
}

engine::Transform* KQCharacterBrain::GetLastSpineBone() const {
    engine::anim::Animator* a = anim.get();
    if (!a) return nullptr;
    // Tried from the top of the spine down, as a rig may lack the upper bones: one with Chest and
    // Spine but no UpperChest yields Chest.
    for (HumanBone b : {HumanBone::UpperChest, HumanBone::Chest, HumanBone::Spine})
        if (engine::Transform* t = a->getBoneTransform(b)) return t;
    return nullptr;
}

// The order matters here: the animator must be found before the bone lookups, the capsule before
// the hit boxes, and the ground mask settled before the step mask copies it.
void KQCharacterBrain::awake() {
    CanMove = CanRotate = true;
    UpDirection = {0, 1, 0};
    anim = getComponent<engine::anim::Animator>();
    rb = getComponent<physics::Rigidbody>();
    coll = getComponent<physics::CapsuleCollider>();
    // The capsule slides: the controller writes the body's velocity, friction would eat into it.
    if (physics::CapsuleCollider* c = coll.get())
        if (physics::Rigidbody* body = rb.get(); body && body->physicsWorld())
            c->setMaterial(body->physicsWorld()->createMaterial(
                {.staticFriction = 0.0f, .dynamicFriction = 0.0f, .frictionCombine = physics::CombineMode::Minimum}));
    const auto defaultMask = [&] {
        return static_cast<int>(
            physics::layerMask(world(), {"Default", "Terrain", "Walls", "VehicleMeshCollider", "Vehicle"}));
    };
    // A mask of 0 means "not set", so an intentionally empty mask cannot be configured: it is
    // replaced by the default layers.
    if (WhatIsGround == 0) WhatIsGround = defaultMask();
    if (WhatIsWall == 0) WhatIsWall = defaultMask();
    // Must come after the ground default, or an unset step mask would copy 0.
    if (StepCorrectionMask == 0) StepCorrectionMask = WhatIsGround;

    engine::Transform& self = transform();
    const glm::vec3 p = self.position();
    const glm::quat q = self.rotation();
    // The helpers start at the character's own pose and are its children, so they travel with it
    // until something moves them. The hand targets stay visible in the hierarchy; the other three
    // are hidden.
    DirectionTransform = &CreateEmptyTransform("Direction Transform", p, q, &self, true).gameObject();
    LeftHandIKPositionTarget = &CreateEmptyTransform("Left Hand Target", p, q, &self, false).gameObject();
    RightHandIKPositionTarget = &CreateEmptyTransform("Right Hand Target", p, q, &self, false).gameObject();
    IKPositionLeftHand = &CreateEmptyTransform("Left Hand IK Position", p, q, &self, true).gameObject();
    IKPositionRightHand = &CreateEmptyTransform("Right Hand IK Position", p, q, &self, true).gameObject();
    lastDirectionTransformRotation = q;

    FiringMode = false;
    ArmsWeightIK = 0.0f;

    // Cleared first, so that a repeated setup does not list a collider twice.
    CharacterHitBoxes.clear();
    physics::Collider* own = coll.get();
    for (physics::Collider* c : gameObject().getComponentsInChildren<physics::Collider>(true)) {
        CharacterHitBoxes.emplace_back(c);
        // Limb colliders overlap the movement capsule, and without this the character would
        // collide with itself. The capsule may be in the list too, so it is compared with own
        // before the call.
        if (own && c != own) physics::ignoreCollision(*c, *own, true);
    }

    if (auto* center = gameObject().getComponentInChildren<WeaponAimRotationCenter>(true)) {
        WeaponHoldingPositions = center;
        PivotItemRotation = &center->gameObject();
    }
    CurrentItemIDRightHand = -1;
    WeaponInUseRightHand.reset();
    HoldableItemInUseRightHand.reset();

    // An artificial character takes no camera, so MyPivotCamera and MyCamera are left as they
    // were.
    if (!IsArtificialIntelligence) {
        KQCameraController* pivot = world().findFirstObjectOfType<KQCameraController>(true);
        MyPivotCamera = pivot;
        MyCamera = pivot ? pivot->mCamera : engine::Ref<engine::Camera>();
        // The main camera is a fallback for a controller that has no camera of its own. With no
        // controller in the world, MyCamera stays empty even if a main camera exists.
        if (pivot && !MyCamera) MyCamera = engine::Camera::main(world());
    }

    if (engine::anim::Animator* a = anim.get()) {
        if (!HumanoidSpine)
            if (engine::Transform* s = GetLastSpineBone()) HumanoidSpine = &s->gameObject();
        // One missing foot causes both to be looked up, so a foot that was already assigned is
        // replaced as well when the rig has that bone.
        if (!LeftFootBone || !RightFootBone) {
            if (engine::Transform* l = a->getBoneTransform(HumanBone::LeftFoot)) LeftFootBone = &l->gameObject();
            if (engine::Transform* r = a->getBoneTransform(HumanBone::RightFoot)) RightFootBone = &r->gameObject();
        }
        const auto damagerUnder = [&](HumanBone b) -> Damager* {
            engine::Transform* t = a->getBoneTransform(b);
            return t ? t->gameObject().getComponentInChildren<Damager>(true) : nullptr;
        };
        // A damager that is already assigned is kept; the search below the bone just fills the
        // gaps.
        if (!LeftHandDamager) LeftHandDamager = damagerUnder(HumanBone::LeftHand);
        if (!RightHandDamager) RightHandDamager = damagerUnder(HumanBone::RightHand);
        if (!LeftFootDamager) LeftFootDamager = damagerUnder(HumanBone::LeftFoot);
        if (!RightFootDamager) RightFootDamager = damagerUnder(HumanBone::RightFoot);
    }

    if (KQHealth* h = getComponent<KQHealth>()) {
        CharacterHealth = h;
        // The listener holds a handle instead of this, because onDisable does not remove it. The
        // handle is resolved when death is reported, and an empty result makes the cast null and
        // skips the call.
        const engine::Ref<engine::Component> self = ref();
        healthDeathListener_ = h->OnDeath.addListener([self] {
            if (auto* b = dynamic_cast<KQCharacterBrain*>(self.get())) b->DisableDamagers();
        });
    }
    Inventory = getComponent<KQInventory>();
    Ragdoller = getComponent<AdvancedRagdollController>();
    FootPlacerIK = getComponent<KQFootPlacement>();
    DriveVehicleAbility = getComponent<DriveVehicles>();
}

void KQCharacterBrain::onEnable() {
    const auto bind = [&](engine::DesignerEvent<>& e, void (KQCharacterBrain::*fn)()) {
        // These listeners capture this directly, so onDisable has to remove them. Calling through
        // the member pointer still dispatches virtually, so an override of KillCharacter in a
        // derived class is the one that runs.
        eventListeners_.emplace_back(&e, e.addListener([this, fn] { (this->*fn)(); }));
    };
    bind(Events.OnDeath, &KQCharacterBrain::KillCharacter);
    bind(Events.OnRessurect, &KQCharacterBrain::RessurectCharacter);
    bind(Events.OnRoll, &KQCharacterBrain::_Roll);
    bind(Events.OnJump, &KQCharacterBrain::_Jump0);
    bind(Events.OnCrouch, &KQCharacterBrain::_Crouch);
    bind(Events.OnGetUp, &KQCharacterBrain::_GetUp);
    bind(Events.OnPunch, &KQCharacterBrain::_DoPunch);
}

void KQCharacterBrain::onDisable() {
    for (auto& [e, id] : eventListeners_) e->removeListener(id);
    // Emptied so that the next onEnable starts a new list and does not leave ids that were already
    // removed.
    eventListeners_.clear();
}

void KQCharacterBrain::onDestroy() {
    if (engine::GameObject* pivot = PivotItemRotation.get())
        if (!pivot->isDestroying()) world().destroy(*pivot);
}

// ---- By-name operations.

void KQCharacterBrain::enableMove() {
    // Lifts both locks, whereas disableMove sets just CanMove. Calling the pair therefore also
    // clears a DisableAllMove that was set elsewhere.
    DisableAllMove = false;
    CanMove = true;
}
void KQCharacterBrain::disableMove() { CanMove = false; }
void KQCharacterBrain::startRolling() {
    // A roll takes movement and the firing IK away together, and stopRolling gives both back
    // whatever their values were before the roll.
    CanMove = false;
    IsRolling = true;
    FiringModeIK = false;
}
void KQCharacterBrain::stopRolling() {
    IsRolling = false;
    CanMove = true;
    FiringModeIK = true;
}

void KQCharacterBrain::reloadRightHandWeapon() {
    if (Weapon* w = WeaponInUseRightHand.get()) w->Reload();
    // Clears a trigger that may still be pending, which could otherwise start the reload animation
    // again after the weapon has been refilled.
    if (engine::anim::Animator* a = anim.get()) a->resetTrigger(AnimatorParameters.ReloadRightWeapon);
    IsReloading = false;
}
void KQCharacterBrain::reloadLeftHandWeapon() {
    if (Weapon* w = WeaponInUseLeftHand.get()) w->Reload();
    if (engine::anim::Animator* a = anim.get()) a->resetTrigger(AnimatorParameters.ReloadLeftWeapon);
    // IsReloading is one flag for both hands, so finishing either reload clears it, even when that
    // hand holds no weapon.
    IsReloading = false;
}

void KQCharacterBrain::emitBulletShell() {
    for (Weapon* w : {WeaponInUseRightHand.get(), WeaponInUseLeftHand.get()})
        if (w && !w->BulletShell.empty()) world().instantiate(w->BulletShell, {.position = w->shootPoint()});
}

// Reached by name and from the health component's OnDeath, so that limbs stop dealing damage once
// the character dies.
void KQCharacterBrain::DisableDamagers() {
    for (Damager* d : {LeftHandDamager.get(), RightHandDamager.get(), LeftFootDamager.get(), RightFootDamager.get()})
        if (d) d->setEnabled(false);
}

void KQCharacterBrain::PhysicalIgnore(engine::GameObject& object, bool ignore) {
    auto cols = object.getComponentsInChildren<physics::Collider>(true);
    if (cols.empty()) {
        world().log().info("There is not colliders in " + object.name() + " to ignore");
        return;
    }
    for (physics::Collider* c : cols) PhysicalIgnore(*c, ignore);
}

// Works on the list gathered in awake, so a collider added to the character later is not covered
// unless it is put in that list. Destroyed entries and the collider itself are skipped.
void KQCharacterBrain::PhysicalIgnore(physics::Collider& col, bool ignore) {
    for (auto& h : CharacterHitBoxes)
        if (physics::Collider* mine = h.get(); mine && mine != &col) physics::ignoreCollision(*mine, col, ignore);
}

void KQCharacterBrain::SetMoveInput(float horizontal, float vertical, float smooth) {
    // Non-finite input is turned into 0 because a single NaN would stay in the smoothed value:
    // each later blend starts from the previous result.
    if (!std::isfinite(horizontal)) horizontal = 0.0f;
    if (!std::isfinite(vertical)) vertical = 0.0f;
    if (smooth <= 0.0f) {
        HorizontalX = horizontal;
        VerticalY = vertical;
        return;
    }
    // The fraction is capped at 1 so a long frame lands on the input and does not overshoot. With
    // dt 0.02 and smooth 5, t is 0.1, and an input of 1 moves HorizontalX from 0 to 0.1, then
    // 0.19. With dt 0.5, the product 2.5 becomes 1.
    const float t = std::clamp(dt() * smooth, 0.0f, 1.0f);
    HorizontalX += (horizontal - HorizontalX) * t;
    VerticalY += (vertical - VerticalY) * t;
}

// ---- Checks.

void KQCharacterBrain::DrivingCheck() {
    DriveVehicles* d = DriveVehicleAbility.get();
    if (!d) {
        IsDriving = false;
        return;
    }
    IsDriving = d->IsDriving;
}

void KQCharacterBrain::PickUpCheck() {
    KQInventory* inv = Inventory.get();
    if (!inv) {
        ToPickupItem = false;
        return;
    }
    if (inv->HasItemToPickUp()) {
        // The flag rises at once but falls 0.3 seconds after the item is gone, which bridges short
        // gaps. The isInvoking test keeps repeated checks from queueing more calls. A pending call
        // is not cancelled if an item reappears: it clears the flag, and the next check raises it
        // again.
        ToPickupItem = true;
    } else if (ToPickupItem && !isInvoking("DisableToPickUpItemBoolean")) {
        invoke("DisableToPickUpItemBoolean", 0.3f);
    }
}

// ---- Health hooks.

void KQCharacterBrain::TakeDamage(float damage, glm::vec3 hitPosition) {
    // Looked up again here in case the health component was added after awake. With none at all,
    // the damage is dropped.
    if (!CharacterHealth) CharacterHealth = getComponent<KQHealth>();
    if (KQHealth* h = CharacterHealth.get()) h->DoDamage(damage, hitPosition);
}

void KQCharacterBrain::KillCharacter() {
    KQHealth* h = CharacterHealth.get();
    if (!h) {
        world().log().error("Unable to kill the character as there is no KQ Health component attached to it.");
        return;
    }
    ResetDefaultLayersWeight(0.0f);
    if (AdvancedRagdollController* r = Ragdoller.get(); r && RagdollWhenDie) {
        r->State = RagdollState::Ragdolled;
        r->TimeToGetUp = 900.0f;
    }
    // Only the server writes health: the owner (or the server) asks for the kill, and a copy
    // that already reads 0 has nothing to ask.
    if (h->Health() > 0.0f && (!isSpawned() || isOwner() || isServer())) h->RequestKill();
    // Recorded on the first kill and just while no layer is held, so a repeated call cannot store
    // the dead layer as the one to return to.
    if (!IsDead && aliveLayer < 0) aliveLayer = gameObject().layer();
    IsDead = true;
}

void KQCharacterBrain::HealthCheck() {
    KQHealth* h = CharacterHealth.get();
    if (!h) return;
    // KillCharacter sets IsDead, so the code below freezes the body in this same call.
    if (h->Health() <= 0.0f && !IsDead) KillCharacter();
    if (!IsDead) return;
    // Repeated on each check while dead, so a flag that other code raises in between does not
    // last.
    IsJumping = IsGrounded = IsDriving = UsedItem = CanMove = IsRunning = IsCrouched = IsItemEquiped = IsRolling =
        WallAHead = FiringModeIK = false;
    ResetDefaultLayersWeight(0.0f);
    if (physics::CapsuleCollider* c = coll.get()) {
        c->setEnabled(true);
        // As a trigger the capsule still reports overlaps but no longer blocks others.
        c->setIsTrigger(true);
    }
    if (physics::Rigidbody* body = rb.get()) {
        body->setIsKinematic(true);
        body->setConstraints(physics::FreezeRotation | physics::FreezePositionX | physics::FreezePositionZ);
    }
    if (gameObject().layer() != 2) {
        // Covers a character whose IsDead was set without KillCharacter, so revival still has a
        // layer to restore.
        if (aliveLayer < 0) aliveLayer = gameObject().layer();
        gameObject().setLayer(2);
    }
    const glm::vec3 ground = GetGroundPoint();
    // A zero vector is read as "no ground found" and leaves the body in place, so a ground point
    // exactly at the origin is ignored too.
    if (glm::dot(ground, ground) > 0.0f) transform().setPosition(ground);
}

void KQCharacterBrain::RessurectCharacter() {
    if (!IsDead) return;
    // Only the camera that follows this character is reset.
    if (auto* cam = world().findFirstObjectOfType<TPSCameraController>(true))
        if (static_cast<KQCharacterBrain*>(cam->characterTarget.get()) == this)
            if (engine::Camera* c = cam->mCamera.get()) c->transform().setLocalRotation({1, 0, 0, 0});
    if (AdvancedRagdollController* r = Ragdoller.get()) {
        if (engine::GameObject* hips = r->Hips.get()) {
            engine::GameObject* parent = r->HipsParent.get();
            // The hips go back under their recorded parent, or under the character when there is
            // none, before the blend to animation begins.
            hips->transform().setParent(parent ? &parent->transform() : &transform());
        }
        r->State = RagdollState::BlendToAnim;
        r->BlendAmount = 0.0f;
        r->TimeToGetUp = 2.0f;
        r->SetActiveRagdoll(false, false);
    }
    DisableAllMove = false;
    CanMove = true;
    if (KQHealth* h = CharacterHealth.get()) {
        if (!h->isSpawned() || h->isServer()) {
            // Health is refilled before IsDead is cleared, since HealthCheck would kill the
            // character again if it still read 0.
            h->SetHealthValue(h->MaxHealth);
            h->networkIsDead = false;
            h->CheckHealthState();
        }
    }
    IsDead = false;
    if (aliveLayer >= 0) {
        gameObject().setLayer(aliveLayer);
        // Back to "none held", so that the next death records the layer afresh.
        aliveLayer = -1;
    }
    if (physics::CapsuleCollider* c = coll.get()) c->setIsTrigger(false);
    if (physics::Rigidbody* body = rb.get()) {
        body->setUseGravity(true);
        // Replaces the constraints set at death: position is free again and the body can turn
        // about Y but not tip over.
        body->setConstraints(physics::FreezeRotationX | physics::FreezeRotationZ);
        // Copies stay kinematic: the owner's transform moves them.
        const bool simulated = !isSpawned() || isOwner();
        body->setIsKinematic(!simulated);
        if (simulated) {
            const glm::vec3 up = transform().up();
            // Keeps the part of the velocity along up and drops the rest. With up (0, 1, 0), a
            // velocity of (3, -2, 1) becomes (0, -2, 0), so a fall goes on but sideways drift
            // ends.
            body->setVelocity(up * glm::dot(body->velocity(), up));
        }
    }
    setEnabled(true);
    if (engine::anim::Animator* a = anim.get()) {
        a->setEnabled(true);
        a->play("WalkingBlend", 0);
        // Clears layers 1 to 5 by number, which match the default layer indices in
        // KQAnimatorParameters.
        for (int layer = 1; layer <= 5; ++layer) a->setLayerWeight(layer, 0.0f);
    }
    world().log().info("Player has respawned");
}

}  // namespace game::character
