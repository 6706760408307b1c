#pragma once
// Test-scene helper: makes sure the world runs a network game (a local host on an in-process
// transport when none runs yet) and spawns a car template owned by the local client at this
// object's pose; the car goes dynamic with its driver input on, as a driver seat would leave it,
// and gets the test scene's reset and spin keys.
//
// Lifecycle: start() starts the host if needed and spawns once; the car lives with the scene.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace game::cars {

class LocalCarSpawner : public engine::Component {
public:
    std::string carTemplate = "Car";

    void start() override;
    engine::GameObject* spawned() const { return spawned_.get(); }

private:
    engine::Ref<engine::GameObject> spawned_;
};

}  // namespace game::cars
