#pragma once
// Test-scene helper: makes sure the world runs a network game (a local host on an in-process
// transport when none runs yet) and spawns a bike template owned by the local client at this
// object's pose, so the bike simulates here, switched on (dynamic body, input provider on).
//
// Lifecycle: start() starts the host if needed and spawns once; the bike lives with the scene.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace game::bike {

// Switches a spawned bike on the way a driver's seat does for its driver (dynamic body, input
// provider on): test bikes ride without a seat.
void switchOnTestBike(engine::GameObject& bike);

class LocalBikeSpawner : public engine::Component {
public:
    std::string bikeTemplate = "Bike";

    void start() override;
    engine::GameObject* spawned() const { return spawned_.get(); }

private:
    engine::Ref<engine::GameObject> spawned_;
};

}  // namespace game::bike
