/*
 * Runs the driver seat in stages: trigger callbacks and replicated values decide whether the local
 * player is offered the button, update turns a press into a request, and the server checks it,
 * changes the shared values and calls the peers. clientEnter and clientExit then apply the result
 * locally, with driverBody_ carrying the hidden body from one to the other. The server writes the
 * driver id before it sets occupied_1, and code that compares the id tests occupied_1 first. The
 * driver's own request, a forced exit and a disconnect all end in serverExit.
 */
#include "game/world/VehicleInteraction.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/appearance/PlayerCustomizationManager.h"
#include "game/appearance/SkinSelector.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/cars/InputManager_KDR.h"
#include "game/character/ButtonVirtual.h"
#include "game/world/GameManager_Tevro.h"
#include "game/world/PassengerInteraction.h"
#include "game/world/SeatSupport.h"
#include "physics/Components.h"

namespace game::world {

namespace {
constexpr const char* kLog = "[VehicleInteraction] ";

// The dummy stays hidden until clientEnter dresses and shows it; the mark makes serverOutfitOf
// pass over it.
void markDummy(engine::GameObject* dummy) {
    if (!dummy) return;
    dummy->setActive(false);
    if (auto* skin = dummy->getComponent<appearance::SkinSelector>()) skin->isDummyCharacter = true;
    if (auto* no = dummy->getComponent<net::NetworkObject>()) no->setEnabled(false);
}
}  // namespace

bool VehicleInteraction::localPlayerDrives() const {
    // The occupied test is essential: on the host an empty seat holds id 0, equal to the host's
    // own client id, and would otherwise read as driven by it.
    return occupied_1.value() && session() && currentDriverId.value() == localClientId();
}

bool VehicleInteraction::passengerSeatTaken() const {
    const PassengerInteraction* p = passengerInteraction.get();
    return p && p->IsPassengerSeatOccupied();
}

bool VehicleInteraction::isLocalBody(const engine::GameObject* body) const {
    // Without the null test, a null body would equal a local player object that does not exist
    // yet.
    return body && body == localPlayerBody(session());
}

void VehicleInteraction::start() {
    EnterVehicleButton = managerButton(world(), "EnterVehicleButton");
    markDummy(vehicleCharacter.get());
    // An assigned reference wins; otherwise the passenger seat on the same object is used, if
    // there is one.
    if (!passengerInteraction) passengerInteraction = getComponent<PassengerInteraction>();
    currentDriverId.onChanged.add([this](const std::uint64_t&, const std::uint64_t&) { onSeatValueChanged(); });
    occupied_1.onChanged.add([this](const bool&, const bool&) { onSeatValueChanged(); });
}

void VehicleInteraction::onSeatValueChanged() {
    // The guard keeps a peer with nobody in the zone and no driver shown here from touching the
    // button that the vehicles share.
    if (localInZone_ || inVehicle) UpdateButtonVisibility();
}

void VehicleInteraction::onTriggerEnter(engine::Component& other) {
    engine::GameObject* body = playerBodyOfCollider(other);
    if (!body) return;
    // Noted even when the seat is taken, so that onSeatValueChanged can offer it once it is free.
    if (isLocalBody(body)) localInZone_ = true;
    if (occupied_1.value()) return;
    player = body;
    if (isLocalBody(body)) UpdateButtonVisibility();  // offers the seat when both seats are free
}

void VehicleInteraction::onTriggerExit(engine::Component& other) {
    engine::GameObject* body = playerBodyOfCollider(other);
    if (!body || !isLocalBody(body)) return;
    if (occupied_1.value()) return;
    localInZone_ = false;
    canInteract = false;
    callManager(world(), "HideEnterVehicleButton");
}

void VehicleInteraction::UpdateButtonVisibility() {
    if (occupied_1.value() || passengerSeatTaken()) {
        // While either seat is taken the button serves the driver alone, as the way out. A
        // passenger sitting without a driver therefore also withdraws the offer of this seat.
        if (localPlayerDrives()) {
            callManager(world(), "ShowEnterVehicleButton");
        } else {
            callManager(world(), "HideEnterVehicleButton");
            canInteract = false;
        }
        return;
    }
    // A seat freed while the local player still stands in its zone is offered again.
    if (localInZone_) canInteract = true;
    // Without an offer the button is left as it is, since another vehicle may be showing it.
    if (canInteract) callManager(world(), "ShowEnterVehicleButton");
}

void VehicleInteraction::update() {
    // Only the local player's own presses count: canInteract is set for its body alone, whichever
    // body entered the zone last.
    if (!isSpawned()) return;
    // inVehicle comes from clientEnter and localPlayerDrives from the replicated values; both must
    // have arrived before a press means leaving.
    const bool drives = inVehicle && localPlayerDrives();
    if (!drives && !canInteract) return;
    const auto* button = EnterVehicleButton.get();
    if (!world().input().getKeyDown(engine::Key::F) && !(button && button->IsPressedDown)) return;
    // The press just sends a request; the seat state here waits for the server's answer.
    if (drives) ExitVehicleServerRpc();
    else EnterVehicleServerRpc();
}

// Occupancy is tested before the id in both scans. An empty car holds driver id 0, so without that
// test the host, client 0, would count as seated in it and could enter nothing.
bool VehicleInteraction::isSeatedAnywhere(engine::World& world, net::ClientId client) {
    for (auto* v : world.findObjectsOfType<VehicleInteraction>(true))
        if (v->isSpawned() && v->occupied_1.value() && v->currentDriverId.value() == client) return true;
    for (auto* p : world.findObjectsOfType<PassengerInteraction>(true))
        if (p->isSpawned() && p->IsPassengerSeatOccupied() && p->GetCurrentPassengerId() == client) return true;
    return false;
}

// The refusals all come before the first change, so a rejected request leaves the seat, the
// ownership and the body as they were.
void VehicleInteraction::serverEnter(net::ClientId sender) {
    auto& log = world().log();
    if (occupied_1.value()) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " asked for a taken driver seat");
        return;
    }
    engine::GameObject* body = playerBody(session(), sender);
    if (!body) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " has no player object to seat");
        return;
    }
    const SeatZone zone = seatZoneOf(gameObject());
    // The distance is three-dimensional, from the sender's position on the server to the zone's
    // centre. A zone of 2 m accepts up to 3 m; a seat without a trigger sphere accepts nobody.
    if (!zone.found || glm::length(body->transform().position() - zone.centre) > zone.radius + kZoneMargin) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " is too far from the driver seat");
        return;
    }
    if (isSeatedAnywhere(world(), sender)) {
        log.warning(std::string(kLog) + "Client " + std::to_string(sender) + " already sits in a seat");
        return;
    }
    net::NetworkObject* vehicle = VehicleGameObject ? VehicleGameObject->getComponent<net::NetworkObject>() : nullptr;
    if (!vehicle || !vehicle->isSpawned()) {
        log.error(std::string(kLog) + "The vehicle has no spawned network object");
        return;
    }
    // Read before the enter call, because clientEnter moves the body to the vehicle's root.
    driverEntryPoint = body->transform().position();
    // Ownership moves before the call goes out, since clientEnter enables the vehicle just on the
    // peer that finds itself the owner.
    session()->changeOwnership(*vehicle, sender);
    currentDriverId = sender;
    EnterVehicleClientRpc(sender, serverOutfitOf(world(), session(), sender));
    // Set after the id, so a handler that sees the seat occupied finds its driver in place. In the
    // other order, with client 3 entering, the id would still read 0 and the host would take
    // itself for the driver.
    occupied_1 = true;
}

// `forced` skips the driver comparison, so the sender does not matter then and
// ForceExitDriverServerRpc passes 0. With client 3 driving, an unforced request from client 5 is
// refused. A repeated exit stops at the first test.
void VehicleInteraction::serverExit(net::ClientId sender, bool forced) {
    if (!occupied_1.value()) return;
    if (!forced && sender != currentDriverId.value()) {
        world().log().warning(std::string(kLog) + "Client " + std::to_string(sender) +
                              " tried to exit but is not the current driver");
        return;
    }
    if (passengerSeatTaken()) passengerInteraction->ForceExitPassenger();
    // The vehicle may already be gone or despawned; the seat is cleared all the same.
    if (VehicleGameObject)
        if (auto* vehicle = VehicleGameObject->getComponent<net::NetworkObject>(); vehicle && vehicle->isSpawned())
            session()->removeOwnership(*vehicle);
    currentDriverId = 0;
    useEntryPointOnNextExit = false;
    ExitVehicleClientRpc();
    occupied_1 = false;
}

void VehicleInteraction::PutRidersOut() {
    if (!isServer() || !isSpawned()) return;
    // serverExit puts a passenger out before the driver, so the second branch is for a passenger
    // sitting alone.
    if (occupied_1.value()) {
        ForceExitDriverServerRpc();
    } else if (passengerSeatTaken()) {
        passengerInteraction->ForceExitPassenger();
    }
}

void VehicleInteraction::clientEnter(net::ClientId driver, const appearance::OptionalOutfit& outfit) {
    // The driver's own body on this peer, whichever body last walked into the zone here.
    engine::GameObject* body = playerBody(session(), driver);
    // A missing or already hidden body ends the call before anything changes on this peer.
    if (!body || !body->activeInHierarchy()) return;
    // Dressed before it is shown, so that an earlier rider's outfit does not appear first.
    dressDummy(world(), vehicleCharacter.get(), driver, outfit);
    if (vehicleCharacter) vehicleCharacter->setActive(true);
    engine::Transform& root = transform().root();
    // `false` drops the world pose; zeroed under the root, the hidden body travels with the
    // vehicle.
    body->transform().setParent(&root, false);
    body->transform().setLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    body->setActive(false);
    driverBody_ = body;
    inVehicle = true;
    if (VehicleGameObject)
        if (auto* no = VehicleGameObject->getComponent<net::NetworkObject>(); no && no->isOwner()) EnableVehicle();
    world().log().info("Driver entered vehicle (ClientRpc, mirrored for all peers)");
    if (driver != localClientId()) return;
    if (vehicleCamera) vehicleCamera->setActive(true);
    callManager(world(), "ShowVehicleUI");
    setWheelieButton(world(), vehicleType == VehicleType::Bike);
    setPlayerCamera(world(), false);
    setModMenuButton(world(), false);
    setSuicideButton(world(), false);
}

void VehicleInteraction::releaseBody(engine::GameObject& body) {
    // exitPoint gives just the facing; the place comes from the exit probe around this seat.
    const glm::quat rotation = exitPoint ? exitPoint->transform().rotation() : transform().rotation();
    // Detached first, so that the pose and scale that follow are world values. Keeping the world
    // pose can leave the vehicle's scale on the body, hence the reset to 1. It is activated last,
    // already standing at the exit.
    body.transform().setParent(nullptr, true);
    body.transform().setPositionAndRotation(GetDynamicExitPosition(), rotation);
    body.transform().setLocalScale(glm::vec3(1.0f));
    body.setActive(true);
}

void VehicleInteraction::clientExit() {
    if (vehicleCharacter) vehicleCharacter->setActive(false);
    DisableVehicle();
    inVehicle = false;
    engine::GameObject* body = driverBody_.get();
    // Cleared before the release, so a repeated exit call finds no body and stops below.
    driverBody_ = {};
    if (!body) return;
    // Judged by the body, because serverExit resets currentDriverId to 0 before it sends this
    // call.
    const bool local = isLocalBody(body);
    releaseBody(*body);
    world().log().info("Driver exited vehicle (ClientRpc, mirrored for all peers)");
    if (!local) return;
    if (vehicleCamera) vehicleCamera->setActive(false);
    callManager(world(), "ShowPlayerUI");
    setPlayerCamera(world(), true);
    setModMenuButton(world(), true);
    setSuicideButton(world(), true);
}

glm::vec3 VehicleInteraction::GetDynamicExitPosition() const { return freeExitPosition(world(), transform()); }

void VehicleInteraction::EnableVehicle() {
    engine::GameObject* v = VehicleGameObject.get();
    if (!v) return;
    if (auto* rb = v->getComponent<physics::Rigidbody>()) rb->setIsKinematic(false);
    if (vehicleType == VehicleType::Bike) {
        if (auto* input = v->getComponent<bike::BikeInputProvider>()) {
            // The on-screen controls belong to the manager, so they are copied in at each entry;
            // without a manager the input keeps the references it has.
            if (auto* gm = GameManager_Tevro::Instance(world())) {
                const auto& b = gm->mobileInputButtons;
                input->AccelerateButton = b.AccelerateButton;
                input->ReverseButton = b.ReverseButton;
                input->HandBrakeButton = b.HandBrakeButton;
                input->SteeringLeftButton = b.SteeringLeftButton;
                input->SteeringRightButton = b.SteeringRightButton;
                input->WheelieButton = b.WheelieButton;
                input->joystick = b.joystick;
            }
            input->setEnabled(true);
            input->ResetInuts();
        }
    } else if (auto* input = v->getComponent<cars::InputManager_KDR>()) {
        input->setEnabled(true);
        input->ResetInuts();
    }
}

void VehicleInteraction::DisableVehicle() {
    engine::GameObject* v = VehicleGameObject.get();
    if (!v) return;
    // While kinematic, the parked vehicle does not respond to forces or gravity.
    if (auto* rb = v->getComponent<physics::Rigidbody>()) rb->setIsKinematic(true);
    if (vehicleType == VehicleType::Bike) {
        if (auto* input = v->getComponent<bike::BikeInputProvider>()) {
            input->ResetInuts();
            input->setEnabled(false);
        }
        // The lean is a rotation of its own, so it is set back to identity or the parked bike
        // would stay tilted.
        if (auto* controller = v->getComponent<bike::MototrixControllerPro>())
            if (engine::GameObject* lean = controller->bikeReferences.LeanTransform.get())
                lean->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    } else if (auto* input = v->getComponent<cars::InputManager_KDR>()) {
        input->ResetInuts();
        input->setEnabled(false);
    }
}

void VehicleInteraction::onNetworkSpawn() {
    if (!isServer()) return;
    // The session is kept so that onNetworkDespawn removes the handler from the same one it was
    // added to; the handler captures `this` and must not outlive the object.
    watched_ = session();
    disconnectToken_ = watched_->onClientDisconnected.add([this](net::ClientId id) {
        // The occupied test keeps an id of 0 from matching an empty seat. The exit is forced, as
        // no request comes from a client that has left.
        if (occupied_1.value() && currentDriverId.value() == id) serverExit(id, true);
    });
}

void VehicleInteraction::onNetworkDespawn() {
    // watched_ is set on the server alone, so a client skips this.
    if (watched_) watched_->onClientDisconnected.remove(disconnectToken_);
    watched_ = nullptr;
    // A body hidden in the vehicle would go with it.
    if (engine::GameObject* body = driverBody_.get(); body && !body->isDestroying()) releaseBody(*body);
    driverBody_ = {};
}

// The strings are the names that lookups through the registry use, so renaming a member in C++
// leaves them valid, while changing a string breaks whoever asks for the old one.
void registerVehicleInteractionTypes(engine::TypeRegistry& reg) {
    reg.enumeration<VehicleInteraction::VehicleType>(
        "VehicleType", {{"Car", VehicleInteraction::VehicleType::Car}, {"Bike", VehicleInteraction::VehicleType::Bike}});
    reg.add<VehicleInteraction>("VehicleInteraction")
        .base<net::NetworkBehaviour>()
        .field("VehicleGameObject", &VehicleInteraction::VehicleGameObject)
        .field("vehicleType", &VehicleInteraction::vehicleType)
        .field("vehicleCharacter", &VehicleInteraction::vehicleCharacter)
        .field("exitPoint", &VehicleInteraction::exitPoint)
        .field("inVehicle", &VehicleInteraction::inVehicle)
        .field("vehicleCamera", &VehicleInteraction::vehicleCamera)
        .field("canInteract", &VehicleInteraction::canInteract)
        .field("player", &VehicleInteraction::player)
        .field("EnterVehicleButton", &VehicleInteraction::EnterVehicleButton)
        .field("passengerInteraction", &VehicleInteraction::passengerInteraction)
        .method("EnableVehicle", &VehicleInteraction::EnableVehicle)
        .method("DisableVehicle", &VehicleInteraction::DisableVehicle)
        .method("PutRidersOut", &VehicleInteraction::PutRidersOut);
}

}  // namespace game::world
