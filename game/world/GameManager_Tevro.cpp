#include "game/world/GameManager_Tevro.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/TPSCameraController.h"

namespace game::world {

GameManager_Tevro* GameManager_Tevro::Instance(engine::World& world) { return world.instance<GameManager_Tevro>(); }

void GameManager_Tevro::awake() {
    if (!Instance(world())) world().setInstance(this);
}

void GameManager_Tevro::onDestroy() {
    if (Instance(world()) == this) world().setInstance<GameManager_Tevro>(nullptr);
}

void GameManager_Tevro::OnPlayerDeath(engine::GameObject*) {}
void GameManager_Tevro::OnPlayerRespawn(engine::GameObject*) {}
void GameManager_Tevro::StartPlayerRespawnSequence(engine::GameObject*) {}

void GameManager_Tevro::disablePlayerCamera() {
    if (auto* cam = world().findFirstObjectOfType<character::TPSCameraController>(true)) cam->DisablePlayerCamera();
}

void GameManager_Tevro::enablePlayerCamera() {
    if (auto* cam = world().findFirstObjectOfType<character::TPSCameraController>(true)) cam->EnablePlayerCamera();
}

void registerGameManagerTypes(engine::TypeRegistry& reg) {
    using G = GameManager_Tevro;
    reg.add<G>("GameManager_Tevro")
        .field("player", &G::player)
        .field("playerIsCaptured", &G::playerIsCaptured)
        .method("disablePlayerCamera", &G::disablePlayerCamera)
        .method("enablePlayerCamera", &G::enablePlayerCamera)
        .method("RecklessDrivingDetected", &G::RecklessDrivingDetected);
}

}  // namespace game::world
