#pragma once
// Vehicles cost a player nothing: the character's own contact damage skips a contact this reports
// as a vehicle hit (a wheel collider, a heavy body, or a vehicle word in the name, at or above
// minRelativeSpeed). Nothing is given back afterwards, so a bullet just after the hit still counts.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
struct Collision;
class TypeRegistry;
}  // namespace engine

namespace game::character {

class NoAtropeloDamageKQ : public engine::Component {
public:
    bool detectByWheelCollider = true, detectByMass = true;
    float minVehicleMass = 200.0f;
    std::vector<std::string> vehicleNameHints{"car", "moto", "bike", "vehicle", "carro"};
    float minRelativeSpeed = 3.0f;
    bool debug = false;

    bool IsVehicleHit(const engine::Collision& c) const;
};

void registerNoAtropeloDamageKQTypes(engine::TypeRegistry& reg);

}  // namespace game::character
