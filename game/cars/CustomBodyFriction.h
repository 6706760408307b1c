#pragma once
// Switches the friction of the car body's collider: low on the ground or for contacts below the
// car's origin, high for contacts above it while airborne (the roof slides less on a wall).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "physics/PhysicsTypes.h"

namespace physics {
class Collider;
}

namespace game::cars {

class TrakvelVehicleController;

class CustomBodyFriction : public engine::Component {
public:
    engine::Ref<game::cars::TrakvelVehicleController> TrakvelVehicleController;
    engine::Ref<physics::Collider> bodyCollider;
    physics::MaterialHandle bodyFrictionMaterial;
    float LowerBodyFriction = 0.0f;
    float UpperBodyFriction = 0.5f;

    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;
    void onCollisionExit(const engine::Collision& c) override;
    void onDestroy() override;
    void resetFrictionMatProperties();
    float friction() const;

private:
    void setFriction(float f);
    uint64_t groundedListener_ = 0;
};

}  // namespace game::cars
