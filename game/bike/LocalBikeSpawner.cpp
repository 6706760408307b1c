/*
 * Gives each peer a running bike by two paths that share switchedOwn_. The host spawns its own
 * bike in start(), switches it on and then listens for connecting clients. A client leaves start()
 * early and looks in update() for the bike it owns, until it finds one.
 */
#include "game/bike/LocalBikeSpawner.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/TestSceneNetwork.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/BikeSwitcher.h"
#include "game/bike/MototrixControllerPro.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace game::bike {

void switchOnTestBike(engine::GameObject& bike) {
    if (auto* rb = bike.getComponent<physics::Rigidbody>()) rb->setIsKinematic(false);
    if (auto* input = bike.getComponent<BikeInputProvider>()) input->setEnabled(true);
}

engine::GameObject* LocalBikeSpawner::spawnFor(net::ClientId owner, float side) {
    net::NetworkObject* bike = network_->spawnTemplate(
        bikeTemplate, {.owner = owner},
        {.position = transform().position() + transform().right() * side, .rotation = transform().rotation()});
    if (!bike) {
        world().log().error("[Bike] Cannot spawn the bike template " + bikeTemplate);
        return nullptr;
    }
    return &bike->gameObject();
}

void LocalBikeSpawner::start() {
    engine::World& w = world();
    network_ = testSceneNetwork(w, "Bike", bikeTemplate);
    // A client stops here with network_ already set, which is what lets update() take over.
    if (!network_ || !network_->session().isServer()) return;
    net::NetworkSession& session = network_->session();
    engine::GameObject* bike = spawnFor(session.localClientId(), 0.0f);
    // If the host's own bike fails to spawn, no listener is added, so clients get no bikes either.
    if (!bike) return;
    spawned_ = bike;
    // A bike template starts parked (its seat switches it on for a driver); a test bike rides at once.
    switchOnTestBike(*bike);
    switchedOwn_ = true;
    w.log().info("[Bike] Spawned " + bikeTemplate + " for the local client");
    if (auto* c = bike->getComponent<MototrixControllerPro>())
        if (BikeSwitcher* switcher = w.findFirstObjectOfType<BikeSwitcher>()) switcher->AddBike(*c);
    listener_ = session.onClientConnected.add([this](net::ClientId id) {
        // The host's own client is skipped, as its bike was spawned above.
        if (!network_ || id == network_->session().localClientId()) return;
        // Raised before the spawn, so with the default spacing the first client is 3 m to the side
        // and the second 6 m. It is not lowered again, so a place is not reused.
        ++clientBikes_;
        if (spawnFor(id, clientSpacing * static_cast<float>(clientBikes_)))
            world().log().info("[Bike] Spawned " + bikeTemplate + " for client " + std::to_string(id));
    });
}

void LocalBikeSpawner::update() {
    // A client switches on the bike the host spawned for it once its copy arrives.
    if (switchedOwn_ || !network_ || network_->session().isServer()) return;
    for (MototrixControllerPro* c : world().findObjectsOfType<MototrixControllerPro>()) {
        net::NetworkObject* no = net::networkObjectOf(*c);
        // Other players' bikes are passed over, and the scan repeats each frame until an owned,
        // spawned one turns up.
        if (!no || !no->isSpawned() || !no->isOwner()) continue;
        switchOnTestBike(c->gameObject());
        spawned_ = &c->gameObject();
        switchedOwn_ = true;
        return;
    }
}

void LocalBikeSpawner::onDestroy() {
    // The callback captures this object, so it has to be removed before the object goes. A
    // negative id means none was registered.
    if (network_ && listener_ >= 0) network_->session().onClientConnected.remove(listener_);
    listener_ = -1;
}

}  // namespace game::bike
