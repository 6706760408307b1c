#pragma once
// On the player character template: when the local client's own copy spawns, points the
// third-person camera at it, makes it the game manager's player and announces it.
#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine {
class TypeRegistry;
}

namespace game::menu {

class OnSessionStart : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "OnSessionStart"; }

    engine::Ref<engine::GameObject> CameraTransform;  // the point the camera follows

    void onNetworkSpawn() override;
    // The scene's third-person camera follows this character (nothing without one).
    void SetupPlayerCamera();
};

// OnSessionStart, PlayerSpawner and NetworkButtons.
void registerPlayerHookupTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
