#pragma once
// The car's gearbox: a whole-km/h speed and a gear from the controller's velocity; an upshift or
// downshift under throttle plays the gear sound, raises OnGearChange and cuts the drive 0.3 s.
//
// Lifecycle: start takes the controller, gear 1; update each frame; onDisable ends a cut in
// progress (the drive is never left off).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace game::cars {

class TrakvelVehicleController;
class AudioSystem;

class GearSystem : public engine::Component {
public:
    float VehicleSpeed = 0.0f;
    int currentGear = 1;
    engine::Ref<TrakvelVehicleController> vehicleController;
    std::vector<int> gearSpeeds{40, 80, 120, 160, 220};
    engine::Ref<game::cars::AudioSystem> AudioSystem;

    int CurrentGearProperty() const { return gearProperty_; }
    void setCurrentGearProperty(int gear);
    bool shifting() const { return shifting_; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    engine::Routine shiftingGear();
    int gearProperty_ = 0;
    bool shifting_ = false;
    engine::RoutineHandle shift_;
};

}  // namespace game::cars
