/*
 * Hooks a freshly spawned player character up to the local camera and the game manager, doing
 * nothing on copies this peer does not own, and registers the player hookup types.
 */
#include "game/menu/OnSessionStart.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterController.h"
#include "game/character/TPSCameraController.h"
#include "game/menu/NetworkButtons.h"
#include "game/menu/PlayerSpawner.h"
#include "game/world/GameManager_Tevro.h"

namespace game::menu {

void OnSessionStart::onNetworkSpawn() {
    if (!isOwner()) return;
    // The camera comes first, so it is set up even in a world without a game manager.
    SetupPlayerCamera();
    world::GameManager_Tevro* gm = world::GameManager_Tevro::Instance(this->world());
    if (!gm) return;
    // Set before the announcement, so OnPlayerJoined runs with the new character already in place.
    gm->player = &gameObject();
    gm->OnPlayerJoined();
}

void OnSessionStart::SetupPlayerCamera() {
    auto* cam = world().findFirstObjectOfType<character::TPSCameraController>(true);
    if (!cam) return;
    cam->characterTarget = getComponent<character::KQCharacterController>();
    cam->TargetToFollow = CameraTransform;
    world().log().info("SetupPlayerCamera");
    cam->EnablePlayerCamera();
}

void registerPlayerHookupTypes(engine::TypeRegistry& reg) {
    registerPlayerSpawnerTypes(reg);
    registerNetworkButtonsTypes(reg);
    reg.add<OnSessionStart>("OnSessionStart")
        .base<net::NetworkBehaviour>()
        .networkName("OnSessionStart")
        .field("CameraTransform", &OnSessionStart::CameraTransform)
        .method("SetupPlayerCamera", &OnSessionStart::SetupPlayerCamera);
}

}  // namespace game::menu
