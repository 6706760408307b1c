/*
 * Runs the passenger seat as request, decision and mirror: a key press in update sends a server
 * call, the server checks it and writes the replicated seat values, and a client call makes the
 * peers hide or restore the passenger's body. Trigger callbacks and value listeners keep
 * canInteract current, which together with the seat values decides whether the button shows.
 * Requested, forced and disconnect exits all pass through sendExit on the server.
 * cachedPassengerPlayer ties the stages together: clientEnter sets it, lateUpdate pins it, and
 * clientExit or the despawn releases it.
 */
#include "game/world/PassengerInteraction.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/appearance/SkinSelector.h"
#include "game/character/ButtonVirtual.h"
#include "game/world/SeatSupport.h"
#include "game/world/VehicleInteraction.h"

namespace game::world {

namespace {
constexpr const char* kLog = "[PassengerInteraction] ";
}

bool PassengerInteraction::driverPresent() const {
    const VehicleInteraction* v = vehicleInteraction.get();
    return v && v->IsDriverSeatOccupied();
}

// Compares the vehicle's network owner with the local client, so the owner's button never offers
// the passenger seat. Without a driver seat, network object or session the answer is false.
bool PassengerInteraction::localIsVehicleOwner() const {
    const VehicleInteraction* v = vehicleInteraction.get();
    if (!v) return false;
    const net::NetworkObject* no = v->networkObject();
    return no && session() && no->ownerClientId() == localClientId();
}

// The occupied flag has to come first: on the host an empty seat holds id 0 and localClientId() is
// 0 too, so comparing ids alone would report the host as seated.
bool PassengerInteraction::localPlayerIsPassenger() const {
    return passengerSeatOccupied.value() && session() && currentPassengerId.value() == localClientId();
}

bool PassengerInteraction::isLocalBody(const engine::GameObject* body) const {
    return body && body == localPlayerBody(session());
}

void PassengerInteraction::start() {
    PassengerEnterVehicleButton = managerButton(world(), "PassengerEnterVehicleButton");
    if (engine::GameObject* dummy = passengerCharacter.get()) {
        dummy->setActive(false);
        if (auto* skin = dummy->getComponent<appearance::SkinSelector>()) skin->isDummyCharacter = true;
        if (auto* no = dummy->getComponent<net::NetworkObject>()) no->setEnabled(false);
    }
    if (!vehicleInteraction) vehicleInteraction = getComponent<VehicleInteraction>();
    if (!vehicleInteraction) world().log().error("PassengerInteraction: VehicleInteraction component not found!");
    currentPassengerId.onChanged.add([this](const std::uint64_t&, const std::uint64_t&) { onSeatValueChanged(); });
    passengerSeatOccupied.onChanged.add([this](const bool&, const bool&) { onSeatValueChanged(); });
    // The driver seat's flag is watched too, because a player already standing in the zone raises
    // no new trigger event when a driver sits down.
    if (VehicleInteraction* v = vehicleInteraction.get())
        v->occupied_1.onChanged.add([this](const bool&, const bool&) { onSeatValueChanged(); });
}

// The manager and its button are looked up through the world, not per vehicle, so a vehicle the
// local player is neither near nor in must stay quiet; its hide call would take away the button
// another vehicle is showing.
void PassengerInteraction::onSeatValueChanged() {
    if (localInZone_ || inPassengerSeat) UpdateButtonVisibility();
}

void PassengerInteraction::onTriggerEnter(engine::Component& other) {
    engine::GameObject* body = playerBodyOfCollider(other);
    if (!body) return;
    player = body;
    // Recorded even when the seat can't be offered yet, so that UpdateButtonVisibility can offer
    // it once a driver arrives.
    if (isLocalBody(body)) localInZone_ = true;
    const bool mine = localPlayerIsPassenger();
    if (!localIsVehicleOwner() && (driverPresent() || mine) && (!passengerSeatOccupied.value() || mine) &&
        isLocalBody(body)) {
        canInteract = true;
        UpdateButtonVisibility();
    }
}

void PassengerInteraction::onTriggerExit(engine::Component& other) {
    engine::GameObject* body = playerBodyOfCollider(other);
    // Other players leaving the zone are ignored, otherwise their exit would withdraw the local
    // player's offer.
    if (!body || !isLocalBody(body)) return;
    if (inPassengerSeat) return;  // the hidden passenger's body leaves nothing
    localInZone_ = false;
    canInteract = false;
    if (!localPlayerIsPassenger()) callManager(world(), "HidePassengerEnterVehicleButton");
}

void PassengerInteraction::UpdateButtonVisibility() {
    const bool mine = localPlayerIsPassenger();
    // A driver arriving while the local player waits in the zone offers the seat.
    if (localInZone_ && !localIsVehicleOwner() && driverPresent() && !passengerSeatOccupied.value())
        canInteract = true;
    if (!driverPresent() && !mine) canInteract = false;
    // canInteract can still be true after somebody else sits down, so occupancy is tested again
    // here. With a driver present, canInteract true and the seat held by another client, mine is
    // false, the last term is false and the button is hidden.
    const bool show = vehicleInteraction && !localIsVehicleOwner() && (driverPresent() || mine) &&
                      (canInteract || mine) && (mine || !passengerSeatOccupied.value());
    callManager(world(), show ? "ShowPassengerEnterVehicleButton" : "HidePassengerEnterVehicleButton");
}

void PassengerInteraction::update() {
    if (!isSpawned()) return;
    // A press counts as an exit only when the flag set by clientEnter and the replicated seat
    // agree. Otherwise it can only ask to enter, which serverEnter refuses while the seat is
    // taken.
    const bool seated = inPassengerSeat && localPlayerIsPassenger();
    if (!seated && !canInteract) return;
    const auto* button = PassengerEnterVehicleButton.get();
    if (!world().input().getKeyDown(engine::Key::F) && !(button && button->IsPressedDown)) return;
    if (seated) ExitPassengerSeatServerRpc();
    else EnterPassengerSeatServerRpc();
}

void PassengerInteraction::lateUpdate() {
    engine::GameObject* body = cachedPassengerPlayer.get();
    engine::GameObject* seat = passengerSeatPoint.get();
    // The replicated flag is tested besides the cached body, so pinning stops as soon as the seat
    // reads free, even if clientExit has not run on this peer yet.
    if (!passengerSeatOccupied.value() || !body || !seat) return;
    body->transform().setPositionAndRotation(seat->transform().position(), seat->transform().rotation());
}

// Decides an entry request from the server's own view of driver, seat and position; the client
// sends no arguments. A refusal only logs and returns, and nothing is written until every check
// has passed.
void PassengerInteraction::serverEnter(net::ClientId sender) {
    auto& log = world().log();
    if (!driverPresent()) {
        log.warning("Cannot enter passenger seat: No driver present");
        return;
    }
    if (passengerSeatOccupied.value()) {
        log.warning("Cannot enter passenger seat: Already occupied");
        return;
    }
    engine::GameObject* body = playerBody(session(), sender);
    auto* object = body ? body->getComponent<net::NetworkObject>() : nullptr;
    if (!object) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " has no player object to seat");
        return;
    }
    const SeatZone zone = seatZoneOf(gameObject());
    // A vehicle without a zone refuses everyone. With a zone radius of 2 m and the 1 m margin, a
    // body 2.9 m from the centre is accepted and one at 3.1 m is refused.
    if (!zone.found ||
        glm::length(body->transform().position() - zone.centre) > zone.radius + VehicleInteraction::kZoneMargin) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " is too far from the passenger seat");
        return;
    }
    if (VehicleInteraction::isSeatedAnywhere(world(), sender)) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " already sits in a seat");
        return;
    }
    passengerEntryPoint = body->transform().position();
    currentPassengerObjectId = object->networkObjectId();
    currentPassengerId = sender;
    passengerSeatOccupied = true;
    // Object id and outfit travel inside the call, so clientEnter can find and dress the passenger
    // without waiting for the replicated values to arrive.
    EnterPassengerSeatClientRpc(sender, currentPassengerObjectId.value(), serverOutfitOf(world(), session(), sender));
}

// The call goes out before the values are cleared, because it reads currentPassengerObjectId; in
// the reverse order clientExit would receive 0 and find no body to restore.
void PassengerInteraction::sendExit() {
    ExitPassengerSeatClientRpc(currentPassengerObjectId.value());
    currentPassengerId = 0;
    passengerSeatOccupied = false;
    currentPassengerObjectId = 0;
}

void PassengerInteraction::serverExit(net::ClientId sender) {
    if (!passengerSeatOccupied.value() || sender != currentPassengerId.value()) {
        world().log().warning("Client " + std::to_string(sender) + " tried to exit but is not the current passenger");
        return;
    }
    useEntryPointOnNextExit = false;
    sendExit();
}

void PassengerInteraction::ForceExitPassenger() {
    if (!passengerSeatOccupied.value()) {
        world().log().warning("ForceExitPassenger called but no passenger is present");
        return;
    }
    useEntryPointOnNextExit = false;
    ForceExitPassengerInternalServerRpc();
}

// Checks the seat again because the server call is public and can be reached without
// ForceExitPassenger; on an empty seat sendExit would send object id 0 to the peers.
void PassengerInteraction::forcedExit() {
    if (!passengerSeatOccupied.value()) {
        world().log().warning("ForceExitPassengerInternalServerRpc called but no passenger is present");
        return;
    }
    sendExit();
}

namespace {
// Gives null without a session, for an unknown id, or when the spawned object is not a
// NetworkObject, so callers must test the result.
engine::GameObject* spawnedBody(const net::NetworkSession* s, net::NetworkObjectId id) {
    auto* no = s ? dynamic_cast<net::NetworkObject*>(s->spawnedObject(id)) : nullptr;
    return no ? &no->gameObject() : nullptr;
}
}  // namespace

void PassengerInteraction::clientEnter(net::ClientId client, net::NetworkObjectId object,
                                       const appearance::OptionalOutfit& outfit) {
    // Looked up before anything changes, so a peer that lacks the body leaves the dummy hidden and
    // its HUD and camera alone.
    engine::GameObject* body = spawnedBody(session(), object);
    if (!body) {
        world().log().error(std::string(kLog) + "No passenger player found for network object id " + std::to_string(object));
        return;
    }
    if (passengerCharacter) {
        dressDummy(world(), passengerCharacter.get(), client, outfit);
        passengerCharacter->setActive(true);
    }
    const engine::Transform& seat = passengerSeatPoint ? passengerSeatPoint->transform() : transform();
    body->transform().setPositionAndRotation(seat.position(), seat.rotation());
    cachedPassengerPlayer = body;
    body->setActive(false);
    // Everything above is mirrored on the peers; the HUD and camera change only for the player who
    // sat down.
    if (isLocalBody(body)) {
        inPassengerSeat = true;
        if (vehicleCamera) vehicleCamera->setActive(true);
        callManager(world(), "ShowVehicleUI");
        setWheelieButton(world(), false);
        setPlayerCamera(world(), false);
    }
    world().log().info("Passenger entered vehicle (ClientRpc, mirrored for all peers)");
}

void PassengerInteraction::clientExit(net::NetworkObjectId object) {
    // Hidden before the body lookup, so the dummy disappears even when the passenger's object no
    // longer exists on this peer.
    if (passengerCharacter) passengerCharacter->setActive(false);
    engine::GameObject* body = spawnedBody(session(), object);
    if (!body) {
        world().log().error(std::string(kLog) + "No passenger player found on exit for network object id " +
                            std::to_string(object));
        return;
    }
    // The exit point supplies only the rotation, or none when unset; the position is worked out
    // from this object's transform. Both are applied before activation, so the body doesn't
    // reappear at the seat.
    const glm::quat rotation = passengerExitPoint ? passengerExitPoint->transform().rotation() : glm::quat(1, 0, 0, 0);
    body->transform().setPositionAndRotation(GetDynamicPassengerExitPosition(), rotation);
    body->transform().setLocalScale(glm::vec3(1.0f));
    body->setActive(true);
    // Must be cleared here: if the occupied flag still reads true on this peer, lateUpdate would
    // pull the visible body back to the seat.
    cachedPassengerPlayer = {};
    world().log().info("Passenger exited vehicle (ClientRpc, mirrored for all peers)");
    if (!isLocalBody(body)) return;
    inPassengerSeat = false;
    if (vehicleCamera) vehicleCamera->setActive(false);
    callManager(world(), "ShowPlayerUI");
    setPlayerCamera(world(), true);
    UpdateButtonVisibility();
}

glm::vec3 PassengerInteraction::GetDynamicPassengerExitPosition() const {
    return freeExitPosition(world(), transform());
}

void PassengerInteraction::onNetworkSpawn() {
    if (!isServer()) return;
    // The session is remembered so that despawning removes the listener from the one it was added
    // to. The listener captures this and must not outlive the component.
    watched_ = session();
    disconnectToken_ = watched_->onClientDisconnected.add([this](net::ClientId id) {
        if (passengerSeatOccupied.value() && currentPassengerId.value() == id) sendExit();
    });
}

void PassengerInteraction::onNetworkDespawn() {
    if (watched_) watched_->onClientDisconnected.remove(disconnectToken_);
    watched_ = nullptr;
    // A body still cached means clientExit has not released it on this peer, so it is set down and
    // shown here; otherwise it would stay inactive after the vehicle is gone. A body already being
    // destroyed is left alone.
    if (engine::GameObject* body = cachedPassengerPlayer.get(); body && !body->isDestroying()) {
        body->transform().setPosition(GetDynamicPassengerExitPosition());
        body->setActive(true);
    }
    cachedPassengerPlayer = {};
}

// The seat flag and passenger id are replicated values, so they are exposed through getters as
// properties, while plain members are registered as fields.
void registerPassengerInteractionTypes(engine::TypeRegistry& reg) {
    reg.add<PassengerInteraction>("PassengerInteraction")
        .base<net::NetworkBehaviour>()
        .field("vehicleInteraction", &PassengerInteraction::vehicleInteraction)
        .field("vehicleCamera", &PassengerInteraction::vehicleCamera)
        .field("passengerCharacter", &PassengerInteraction::passengerCharacter)
        .field("passengerSeatPoint", &PassengerInteraction::passengerSeatPoint)
        .field("passengerExitPoint", &PassengerInteraction::passengerExitPoint)
        .field("player", &PassengerInteraction::player)
        .field("PassengerEnterVehicleButton", &PassengerInteraction::PassengerEnterVehicleButton)
        .field("canInteract", &PassengerInteraction::canInteract)
        .field("inPassengerSeat", &PassengerInteraction::inPassengerSeat)
        .field("cachedPassengerPlayer", &PassengerInteraction::cachedPassengerPlayer)
        .property("passengerSeatOccupied", &PassengerInteraction::IsPassengerSeatOccupied)
        .property("currentPassengerId", &PassengerInteraction::currentPassengerIdField)
        .method("ForceExitPassenger", &PassengerInteraction::ForceExitPassenger);
}

}  // namespace game::world
