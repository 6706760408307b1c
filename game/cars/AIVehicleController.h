#pragma once
// The AI driver of a vehicle. Here only its presence counts: the bike's rider pose leaves the
// trick buttons to bikes that carry none. The driving itself belongs to the traffic AI.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::cars {

class AIVehicleController : public engine::Component {};

void registerAIVehicleControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::cars
