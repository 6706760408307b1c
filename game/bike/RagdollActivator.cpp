/*
 * Runs a bike crash from impact to recovery. A contact accepted by testImpact is shown on the
 * riding peer at once, then sent to serverSync, which checks it, raises netIsRagdollActive and
 * relays it to the other clients, where onActivateReceived shows it. Recovery travels the same
 * way, from ReEnableBike through serverReEnable to onReEnableReceived. ActivateRagdollLocal and
 * ReEnableBikeLocal are the two ends shared by these paths, and freezeBike and releaseBike must
 * stay paired inside them. isRagdollActivated_ tells whether this peer shows the crash; the
 * replicated flag is written by the server and decides which requests it accepts.
 */
#include "game/bike/RagdollActivator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBones.h"
#include "engine/audio/Audio.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/BikeSync.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/world/GameManager_Tevro.h"
#include "game/world/PassengerRagdollActivator.h"
#include "game/world/RagdollManager.h"
#include "net/NetworkSession.h"
#include "physics/Components.h"
#include "physics/Physics.h"
#include "physics/ragdoll/Ragdoll.h"

namespace game::bike {

namespace {

// In double: the squared length of a huge float vector overflows a float.
glm::vec3 clampLength(glm::vec3 v, float limit) {
    const glm::dvec3 d(v);
    const double len = glm::length(d);
    // A longer vector keeps its direction: length 200 with limit 50 is scaled by 0.25. A zero
    // vector is returned untouched, so with a positive limit nothing is divided by zero.
    return len > limit ? glm::vec3(d * (limit / len)) : v;
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Counts root itself as well as its descendants. A null t or a null root gives false, so callers
// may pass the result of an empty reference as root.
bool isUnder(const engine::Transform* t, const engine::GameObject* root) {
    for (; t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

}  // namespace

// Each rejection comes before the first write, so a refused pose is left as it was.
bool boundCrashPose(CrashPose& pose) {
    const glm::quat& q = pose.rotation;
    // Has to come first: a NaN makes the comparison with kCrashWorldLimit false and would pass as
    // in range.
    if (!finite(pose.position) || !finite(pose.velocity) || !finite(pose.angularVelocity) ||
        !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(pose.position[i]) > kCrashWorldLimit) return false;
    // The band admits a quaternion that is merely off unit length, such as 0.9, which the division
    // then brings to 1. It also keeps a zero quaternion away from that division.
    const float len = glm::length(pose.rotation);
    if (len < 0.5f || len > 1.5f) return false;
    pose.rotation = pose.rotation / len;
    pose.velocity = clampLength(pose.velocity, kCrashMaxSpeed);
    pose.angularVelocity = clampLength(pose.angularVelocity, kCrashMaxSpin);
    return true;
}

std::string vectorText(glm::vec3 v) {
    char buf[96];
    // Cuts the text short instead of overrunning the buffer: a float near its maximum prints 39
    // digits before the point, so three of them do not fit in 96 characters.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

std::string RagdollActivator::prefix() const { return isServer() ? "[SERVER]" : "[CLIENT]"; }

bool RagdollActivator::ridden() const {
    if (!isSpawned() || !isOwner()) return false;
    auto* provider = getComponent<BikeInputProvider>();
    return provider && provider->isActiveAndEnabled();
}

// Goes through all the references before returning, so one call logs each missing one. It is run
// again at crash time because a reference that was good at start may be gone by then. The two
// prefab fields are template names, so a name the world has no template for fails just like an
// empty one.
bool RagdollActivator::ValidateRagdollComponents() {
    engine::Log& log = world().log();
    bool ok = true;
    if (MototrixControllerPro* c = bikeController.get()) {
        if (!c->bikeReferences.BikeModel) {
            log.error("[RagdollActivator] bikeController.bikeReferences.BikeModel is null!");
            ok = false;
        }
    } else {
        log.error("[RagdollActivator] bikeController is null!");
        ok = false;
    }
    if (dummyBikePrefab.empty() || !world().hasTemplate(dummyBikePrefab)) {
        log.error("[RagdollActivator] dummyBikePrefab is null!");
        ok = false;
    }
    if (characterRagdollPrefab.empty() || !world().hasTemplate(characterRagdollPrefab)) {
        log.error("[RagdollActivator] characterRagdollPrefab is null!");
        ok = false;
    }
    if (!characterAnimator) {
        log.error("[RagdollActivator] characterAnimator is null!");
        ok = false;
    }
    return ok;
}

void RagdollActivator::start() {
    if (!ValidateRagdollComponents()) {
        world().log().error("[RagdollActivator] Component validation failed! Some required components are missing.");
        return;
    }
    // Stays false after a failed validation, which makes testImpact ignore contacts from then on.
    valid_ = true;
    bikeRigidbody = getComponent<physics::Rigidbody>();
    // Optional: without a collision body testImpact skips the height test and judges by impulse
    // alone.
    if (auto* c = bikeController.get(); c && c->bikeReferences.collider)
        bikeCollider = engine::Ref<physics::Collider>(c->bikeReferences.collider.get());
    onRagdollActivated.addListener([this] { enableRagdollCamera(); });
    // This listener only logs. Showing and ending a crash is driven by the RPCs, not by the flag's
    // change. A token of -1 means not subscribed, which keeps a second call from adding another
    // listener.
    if (!isServer() && flagToken_ < 0)
        flagToken_ = netIsRagdollActive.onChanged.add([this](const bool& was, const bool& now) {
            world().log().info("Ragdoll state changed: {0} -> {1}", was, now);
        });
}

void RagdollActivator::onNetworkSpawn() {
    if (auto* registry = world::RagdollManager::Instance(world())) {
        // The key is stored because the owner can change later, while onDestroy has to unregister
        // under the key used here.
        registeredKey_ = ownerClientId();
        registered_ = true;
        registry->RegisterRagdollActivator(registeredKey_, this);
    }
    net::NetworkSession* s = session();
    if (s && isServer() && disconnectToken_ < 0) {
        // The listener holds a reference instead of this, so a disconnect reported after the
        // component is gone finds null and does nothing.
        engine::Ref<engine::Component> self = ref();
        disconnectToken_ = s->onClientDisconnected.add([self](net::ClientId client) {
            auto* me = static_cast<RagdollActivator*>(self.get());
            if (me && me->netIsRagdollActive && client == me->ownerClientId()) me->serverEndCrash("owner left");
        });
    }
    // The owner is left out because serverStateRequest refuses it. The answer arrives as an
    // ordinary activation through onActivateReceived.
    if (!isServer() && !isOwner() && netIsRagdollActive && !isRagdollActivated_)
        requestStateServerRpc_(localClientId());
}

// Also called from onDestroy. Resetting the token makes the second call harmless, whichever comes
// first.
void RagdollActivator::onNetworkDespawn() {
    if (net::NetworkSession* s = session(); s && disconnectToken_ >= 0) s->onClientDisconnected.remove(disconnectToken_);
    disconnectToken_ = -1;
}

// The timed return is scheduled on the peer that owned the bike at the crash, and ReEnableBike
// does nothing once that peer has lost ownership. The new owner has no timer, so the server ends
// the crash itself.
void RagdollActivator::onOwnershipChanged(net::ClientId, net::ClientId) {
    if (isServer() && netIsRagdollActive) serverEndCrash("owner changed");
}

void RagdollActivator::onDestroy() {
    if (registered_)
        if (auto* registry = world::RagdollManager::Instance(world()))
            registry->UnregisterRagdollActivator(registeredKey_, this);
    registered_ = false;
    if (flagToken_ >= 0) netIsRagdollActive.onChanged.remove(flagToken_);
    flagToken_ = -1;
    onNetworkDespawn();
    for (engine::Ref<engine::GameObject>* r : {&bikeRagdollInstance, &characterRagdollInstanceRef}) {
        if (engine::GameObject* go = r->get()) world().destroy(*go);
        *r = {};
    }
    // A bike destroyed in mid-crash gets no re-enable, so the player camera would otherwise stay
    // disabled.
    giveViewBack();
}

void RagdollActivator::update() {
    if (!isServer() || !netIsRagdollActive) return;
    // The age restarts at zero in serverSync. With the owner's return due after 3 s and the
    // timeout at 5 s, its request has about 2 s of slack. Ending the crash lowers the flag, so the
    // timeout fires once per crash.
    serverCrashAge_ += world().time().deltaTime;
    if (serverCrashAge_ > kServerCrashTimeout) serverEndCrash("timed out");
}

// The pose comes from the visible model but the momentum from the rigidbody. Whatever is missing
// keeps its default: origin, no rotation, no motion.
CrashPose RagdollActivator::currentPose() const {
    CrashPose p;
    if (MototrixControllerPro* c = bikeController.get())
        if (engine::GameObject* model = c->bikeReferences.BikeModel.get()) {
            p.position = model->transform().position();
            p.rotation = model->transform().rotation();
        }
    if (physics::Rigidbody* rb = bikeRigidbody.get()) {
        p.velocity = rb->velocity();
        p.angularVelocity = rb->angularVelocity();
    }
    return p;
}

void RagdollActivator::testImpact(const engine::Collision& collision) {
    // While the crash is shown further contacts are ignored, so one accident with many contact
    // reports spawns one dummy and one ragdoll.
    if (isRagdollActivated_ || !valid_ || collision.contacts.empty()) return;
    MototrixControllerPro* controller = bikeController.get();
    physics::Rigidbody* rb = bikeRigidbody.get();
    if (!controller || !rb) return;
    // The bike's own parts (its rider's body among them) never crash it.
    if (engine::GameObject* other = collision.gameObject.get(); other && isUnder(&other->transform(), &gameObject()))
        return;
    engine::GameObject* lean = controller->bikeReferences.LeanTransform.get();
    physics::Collider* body = bikeCollider.get();
    if (IgnoreBottomCollision && lean && body) {
        // The highest contact decides. A head-on contact on the capsule lies at its centre's
        // height, so a contact within kHeadOnBand of the centre counts as above it.
        float highest = -INFINITY;
        // Heights are taken in the lean transform's own frame, so "above" tilts with the bike.
        // With the centre at 0.5, contacts at 0.2 and 0.9 give 0.9 and pass, while a lone contact
        // at 0.2 stays under 0.49 and is ignored.
        for (const engine::ContactPoint& cp : collision.contacts)
            highest = std::max(highest, lean->transform().inverseTransformPoint(cp.point).y);
        const float centre = lean->transform().inverseTransformPoint(body->bounds().center).y;
        // Written as a negated "greater than" so that a NaN height is rejected too.
        if (!(highest > centre - kHeadOnBand)) return;
    }
    const float mass = rb->mass();
    // Impulse over mass is a change of speed, so the threshold means the same for light and heavy
    // bikes. At the default of 10, an impulse of 3000 on a mass of 200 gives 15 and crashes; 1500
    // gives 7.5 and does not. Zero, negative or NaN mass never crashes.
    if (!(mass > 0.0f) || !(glm::length(collision.impulse) / mass > impactThreshold)) return;
    if (!ridden()) return;
    // Read once, before activation: freezeBike zeroes the body's velocities, so a pose taken
    // afterwards would reach the other clients without its momentum.
    const CrashPose p = currentPose();
    world().log().info("[RagdollActivator] Collision detected at visual position: {0}", vectorText(p.position));
    ActivateRagdollImmediately(p.position, p.rotation, p.velocity, p.angularVelocity);
    NotifyAllClientsDirectly(p.position, p.rotation, p.velocity, p.angularVelocity);
}

// Callers must first make sure that the bike is ridden here and that no crash is being shown,
// since nothing further down checks for a running crash.
void RagdollActivator::crashFromCurrentPose() {
    const CrashPose p = currentPose();
    ActivateRagdollImmediately(p.position, p.rotation, p.velocity, p.angularVelocity);
    NotifyAllClientsDirectly(p.position, p.rotation, p.velocity, p.angularVelocity);
}

void RagdollActivator::ActivateRagdollImmediately(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                                  glm::vec3 angularVelocity) {
    // Validated first: a bike that cannot crash keeps the view.
    if (!ValidateRagdollComponents()) {
        world().log().error("[RagdollActivator] Cannot activate ragdoll - component validation failed!");
        return;
    }
    if (ridden()) {
        if (auto* gm = world::GameManager_Tevro::Instance(world())) gm->disablePlayerCamera();
        // Must be set before ActivateRagdollLocal, whose event runs enableRagdollCamera; that
        // returns early while this is false. It also records that giveViewBack has a camera to
        // restore.
        viewTaken_ = true;
    }
    world().log().info("[CLIENT] [RagdollActivator] ActivateRagdollImmediately called at collision position: {0}. "
                       "IsOwner: {1}",
                       vectorText(position), isOwner());
    world().log().info("[RagdollActivator] Only the bike's control and visible model are switched off.");
    ActivateRagdollLocal(position, rotation, velocity, angularVelocity, ownerClientId());
    CheckAndActivatePassengerRagdoll(position, rotation, velocity, angularVelocity);
}

void RagdollActivator::NotifyAllClientsDirectly(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                                glm::vec3 angularVelocity) {
    // serverSync refuses a sender that is not the owner, so other peers do not ask. The owner id
    // travels along because the server compares it with the sender.
    if (!isOwner() || !ValidateRagdollComponents()) return;
    world().log().info(
        "[CLIENT] [RagdollActivator] Owner requesting server to sync to all other clients at collision position");
    requestSyncServerRpc_(position, rotation, velocity, angularVelocity, ownerClientId());
}

void RagdollActivator::CheckAndActivatePassengerRagdoll(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                                        glm::vec3 angularVelocity) {
    auto* passenger = getComponent<world::PassengerRagdollActivator>();
    if (!passenger) {
        world().log().info("[RagdollActivator] No PassengerRagdollActivator found on this bike");
        return;
    }
    world().log().info("[RagdollActivator] Found PassengerRagdollActivator, checking for passenger");
    passenger->ActivatePassengerRagdollAtCollisionPosition(position, rotation, velocity, angularVelocity);
}

void RagdollActivator::freezeBike() {
    if (MototrixControllerPro* c = bikeController.get()) {
        c->setEnabled(false);
        if (engine::GameObject* model = c->bikeReferences.BikeModel.get()) model->setActive(false);
    }
    if (physics::Rigidbody* rb = bikeRigidbody.get()) {
        if (isOwner()) {  // the height the bike stands at, for its return
            physics::Hit hit;
            // The ray starts 0.5 above the body and is 3 long, so it finds ground up to 2.5 below.
            // A body at height 1.2 over ground at 0.7 stores 0.5. Ground slightly above the body
            // would give a negative height and is clamped to 0. With no hit, or a hit on the bike
            // itself, the earlier value stays.
            if (physics::raycast(world(), rb->position() + glm::vec3(0, 0.5f, 0), {0, -1, 0}, &hit, 3.0f) &&
                !isUnder(&hit.collider->transform(), &gameObject()))
                restHeight_ = std::clamp(rb->position().y - hit.point.y, 0.0f, 2.0f);
        }
        // Saved before the body is made kinematic. A second freeze without a release between them
        // would store true here and leave the body kinematic for good.
        wasKinematic_ = rb->isKinematic();
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
        rb->setIsKinematic(true);
    }
    // Off while the ragdoll lies beside the bike, else the bike drifts into it.
    disabledColliders_.clear();
    for (physics::Collider* col : getComponentsInChildren<physics::Collider>(true))
        if (col->enabled() && !col->isTrigger()) {
            col->setEnabled(false);
            disabledColliders_.emplace_back(col);
        }
}

// Undoes just what freezeBike recorded. A collider destroyed in the meantime yields null and is
// skipped.
void RagdollActivator::releaseBike() {
    for (auto& r : disabledColliders_)
        if (physics::Collider* col = r.get()) col->setEnabled(true);
    disabledColliders_.clear();
    if (physics::Rigidbody* rb = bikeRigidbody.get()) rb->setIsKinematic(wasKinematic_);
}

// Back on its wheels where the dummy lies: on the ground below it, heading along it.
void RagdollActivator::placeUprightAtDummy() {
    engine::GameObject* dummy = bikeRagdollInstance.get();
    physics::Rigidbody* rb = bikeRigidbody.get();
    if (!dummy || !rb) return;
    const glm::vec3 at = dummy->transform().position();
    glm::vec3 fwd = dummy->transform().forward();
    fwd.y = 0.0f;
    // A dummy pointing straight up or down has no usable heading once flattened, so the bike's own
    // is tried, and yaw 0 is the last resort.
    if (glm::length(fwd) < 1e-3f) fwd = transform().forward(), fwd.y = 0.0f;
    // Yaw is in radians about the vertical axis, with zero along +Z: a forward of (1, 0, 0) gives
    // a quarter turn.
    const float yaw = glm::length(fwd) < 1e-3f ? 0.0f : std::atan2(fwd.x, fwd.z);
    // Fallback when the ray finds nothing: the dummy's own position serves as ground.
    glm::vec3 ground = at;
    float nearest = INFINITY;
    // Starting 1 m above the dummy, the ray reaches 19 m below it. All hits are walked and the
    // closest kept, because the first thing struck may be the dummy, the ragdoll or the bike, none
    // of which is ground.
    for (const physics::Hit& h : physics::raycastAll(world(), at + glm::vec3(0, 1.0f, 0), {0, -1, 0}, 20.0f)) {
        if (!h.collider || h.collider->isTrigger()) continue;
        const engine::Transform* t = &h.collider->transform();
        if (isUnder(t, dummy) || isUnder(t, characterRagdollInstanceRef.get()) || isUnder(t, &gameObject())) continue;
        if (h.distance < nearest) nearest = h.distance, ground = h.point;
    }
    // Ground at height 3.0 with a rest height of 0.5 puts the body at 3.5.
    const glm::vec3 pos = ground + glm::vec3(0.0f, restHeight_, 0.0f);
    const glm::quat rot = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    rb->setPosition(pos);
    rb->setRotation(rot);
}

// Shared by the riding peer and the clients that receive the crash. It does not check for a
// running crash: a second call would overwrite the references to the first dummy and ragdoll, so
// callers guard with isRagdollActivated_.
void RagdollActivator::ActivateRagdollLocal(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                            glm::vec3 angularVelocity, net::ClientId ownerId) {
    engine::Log& log = world().log();
    const std::string p = prefix();
    log.info("{0} [RagdollActivator] ActivateRagdollLocal called. IsOwner: {1}, IsServer: {2}, OwnerClientId: {3}, "
             "LocalClientId: {4}, Position: {5}",
             p, isOwner(), isServer(), ownerId, localClientId(), vectorText(position));
    if (!ValidateRagdollComponents()) {
        log.error(p + " [RagdollActivator] Cannot activate ragdoll - component validation failed!");
        return;
    }
    isRagdollActivated_ = true;
    log.info(p + " [RagdollActivator] CORREÇÃO: Desativando apenas o modelo/controle.");
    // Before the spawns below, because the dummy appears where the bike stands and would collide
    // with its still active colliders.
    freezeBike();

    const engine::InstantiateDesc at{.position = position, .rotation = rotation};
    // Either spawn may come back null. The crash goes on with whichever object exists, and the
    // empty reference is skipped at clean-up.
    engine::GameObject* dummy = world().instantiate(dummyBikePrefab, at);
    bikeRagdollInstance = dummy ? dummy->ref() : engine::Ref<engine::GameObject>{};
    if (dummy) log.info("[RagdollActivator] Instantiated bikeRagdollInstance: {0}, Active: {1}", dummy->name(),
                        dummy->activeSelf());
    engine::GameObject* rider = world().instantiate(characterRagdollPrefab, at);
    characterRagdollInstanceRef = rider ? rider->ref() : engine::Ref<engine::GameObject>{};
    if (rider) log.info("[RagdollActivator] Instantiated characterRagdollInstance: {0}, Active: {1}", rider->name(),
                        rider->activeSelf());

    if (rider) {
        // No outfit component in this build: the ragdoll keeps the template's look.
        log.warning("[RagdollActivator] No SkinSelector found on characterRagdollInstance.");
        engine::anim::Animator* from = characterAnimator.get();
        auto* to = rider->getComponent<engine::anim::Animator>();
        if (from && to)
            for (int b = 0; b < engine::anim::kHumanBoneCount; ++b) {
                // Only rotations are copied, so the ragdoll takes the rider's stance but keeps its
                // own proportions. A bone that either skeleton lacks is skipped.
                const auto bone = static_cast<engine::anim::HumanBone>(b);
                engine::Transform* src = from->getBoneTransform(bone);
                engine::Transform* dst = to->getBoneTransform(bone);
                if (src && dst) dst->setRotation(src->rotation());
            }
        // Switched on after the pose copy, so the fall starts from the rider's stance.
        if (auto* ragdoll = rider->getComponent<physics::Ragdoll>(); ragdoll && !ragdoll->ragdolled())
            ragdoll->setRagdolled(true);
    }
    for (engine::GameObject* go : {dummy, rider})
        if (go)
            for (physics::Rigidbody* rb : go->getComponentsInChildren<physics::Rigidbody>(true)) {
                // Each body gets the same velocity, not just the root, so no limb starts at rest
                // and holds the others back.
                rb->setVelocity(velocity);
                rb->setAngularVelocity(angularVelocity);
            }

    log.info("[RagdollActivator] Invoking onRagdollActivated event.");
    // Invoked once the references are stored, since enableRagdollCamera looks the ragdoll up
    // through them.
    onRagdollActivated.invoke();
    if (isOwner()) {
        log.info("[RagdollActivator] Scheduling ReEnableBike in 3 seconds.");
        // Only the owner runs the timer; other peers wait for the server's call. ReEnableBikeLocal
        // cancels by this same string, so the two must change together.
        invoke("ReEnableBike", kReEnableDelay);
    }
}

void RagdollActivator::enableRagdollCamera() {
    // The view follows the ragdoll only on the peer whose own view the crash took.
    if (!viewTaken_ || !isOwner() || localClientId() != ownerClientId()) return;
    engine::GameObject* rider = characterRagdollInstanceRef.get();
    auto* cam = rider ? rider->getComponentInChildren<engine::VirtualCamera>(true) : nullptr;
    if (!cam) {
        world().log().warning("[RagdollActivator] The driver ragdoll has no virtual camera");
        return;
    }
    // The ragdoll's root stays where it spawned; the body flies with its hips.
    if (auto* animator = rider->getComponent<engine::anim::Animator>())
        if (engine::Transform* hips = animator->getBoneTransform(engine::anim::HumanBone::Hips))
            cam->follow = cam->lookAt = hips->gameObject().ref();
    // Enabled after its targets are set. If the ragdoll has no hips bone, the camera keeps the
    // targets of its template.
    cam->setEnabled(true);
    world().log().info("[RagdollActivator] Enabled virtual camera for local player driver ragdoll");
}

// Does nothing on a peer whose view was not taken, and may be called repeatedly. The ragdoll's
// camera needs no switching off, as it is part of the rider object that the callers destroy first.
void RagdollActivator::giveViewBack() {
    if (!viewTaken_) return;
    viewTaken_ = false;
    if (auto* gm = world::GameManager_Tevro::Instance(world())) gm->enablePlayerCamera();
}

void RagdollActivator::ForceActivateRagdoll() {
    if (isRagdollActivated_) return;
    const std::string p = prefix();
    world().log().info("{0} [RagdollActivator] ForceActivateRagdoll called. IsOwner: {1}, IsServer: {2}, "
                       "OwnerClientId: {3}, LocalClientId: {4}",
                       p, isOwner(), isServer(), ownerClientId(), localClientId());
    if (!ValidateRagdollComponents()) {
        world().log().error(p + " [RagdollActivator] Cannot force activate ragdoll - component validation failed!");
        return;
    }
    // Skips the impact test but not the riding condition: on a peer that is not riding the bike
    // the call has no effect.
    if (ridden()) crashFromCurrentPose();
}

void RagdollActivator::ReEnableBike() {
    // Checked again here because the bike may have changed hands, or the crash ended, since the
    // timer was set.
    if (!isOwner() || !isRagdollActivated_) return;
    world().log().info("[RagdollActivator] Owner directly notifying all clients to re-enable bike.");
    NotifyAllClientsReEnableBike();
}

void RagdollActivator::NotifyAllClientsReEnableBike() {
    world().log().info("[CLIENT] [RagdollActivator] Owner requesting server to sync re-enable to all clients");
    // The owner restores its own bike directly because serverReEnable leaves it out of the relay.
    // Waiting for an answer would keep it down.
    ReEnableBikeLocal();
    requestReEnableServerRpc_();
}

void RagdollActivator::ReEnableBikeLocal() {
    world().log().info("Re-enabling bike locally - IsOwner: {0}", isOwner());
    // Makes repeated calls harmless, such as a server message that arrives after the owner's own
    // timer has already ended the crash.
    if (!isRagdollActivated_) return;
    cancelInvoke("ReEnableBike");  // an early end (tools, registry, server) replaces the timed one
    const bool owner = isOwner();
    // Has to precede the destruction below, which takes away the dummy whose position and heading
    // are used.
    if (owner) placeUprightAtDummy();
    for (engine::Ref<engine::GameObject>* r : {&bikeRagdollInstance, &characterRagdollInstanceRef}) {
        if (engine::GameObject* go = r->get()) world().destroy(*go);
        *r = {};
    }
    MototrixControllerPro* c = bikeController.get();
    if (c) {
        c->setEnabled(true);
        if (engine::GameObject* model = c->bikeReferences.BikeModel.get()) model->setActive(true);
    }
    isRagdollActivated_ = false;
    // After the placement, so the owner's colliders come back on at the new spot and not at the
    // crash site.
    releaseBike();
    if (owner && ValidateRagdollComponents()) {
        if (engine::AudioSource* engineSound = c ? c->bikeAudio.engineSound.get() : nullptr)
            engineSound->pitch = c->bikeAudio.minPitch;
        if (physics::Rigidbody* rb = bikeRigidbody.get()) {
            // The body is set to rest after releaseBike, so the bike returns standing still.
            rb->setVelocity(glm::vec3(0.0f));
            rb->setAngularVelocity(glm::vec3(0.0f));
        }
    }
    if (auto* sync = getComponent<BikeSync>()) {
        sync->ResetWheelieAngle();
        sync->ResetLeanAngle();
    }
    giveViewBack();
    // Last, so listeners find the bike restored and the view returned.
    onBikeReEnabled.invoke();
}

void RagdollActivator::ResetBike() {
    if (isOwner() && isRagdollActivated_) ReEnableBike();
}

// Without a session the list is empty. Callers then skip the send, because a send without targets
// is how serverEndCrash reaches every client, the owner included.
std::vector<net::ClientId> RagdollActivator::othersThanOwner() const {
    std::vector<net::ClientId> out;
    if (net::NetworkSession* s = session())
        for (net::ClientId id : s->connectedClientIds())
            if (id != ownerClientId()) out.push_back(id);
    return out;
}

void RagdollActivator::serverSync(const net::RpcContext& c, CrashPose pose, net::ClientId ownerId) {
    if (!isServer()) return;
    engine::Log& log = world().log();
    // The id in the message must match both the sender and the present owner. With owner 3, client
    // 5 is refused whether it names 3 (not the sender) or 5 (not the owner).
    if (ownerId != c.sender || c.sender != ownerClientId()) {
        log.warning("[SERVER] [RagdollActivator] Crash from client {0} refused: it names owner {1}", c.sender, ownerId);
        return;
    }
    // One crash at a time: a further one is refused until a re-enable, a timeout or
    // serverForgetCrash lowers the flag.
    if (netIsRagdollActive) {
        log.warning("[SERVER] [RagdollActivator] Crash from client {0} refused: a crash is already shown", c.sender);
        return;
    }
    // Works on this call's copy, so the clients receive the normalised rotation and clamped
    // velocities. The flag is raised only after this last check, leaving the state unchanged by a
    // refused crash.
    if (!boundCrashPose(pose)) {
        log.warning("[SERVER] [RagdollActivator] Crash from client {0} refused: pose out of range", c.sender);
        return;
    }
    log.info("[SERVER] [RagdollActivator] Syncing ragdoll activation to all other clients for owner {0}", ownerId);
    netIsRagdollActive = true;
    serverCrashAge_ = 0.0f;
    answered_.clear();
    const auto targets = othersThanOwner();
    if (!targets.empty())
        activateClientRpc_.send({.only = targets}, pose.position, pose.rotation, pose.velocity, pose.angularVelocity,
                                ownerId);
}

void RagdollActivator::serverReEnable(const net::RpcContext&) {
    // A request that comes after the server has already ended the crash finds the flag down and is
    // dropped.
    if (!isServer() || !netIsRagdollActive) return;
    world().log().info("[SERVER] [RagdollActivator] Syncing bike re-enable to all other clients for owner {0}",
                       ownerClientId());
    netIsRagdollActive = false;
    answered_.clear();
    const auto targets = othersThanOwner();
    if (!targets.empty()) reEnableClientRpc_.send({.only = targets});
}

// Ends a crash its owner can no longer end: every client, the owner's peer included.
void RagdollActivator::serverEndCrash(const char* why) {
    world().log().info("[SERVER] [RagdollActivator] Ending the crash of owner {0}: {1}", ownerClientId(),
                       std::string(why));
    // Lowered along with the broadcast, so the owner's own late re-enable request is not relayed a
    // second time.
    netIsRagdollActive = false;
    answered_.clear();
    reEnableClientRpc_.send({});
}

void RagdollActivator::serverForgetCrash() {
    if (!isServer()) return;
    netIsRagdollActive = false;
    answered_.clear();
}

void RagdollActivator::serverStateRequest(const net::RpcContext& c, net::ClientId clientId) {
    if (!isServer() || !netIsRagdollActive) return;
    // Each client gets one answer per crash: insert reports false the second time. It stands last
    // in the condition, so requests failing the identity tests are not recorded.
    if (clientId != c.sender || c.sender == ownerClientId() || !answered_.insert(c.sender).second) {
        world().log().warning("[SERVER] [RagdollActivator] Crash state request from client {0} refused", c.sender);
        return;
    }
    // This is the bike's pose now, not the one reported at the crash. If this peer shows the
    // crash, freezeBike has zeroed the velocities, and the joiner's ragdoll starts from rest.
    CrashPose pose = currentPose();
    if (!boundCrashPose(pose)) return;
    activateClientRpc_.send({.only = std::vector<net::ClientId>{c.sender}}, pose.position, pose.rotation,
                            pose.velocity, pose.angularVelocity, ownerClientId());
}

void RagdollActivator::onActivateReceived(CrashPose pose, net::ClientId ownerId) {
    const std::string p = prefix();
    world().log().info("{0} [RagdollActivator] ActivateRagdollClientRpc RECEIVED. IsOwner: {1}, IsServer: {2}, "
                       "OwnerClientId: {3}, LocalClientId: {4}",
                       p, isOwner(), isServer(), ownerId, localClientId());
    if (isOwner()) return;  // the owner shows its own crash
    // A second activation would spawn another dummy and ragdoll and lose track of the first pair.
    if (isRagdollActivated_) {
        world().log().warning(p + " [RagdollActivator] Ragdoll already activated, skipping.");
        return;
    }
    // Checked on the receiving side as well, before the values reach this peer's rigidbodies.
    if (!boundCrashPose(pose)) return;
    ActivateRagdollLocal(pose.position, pose.rotation, pose.velocity, pose.angularVelocity, ownerId);
}

void RagdollActivator::onReEnableReceived() {
    // The owner hears it only when the server ended a crash the owner could not end.
    ReEnableBikeLocal();
}

void registerCrashTypes(engine::TypeRegistry& reg) {
    using R = RagdollActivator;
    // Exposes the designer-set fields, not the references found at start or the crash objects. The
    // method name "ReEnableBike" is also the string passed to invoke and cancelInvoke, so a rename
    // has to cover all three places.
    reg.add<R>("RagdollActivator", "Rodaflex_Pro.RagdollActivator")
        .base<net::NetworkBehaviour>()
        .networkName("RagdollActivator")
        .field("bikeController", &R::bikeController)
        .field("dummyBikePrefab", &R::dummyBikePrefab)
        .field("characterRagdollPrefab", &R::characterRagdollPrefab)
        .field("characterAnimator", &R::characterAnimator)
        .field("impactThreshold", &R::impactThreshold, {.min = 0.0f})
        .field("IgnoreBottomCollision", &R::IgnoreBottomCollision)
        .field("onRagdollActivated", &R::onRagdollActivated)
        .field("onBikeReEnabled", &R::onBikeReEnabled)
        .property("isRagdollActivated", &R::isRagdollActivated)
        .method("ForceActivateRagdoll", &R::ForceActivateRagdoll)
        .method("ReEnableBike", &R::ReEnableBike)
        .method("ReEnableBikeLocal", &R::ReEnableBikeLocal)
        .method("ResetBike", &R::ResetBike);
}

}  // namespace game::bike
