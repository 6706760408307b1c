#include "game/bike/LocalBikeSpawner.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace game::bike {

void LocalBikeSpawner::start() {
    engine::World& w = world();
    auto* network = w.system<net::NetworkManager>();
    if (!network) {
        // The in-process network lives in the world's state, which outlives its systems.
        auto& loopback = w.state<net::LoopbackNetwork>();
        network = &w.addSystem<net::NetworkManager>(
            w, net::NetworkManagerDesc{.transport = loopback.createTransport()});
    }
    if (!network->session().isServer() && !network->session().isClient()) {
        net::StartResult started = network->startHost({.address = "local", .port = 1});
        if (!started.ok) {
            w.log().error("[Bike] Cannot start a local host: " + started.error);
            return;
        }
    }
    if (!network->session().isTemplateRegistered(net::NetworkManager::templateIdOf(bikeTemplate)))
        network->registerTemplate(bikeTemplate);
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
