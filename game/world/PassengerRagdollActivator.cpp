/*
 * Runs a bike passenger's ragdoll as a round trip: the owning peer sends a request, the server
 * checks it and records it in two replicated values, and each client that gets the broadcast
 * builds or removes its own local copy. Three kinds of state stay apart: the replicated pair is
 * the server's verdict, isPassengerRagdollActivated_ says whether this peer shows a copy, and
 * requestedThisCrash_ stops the owner asking twice. An activation ends through serverDeactivate,
 * reached by a re-enable, an ownership change, a departing rider or a timeout. Poses pass
 * boundCrashPose on the sending, serving and receiving side.
 */
#include "game/world/PassengerRagdollActivator.h"

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBones.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"
#include "engine/core/World.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/world/RagdollManager.h"
#include "net/NetworkSession.h"
#include "physics/Components.h"
#include "physics/ragdoll/Ragdoll.h"

namespace game::world {

namespace {

// Prefix shared by the log lines here; server and client messages put their own [SERVER] or
// [CLIENT] marker in front of it.
const char* kTag = "[PassengerRagdollActivator]";

// Only joins strings, so placeholders such as {0} come through untouched for the log call to fill
// in.
std::string text(const char* rest) { return std::string(kTag) + " " + rest; }

}  // namespace

// Looks the seat up by field name on every call, so the result is a snapshot and body is a raw
// pointer to use at once rather than keep. A field that is absent or of another type leaves the
// default: not occupied, passenger 0, no body. An empty result means there is no seat component at
// all, so callers test both the optional and occupied.
std::optional<PassengerSeatView> PassengerRagdollActivator::readSeat() const {
    engine::Component* seat = passengerInteraction.get();
    if (!seat) return std::nullopt;
    const engine::TypeRegistry& reg = world().registry();
    PassengerSeatView view;
    if (auto v = reg.getField(*seat, "passengerSeatOccupied"))
        if (const bool* b = v->get<bool>()) view.occupied = *b;
    if (auto v = reg.getField(*seat, "currentPassengerId"))
        if (auto n = v->get<std::int64_t>()) view.passenger = static_cast<net::ClientId>(*n);
    // The character may be stored as a reference to an object or to a component; in the second
    // case the object that carries the component is taken.
    if (auto v = reg.getField(*seat, "passengerCharacter")) {
        if (auto* r = v->get<engine::Ref<engine::GameObject>>()) view.body = r->get();
        else if (auto* c = v->get<engine::Ref<engine::Component>>(); c && c->get()) view.body = &c->get()->gameObject();
    }
    return view;
}

// Goes through all the checks without stopping early, so one run logs every missing piece. The
// comma expressions clear ok and log in a single statement.
bool PassengerRagdollActivator::ValidateComponents() {
    engine::Log& log = world().log();
    bool ok = true;
    if (!driverRagdollActivator) ok = false, log.error(text("driverRagdollActivator is null!"));
    if (!passengerInteraction) ok = false, log.error(text("passengerInteraction is null!"));
    // A name alone is not enough: the world must also know a template under it, since
    // ActivatePassengerRagdollLocal instantiates by this name.
    if (passengerRagdollPrefab.empty() || !world().hasTemplate(passengerRagdollPrefab))
        ok = false, log.error(text("passengerRagdollPrefab is null!"));
    // The spawn point is optional and leaves ok alone; the server then places the ragdoll one unit
    // along world x instead.
    if (!passengerRagdollSpawnPoint)
        log.warning(text("passengerRagdollSpawnPoint is null! Will use fallback position."));
    return ok;
}

void PassengerRagdollActivator::start() {
    if (!ValidateComponents()) {
        world().log().error(text("Component validation failed!"));
        setEnabled(false);
        return;
    }
    // hooked_ keeps a second start from adding the listeners twice, which would run each handler
    // twice per event.
    if (bike::RagdollActivator* d = driverRagdollActivator.get(); d && !hooked_) {
        crashListener_ = d->onRagdollActivated.addListener([this] { OnDriverRagdollActivated(); });
        reEnableListener_ = d->onBikeReEnabled.addListener([this] { OnDriverBikeReEnabled(); });
        // Remembers which component the listeners were added to. driverRagdollActivator is a
        // public field and may point elsewhere by the time unhook runs.
        listenedTo_ = driverRagdollActivator;
        hooked_ = true;
    }
    // These two listeners only log, and only on peers that are not the server. A token below zero
    // means not subscribed.
    if (!isServer() && stateToken_ < 0) {
        stateToken_ = netIsPassengerRagdollActive.onChanged.add([this](const bool& was, const bool& now) {
            world().log().info(text("Passenger ragdoll state changed: {0} -> {1}"), was, now);
        });
        clientToken_ = netPassengerRagdollClientId.onChanged.add([this](const std::uint64_t& was,
                                                                        const std::uint64_t& now) {
            world().log().info(text("Passenger ragdoll client changed: {0} -> {1}"), was, now);
        });
    }
}

// Can be called repeatedly, because the flag and tokens are reset at the end. The listeners
// capture a bare this, so they have to be removed before the component goes away; onDestroy relies
// on this.
void PassengerRagdollActivator::unhook() {
    if (bike::RagdollActivator* d = listenedTo_.get(); d && hooked_) {
        d->onRagdollActivated.removeListener(crashListener_);
        d->onBikeReEnabled.removeListener(reEnableListener_);
    }
    hooked_ = false;
    if (stateToken_ >= 0) netIsPassengerRagdollActive.onChanged.remove(stateToken_);
    if (clientToken_ >= 0) netPassengerRagdollClientId.onChanged.remove(clientToken_);
    stateToken_ = clientToken_ = -1;
}

void PassengerRagdollActivator::onNetworkSpawn() {
    if (auto* registry = RagdollManager::Instance(world())) {
        // The key is stored because the owner can change later, while onDestroy must unregister
        // under the id used here.
        registeredKey_ = ownerClientId();
        registered_ = true;
        registry->RegisterPassengerRagdollActivator(registeredKey_, this);
        world().log().info(text("Registered with RagdollManager"));
    }
    net::NetworkSession* s = session();
    if (s && isServer() && disconnectToken_ < 0) {
        // The session can outlive this component, so the callback holds a Ref and resolves it on
        // each call instead of capturing this.
        engine::Ref<engine::Component> self = ref();
        disconnectToken_ = s->onClientDisconnected.add([self](net::ClientId client) {
            auto* me = static_cast<PassengerRagdollActivator*>(self.get());
            // Either rider leaving ends the ragdoll: the bike's owner, who would otherwise send
            // the re-enable, or the passenger it stands for.
            if (me && me->netIsPassengerRagdollActive &&
                (client == me->ownerClientId() || client == me->netPassengerRagdollClientId.value()))
                me->serverDeactivate("a rider left");
        });
    }
}

// Drops only the session listener. The registry entry and the crash listeners stay until
// onDestroy, which calls this method as well; the reset token makes the second call do nothing.
void PassengerRagdollActivator::onNetworkDespawn() {
    if (net::NetworkSession* s = session(); s && disconnectToken_ >= 0) s->onClientDisconnected.remove(disconnectToken_);
    disconnectToken_ = -1;
}

void PassengerRagdollActivator::onOwnershipChanged(net::ClientId, net::ClientId) {
    // The once-per-crash mark belongs to the previous owner's request, so it is cleared to let the
    // new owner ask.
    requestedThisCrash_ = false;
    if (isServer() && netIsPassengerRagdollActive) serverDeactivate("owner changed");
}

void PassengerRagdollActivator::onDestroy() {
    // The manager may already be gone, hence the lookup. Passing this limits the removal to our
    // own entry, in case another activator has since registered under the same key.
    if (registered_)
        if (auto* registry = RagdollManager::Instance(world()))
            registry->UnregisterPassengerRagdollActivator(registeredKey_, this);
    registered_ = false;
    unhook();
    onNetworkDespawn();
    // The ragdoll is a separate object in the world and would remain there if it were not
    // destroyed here.
    if (engine::GameObject* go = passengerRagdollInstance.get()) world().destroy(*go);
    passengerRagdollInstance = {};
}

// The server's backstop for a ragdoll nobody ends. serverAge_ is set to zero at each activation
// and sums frame times; with 0.1 s frames, the 5 s limit is passed after about 50 updates.
void PassengerRagdollActivator::update() {
    if (!isServer() || !netIsPassengerRagdollActive) return;
    serverAge_ += world().time().deltaTime;
    if (serverAge_ > kServerTimeout) serverDeactivate("timed out");
}

void PassengerRagdollActivator::OnDriverRagdollActivated() {
    // The owner's request goes with the collision pose (ActivatePassengerRagdollAtCollisionPosition,
    // right after this event): a second request from the server's own pose would win the race and
    // show the passenger at rest beside the bike.
    world().log().info(text("Driver ragdoll activated, checking for passenger"));
}

void PassengerRagdollActivator::ActivatePassengerRagdollAtCollisionPosition(glm::vec3 position, glm::quat rotation,
                                                                            glm::vec3 velocity,
                                                                            glm::vec3 angularVelocity) {
    world().log().info(text("ActivatePassengerRagdollAtCollisionPosition called at position: {0}"),
                       bike::vectorText(position));
    // The call may arrive on any peer, but only the owner goes on, so one crash does not produce a
    // request from every machine.
    if (!isOwner()) return;
    const auto seat = readSeat();
    if (!seat || !seat->occupied) {
        world().log().info(text("No passenger found in seat"));
        return;
    }
    // Tested after the seat check, so a crash with an empty seat does not use up the one request.
    if (requestedThisCrash_) return;
    world().log().info(text("Passenger {0} found, activating ragdoll at collision position"), seat->passenger);
    sendAtPosition(seat->passenger, {position, rotation, velocity, angularVelocity});
}

// The mark is set only once the pose has been accepted. A refused pose sends nothing and leaves
// the request open for another try.
void PassengerRagdollActivator::sendAtPosition(net::ClientId passengerId, bike::CrashPose pose) {
    if (!bike::boundCrashPose(pose)) return;
    requestedThisCrash_ = true;
    activateAtServerRpc_(passengerId, pose.position, pose.rotation, pose.velocity, pose.angularVelocity);
}

// Asks for a ragdoll without a crash event. It does not look at requestedThisCrash_, so it can ask
// again; the server still refuses while a ragdoll is shown.
void PassengerRagdollActivator::ForceActivatePassengerRagdoll() {
    if (!isOwner()) return;
    const auto seat = readSeat();
    if (!seat || !seat->occupied) return;
    bike::RagdollActivator* d = driverRagdollActivator.get();
    bike::MototrixControllerPro* c = d ? d->bikeController.get() : nullptr;
    engine::GameObject* model = c ? c->bikeReferences.BikeModel.get() : nullptr;
    // With no bike model there is no pose to send, so the server is asked to work one out from its
    // own objects.
    if (!model) {
        activateServerRpc_(seat->passenger);
        return;
    }
    bike::CrashPose pose{model->transform().position(), model->transform().rotation()};
    // d cannot be null here, because a non-null model was reached through it. Without a rigidbody
    // the pose keeps its default velocities.
    if (auto* rb = d->getComponent<physics::Rigidbody>()) pose.velocity = rb->velocity(), pose.angularVelocity = rb->angularVelocity();
    sendAtPosition(seat->passenger, pose);
}

// Removes nothing directly. The request goes to the server, and this peer's copy disappears when
// the broadcast comes back to onDeactivateReceived.
void PassengerRagdollActivator::ForceDeactivatePassengerRagdoll() {
    if (isOwner() && isPassengerRagdollActivated_) deactivateServerRpc_();
}

void PassengerRagdollActivator::OnDriverBikeReEnabled() {
    world().log().info(text("Driver bike re-enabled, deactivating passenger ragdoll"));
    // Cleared on every peer, not just the owner, so the next crash can be reported whoever owns
    // the bike by then.
    requestedThisCrash_ = false;
    if (isOwner() && isPassengerRagdollActivated_) deactivateServerRpc_();
}

// One ragdoll per crash, for the passenger the server's own seat holds.
bool PassengerRagdollActivator::serverAccepts(const net::RpcContext& c, net::ClientId passengerId) {
    if (!isServer()) return false;
    const auto seat = readSeat();
    const char* why = nullptr;
    // The first failing test supplies the logged reason. The seat is tested for presence before
    // its passenger is compared, so a missing seat counts as a refusal and is not dereferenced.
    if (c.sender != ownerClientId()) why = "not the bike's owner";
    else if (netIsPassengerRagdollActive) why = "a passenger ragdoll is already shown";
    else if (!seat || !seat->occupied || seat->passenger != passengerId) why = "not the seated passenger";
    if (!why) return true;
    world().log().warning(std::string("[SERVER] ") + kTag + " Activation from client {0} refused: " + why, c.sender);
    return false;
}

// Used when the owner had no pose to send. The pose starts from this object's transform and is
// replaced by the driver's ragdoll when the server has one, so the passenger takes over the
// driver's rotation and speed.
void PassengerRagdollActivator::serverActivateFromSource(const net::RpcContext& c, net::ClientId passengerId) {
    if (!serverAccepts(c, passengerId)) return;
    world().log().info(std::string("[SERVER] ") + kTag + " Activating passenger ragdoll for client {0}", passengerId);
    netPassengerRagdollClientId = passengerId;
    netIsPassengerRagdollActive = true;
    serverAge_ = 0.0f;
    bike::CrashPose pose{transform().position(), transform().rotation()};
    if (bike::RagdollActivator* d = driverRagdollActivator.get())
        if (engine::GameObject* rider = d->characterRagdollInstance()) {
            pose.position = rider->transform().position();
            pose.rotation = rider->transform().rotation();
            if (auto* rb = rider->getComponent<physics::Rigidbody>())
                pose.velocity = rb->velocity(), pose.angularVelocity = rb->angularVelocity();
        }
    // The spawn point's world position is used as it is. Without one, a driver at (10, 0, 5) puts
    // the passenger at (11, 0, 5), which keeps the two bodies from starting in the same place.
    pose.position = passengerRagdollSpawnPoint ? passengerRagdollSpawnPoint->transform().position()
                                               : pose.position + glm::vec3(1.0f, 0.0f, 0.0f);
    if (!bike::boundCrashPose(pose)) return;
    activateClientRpc_(passengerId, pose.position, pose.rotation, pose.velocity, pose.angularVelocity);
}

void PassengerRagdollActivator::serverActivateAt(const net::RpcContext& c, net::ClientId passengerId,
                                                 bike::CrashPose pose) {
    if (!isServer()) return;
    // The pose comes from another peer, so it is checked before any state changes.
    if (!bike::boundCrashPose(pose)) {
        world().log().warning(std::string("[SERVER] ") + kTag + " Activation from client {0} refused: pose out of range",
                              c.sender);
        return;
    }
    if (!serverAccepts(c, passengerId)) return;
    world().log().info(std::string("[SERVER] ") + kTag + " Activating passenger ragdoll for client {0} at collision "
                           "position: {1}",
                       passengerId, bike::vectorText(pose.position));
    netPassengerRagdollClientId = passengerId;
    netIsPassengerRagdollActive = true;
    serverAge_ = 0.0f;
    // Here the spawn point counts as an offset from this object, added to the reported position.
    // With the object at (18, 1, 0), the spawn point at (18, 2, -1) and a reported (20, 1, 0), the
    // offset (0, 1, -1) gives (20, 2, -1). The offset stays in world axes and is not turned by
    // pose.rotation.
    pose.position += passengerRagdollSpawnPoint
                         ? passengerRagdollSpawnPoint->transform().position() - transform().position()
                         : glm::vec3(1.0f, 0.0f, 0.0f);
    world().log().info(std::string("[SERVER] ") + kTag + " Passenger ragdoll position calculated: {0}",
                       bike::vectorText(pose.position));
    // Checked a second time because the offset has moved the position since the first check.
    if (!bike::boundCrashPose(pose)) return;
    activateClientRpc_(passengerId, pose.position, pose.rotation, pose.velocity, pose.angularVelocity);
}

// The reason text goes only to the server's log; clients receive a bare deactivation. Clearing the
// replicated flag is what lets serverAccepts take the next request.
void PassengerRagdollActivator::serverDeactivate(const char* why) {
    world().log().info(std::string("[SERVER] ") + kTag + " Deactivating passenger ragdoll (" + why + ")");
    deactivateClientRpc_();
    netIsPassengerRagdollActive = false;
    netPassengerRagdollClientId = 0;
}

void PassengerRagdollActivator::onActivateReceived(net::ClientId passengerId, bike::CrashPose pose) {
    world().log().info(std::string("[CLIENT] ") + kTag + " Received passenger ragdoll activation for client {0}",
                       passengerId);
    // Tests this peer's own flag, so a repeated broadcast cannot create a second copy and lose the
    // reference to the first.
    if (isPassengerRagdollActivated_) {
        world().log().warning(text("Passenger ragdoll already activated, skipping"));
        return;
    }
    if (!bike::boundCrashPose(pose)) return;
    ActivatePassengerRagdollLocal(passengerId, pose.position, pose.rotation, pose.velocity, pose.angularVelocity);
}

void PassengerRagdollActivator::ActivatePassengerRagdollLocal(net::ClientId passengerId, glm::vec3 position,
                                                              glm::quat rotation, glm::vec3 velocity,
                                                              glm::vec3 angularVelocity) {
    engine::Log& log = world().log();
    log.info(text("Activating passenger ragdoll locally for client {0}"), passengerId);
    // Validated again at the moment of use, since the references checked in start may have become
    // empty.
    if (!ValidateComponents()) {
        log.error(text("Cannot activate passenger ragdoll - component validation failed!"));
        return;
    }
    engine::GameObject* copy = world().instantiate(passengerRagdollPrefab, {.position = position, .rotation = rotation});
    if (!copy) return;
    // Set only after the copy exists, so a failed instantiate leaves this peer free to accept a
    // later activation.
    isPassengerRagdollActivated_ = true;
    passengerRagdollInstance = copy->ref();
    log.info(text("Instantiated passenger ragdoll: ") + copy->name());
    const auto seat = readSeat();
    engine::GameObject* seatBody = seat ? seat->body : nullptr;
    if (seatBody) {
        auto* from = seatBody->getComponent<engine::anim::Animator>();
        auto* to = copy->getComponent<engine::anim::Animator>();
        if (from && to)
            for (int b = 0; b < engine::anim::kHumanBoneCount; ++b) {
                const auto bone = static_cast<engine::anim::HumanBone>(b);
                engine::Transform* src = from->getBoneTransform(bone);
                engine::Transform* dst = to->getBoneTransform(bone);
                // Copies rotations bone by bone, so the ragdoll begins in the seated pose while
                // keeping its own bone lengths. Bones that either skeleton lacks are skipped. This
                // runs before the switch to ragdoll below, so physics starts from that pose.
                if (src && dst) dst->setRotation(src->rotation());
            }
    }
    if (auto* ragdoll = copy->getComponent<physics::Ragdoll>(); ragdoll && !ragdoll->ragdolled())
        ragdoll->setRagdolled(true);
    // Every body part gets the same velocities, so the ragdoll leaves the crash moving as a whole
    // instead of being dragged by one limb.
    for (physics::Rigidbody* rb : copy->getComponentsInChildren<physics::Rigidbody>(true)) {
        rb->setVelocity(velocity);
        rb->setAngularVelocity(angularVelocity);
    }
    // Hidden only after its pose has been read. It is remembered only if it was visible, so
    // deactivation does not reveal a body that something else had already hidden.
    if (seatBody && seatBody->activeSelf()) {
        seatBody->setActive(false);
        hiddenSeatBody_ = seatBody->ref();
    }
    // Only the passenger's own machine switches view; on other peers the ragdoll's camera is left
    // as the template has it.
    if (passengerId == localClientId()) {
        if (auto* cam = copy->getComponentInChildren<engine::VirtualCamera>(true)) {
            cam->setEnabled(true);
            log.info(text("Enabled virtual camera for local player passenger ragdoll"));
        } else {
            log.warning(text("The passenger ragdoll has no virtual camera"));
        }
    }
    log.info(text("Passenger ragdoll activated successfully"));
}

void PassengerRagdollActivator::onDeactivateReceived() {
    world().log().info(std::string("[CLIENT] ") + kTag + " Received passenger ragdoll deactivation");
    // A peer that never showed the ragdoll ignores the message, so its seat body is not touched.
    if (isPassengerRagdollActivated_) DeactivatePassengerRagdollLocal();
}

void PassengerRagdollActivator::DeactivatePassengerRagdollLocal() {
    engine::Log& log = world().log();
    log.info(text("Deactivating passenger ragdoll locally"));
    isPassengerRagdollActivated_ = false;
    // The copy may already have been destroyed elsewhere; the seat is still restored and the
    // references cleared.
    if (engine::GameObject* copy = passengerRagdollInstance.get()) {
        auto* cam = copy->getComponentInChildren<engine::VirtualCamera>(true);
        if (cam && cam->enabled()) {
            cam->setEnabled(false);
            log.info(text("Disabled virtual camera for passenger ragdoll"));
        }
        world().destroy(*copy);
    }
    passengerRagdollInstance = {};
    const auto seat = readSeat();
    // The seat is read afresh, because the passenger may have left while the ragdoll was out. In
    // that case the body stays hidden rather than reappearing on an empty seat.
    if (engine::GameObject* body = hiddenSeatBody_.get(); body && seat && seat->occupied) body->setActive(true);
    hiddenSeatBody_ = {};
    log.info(text("Passenger ragdoll deactivated successfully"));
}

// The strings are the names used for lookup through the registry and are independent of the C++
// member names. The activation flag is exposed through its getter, not as a field.
void registerPassengerRagdollTypes(engine::TypeRegistry& reg) {
    using P = PassengerRagdollActivator;
    reg.add<P>("PassengerRagdollActivator")
        .base<net::NetworkBehaviour>()
        .networkName("PassengerRagdollActivator")
        .field("driverRagdollActivator", &P::driverRagdollActivator)
        .field("passengerInteraction", &P::passengerInteraction)
        .field("passengerRagdollPrefab", &P::passengerRagdollPrefab)
        .field("passengerRagdollSpawnPoint", &P::passengerRagdollSpawnPoint)
        .property("isPassengerRagdollActivated", &P::isPassengerRagdollActivated)
        .method("ForceActivatePassengerRagdoll", &P::ForceActivatePassengerRagdoll)
        .method("ForceDeactivatePassengerRagdoll", &P::ForceDeactivatePassengerRagdoll);
}

}  // namespace game::world
