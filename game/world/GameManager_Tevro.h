#pragma once
// The gameplay scene's game manager (the hub of the world gameplay subsystem). Here: the scene
// instance, the local player and its joined event, and the death / respawn hooks the character
// calls; the HUD, chase and respawn sequence are filled in with the world gameplay parts.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

#include <vector>

namespace engine::ui {
class Button;
}
namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game::world {

class GameManager_Tevro : public engine::Component {
public:
    // The HUD's six trick buttons, read by each bike's rider pose when it starts.
    struct Trickbutons {
        engine::Ref<engine::ui::Button> Trick1_Button, Trick2_Button, Trick3_Button, Trick4_Button, Trick5_Button,
            Trick6_Button;
    };
    Trickbutons trickButtons;
    engine::Ref<engine::GameObject> player;
    bool playerIsCaptured = false;
    engine::Event<> OnPlayerJoined;
    bool enableRespawnDebug = false;
    // Where a respawned player is placed (one at random, each peer its own).
    std::vector<engine::Ref<engine::GameObject>> playerSpawnPoints;

    static GameManager_Tevro* Instance(engine::World& world);

    void awake() override;
    void onDestroy() override;
    void update() override;

    void OnPlayerDeath(engine::GameObject* playerObject);
    void OnPlayerRespawn(engine::GameObject* playerObject);
    void StartPlayerRespawnSequence(engine::GameObject* playerObject);
    void disablePlayerCamera();
    void enablePlayerCamera();
    void RecklessDrivingDetected() {}

private:
    struct PendingRespawn {
        engine::Ref<engine::GameObject> player;
        float wait = 0.0f;
    };
    void finishRespawn(engine::GameObject& playerObject);
    std::vector<PendingRespawn> respawns_;
};

void registerGameManagerTypes(engine::TypeRegistry& reg);

}  // namespace game::world
