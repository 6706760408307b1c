#include "game/character/DriveVehicles.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerDriveVehiclesTypes(engine::TypeRegistry& reg) {
    reg.add<DriveVehicles>("DriveVehicles", "KQTPS.VehicleSystem.DriveVehicles")
        .base<KQTPSAction>()
        .field("IsDriving", &DriveVehicles::IsDriving)
        .field("CurrentVehicle", &DriveVehicles::CurrentVehicle)
        .method("EndEnterVehicleState", &DriveVehicles::EndEnterVehicleState)
        .method("EndExitVehicleState", &DriveVehicles::EndExitVehicleState);
}

}  // namespace game::character
