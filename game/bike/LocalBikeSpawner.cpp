#include "game/bike/LocalBikeSpawner.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/TestSceneNetwork.h"
#include "game/bike/BikeInputProvider.h"
#include "physics/Components.h"
#include "net/NetworkManager.h"

namespace game::bike {

void switchOnTestBike(engine::GameObject& bike) {
    if (auto* rb = bike.getComponent<physics::Rigidbody>()) rb->setIsKinematic(false);
    if (auto* input = bike.getComponent<BikeInputProvider>()) input->setEnabled(true);
}

void LocalBikeSpawner::start() {
    engine::World& w = world();
    net::NetworkManager* network = testSceneNetwork(w, "Bike", bikeTemplate);
    if (!network) return;
    net::NetworkObject* bike =
        network->spawnTemplate(bikeTemplate, {.owner = network->session().localClientId()},
                               {.position = transform().position(), .rotation = transform().rotation()});
    if (!bike) {
        w.log().error("[Bike] Cannot spawn the bike template " + bikeTemplate);
        return;
    }
    spawned_ = &bike->gameObject();
    // A bike template starts parked (its seat switches it on for a driver); a test bike rides at once.
    switchOnTestBike(bike->gameObject());
    w.log().info("[Bike] Spawned " + bikeTemplate + " for the local client");
}

}  // namespace game::bike
