/*
 * Poses the rider by easing rig targets toward authored pose nodes chosen from speed, ground
 * contact, reversing and the selected trick. Each frame update first fills one set of smoothed
 * values, straight from the controller on the owner or from BikeSync elsewhere, and the pose steps
 * then read only that set, so both kinds of peer share the same posing code. updateLean must come
 * before the hip, spine and knee steps, since it refreshes the offsets used by the first two.
 * Trick buttons go through ApplyTrick, which toggles the selection and hands the index to BikeSync
 * for the other peers.
 */
#include "game/bike/BikerAnimationController.h"

#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/BikeSync.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/cars/AIVehicleController.h"

namespace game::bike {

namespace math = engine::math;
namespace quat = engine::quat;
using engine::Vec3;

namespace {

// Null stands for a node that is not set, so callers can treat each rig part as optional.
engine::Transform* tf(const RiderPoseTargets::Node& n) {
    engine::GameObject* go = n.get();
    return go ? &go->transform() : nullptr;
}

}  // namespace

// Null means no trick, either because the index is -1 or because it lies outside the list. The
// pointer goes into the tricks vector, so don't keep it across AddNewTrick, whose push_back may
// move the elements.
const BikerAnimationController::Trick* BikerAnimationController::selectedTrick() const {
    if (selectedTrick_ < 0 || selectedTrick_ >= static_cast<int>(tricks.size())) return nullptr;
    return &tricks[static_cast<std::size_t>(selectedTrick_)];
}

// Riders of different bikes can listen to the same trick buttons. Requiring ownership and an
// enabled input provider makes a click act only on the bike being ridden here.
bool BikerAnimationController::ridden() const {
    const MototrixControllerPro* b = bikeController.get();
    if (!b || !b->isSpawned() || !b->isOwner()) return false;
    const auto* provider = b->getComponent<BikeInputProvider>();
    return provider && provider->isActiveAndEnabled();
}

float BikerAnimationController::maxLean() const {
    const MototrixControllerPro* b = bikeController.get();
    const float m = b ? b->bikeSettings.maxLeanAngle : 0.0f;
    // The result is used as a divisor, so a missing controller, a non-finite limit or one near
    // zero falls back to 1 instead of spreading infinities or NaN into the pose.
    return std::isfinite(m) && std::abs(m) > 1e-4f ? m : 1.0f;
}

void BikerAnimationController::start() {
    // Rest positions must be taken before the first update moves these nodes. The knee and step
    // code computes its goals from them, so a shift never adds up over the frames.
    if (engine::Transform* t = tf(leftLegHint_rig)) leftHintRest_ = t->localPosition();
    if (engine::Transform* t = tf(rightLegHint_rig)) rightHintRest_ = t->localPosition();
    // Places the rig directly in the idle pose, so the rider doesn't visibly slide into it during
    // the first frames. Local values are copied, which matches only if the rig target and the pose
    // node have equivalent parents.
    if (engine::Transform *rig = tf(hipTarget_rig), *pose = tf(hipIdleTarget); rig && pose)
        rig->setLocalPositionAndRotation(pose->localPosition(), pose->localRotation());
    if (engine::Transform* pose = tf(spineIdleTarget)) {
        for (const Node* n : {&spineRootTarget_rig, &spineTipTarget_rig})
            if (engine::Transform* rig = tf(*n)) rig->setLocalRotation(pose->localRotation());
    }
    if (engine::Transform *rig = tf(rightLegTarget_rig), *pose = tf(rightlegIdleTarget); rig && pose)
        rig->setLocalPosition(pose->localPosition());
    if (engine::Transform *rig = tf(leftLegTarget_rig), *pose = tf(leftlegIdleTarget); rig && pose)
        rig->setLocalPosition(pose->localPosition());
    if (engine::Transform* t = tf(leftlegReverseTarget)) leftReverseRest_ = t->localPosition();
    if (engine::Transform* t = tf(rightlegReverseTarget)) rightReverseRest_ = t->localPosition();
    MototrixControllerPro* b = bikeController.get();
    if (b) bikeSync = b->getComponent<BikeSync>();
    // An AI-ridden bike has no trick buttons (it still follows its BikeSync).
    if (b && b->getComponent<cars::AIVehicleController>()) return;
    // Buttons from the game manager replace those set on the component; without a manager the
    // component's own stay in use.
    if (auto* gm = world::GameManager_Tevro::Instance(world())) trickButtons = gm->trickButtons;
    const engine::Ref<engine::ui::Button> buttons[6] = {trickButtons.Trick1_Button, trickButtons.Trick2_Button,
                                                         trickButtons.Trick3_Button, trickButtons.Trick4_Button,
                                                         trickButtons.Trick5_Button, trickButtons.Trick6_Button};
    // The listeners capture a Ref, not this, so a click that arrives after the rider is gone finds
    // null and does nothing.
    const engine::Ref<BikerAnimationController> self(this);
    for (int i = 0; i < 6; ++i)
        if (engine::ui::Button* button = buttons[i].get())
            listeners_.push_back({buttons[i], button->onClick.addListener([self, i] {
                                      if (BikerAnimationController* c = self.get()) c->onTrickButton(i);
                                  })});
    world().log().info("[" + gameObject().name() + "] trick list size = " + std::to_string(tricks.size()));
}

void BikerAnimationController::onTrickButton(int n) {
    if (ridden()) ApplyTrick(n);
}

int BikerAnimationController::buttonListenerCount() const {
    int n = 0;
    // Counts only listeners whose button still exists, so the result can be smaller than the
    // number registered in start.
    for (const Listener& l : listeners_) n += l.button.get() ? 1 : 0;
    return n;
}

// The buttons can outlive this rider, so each listener is taken off by its stored id. Clearing the
// list makes a second call harmless.
void BikerAnimationController::removeButtonListeners() {
    for (const Listener& l : listeners_)
        if (engine::ui::Button* b = l.button.get()) b->onClick.removeListener(l.id);
    listeners_.clear();
}

void BikerAnimationController::onDestroy() { removeButtonListeners(); }

// Works as a toggle: with no trick selected, ApplyTrick(2) selects trick 2 and syncs index 2, and
// a second ApplyTrick(2) deselects it and syncs -1. Choosing another trick switches directly. An
// index outside the list changes nothing, so a button without a matching trick has no effect.
void BikerAnimationController::ApplyTrick(int n) {
    if (n < 0 || n >= static_cast<int>(tricks.size())) return;
    int index = n;
    if (selectedTrick_ == n) {
        selectedTrick_ = -1;
        isTrickActive = false;
        index = -1;
    } else {
        selectedTrick_ = n;
        isTrickActive = true;
    }
    if (BikeSync* s = bikeSync.get()) s->UpdateSyncedTrickIndex(index);
}

void BikerAnimationController::AddNewTrick() {
    engine::Transform* parent = tf(TrickParentTransform);
    if (AddTrickName.empty() || !parent) {
        world().log().warning("Please enter a name for the new trick and select a parent transform.");
        return;
    }
    engine::World& w = world();
    engine::GameObject& root = w.createObject(AddTrickName, parent);
    // The six targets hang below this root, so moving the root moves the whole trick pose.
    root.transform().setLocalPosition(Vec3(0.0f));
    Trick t;
    t.trickName = AddTrickName;
    struct Part {
        const char* name;
        Node Trick::*member;
    };
    // Pairs each child's name with the Trick member that will refer to it, so a new body part
    // needs one more entry here and a matching field in the type registration.
    for (const Part& p : {Part{"hipTarget", &Trick::hipTarget}, Part{"spineTarget", &Trick::spineTarget},
                          Part{"leftLegTarget", &Trick::leftLegTarget}, Part{"rightLegTarget", &Trick::rightLegTarget},
                          Part{"leftHandTarget", &Trick::leftHandTarget},
                          Part{"rightHandTarget", &Trick::rightHandTarget}})
        t.*p.member = &w.createObject(p.name, &root.transform());
    // The trick joins the list only once all its targets exist, and it takes the next free index
    // at the end, so existing indexes keep their meaning.
    tricks.push_back(std::move(t));
}

// The owner has exact values each frame, so raw and smoothed fields are set alike with no easing.
// The controller is dereferenced unchecked; update has already returned if it is missing.
void BikerAnimationController::readOwnerInputs() {
    const MototrixControllerPro& b = *bikeController.get();
    syncedAccelerate = smoothedAccelerate = b.bikeInput.Accelerate;
    syncedWheelie = smoothedWheelie = b.bikeInput.Wheelie;
    syncedCurrentSteerInput = b.CurrentSteerInput();
    smoothedCurrentSteerInput = static_cast<float>(syncedCurrentSteerInput);
    currentLeanAngle = smoothedCurrentLeanAngle = b.currentLeanAngle();
    const Vec3 v = b.localBikeVelocity();
    const float len = glm::length(v);
    // Speed is the full length of the local velocity with the sign of its forward part: (0, 0, -3)
    // gives -3, which reversing() relies on. The magnitude below stays positive.
    currentSpeed = smoothedCurrentSpeed = v.z < 0.0f ? -len : len;
    smoothedLocalVelocityMagnitude = len;
    smoothedWheelieAngle = b.wheelieAngle();
    smoothedBikeIsGrounded = b.bikeIsGrounded;
    smoothedIsDoingBurnout = b.isDoingBurnout();
}

void BikerAnimationController::followSync(float dt) {
    const BikeSync& s = *bikeSync.get();
    syncedAccelerate = s.GetSyncedInputAccelerate();
    syncedWheelie = s.GetSyncedInputWheelie();
    syncedCurrentSteerInput = s.GetSyncedCurrentSteerInput();
    currentSpeed = s.GetSyncedCurrentSpeed();
    currentLeanAngle = s.GetSyncedCurrentLeanAngle();
    // Closes a share of the gap each frame: at 60 frames a second t is about 0.17, and from a
    // frame time of 0.1 s on the clamp makes the value land on the goal instead of overshooting.
    const float t = math::clamp01(10.0f * dt);
    auto toward = [t](float& v, float goal) {
        // A NaN taken in once would stay in the eased value for good, so non-finite goals are
        // skipped and the last good value holds.
        if (std::isfinite(goal)) v += (goal - v) * t;
    };
    toward(smoothedAccelerate, syncedAccelerate);
    toward(smoothedWheelie, syncedWheelie);
    toward(smoothedCurrentSteerInput, static_cast<float>(syncedCurrentSteerInput));
    toward(smoothedCurrentSpeed, currentSpeed);
    toward(smoothedCurrentLeanAngle, currentLeanAngle);
    toward(smoothedLocalVelocityMagnitude, s.GetSyncedLocalVelocityMagnitude());
    toward(smoothedWheelieAngle, s.GetSyncedWheelieAngle());
    smoothedBikeIsGrounded = s.GetSyncedBikeIsGrounded();
    smoothedIsDoingBurnout = s.GetSyncedIsDoingBurnout();
    const int index = s.GetSyncedSelectedTrickIndex();
    // Only -1 clears the trick. Another index outside this peer's list, for instance when its list
    // is shorter, leaves the present selection alone.
    if (index == -1) {
        selectedTrick_ = -1;
        isTrickActive = false;
    } else if (index >= 0 && index < static_cast<int>(tricks.size())) {
        selectedTrick_ = index;
        isTrickActive = true;
    }
}

// Without a usable source the smoothed values keep their last state and the warning is logged
// once. The reverse-step targets are moved last, so the legs ease toward the positions placed in
// the previous frame.
void BikerAnimationController::update() {
    if (!bikeController) return;
    dt_ = world().time().deltaTime;
    if (isSpawned() && isOwner()) {
        readOwnerInputs();
    } else if (bikeSync) {
        followSync(dt_);
    } else if (!warnedNoSync_) {
        warnedNoSync_ = true;
        world().log().warning("[" + gameObject().name() + "] BikeSync is null - animation sync may be affected");
    }
    updateLean(dt_);
    updateHip(dt_);
    updateSpine();
    updateLegs();
    updateHands();
    updateKnees(dt_);
    updateReverseSteps();
}

void BikerAnimationController::updateLean(float dt) {
    // Fades the hip's roll in while there is steering input and out again without it, so a bike
    // that merely leans does not twist the hip at once.
    leanLerp += ((smoothedCurrentSteerInput != 0.0f ? 1.0f : 0.0f) - leanLerp) * math::clamp01(dt * leanSpeed);
    const float r = smoothedCurrentLeanAngle / maxLean();
    // The hip shifts sideways against the sign of the lean and drops for either direction. With a
    // lean of 20, a limit of 40 and maxHipPosOffset 0.1, r is 0.5 and the offset is (-0.05,
    // -0.025, 0).
    leanPosOffsetForHip = Vec3(-r * maxHipPosOffset, -std::abs(0.5f * r * maxHipPosOffset), 0.0f);
    leanRotOffsetForHip = Vec3(0.0f, 0.0f, r * maxHipRotOffset * leanLerp);
    leanRotOffsetForSpine = Vec3(0.0f, 0.0f, r * maxSpineRotOffset);
}

bool BikerAnimationController::reversing() const {
    // The margin of 0.5 m/s keeps a bike rocking around standstill from flipping into the reverse
    // pose, and a burnout never counts as reversing.
    return smoothedCurrentSpeed < -0.5f && !smoothedIsDoingBurnout;
}

// A speed equal to a threshold already takes the faster pose. Below the normal threshold the
// result is reverse or idle, and it may be null if that node is unset, so callers must check it or
// pass it through ease.
engine::GameObject* BikerAnimationController::speedPose(const Node& idle, const Node& normal, const Node& high,
                                                         const Node& reverse) const {
    const float s = smoothedCurrentSpeed;
    if (s >= normalSpeedThreshold) return s < highSpeedThreshold ? normal.get() : high.get();
    return reversing() && useReverseLegAnimation ? reverse.get() : idle.get();
}

void BikerAnimationController::TransitionToTarget(engine::Transform& target, const engine::Transform& desired,
                                                  Vec3 positionOffset, Vec3 rotationOffset) {
    // The clamp stops a long frame from overshooting the pose. With transitionSpeed 5 and a frame
    // of 0.02 s, t is 0.1, so a tenth of the remaining gap closes each frame.
    const float t = math::clamp01(dt_ * transitionSpeed);
    // Easing happens in world space, so rig and pose may have different parents. The position
    // offset is given in the pose's own frame, and the rotation offset is multiplied on the right
    // to turn about the pose's own axes.
    target.setPosition(glm::mix(target.position(), desired.transformPoint(positionOffset), t));
    target.setRotation(quat::slerp(target.rotation(), desired.rotation() * quat::euler(rotationOffset), t));
}

void BikerAnimationController::ease(const Node& rig, const Node& pose, Vec3 p, Vec3 e) {
    engine::Transform *r = tf(rig), *d = tf(pose);
    // If either node is missing, the rig part simply keeps its present pose.
    if (r && d) TransitionToTarget(*r, *d, p, e);
}

// The cases are tried in order of priority: airborne, accelerating, trick, then the plain speed
// pose. The airborne case returns first, so a selected trick does not move the hip here while the
// bike is off the ground.
void BikerAnimationController::updateHip(float dt) {
    const Trick* trick = selectedTrick();
    const bool riding = !isTrickActive && smoothedAccelerate > 0.1f && smoothedLocalVelocityMagnitude > 1.0f &&
                        smoothedWheelieAngle < 40.0f;
    if (!smoothedBikeIsGrounded) {
        ease(hipTarget_rig, hipInAirTarget, leanPosOffsetForHip, leanRotOffsetForHip);
        return;
    }
    if (riding) {
        engine::Transform* rig = tf(hipTarget_rig);
        engine::GameObject* pose =
            speedPose(hipIdleTarget, hipNormalSpeedTarget, hipHighSpeedTarget, hipReverseTarget);
        if (!rig || !pose) return;
        const bool wheelie = smoothedWheelie > 0.1f;
        Vec3 offset = leanPosOffsetForHip;
        // During wheelie input the hip aims 0.2 further back along the pose's own Z axis and eases
        // twice as fast, which is why this branch does not use TransitionToTarget.
        if (wheelie) offset.z -= 0.2f;
        const float t = math::clamp01((wheelie ? 2.0f : 1.0f) * transitionSpeed * dt);
        const engine::Transform& d = pose->transform();
        rig->setPosition(glm::mix(rig->position(), d.transformPoint(offset), t));
        rig->setRotation(quat::slerp(rig->rotation(), d.rotation() * quat::euler(leanRotOffsetForHip), t));
        return;
    }
    if (trickPoseShown() && trick) {
        ease(hipTarget_rig, trick->hipTarget, leanPosOffsetForHip, leanRotOffsetForHip);
        return;
    }
    engine::GameObject* pose = speedPose(hipIdleTarget, hipNormalSpeedTarget, hipHighSpeedTarget, hipReverseTarget);
    ease(hipTarget_rig, pose, leanPosOffsetForHip, leanRotOffsetForHip);
}

void BikerAnimationController::updateSpine() {
    const Trick* trick = selectedTrick();
    // speedPose returns a raw pointer while a trick holds a Node, so the explicit Node gives both
    // branches one type. Root and tip ease to the same pose; only the tip gets the extra pitch.
    const Node pose = trickPoseShown() && trick
                          ? trick->spineTarget
                          : Node(speedPose(spineIdleTarget, spineNormalSpeedTarget, spineHighSpeedTarget,
                                           spineReverseTarget));
    ease(spineRootTarget_rig, pose, Vec3(0.0f), leanRotOffsetForSpine);
    ease(spineTipTarget_rig, pose, Vec3(0.0f), leanRotOffsetForSpine + Vec3(spineTipOffset, 0.0f, 0.0f));
}

void BikerAnimationController::updateLegs() {
    const Trick* trick = selectedTrick();
    if (trickPoseShown() && trick) {
        ease(rightLegTarget_rig, trick->rightLegTarget);
        ease(leftLegTarget_rig, trick->leftLegTarget);
        return;
    }
    // Slow and grounded legs use the idle or reverse pose. An airborne bike fails the test at any
    // speed and falls through to the in-motion pose, as does a fast one.
    if (smoothedBikeIsGrounded && smoothedCurrentSpeed < normalSpeedThreshold) {
        const bool back = reversing() && useReverseLegAnimation;
        ease(rightLegTarget_rig, back ? rightlegReverseTarget : rightlegIdleTarget);
        ease(leftLegTarget_rig, back ? leftlegReverseTarget : leftlegIdleTarget);
        return;
    }
    ease(rightLegTarget_rig, rightlegInMotionTarget);
    ease(leftLegTarget_rig, leftlegInMotionTarget);
}

void BikerAnimationController::updateHands() {
    const Trick* trick = selectedTrick();
    if (trickPoseShown() && trick) {
        ease(rightHandTarget_rig, trick->rightHandTarget);
        ease(leftHandTarget_rig, trick->leftHandTarget);
        return;
    }
    // One goal, then the easing: snapping near the normal grip flipped the hands between the two
    // grips every other frame while reversing.
    const bool back = reversing();
    ease(rightHandTarget_rig, back ? rightHandReverseTarget : rightHandTarget);
    ease(leftHandTarget_rig, back ? leftHandReverseTarget : leftHandTarget);
}

void BikerAnimationController::updateKnees(float dt) {
    if (trickPoseShown()) return;
    const float q = std::abs(smoothedCurrentLeanAngle / maxLean());
    // The shift grows with the square of the lean up to the limit and linearly beyond: q 0.5 gives
    // a quarter of maxKneeOffset, q 1 all of it and q 2 twice as much. Small leans therefore
    // hardly move the knees.
    const float shift = maxKneeOffset * q * std::min(q, 1.0f);
    const float t = math::clamp01(dt * leanSpeed);
    if (engine::Transform* l = tf(leftLegHint_rig)) {
        // q has no sign, so the two hints move in opposite X directions by the same amount
        // whichever way the bike leans.
        const Vec3 goal = leftHintRest_ - Vec3(shift, 0.0f, 0.0f);
        l->setLocalPosition(glm::mix(l->localPosition(), goal, t));
    }
    if (engine::Transform* r = tf(rightLegHint_rig)) {
        const Vec3 goal = rightHintRest_ + Vec3(shift, 0.0f, 0.0f);
        r->setLocalPosition(glm::mix(r->localPosition(), goal, t));
    }
}

void BikerAnimationController::updateReverseSteps() {
    if (trickPoseShown()) return;
    // The phase follows world time and runs even when the bike is not reversing, so the targets
    // are already stepping when the legs start to ease toward them.
    const float theta = world().time().time * reverseStepSpeed;
    auto place = [this](const Node& n, Vec3 rest, float a) {
        if (engine::Transform* t = tf(n))
            t->setLocalPosition(rest + Vec3(0.0f, reverseStepHeight * math::clamp01(std::sin(a)),
                                            reverseStepDistance * std::cos(a)));
    };
    place(leftlegReverseTarget, leftReverseRest_, theta);
    // Half a turn of phase makes the feet alternate: one is raised while the other is down.
    place(rightlegReverseTarget, rightReverseRest_, theta + std::numbers::pi_v<float>);
}

void registerBikerAnimationControllerTypes(engine::TypeRegistry& reg) {
    using C = BikerAnimationController;
    using T = C::Trick;
    // Describes the element type of the tricks list, which the component registers as a field
    // further down.
    reg.record<T>("BikerAnimationController.Trick")
        .field("trickName", &T::trickName)
        .field("hipTarget", &T::hipTarget)
        .field("spineTarget", &T::spineTarget)
        .field("leftLegTarget", &T::leftLegTarget)
        .field("rightLegTarget", &T::rightLegTarget)
        .field("leftHandTarget", &T::leftHandTarget)
        .field("rightHandTarget", &T::rightHandTarget);
    auto b = reg.add<C>("BikerAnimationController", "Rodaflex_Pro.BikerAnimationController");
    b.field("bikeController", &C::bikeController)
        .field("maxHipPosOffset", &C::maxHipPosOffset, {.unit = "m"})
        .field("maxHipRotOffset", &C::maxHipRotOffset, {.unit = "°"})
        .field("maxSpineRotOffset", &C::maxSpineRotOffset, {.unit = "°"})
        .field("maxKneeOffset", &C::maxKneeOffset, {.unit = "m"})
        .field("spineTipOffset", &C::spineTipOffset, {.unit = "°"})
        .field("normalSpeedThreshold", &C::normalSpeedThreshold, {.unit = "m/s"})
        .field("highSpeedThreshold", &C::highSpeedThreshold, {.unit = "m/s"})
        .field("leanSpeed", &C::leanSpeed)
        .field("transitionSpeed", &C::transitionSpeed)
        .field("useReverseLegAnimation", &C::useReverseLegAnimation)
        .field("reverseStepHeight", &C::reverseStepHeight, {.unit = "m"})
        .field("reverseStepDistance", &C::reverseStepDistance, {.unit = "m"})
        .field("reverseStepSpeed", &C::reverseStepSpeed, {.unit = "rad/s"})
        .field("hipTarget_rig", &C::hipTarget_rig)
        .field("spineRootTarget_rig", &C::spineRootTarget_rig)
        .field("spineTipTarget_rig", &C::spineTipTarget_rig)
        .field("rightLegTarget_rig", &C::rightLegTarget_rig)
        .field("rightLegHint_rig", &C::rightLegHint_rig)
        .field("leftLegTarget_rig", &C::leftLegTarget_rig)
        .field("leftLegHint_rig", &C::leftLegHint_rig)
        .field("rightHandTarget_rig", &C::rightHandTarget_rig)
        .field("leftHandTarget_rig", &C::leftHandTarget_rig)
        .field("headLookAtTarget_rig", &C::headLookAtTarget_rig)
        .field("tricks", &C::tricks)
        .field("trickButtons", &C::trickButtons)
        .field("AddTrickName", &C::AddTrickName)
        .field("TrickParentTransform", &C::TrickParentTransform);
    addPoseTargetFields<C>(b);
    b.method("ApplyTrick0", &C::ApplyTrick0)
        .method("ApplyTrick1", &C::ApplyTrick1)
        .method("ApplyTrick2", &C::ApplyTrick2)
        .method("ApplyTrick3", &C::ApplyTrick3)
        .method("ApplyTrick4", &C::ApplyTrick4)
        .method("ApplyTrick5", &C::ApplyTrick5)
        .method("AddNewTrick", &C::AddNewTrick);
}

}  // namespace game::bike
