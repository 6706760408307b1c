#pragma once
// Whether the owner's bike has been knocked over (tilted beyond maxUprightAngle from world up),
// for every peer: one owner-written bool, written only on a change.
//
// Lifecycle: awake finds the rigid body in the parents when unset; update (owner, with
// useAutoDetection) measures the tilt.
#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}
namespace physics {
class Rigidbody;
}

namespace game::bike {

class BikeStatusLite : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "BikeStatusLite"; }

    bool useAutoDetection = true;
    engine::Ref<physics::Rigidbody> rb;
    float activeSpeedThreshold = 0.3f;  // m/s; not used by the detection
    float maxUprightAngle = 65.0f;      // degrees
    bool fallbackDislodgedWhenInvalid = true;
    net::Replicated<bool> dislodged{*this, false, {.write = net::WritePermission::Owner}};

    bool IsActive() const { return !dislodged.value(); }
    // Owner only; writes on a change.
    void SetDislodged(bool value);

    void awake() override;
    void update() override;
};

void registerStatusLiteTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
