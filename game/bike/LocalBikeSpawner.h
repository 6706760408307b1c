#pragma once
// Test-scene helper: makes sure the world runs a network game (a local host on an in-process
// transport when none runs yet) and, on the host, spawns a bike template owned by the local
// client at this object's pose, so the bike simulates here, and adds it to the scene's
// BikeSwitcher. The host also spawns one bike for each client that connects, owned by that
// client, clientSpacing metres further to the side each; a client spawns none. Bike templates
// start parked: each peer switches on (dynamic body, input provider on) the bike it owns.
//
// Lifecycle: start starts the host if needed and spawns; the bikes live with the scene;
// onDestroy stops listening for clients.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "net/NetworkTypes.h"

namespace engine {
class GameObject;
}
namespace net {
class NetworkManager;
}

namespace game::bike {

class LocalBikeSpawner : public engine::Component {
public:
    std::string bikeTemplate = "Bike";
    float clientSpacing = 3.0f;

    void start() override;
    void update() override;
    void onDestroy() override;
    engine::GameObject* spawned() const { return spawned_.get(); }
    int clientBikes() const { return clientBikes_; }

private:
    engine::GameObject* spawnFor(net::ClientId owner, float side);

    engine::Ref<engine::GameObject> spawned_;
    net::NetworkManager* network_ = nullptr;
    int listener_ = -1;
    int clientBikes_ = 0;
    bool switchedOwn_ = false;
};

// Makes a parked bike ride at once: dynamic body, input provider on.
void switchOnTestBike(engine::GameObject& bike);

}  // namespace game::bike
