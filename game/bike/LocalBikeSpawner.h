#pragma once
// Test-scene helper: makes sure the world runs a network game (a local host on an in-process
// transport when none runs yet) and spawns a bike template owned by the local client at this
// object's pose, so the bike simulates here.
//
// Lifecycle: start() starts the host if needed and spawns once; the bike lives with the scene.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace game::bike {

class LocalBikeSpawner : public engine::Component {
public:
    std::string bikeTemplate = "Bike";

    void start() override;
    engine::GameObject* spawned() const { return spawned_.get(); }

private:
    engine::Ref<engine::GameObject> spawned_;
};

}  // namespace game::bike
