#pragma once
// What the spawn menu needs of a vehicle's seats, on the server: whether anyone rides it, and
// putting every rider out before the vehicle goes (else a seated player would go with it). The
// driver seat implements it on the vehicle's root; a vehicle without seats has no riders.
namespace game::world {

class VehicleRiders {
public:
    virtual ~VehicleRiders() = default;
    virtual bool hasRiders() const = 0;
    // Forced exit of the driver (which also puts a passenger out).
    virtual void putRidersOut() = 0;
};

}  // namespace game::world
