// Items, aiming and hand IK of KQCharacterBrain.
#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQGameManager.h"
#include "game/character/KQHoldableItem.h"
#include "game/character/KQInventory.h"
#include "game/character/KQInverseKinematicExtension.h"
#include "game/character/MeleeWeapon.h"
#include "game/character/ThrowableItem.h"
#include "game/character/Weapon.h"

namespace game::character {

using engine::anim::AvatarIKGoal;
using engine::anim::AvatarIKHint;

namespace {

// A null item gives false, since dynamic_cast of a null pointer yields null. Throwables and plain
// usable items also give false and go through useGenericItem.
bool isWeaponOrMelee(const KQHoldableItem* it) {
    return dynamic_cast<const Weapon*>(it) || dynamic_cast<const MeleeWeapon*>(it);
}

}  // namespace

// ---- Look point and directions.

glm::vec3 KQCharacterBrain::GetLookPosition() const {
    // A LookAtPosition of exactly zero means that no point is set. The fallback is a point 100
    // units in front of the camera, and without a camera the zero vector itself is returned.
    if (glm::dot(LookAtPosition, LookAtPosition) > 0.0f) return LookAtPosition;
    if (const engine::Camera* c = MyCamera.get()) return c->position() + c->forward() * 100.0f;
    return LookAtPosition;
}

// Measured from the item pivot when there is one, otherwise from the character's own position. A
// look point closer than 0.01 has no usable direction and gives zero angles.
glm::vec3 KQCharacterBrain::GetLookDirectionEulerAngles() const {
    const engine::GameObject* pivot = PivotItemRotation.get();
    const glm::vec3 from = pivot ? pivot->transform().position() : transform().position();
    const glm::vec3 d = GetLookPosition() - from;
    if (glm::length(d) < 0.01f) return glm::vec3(0.0f);
    return engine::quat::eulerAngles(engine::quat::lookRotation(d));
}

// An empty hand, or one holding a non-weapon, gives world up rather than a zero vector, so the
// result still has unit length.
glm::vec3 KQCharacterBrain::GetCurrentWeaponLookDirection(bool rightHand) const {
    const Weapon* w = rightHand ? WeaponInUseRightHand.get() : WeaponInUseLeftHand.get();
    if (!w) return {0, 1, 0};
    return engine::vec::normalized(GetLookPosition() - w->shootPoint());
}

// Encodes which hands hold something: 0 none, 1 right, 2 left, 3 both. An id of -1 is an empty
// hand, so right 4 and left -1 gives 1.
int KQCharacterBrain::GetWieldingID() const {
    const bool r = CurrentItemIDRightHand != -1, l = CurrentItemIDLeftHand != -1;
    return r && l ? 3 : l ? 2 : r ? 1 : 0;
}

// ---- Use.

void KQCharacterBrain::DefaultUseOfAllItems(bool shot, bool shotDown, bool reload, bool aim, bool aimDown, bool melee) {
    // With both hands empty the melee input can only punch, and nothing below runs. Otherwise each
    // helper filters for its own kind of item, so they can all be called in turn. Reloading comes
    // last, after this call's shots have been taken.
    if (!HoldableItemInUseRightHand && !HoldableItemInUseLeftHand) {
        if (melee) _DoPunch();
        return;
    }
    UseLeftHandItem(shot, shotDown);
    UseRightHandItem(shot, shotDown);
    // A right-hand weapon without an aim mode also silences the aim input for the left-hand call
    // below, because both calls share these local flags.
    if (const Weapon* w = WeaponInUseRightHand.get(); w && w->AimMode == WeaponAimMode::None) {
        aim = aimDown = false;
        IsAiming = false;
    }
    if (RightHandWeightIK > 0.5f) UseWeaponLeftHand(shot, shotDown, aim, aimDown);
    if (RightHandWeightIK > 0.5f) UseWeaponRightHand(shot, shotDown, aim, aimDown);
    UseMeleeWeapons(melee);
    _ReloadEquipedWeapons(reload);
    _AutoReload(true);
}

namespace {

// Shared path for items that are neither guns nor melee weapons. Holding such an item while
// equipped drops aiming on each call, whether or not it is being used.
void useGenericItem(KQCharacterBrain& b, KQHoldableItem* it, bool rightHand, bool shot, bool shotDown) {
    if (!it || isWeaponOrMelee(it) || !b.IsItemEquiped || b.IsRolling) return;
    b.IsAiming = false;
    if (dynamic_cast<ThrowableItem*>(it) && shotDown) {
        if (engine::anim::Animator* a = b.anim.get()) a->setTrigger("Throw");
    }
    // A one-shot item is used on the press and stopped in the same call, so holding the button
    // does not repeat it. A continuous item is used while the button is held and stopped on the
    // first call without it.
    if (!it->ContinuousUseItem) {
        if (shotDown && !b.IsDriving && it->CanUseItem) b.UseEquipedItem(rightHand);
        it->StopUseItem();
        return;
    }
    if (shot && !b.IsDriving && it->CanUseItem)
        b.UseEquipedItem(rightHand);
    else
        it->StopUseItem();
}

}  // namespace

void KQCharacterBrain::UseRightHandItem(bool shot, bool shotDown) {
    useGenericItem(*this, HoldableItemInUseRightHand.get(), true, shot, shotDown);
}

// Unlike the right hand, the left one needs FiringMode before its item can be used.
void KQCharacterBrain::UseLeftHandItem(bool shot, bool shotDown) {
    KQHoldableItem* it = HoldableItemInUseLeftHand.get();
    if (!it || isWeaponOrMelee(it) || !FiringMode) return;
    world().log().info("Is Left Hand Holdable Item selected");
    useGenericItem(*this, it, false, shot, shotDown);
}

// Decides which item really acts, from what both hands hold. Without a left item only a right-hand
// request does anything; without a right-hand weapon each request uses the item of its own hand.
void KQCharacterBrain::UseEquipedItem(bool rightHand) {
    KQHoldableItem* right = HoldableItemInUseRightHand.get();
    KQHoldableItem* left = HoldableItemInUseLeftHand.get();
    if (!left) {
        if (rightHand && right) right->UseItem();
        return;
    }
    Weapon* rw = WeaponInUseRightHand.get();
    Weapon* lw = WeaponInUseLeftHand.get();
    if (!rw) {
        if (!rightHand) left->UseItem();
        else if (right) right->UseItem();
        return;
    }
    // A gun on the right with a non-weapon on the left uses both on one request, whichever hand
    // was asked for.
    if (!lw) {
        left->UseItem();
        rw->UseItem();
        return;
    }
    // Two guns share one rhythm: the right weapon's timer gates both hands. With Fire_Rate 0.2 and
    // the timer at 0.15 neither hand fires.
    if (rw->Fire_Rate > rw->CurrentFireRateToShoot) return;
    // UsedRightItem makes two guns take turns. While it is false only a right-hand request fires,
    // which sets it and zeroes the left timer; then only a left-hand request fires and clears it
    // again. A request out of turn does nothing.
    if (rightHand && !UsedRightItem) {
        rw->UseItem();
        lw->CurrentFireRateToShoot = 0.0f;
        UsedRightItem = true;
    } else if (!rightHand && UsedRightItem) {
        lw->UseItem();
        UsedRightItem = false;
    }
}

namespace {

// One body for both hands, reading the brain's shared state. The order matters: aiming is settled
// first, then the two-item rule overrides it, then the trigger is handled.
void useWeapon(KQCharacterBrain& b, bool rightHand, bool shot, bool shotDown, bool aim, bool aimDown) {
    engine::Ref<Weapon>& ref = rightHand ? b.WeaponInUseRightHand : b.WeaponInUseLeftHand;
    Weapon* w = ref.get();
    if (!w) {
        ref.reset();
        return;
    }
    // Leaving fire mode, rolling, dying, driving or reloading cancels aiming at once, so an aim
    // toggled earlier does not come back when the state ends.
    if (!b.FiringMode || b.IsRolling || b.IsDead || b.IsDriving || b.IsReloading) {
        b.IsAiming = false;
        return;
    }
    // Movement widens the shot error in proportion to the speed factor. With VelocityMultiplier 1,
    // Precision 2, a 0.02 s step and OnMovePrecision 1 the error grows by 1 * 2 * 0.02 / 8 = 0.005
    // per call. The floor on the divisor prevents division by zero when OnMovePrecision is 0.
    if (b.MovementAffectsWeaponAccuracy)
        w->ShotErrorProbability +=
            b.VelocityMultiplier * w->Precision * b.fixedDt() / std::max(b.OnMovePrecision * 8.0f, 1e-6f);
    const bool mobile = KQGameManager::IsMobileControls(b.world());
    if (!mobile) {
        // In toggle mode, aiming is dropped while the arms' weight is 0.4 or less. SwitchToItem
        // zeroes that weight, so changing weapon also ends a toggled aim. In the hold mode the
        // flag simply follows the input.
        if (b.AimMode == PressAimMode::OnePressToAim) {
            if (aimDown) b.IsAiming = !b.IsAiming;
            if (b.ArmsWeightIK <= 0.4f) b.IsAiming = false;
        } else {
            b.IsAiming = aim;
        }
    } else if (aimDown) {
        // Both hands toggle on the press (a held input would toggle every frame).
        b.IsAiming = !b.IsAiming;
    }
    // Runs after the input handling so that it wins over both modes: with an item in each hand
    // there is no aiming.
    if (b.HoldableItemInUseRightHand && b.HoldableItemInUseLeftHand) b.IsAiming = false;
    // The same 0.4 threshold holds back the trigger, so after a switch the weapon cannot fire
    // until the arms have been raised again.
    const bool weightOk = b.ArmsWeightIK > 0.4f;
    // Semi-automatic fire reacts to the press, not to the held trigger. It also needs a loaded
    // round and more than 0.09 on the weapon's timer, which limits how fast repeated presses
    // count.
    if (w->FireMode == WeaponFireMode::SemiAuto) {
        if (!shot || !weightOk) w->StopUseItem();
        if (shotDown && !b.IsRolling && !b.IsDriving && weightOk && w->BulletsAmounts > 0 &&
            w->CurrentFireRateToShoot > 0.09f)
            b.UseEquipedItem(rightHand);
        return;
    }
    // The other fire modes keep asking for a use while the trigger is held, and stop as soon as it
    // is released or the arms drop.
    if (shot && weightOk)
        b.UseEquipedItem(rightHand);
    else
        w->StopUseItem();
}

}  // namespace

void KQCharacterBrain::UseWeaponRightHand(bool shot, bool shotDown, bool aim, bool aimDown) {
    useWeapon(*this, true, shot, shotDown, aim, aimDown);
}

void KQCharacterBrain::UseWeaponLeftHand(bool shot, bool shotDown, bool aim, bool aimDown) {
    useWeapon(*this, false, shot, shotDown, aim, aimDown);
}

// Works on at most one weapon per call, the right one if present, and reports its state through
// IsMeleeAttacking, which locomotion reads to slow the character to a stop.
void KQCharacterBrain::UseMeleeWeapons(bool attackDown) {
    KQHoldableItem* r = HoldableItemInUseRightHand.get();
    KQHoldableItem* l = HoldableItemInUseLeftHand.get();
    if (!r && !l) {
        IsMeleeAttacking = false;
        return;
    }
    // Past this line every held item is a melee weapon and at least one hand is full, so the cast
    // below cannot give null.
    if ((r && !dynamic_cast<MeleeWeapon*>(r)) || (l && !dynamic_cast<MeleeWeapon*>(l))) return;
    MeleeWeapon* m = dynamic_cast<MeleeWeapon*>(r ? r : l);
    // Read before the trigger is set, so a swing started by this press shows up in a later call.
    IsMeleeAttacking = m->IsUsingItem;
    if (attackDown)
        if (engine::anim::Animator* a = anim.get()) a->setTrigger(m->AttackAnimatorParameter);
}

// Right hand only. Thrown is set before UseItem so that the item already carries the flag while
// its use runs.
void KQCharacterBrain::_ThrowCurrentThrowableItem() {
    auto* t = dynamic_cast<ThrowableItem*>(HoldableItemInUseRightHand.get());
    if (!t) return;
    t->Thrown = true;
    t->UseItem();
}

// A reload needs both room in the magazine and rounds in reserve: 12 of 30 with 0 in reserve does
// nothing. The hands are tested separately, so one press can start both reloads.
void KQCharacterBrain::_ReloadEquipedWeapons(bool reloadInput) {
    if (!reloadInput) return;
    const auto needs = [](const Weapon* w) { return w && w->BulletsAmounts < w->BulletsPerMagazine && w->TotalBullets > 0; };
    if (needs(WeaponInUseRightHand.get())) _ReloadWeaponRightHandWeapon();
    if (needs(WeaponInUseLeftHand.get())) _ReloadWeaponLeftHandWeapon();
}

// Starts the reload without moving any rounds: it raises the flag and the animator trigger. While
// IsReloading is set, useWeapon refuses to fire and SwitchToItem refuses to switch.
void KQCharacterBrain::_ReloadWeaponRightHandWeapon() {
    IsReloading = true;
    if (engine::anim::Animator* a = anim.get()) a->setTrigger(AnimatorParameters.ReloadRightWeapon);
}

void KQCharacterBrain::_ReloadWeaponLeftHandWeapon() {
    IsReloading = true;
    if (engine::anim::Animator* a = anim.get()) a->setTrigger(AnimatorParameters.ReloadLeftWeapon);
}

// Unlike the manual reload, this waits for a magazine to be completely empty. The IsReloading test
// keeps it from raising the trigger again on each call. If both are empty the right goes first,
// and the left can follow once the flag has been cleared.
void KQCharacterBrain::_AutoReload(bool) {
    const Weapon* r = WeaponInUseRightHand.get();
    const Weapon* l = WeaponInUseLeftHand.get();
    const auto emptyWithReserve = [](const Weapon* w) { return w && w->BulletsAmounts == 0 && w->TotalBullets > 0; };
    if (IsReloading) return;
    if (r && l && emptyWithReserve(r) && emptyWithReserve(l)) {
        _ReloadWeaponRightHandWeapon();
        return;
    }
    if (emptyWithReserve(r)) _ReloadWeaponRightHandWeapon();
    else if (emptyWithReserve(l)) _ReloadWeaponLeftHandWeapon();
}

void KQCharacterBrain::_DoPunch() {
    // An empty parameter name turns punching off.
    if (AnimatorParameters.Punch.empty()) return;
    if (engine::anim::Animator* a = anim.get()) a->setTrigger(AnimatorParameters.Punch);
}

void KQCharacterBrain::_AimScope() { IsAiming = !IsAiming; }

// Applies to a bolt-action weapon in the right hand while it is in use. Aiming is dropped before
// the bolt animation is triggered.
void KQCharacterBrain::PullWeaponBolt() {
    const Weapon* w = WeaponInUseRightHand.get();
    if (!w || w->FireMode != WeaponFireMode::BoltAction || !w->IsUsingItem) return;
    IsAiming = false;
    if (engine::anim::Animator* a = anim.get()) a->setTrigger(AnimatorParameters.PullWeaponSlider);
}

// ---- Switching.

void KQCharacterBrain::SwitchToNextItem(bool rightHand) { SwitchItens(SwitchDirection::Forward, rightHand); }
void KQCharacterBrain::SwitchToPreviousItem(bool rightHand) { SwitchItens(SwitchDirection::Backward, rightHand); }

// Changes the inventory first, then copies its result into the brain, then brings the other hand
// in line. The nested calls are virtual, so on a KQCharacterController they go through its
// override.
void KQCharacterBrain::SwitchToItem(std::int32_t id, bool rightHand) {
    KQInventory* inv = Inventory.get();
    if (!inv) return;
    // Cleared before the checks below, so even a refused switch ends aiming.
    IsAiming = UsedItem = false;
    if (KQPauseGame::IsPaused(world()) || IsReloading || IsDead || IsDriving || IsRagdolled) return;
    // oldDualItem is the right-hand partner brought in by an earlier left-hand switch. The pair is
    // broken up before the new item is selected: the left hand is emptied and the partner hidden.
    if (KQHoldableItem* dual = oldDualItem.get()) {
        inv->SwitchToItem(-1, false);
        dual->gameObject().setActive(false);
        oldDualItem.reset();
    }
    inv->SwitchToItem(id, rightHand);
    // Brain fields mirror the inventory. The casts leave the weapon and melee references null when
    // the held item is of another kind, which is how the use methods tell items apart.
    const auto copy = [&] {
        CurrentItemIDRightHand = inv->CurrentItemIDRightHand;
        CurrentItemIDLeftHand = inv->CurrentItemIDLeftHand;
        HoldableItemInUseRightHand = inv->rightItem();
        HoldableItemInUseLeftHand = inv->leftItem();
        WeaponInUseRightHand = dynamic_cast<Weapon*>(inv->rightItem());
        WeaponInUseLeftHand = dynamic_cast<Weapon*>(inv->leftItem());
        MeleeWeaponInUseRightHand = dynamic_cast<MeleeWeapon*>(inv->rightItem());
        MeleeWeaponInUseLeftHand = dynamic_cast<MeleeWeapon*>(inv->leftItem());
        IsItemEquiped = inv->IsItemSelected;
        IsDualWielding = inv->IsDualWielding;
    };
    copy();
    KQHoldableItem* now = rightHand ? inv->rightItem() : inv->leftItem();
    // An item that forces dual wielding pulls its partner into the other hand through a nested
    // switch. The recursion ends when the partner does not force a pair of its own.
    KQHoldableItem* pair = now && now->ForceDualWielding ? now->DualItemToWielding.get() : nullptr;
    if (!rightHand && pair) {
        SwitchToItem(pair->ItemSwitchID, true);
        // Must be assigned after the nested call. If it were set earlier, that call would take it
        // for the previous pair, empty the left hand and hide the partner.
        oldDualItem = pair;
    } else if (rightHand && id == -1 && inv->CurrentItemIDLeftHand != -1) {
        // Emptying the right hand also empties the left, so a character with ids 3 and 5 ends with
        // both at -1.
        SwitchToItem(-1, false);
    } else if (rightHand && pair) {
        SwitchToItem(pair->ItemSwitchID, false);
    }
    copy();
    // Going empty-handed skips this block: no switch animation starts and the arms' weight is left
    // alone. Otherwise the zeroed ArmsWeightIK blocks firing until it has risen past 0.4.
    if (HoldableItemInUseRightHand || HoldableItemInUseLeftHand) {
        IsWeaponSwitching = true;
        WeaponSwitchingCurrentTime = 0.0f;
        PlayWeaponSwitchAnimation();
        ArmsWeightIK = 0.0f;
        if (CurrentItemIDRightHand != -1) BothArmsLayerWeight = 0.0f;
    }
}

// Cycling is also refused while DisableAllMove is set, which a direct SwitchToItem does not check.
// The starting id comes from the inventory, not from the brain's copy of it.
void KQCharacterBrain::SwitchItens(SwitchDirection direction, bool rightHand) {
    KQInventory* inv = Inventory.get();
    if (!inv || KQPauseGame::IsPaused(world()) || IsReloading || IsDead || IsDriving || IsRagdolled || DisableAllMove)
        return;
    const std::int32_t from = rightHand ? inv->CurrentItemIDRightHand : inv->CurrentItemIDLeftHand;
    SwitchToItem(inv->GetNextUnlockedID(from, direction), rightHand);
}

// The right-hand item alone picks the animation, so a switch that leaves only a left-hand item
// plays none. Every origin other than Back uses the hips state.
void KQCharacterBrain::PlayWeaponSwitchAnimation() {
    const KQHoldableItem* it = HoldableItemInUseRightHand.get();
    engine::anim::Animator* a = anim.get();
    if (!it || !a) return;
    a->play(it->PushItemFrom == ItemSwitchPosition::Back ? "Weapon Switch Back" : "Weapon Switch Hips",
            AnimatorParameters._SwitchWeaponLayerIndex, 0.0f);
}

// ---- Hand IK.

namespace {

engine::Transform* tr(const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* g = r.get();
    return g ? &g->transform() : nullptr;
}

}  // namespace

// Snaps each hand to its target in one call. A hand missing either transform is skipped without
// affecting the other.
void KQCharacterBrain::DoHandPositioningNoSmoothing() {
    for (auto [pos, target] : {std::pair{tr(IKPositionRightHand), tr(RightHandIKPositionTarget)},
                               std::pair{tr(IKPositionLeftHand), tr(LeftHandIKPositionTarget)}})
        if (pos && target) pos->setPositionAndRotation(target->position(), target->rotation());
}

namespace {

// Moves the smoothed hand part of the way to its target. With speed 10 and a 0.02 s frame t is
// 0.2, so a fifth of the remaining gap is closed; the clamp stops a long frame from overshooting.
void smoothHand(KQCharacterBrain& b, engine::Transform* pos, engine::Transform* target, KQHoldableItem* own,
                KQHoldableItem* other, float speed) {
    if (!pos) return;
    // An empty hand supports the item in the other one by following that item's
    // OppositeHandPosition. The null test on target comes afterwards because this step may supply
    // a target that was missing.
    if (!own && other)
        if (engine::GameObject* o = other->OppositeHandPosition.get()) target = &o->transform();
    if (!target) return;
    const float t = engine::math::clamp01(speed * b.dt());
    pos->setPositionAndRotation(engine::vec::lerp(pos->position(), target->position(), t),
                                engine::quat::slerp(pos->rotation(), target->rotation(), t));
}

}  // namespace

void KQCharacterBrain::SmoothRightHandPosition(float speed) {
    smoothHand(*this, tr(IKPositionRightHand), tr(RightHandIKPositionTarget), HoldableItemInUseRightHand.get(),
               HoldableItemInUseLeftHand.get(), speed);
}

void KQCharacterBrain::SmoothLeftHandPosition(float speed) {
    smoothHand(*this, tr(IKPositionLeftHand), tr(LeftHandIKPositionTarget), HoldableItemInUseLeftHand.get(),
               HoldableItemInUseRightHand.get(), speed);
}

// Moves the target, not the hand. The IK position reaches it through the smoothing or snapping
// methods above.
void KQCharacterBrain::SetRightHandIKPosition(glm::vec3 p, glm::quat q) {
    if (engine::Transform* t = tr(RightHandIKPositionTarget)) t->setPositionAndRotation(p, q);
}
void KQCharacterBrain::SetLeftHandIKPosition(glm::vec3 p, glm::quat q) {
    if (engine::Transform* t = tr(LeftHandIKPositionTarget)) t->setPositionAndRotation(p, q);
}
// The parent is changed before the world pose is written, so the target ends exactly on the given
// transform whatever the reparenting did to it.
void KQCharacterBrain::SetRightHandWieldingPositionAndSpace(engine::Transform& target, engine::Transform* parent) {
    if (engine::Transform* t = tr(RightHandIKPositionTarget)) {
        t->setParent(parent);
        t->setPositionAndRotation(target.position(), target.rotation());
    }
}
void KQCharacterBrain::SetLeftHandWieldingPositionAndSpace(engine::Transform& target, engine::Transform* parent) {
    if (engine::Transform* t = tr(LeftHandIKPositionTarget)) {
        t->setParent(parent);
        t->setPositionAndRotation(target.position(), target.rotation());
    }
}

// A weight of zero returns without touching the animator. The elbow hint sits half a unit to the
// pivot's right, 0.3 behind and 0.3 below it, which bends the arm outwards and down; the left hand
// mirrors it.
void KQCharacterBrain::RightHandToRespectiveIKPosition(float w, float elbow) {
    engine::anim::Animator* a = anim.get();
    engine::Transform* p = tr(IKPositionRightHand);
    if (w == 0.0f || !a || !p) return;
    KQInverseKinematicExtension::SetRightHandOn(*a, p, w);
    if (elbow != 0.0f)
        if (engine::Transform* pivot = tr(PivotItemRotation)) {
            a->setIKHintPositionWeight(AvatarIKHint::RightElbow, elbow);
            a->setIKHintPosition(AvatarIKHint::RightElbow,
                                 pivot->position() + pivot->right() * 0.5f - pivot->forward() * 0.3f - pivot->up() * 0.3f);
        }
}

void KQCharacterBrain::LeftHandToRespectiveIKPosition(float w, float elbow) {
    engine::anim::Animator* a = anim.get();
    engine::Transform* p = tr(IKPositionLeftHand);
    if (w == 0.0f || !a || !p) return;
    KQInverseKinematicExtension::SetLeftHandOn(*a, p, w);
    if (elbow != 0.0f)
        if (engine::Transform* pivot = tr(PivotItemRotation)) {
            a->setIKHintPositionWeight(AvatarIKHint::LeftElbow, elbow);
            a->setIKHintPosition(AvatarIKHint::LeftElbow,
                                 pivot->position() - pivot->right() * 0.5f - pivot->forward() * 0.3f - pivot->up() * 0.3f);
        }
}

void KQCharacterBrain::LookAtIK(glm::vec3 position, float w, float body, float head) {
    if (engine::anim::Animator* a = anim.get()) KQInverseKinematicExtension::NormalLookAt(*a, position, head, body, w);
}

void KQCharacterBrain::SpineLookAt(glm::vec3 position, float globalWeight, float worldUpWeight, float inclination,
                                   float smoothTime) {
    engine::Transform* spine = tr(HumanoidSpine);
    if (!spine) return;
    // The look target is smoothed instead of the bone, so a jump in position reaches the spine
    // gradually. The smoothed point is kept between calls.
    TargetSpineLookAtPosition += (position - TargetSpineLookAtPosition) * engine::math::clamp01(dt() * smoothTime);
    // The helper is created on first use and then reused. It turns towards the target so that the
    // spine can be blended towards its rotation.
    if (!SpineLookATTransform) {
        engine::Transform& h = CreateEmptyTransform("SpineIKDirection", spine->position(), spine->rotation(),
                                                    spine->parent(), true);
        SpineLookATTransform = &h.gameObject();
    }
    engine::Transform* helper = tr(SpineLookATTransform);
    // Inclination leans the up axis sideways, scaled by the overall weight; worldUpWeight then
    // pulls it back towards upright, and at 1 it cancels the lean.
    const glm::vec3 spineUp = engine::vec::normalized(spine->up() + spine->right() * inclination * globalWeight);
    const glm::vec3 up = engine::vec::normalized(engine::vec::lerp(spineUp, {0, 1, 0}, engine::math::clamp01(worldUpWeight)));
    helper->setPosition(spine->position());
    helper->lookAt(TargetSpineLookAtPosition, up);
    // Blends from the rest pose under the current parent, not from the spine's present rotation,
    // so repeated calls do not add up. Weight 0 gives the rest pose and 1 the full look rotation.
    spine->setRotation(engine::quat::slerp(spine->parent() ? spine->parent()->rotation() * OriginalSpineRotation
                                                           : OriginalSpineRotation,
                                           helper->rotation(), engine::math::clamp01(globalWeight)));
}

}  // namespace game::character
