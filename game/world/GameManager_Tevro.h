#pragma once
// The gameplay scene's game manager, the hub of the world gameplay subsystem: one plain (not
// networked) component per peer, reached through Instance(world).
//
// Lifecycle:
//   awake      the first manager of the world becomes the instance and survives scene loads; a
//              later copy destroys its own object and does nothing more. Hides the enter button.
//   start      loads the selected bike as a local copy, caps the frame rate, full-screen
//              viewports (once: a surviving manager does not repeat it).
//   respawn    StartPlayerRespawnSequence runs a chain of routines per character: hidden 1 s,
//              placed at a spawn point, settled on the ground over the next physics steps. Only
//              the peer that owns the character draws the point and moves it; the others follow
//              its replicated transform. A second revival of the same character cancels the
//              first (its hidden parts are shown again first).
//   onDestroy  releases the instance.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {
class TypeRegistry;
class World;
namespace ui {
class Button;
class FloatingJoystick;
}  // namespace ui
}  // namespace engine

namespace game::bike {
class UiButton_RFT_Pro;
}
namespace game::character {
class TPSCameraController;
}

namespace game::world {

class GameManager_Tevro : public engine::Component {
public:
    // The six HUD trick buttons, copied by each bike's rider pose.
    struct Trickbutons {
        engine::Ref<engine::ui::Button> Trick1_Button, Trick2_Button, Trick3_Button, Trick4_Button, Trick5_Button,
            Trick6_Button;
    };
    // The on-screen bike controls handed to the bike this manager loads (and to a seated bike).
    struct MobileInputButtons {
        engine::Ref<bike::UiButton_RFT_Pro> AccelerateButton, ReverseButton, HandBrakeButton, SteeringLeftButton,
            SteeringRightButton, WheelieButton;
        engine::Ref<engine::ui::FloatingJoystick> joystick;
    };

    engine::Ref<engine::GameObject> player;
    engine::Ref<character::TPSCameraController> tPSCameraController;
    engine::Ref<engine::GameObject> bikeSpawnPoint;
    std::vector<std::string> Bikes;  // bike templates, indexed by the preference "selected"
    // Where a respawned player is placed (one at random, drawn by the character's owner).
    std::vector<engine::Ref<engine::GameObject>> playerSpawnPoints;
    bool useBikeSpawnAsFallback = true;
    engine::Ref<engine::GameObject> playerUi;
    engine::Ref<engine::GameObject> vehicleUi;
    // The three context buttons' objects (their button components are the seats' and taxi's).
    engine::Ref<engine::GameObject> EnterVehicleButton;
    engine::Ref<engine::GameObject> PassengerEnterVehicleButton;
    engine::Ref<engine::GameObject> npcPickupButton;
    int selectedBike = 0;
    bool playerIsCaptured = false;
    Trickbutons trickButtons;
    MobileInputButtons mobileInputButtons;
    engine::Event<> OnPlayerJoined;
    bool enableRespawnDebug = true;

    static GameManager_Tevro* Instance(engine::World& world);

    void awake() override;
    void start() override;
    void onDestroy() override;

    // HUD switching and the context buttons (the seats and taxi jobs call these).
    void ShowPlayerUI();
    void ShowVehicleUI();
    void ShowEnterVehicleButton();
    void HideEnterVehicleButton();
    void ShowPassengerEnterVehicleButton();
    void HidePassengerEnterVehicleButton();
    void ShowNpcPickupButton();
    void HideNpcPickupButton();

    void disablePlayerCamera();
    void enablePlayerCamera();
    void RecklessDrivingDetected() {}
    void PlayerIsCapturedByPolice() { playerIsCaptured = true; }
    // Adds to the balance "Money", held within the 32-bit range.
    void RewardPlayer(std::int32_t amount);
    void RestartGame();

    void LoadBike();
    engine::GameObject* GetBikeSpawnPoint();
    void EnsureProperMobileResolution();
    // The local copy LoadBike made (none before, or when it could not load).
    engine::GameObject* loadedBike() const { return loadedBike_.get(); }

    void OnPlayerDeath(engine::GameObject* playerObject);
    void OnPlayerRespawn(engine::GameObject* playerObject);
    void StartPlayerRespawnSequence(engine::GameObject* playerObject);
    void TriggerPlayerRessurection(engine::GameObject* playerObject);
    void ValidateSpawnPointSetup();
    engine::GameObject* GetPlayerSpawnPoint();
    // Characters with a respawn sequence running.
    std::size_t runningRespawns() const { return respawns_.size(); }

private:
    struct SavedEnabled {
        engine::Ref<engine::Component> part;
        bool enabled = false;
    };
    struct RespawnRun {
        engine::Ref<engine::GameObject> player;
        engine::RoutineHandle routine;
        std::vector<SavedEnabled> saved;  // renderers and colliders as they were before hiding
        bool hidden = false;
    };

    engine::Routine HandlePlayerRespawnSequence(engine::Ref<engine::GameObject> player);
    engine::Routine FinalizePlayerRespawn(engine::Ref<engine::GameObject> player);
    engine::Routine EnsureSafeGroundPlacement(engine::Ref<engine::GameObject> player);
    void DisablePlayerForRespawn(RespawnRun& run, engine::GameObject& playerObject);
    void EnablePlayerAfterRespawn(RespawnRun& run, engine::GameObject& playerObject, glm::vec3 position,
                                  glm::quat rotation);
    void VerifyGroundDetection(engine::GameObject& playerObject);
    void ResetPlayerRagdollState(engine::GameObject& playerObject);
    RespawnRun* findRun(const engine::GameObject& playerObject);
    void endRun(const engine::GameObject* playerObject);  // also drops runs of gone characters
    void restoreSaved(RespawnRun& run);
    void diag(std::string_view text);

    std::vector<RespawnRun> respawns_;
    engine::Ref<engine::GameObject> loadedBike_;
    bool claimed_ = false;
};

// Whether this peer decides where the character goes: its owner, or anyone for a plain object.
bool ownsCharacter(const engine::GameObject& character);
// Whether a vehicle part (a seat) belongs to a vehicle spawned on the network: the manager's local
// bike copy is never spawned, so its seats offer nothing.
bool vehicleIsSpawned(const engine::Component& part);

void registerGameManagerTypes(engine::TypeRegistry& reg);

}  // namespace game::world
