/*
 * Runs once at start: obtains the network session, has the server spawn the template for its own
 * local client, then readies that object for driving. A step that fails ends the start early with
 * spawned_ still empty, so spawned() gives null on a joined client.
 */
#include "game/cars/LocalCarSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/cars/InputManager_KDR.h"
#include "game/cars/LocalAxisTorqueController.h"
#include "game/cars/ResetVehicle.h"
#include "game/TestSceneNetwork.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace game::cars {

void LocalCarSpawner::start() {
    engine::World& w = world();
    net::NetworkManager* network = testSceneNetwork(w, "Car", carTemplate);
    if (!network) return;
    if (!network->session().isServer()) {
        w.log().info("[Car] Joined as a client: the host spawns the cars");
        return;
    }
    net::NetworkObject* car =
        network->spawnTemplate(carTemplate, {.owner = network->session().localClientId()},
                               {.position = transform().position(), .rotation = transform().rotation()});
    if (!car) {
        w.log().error("[Car] Cannot spawn the car template " + carTemplate);
        return;
    }
    engine::GameObject& go = car->gameObject();
    spawned_ = &go;
    // A non-kinematic body and an enabled input are what drivenHere() tests in NitroBoost and
    // SirenSystem; without both, their keys do nothing.
    if (auto* rb = go.getComponent<physics::Rigidbody>()) rb->setIsKinematic(false);
    if (auto* input = go.getComponent<InputManager_KDR>()) {
        input->setEnabled(true);
        input->ResetInuts();
    }
    // Added only when absent, so a template that already carries one does not get a second that
    // reacts to the same key.
    if (!go.getComponent<ResetVehicle>()) go.addComponent<ResetVehicle>();
    if (!go.getComponent<LocalAxisTorqueController>()) go.addComponent<LocalAxisTorqueController>();
    w.log().info("[Car] Spawned " + carTemplate + " for the local client");
}

}  // namespace game::cars
