#pragma once
// The kit's enter/exit-vehicle ability; boarding is filled in with the vehicle parts.
#include "game/character/KQTPSAction.h"

namespace game::character {

class DriveVehicles : public KQTPSAction {
public:
    bool IsDriving = false;
    engine::Ref<engine::GameObject> CurrentVehicle;

    void EndEnterVehicleState() {}
    void EndExitVehicleState() {}
};

void registerDriveVehiclesTypes(engine::TypeRegistry& reg);

}  // namespace game::character
