#include "game/world/GameManager_Tevro.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Widgets.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHealth.h"
#include "game/character/TPSCameraController.h"
#include "physics/Components.h"

namespace game::world {

GameManager_Tevro* GameManager_Tevro::Instance(engine::World& world) { return world.instance<GameManager_Tevro>(); }

void GameManager_Tevro::awake() {
    if (!Instance(world())) world().setInstance(this);
}

void GameManager_Tevro::onDestroy() {
    if (Instance(world()) == this) world().setInstance<GameManager_Tevro>(nullptr);
}

void GameManager_Tevro::OnPlayerDeath(engine::GameObject* playerObject) {
    if (enableRespawnDebug && playerObject)
        world().log().info("[GameManager_Tevro] Player died: " + playerObject->name());
}

void GameManager_Tevro::OnPlayerRespawn(engine::GameObject* playerObject) {
    if (enableRespawnDebug && playerObject)
        world().log().info("[GameManager_Tevro] Player respawned: " + playerObject->name());
}

void GameManager_Tevro::StartPlayerRespawnSequence(engine::GameObject* playerObject) {
    if (!playerObject) return;
    if (enableRespawnDebug)
        world().log().info("[GameManager_Tevro] Starting respawn sequence for: " + playerObject->name());
    respawns_.push_back({playerObject->ref(), 1.0f});
}

void GameManager_Tevro::update() {
    const float dt = world().time().deltaTime;
    for (std::size_t i = 0; i < respawns_.size();) {
        if ((respawns_[i].wait -= dt) > 0.0f) {
            ++i;
            continue;
        }
        engine::Ref<engine::GameObject> p = respawns_[i].player;
        respawns_.erase(respawns_.begin() + static_cast<std::ptrdiff_t>(i));
        if (engine::GameObject* go = p.get()) finishRespawn(*go);
    }
}

// After the wait: to a spawn point, then revived by the health component's revive event.
void GameManager_Tevro::finishRespawn(engine::GameObject& playerObject) {
    std::vector<engine::GameObject*> points;
    for (const auto& r : playerSpawnPoints)
        if (engine::GameObject* g = r.get()) points.push_back(g);
    if (points.empty()) {
        world().log().error("[GameManager_Tevro] No spawn point found! Re-enabling player at current position.");
    } else {
        engine::GameObject* point = points[static_cast<std::size_t>(world().random().range(0, int(points.size())))];
        if (auto* body = playerObject.getComponent<physics::Rigidbody>()) {
            body->setVelocity(glm::vec3(0.0f));
            body->setAngularVelocity(glm::vec3(0.0f));
        }
        playerObject.transform().setPosition(point->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f));
        playerObject.transform().setRotation(point->transform().rotation());
    }
    if (auto* health = playerObject.getComponent<character::KQHealth>()) health->OnRessurect.invoke();
}

void GameManager_Tevro::disablePlayerCamera() {
    if (auto* cam = world().findFirstObjectOfType<character::TPSCameraController>(true)) cam->DisablePlayerCamera();
}

void GameManager_Tevro::enablePlayerCamera() {
    if (auto* cam = world().findFirstObjectOfType<character::TPSCameraController>(true)) cam->EnablePlayerCamera();
}

void registerGameManagerTypes(engine::TypeRegistry& reg) {
    using G = GameManager_Tevro;
    using T = G::Trickbutons;
    reg.record<T>("GameManager_Tevro.Trickbutons")
        .field("Trick1_Button", &T::Trick1_Button)
        .field("Trick2_Button", &T::Trick2_Button)
        .field("Trick3_Button", &T::Trick3_Button)
        .field("Trick4_Button", &T::Trick4_Button)
        .field("Trick5_Button", &T::Trick5_Button)
        .field("Trick6_Button", &T::Trick6_Button);
    reg.add<G>("GameManager_Tevro")
        .field("trickButtons", &G::trickButtons)
        .field("player", &G::player)
        .field("playerIsCaptured", &G::playerIsCaptured)
        .field("enableRespawnDebug", &G::enableRespawnDebug)
        .field("playerSpawnPoints", &G::playerSpawnPoints)
        .method("disablePlayerCamera", &G::disablePlayerCamera)
        .method("enablePlayerCamera", &G::enablePlayerCamera)
        .method("RecklessDrivingDetected", &G::RecklessDrivingDetected);
}

}  // namespace game::world
