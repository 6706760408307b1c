#include "game/bike/LocalBikeSpawner.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/TestSceneNetwork.h"
#include "net/NetworkManager.h"

namespace game::bike {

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
    w.log().info("[Bike] Spawned " + bikeTemplate + " for the local client");
}

}  // namespace game::bike
