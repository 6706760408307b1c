#pragma once
// A car's replicated trunk lid: the owner sets its angle; every peer pitches the trunk by it each
// physics step.
#include <string>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class GameObject;
}

namespace game::cars {

class SuspensionSystem : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "SuspensionSystem"; }

    engine::Ref<engine::GameObject> Trunk;
    net::Replicated<float> trunkAngle{*this, 0.0f, {.write = net::WritePermission::Owner}};

    // Owner only: the trunk opens by `angle` degrees (stored as −angle).
    void SetTrunkAngle(float angle);
    void fixedUpdate() override;

private:
    bool warned_ = false;
};

}  // namespace game::cars
