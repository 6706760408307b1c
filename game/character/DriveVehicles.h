#pragma once
// The kit's ability to board and leave its generic vehicle (cars::Vehicle): finds the nearest
// vehicle area around the character, enters on the "Interact" press when character and vehicle
// are slow enough, holds the character in the seat while driving and stands it beside the
// vehicle when leaving. Local to one peer; the "Interact" press counts only on the peer that
// owns the character (or in a scene without a network game).
//
// States: idle -> entering (DelayToReenableAction) -> driving -> leaving (DelayToReenableAction)
// -> idle; a character that moves or ragdolls while entering cancels it.
//
// Lifecycle:
//   start   finds the footsteps and ragdoll; occupies _startVehicle at once when set.
//   update  holds the seat while driving; cancels a moving entry; the timed area search; the
//           "Interact" press.
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "game/character/KQTPSAction.h"

namespace game::cars {
class Vehicle;
}

namespace game::character {

class AdvancedRagdollController;
class KQFootstep;
class KQVehicleCharacterIK;

class DriveVehicles : public KQTPSAction {
public:
    struct CheckNearVehiclesSettings {
        int Layer = 1;
        bool AvoidObstacles = true;
        std::string EnterVehiclesAreaTag = "VehicleArea";
        float CheckRange = 2.0f;
        bool AutoCheck = true;
        float AutoCheckInterval = 0.5f;
    };

    float _checkNearVehiclesTimer = 0.0f;
    engine::Ref<KQFootstep> _footstepSoundsToDisable;
    engine::Ref<AdvancedRagdollController> _ragdoller;
    engine::Event<> OnStartEnterVehicle, OnStartExitVehicle, OnCancelEnterVehicle, OnCancelExitVehicle;
    engine::Ref<cars::Vehicle> _startVehicle;
    bool EnterVehiclesEnabled = true, ExitVehiclesEnabled = true;
    bool DisableCharacterOnEnter = false;
    float DelayToReenableAction = 0.2f;
    bool UseDefaultInputs = true;
    CheckNearVehiclesSettings CheckNearVehicles;
    float MaxVehicleSpeedToEnter = 3.0f;
    float MaxVehicleSpeedToExit = 1000.0f;
    float MaxCharacterSpeedToEnter = 1.0f;
    int GroundLayer = 1;
    engine::DesignerEvent<> OnEnterVehicle, OnExitVehicle;
    bool IsDriving = false, IsCharacterEntering = false, IsCharacterExiting = false;
    engine::Ref<cars::Vehicle> NearestVehicle;
    engine::Ref<KQVehicleCharacterIK> NearestVehicleCharacterIK;
    engine::Ref<cars::Vehicle> CurrentVehicle;
    engine::Ref<KQVehicleCharacterIK> CurrentVehicleCharacterIK;

    bool CanEnterVehicle() const;
    bool CanExitVehicle() const;
    void DriveVehicle(cars::Vehicle* vehicle, KQVehicleCharacterIK* ik, bool immediately);
    void TryDriveNearestVehicle();
    void ExitVehicle();
    void StartEnterVehicleState();
    void EndEnterVehicleState();
    void CancelEnterVehicle();
    void StartExitVehicleState();
    void EndExitVehicleState();
    void CancelExitVehicle();
    void FindNearVehicles();
    // The "Interact" press (public for tests and the on-screen button).
    void OnInteract();

    void start() override;
    void update() override;

private:
    bool ragdolled() const;
    void seatedSetUp();
    void standingSetUp();
    bool exitBlockedWarned_ = false;
};

void registerDriveVehiclesTypes(engine::TypeRegistry& reg);

}  // namespace game::character
