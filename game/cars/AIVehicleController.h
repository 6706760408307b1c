#pragma once
// The AI driver of a vehicle. Here only its name: the rider pose tests whether a bike carries
// one; the driving itself comes with the traffic AI.
#include "engine/core/Component.h"

namespace game::cars {

class AIVehicleController : public engine::Component {};

}  // namespace game::cars
