/*
 * Switches a humanoid between animation and ragdoll physics through a state machine stepped in
 * update. Fall sets Ragdolled; once the hips rest, a timer sets WaitStablePosition, which stores
 * the bone pose, starts the get-up clip and moves on to BlendToAnim. From there lateUpdate fades
 * the stored pose out and returns to Animated. The steps share State, the hips handles and the
 * stored bone poses, so the delayed set-up must have run before a fall can take effect.
 */
#include "game/character/AdvancedRagdollController.h"

#include "game/character/DamageableBody.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/character/KQCharacterBrain.h"
#include "physics/Physics.h"

namespace game::character {

using engine::anim::HumanBone;

namespace {

constexpr int kBoneLayer = 15;

uint32_t groundMask(engine::World& w) { return physics::layerMask(w, {"Default", "Terrain", "Walls"}); }

}  // namespace

// The call is found by its registered name. Until it has run there is no hips body, so the state
// step puts State back to Animated.
void AdvancedRagdollController::start() { invoke("StartAdvancedRagdollController", 0.001f); }

// A character without a brain, or one not spawned on the network, counts as local.
bool AdvancedRagdollController::rootSimulated() const {
    const auto* brain = getComponent<KQCharacterBrain>();
    return !brain || !brain->isSpawned() || brain->isOwner();
}

void AdvancedRagdollController::StartAdvancedRagdollController() {
    character = &gameObject();
    auto* a = getComponent<engine::anim::Animator>();
    animator = a;
    rigidBody = getComponent<physics::Rigidbody>();
    // Remembered here because getting up forces the Normal mode; the state step restores the
    // physics mode afterwards.
    isStartAnimatorUpdateInPhysics = a && a->updateMode == engine::anim::AnimatorUpdateMode::AnimatePhysics;
    if (!a) return;
    engine::Transform* hips = a->getBoneTransform(HumanBone::Hips);
    if (!hips) return;
    Hips = &hips->gameObject();
    HipsParent = hips->parent() ? &hips->parent()->gameObject() : nullptr;
    HipsRigidbody = hips->gameObject().getComponent<physics::Rigidbody>();
    if (engine::Transform* head = a->getBoneTransform(HumanBone::Head)) Head = &head->gameObject();
    // Cleared first, so running the set-up again does not list bones twice.
    RagdollBones.clear();
    AllBones.clear();
    bones.clear();
    // AllBones takes the objects that pass the layer filter, with or without a body; these are
    // blended later. RagdollBones takes only the bodies among them.
    hips->gameObject().visitSubtree(false, [&](const engine::GameObject& go) {
        if (FilterByBoneLayer && go.layer() != kBoneLayer) return true;
        AllBones.emplace_back(const_cast<engine::GameObject*>(&go));
        if (auto* body = go.getComponent<physics::Rigidbody>()) RagdollBones.emplace_back(body);
        return true;
    });
    for (auto& b : AllBones) bones.push_back({b, {}, {}});
    SetActiveRagdoll(false, false);
}

// Bones and root swap roles: with the ragdoll on, the bones are dynamic while the animator and
// capsule are off and the root is kinematic. With it off, the bones are kinematic and the animator
// drives them.
void AdvancedRagdollController::SetActiveRagdoll(bool enabled, bool inertia) {
    // Damage zones keep their (kinematic) bone colliders while animated.
    const bool zones = getComponent<DamageableBody>() != nullptr;
    for (auto& r : RagdollBones)
        if (physics::Rigidbody* body = r.get()) {
            body->setIsKinematic(!enabled);
            for (physics::Collider* c : body->gameObject().getComponents<physics::Collider>())
                c->setEnabled(enabled || zones);
        }
    RagdollEnabled = enabled;
    if (engine::anim::Animator* a = animator.get()) a->setEnabled(!enabled);
    physics::Rigidbody* root = rigidBody.get();
    if (inertia) {
        // Read before the root is made kinematic below, so the bones start falling with the speed
        // the character had.
        const glm::vec3 v = root ? root->velocity() : glm::vec3(0.0f);
        for (auto& r : RagdollBones)
            if (physics::Rigidbody* body = r.get()) {
                body->setVelocity(v);
                body->setAngularVelocity({0, 0, 0});
                body->setAngularDrag(RagdollDrag);
            }
    }
    if (root) {
        // Kinematic during a ragdoll on every peer, and on copies during animation too.
        root->setIsKinematic(enabled || !rootSimulated());
        root->setCollisionDetectionMode(physics::CollisionDetection::ContinuousSpeculative);
    }
    if (auto* capsule = getComponent<physics::CapsuleCollider>()) capsule->setEnabled(!enabled);
}

// Without a recorded parent the hips go under this character's own transform.
void AdvancedRagdollController::attachHips() {
    engine::GameObject* hips = Hips.get();
    if (!hips) return;
    engine::GameObject* parent = HipsParent.get();
    engine::Transform* want = parent ? &parent->transform() : &transform();
    if (hips->transform().parent() != want) hips->transform().setParent(want, true);
}

void AdvancedRagdollController::update() { RagdollStatesController(); }

void AdvancedRagdollController::RagdollStatesController() {
    engine::World& w = world();
    // Tested before the state step, so holding the key brings the ragdoll back from any state.
    if (RagdollWhenPressKeyG && w.input().getKey(engine::Key::G)) State = RagdollState::Ragdolled;
    if (!HipsRigidbody) {
        State = RagdollState::Animated;
        return;
    }
    engine::anim::Animator* a = animator.get();
    engine::GameObject* hips = Hips.get();
    switch (State) {
        case RagdollState::Animated:
            // A disabled animator here means State was set to Animated without a get-up, since
            // GetUp enables it. The ragdoll is then switched off without a blend.
            if (a && !a->enabled()) {
                a->setEnabled(true);
                RagdollEnabled = false;
                SetActiveRagdoll(false, false);
                attachHips();
            }
            break;
        case RagdollState::Ragdolled: {
            // RagdollEnabled makes this entry step run once per fall. The hips are detached
            // because the root is moved onto them below and would otherwise carry them along.
            if (!RagdollEnabled) {
                SetActiveRagdoll(true, true);
                if (hips) hips->transform().setParent(nullptr, true);
            }
            // Comparing the velocity with itself fails for NaN, so a broken velocity never counts
            // as rest. The isInvoking test keeps a single timer running instead of starting one
            // each frame.
            if (HipsRigidbody->velocity() == HipsRigidbody->velocity() &&
                glm::length(HipsRigidbody->velocity()) < 0.01f && !isInvoking("SetWaitStablePositionInvoked"))
                invoke("SetWaitStablePositionInvoked", TimeToGetUp);
            if (hips && !hips->transform().parent()) {
                physics::Hit hit;
                // Looks for ground up to 0.5 m from the hips along the root's down axis; with none
                // there, the root levels to world up.
                groundNormal = physics::raycast(w, hips->transform().position(), -transform().up(), &hit, 0.5f, groundMask(w),
                                                physics::QueryTriggers::Ignore)
                                   ? hit.normal
                                   : glm::vec3(0, 1, 0);
                SetTransformRotationToBodyDirection();
            }
            if (hips) transform().setPosition(hips->transform().position());
            break;
        }
        // Lasts one frame, and its order matters: local poses depend on the parent, so the hips
        // are attached first, and the poses are stored before GetUp re-enables the animator that
        // would overwrite them.
        case RagdollState::WaitStablePosition:
            attachHips();
            for (auto& b : bones)
                if (engine::GameObject* go = b.Transform.get()) {
                    b.StoredPosition = go->transform().localPosition();
                    b.StoredRotation = go->transform().localRotation();
                }
            GetUp();
            State = RagdollState::BlendToAnim;
            if (a) a->updateMode = engine::anim::AnimatorUpdateMode::Normal;
            break;
        case RagdollState::BlendToAnim:
            // Only waits here; lateUpdate does the blending and leaves the state.
            if (a) a->updateMode = engine::anim::AnimatorUpdateMode::Normal;
            break;
    }
    if (a && (State == RagdollState::Animated || State == RagdollState::Ragdolled) && isStartAnimatorUpdateInPhysics)
        a->updateMode = engine::anim::AnimatorUpdateMode::AnimatePhysics;
    // Ground within 0.5 m in front of the hips means the body lies face down. This runs after the
    // switch, so GetUp uses the result of the previous update.
    if (hips)
        GetUpFromBelly = physics::raycast(w, hips->transform().position(), hips->transform().forward(), nullptr, 0.5f,
                                          groundMask(w), physics::QueryTriggers::Ignore);
}

void AdvancedRagdollController::lateUpdate() { BlendRagdollToAnimator(); }

void AdvancedRagdollController::BlendRagdollToAnimator() {
    if (State != RagdollState::BlendToAnim) return;
    for (auto& b : bones)
        if (engine::GameObject* go = b.Transform.get()) {
            engine::Transform& t = go->transform();
            // The bones hold the animated pose by now. An amount of 1 shows the stored resting
            // pose, 0 the pure animation.
            t.setLocalPositionAndRotation(engine::vec::lerp(t.localPosition(), b.StoredPosition, BlendAmount),
                                          engine::quat::slerp(t.localRotation(), b.StoredRotation, BlendAmount));
        }
    // At the default speed of 2 the blend from 1 to 0 takes half a second.
    BlendAmount = engine::math::moveTowards(BlendAmount, 0.0f, BlendSpeed * world().time().deltaTime);
    if (BlendAmount <= 0.0f) State = RagdollState::Animated;
    // A timer still pending would push the character back into WaitStablePosition.
    cancelInvoke("SetWaitStablePositionInvoked");
}

// Turns the root while the ragdoll is still on, then enables the animator before playing the clip
// on it. State is left to the caller.
void AdvancedRagdollController::GetUp() {
    SetTransformRotationToBodyDirection();
    SetActiveRagdoll(false, false);
    BlendAmount = 1.0f;
    if (engine::anim::Animator* a = animator.get())
        a->play(GetUpFromBelly ? "Get Up From Belly" : "Get Up From Back", 0, 0.0f);
}

// The horizontal direction the character should face when it stands up, or zero if a part is
// missing or the body is upright. With the head at z = 0 and the hips at z = 1, lying on the back
// gives +z, toward the feet; on the belly it gives -z, toward the head.
glm::vec3 AdvancedRagdollController::BodyDirection() const {
    const engine::GameObject* hips = Hips.get();
    const engine::GameObject* head = Head.get();
    if (!hips || !head) return glm::vec3(0.0f);
    glm::vec3 d = hips->transform().position() - head->transform().position();
    d.y = 0.0f;
    if (!(glm::length(d) > 0.00001f)) return glm::vec3(0.0f);
    d = glm::normalize(d);
    return GetUpFromBelly ? -d : d;
}

void AdvancedRagdollController::SetTransformRotationToBodyDirection() {
    engine::Transform& root = transform();
    // A 0.02 s frame moves the up axis a tenth of the way to the ground normal; the clamp prevents
    // overshoot on frames longer than 0.2 s.
    const float k = engine::math::clamp01(5.0f * world().time().deltaTime);
    UpDirection = engine::vec::normalized(engine::vec::lerp(root.up(), groundNormal, k));
    const glm::vec3 dir = BodyDirection();
    if (glm::dot(dir, dir) > 0.0f) {
        root.setRotation(engine::quat::fromToRotation(root.forward(), dir) * root.rotation());
        if (engine::GameObject* hips = Hips.get()) {
            // Measured again because attached hips have turned with the root; this lines the body
            // up with the root's new forward. Detached hips did not move, so the correction is
            // then close to nothing.
            const glm::vec3 again = BodyDirection();
            if (glm::dot(again, again) > 0.0f)
                hips->transform().setRotation(engine::quat::fromToRotation(again, root.forward()) *
                                              hips->transform().rotation());
        }
    }
    if (glm::dot(UpDirection, UpDirection) > 0.0f)
        root.setRotation(engine::quat::fromToRotation(root.up(), UpDirection) * root.rotation());
}

// Detached hips are outside this object's hierarchy, so they are shown and hidden explicitly.
void AdvancedRagdollController::onEnable() {
    if (engine::GameObject* hips = Hips.get()) hips->setActive(true);
}

void AdvancedRagdollController::onDisable() {
    // During destruction onDestroy decides what happens to the hips.
    if (isDestroying()) return;
    if (engine::GameObject* hips = Hips.get()) hips->setActive(false);
}

// Hips still below the character are destroyed with it; only detached ones need an explicit
// destroy.
void AdvancedRagdollController::onDestroy() {
    engine::GameObject* hips = Hips.get();
    if (hips && !hips->isDestroying() && !hips->transform().isChildOf(transform())) world().destroy(*hips);
}

void registerRagdollControllerTypes(engine::TypeRegistry& reg) {
    reg.enumeration<RagdollState>("RagdollState", {{"Animated", RagdollState::Animated},
                                                   {"WaitStablePosition", RagdollState::WaitStablePosition},
                                                   {"Ragdolled", RagdollState::Ragdolled},
                                                   {"BlendToAnim", RagdollState::BlendToAnim}});
    using R = AdvancedRagdollController;
    // The method names registered here must match the strings passed to invoke.
    reg.add<R>("AdvancedRagdollController", "KQTPS.PhysicsScripts.AdvancedRagdollController")
        .field("RagdollEnabled", &R::RagdollEnabled)
        .field("State", &R::State)
        .field("GetUpFromBelly", &R::GetUpFromBelly)
        .field("BlendAmount", &R::BlendAmount)
        .field("TimeToGetUp", &R::TimeToGetUp)
        .field("BlendSpeed", &R::BlendSpeed)
        .field("RagdollDrag", &R::RagdollDrag)
        .field("RagdollWhenPressKeyG", &R::RagdollWhenPressKeyG)
        .field("FilterByBoneLayer", &R::FilterByBoneLayer)
        .method("StartAdvancedRagdollController", &R::StartAdvancedRagdollController)
        .method("SetWaitStablePositionInvoked", &R::SetWaitStablePositionInvoked)
        .method("Fall", &R::Fall)
        .method("GetUp", &R::GetUp);
}

}  // namespace game::character
