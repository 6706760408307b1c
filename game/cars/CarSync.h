#pragma once
// Replicates a car's pose and its four wheels. The owner writes the world pose every frame and,
// from the controller's simulated steps, each wheel's height, steer yaw and tyre spin past small
// thresholds; every other peer eases its copy toward them. A copy's tyres spin by the distance
// the copy travels over the wheel radius and ease to the replicated spin at rest, so a fast car
// never shows its wheels aliased.
//
// Lifecycle:
//   awake            the replicated values take the current pose and wheels (spawn values); on
//                    the server, acceptance checks on the owner's values.
//   onNetworkSpawn   the owner rewrites everything; a copy snaps its wheels and turns its body
//                    kinematic (the copy only follows).
//   onGainedOwnership  pose now, wheels at the next physics step (the driver seat makes the body
//                    dynamic); onLostOwnership: the body turns kinematic.
//   update           owner: pose; copy: eases toward the replicated state.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/cars/CarGuard.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class GameObject;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::cars {

class TrakvelVehicleController;

class CarSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "CarSync"; }

    bool pendingInitialWheelSync = false;
    std::vector<engine::Ref<engine::GameObject>> wheelsToSync;

    net::Replicated<glm::vec3> netPosition{*this, glm::vec3(0.0f), {.write = net::WritePermission::Owner}};
    net::Replicated<glm::quat> netRotation{*this, glm::quat(0.0f, 0.0f, 0.0f, 0.0f),
                                           {.write = net::WritePermission::Owner}};
    struct WheelValues {
        net::Replicated<float> yPos, yRot, childXRot;
        explicit WheelValues(CarSync& s)
            : yPos(s, 0.0f, {.write = net::WritePermission::Owner}),
              yRot(s, 0.0f, {.write = net::WritePermission::Owner}),
              childXRot(s, 0.0f, {.write = net::WritePermission::Owner}) {}
    };
    std::array<WheelValues, 4> wheel{WheelValues(*this), WheelValues(*this), WheelValues(*this), WheelValues(*this)};

    float interpolationSpeed = 15.0f;

    void TransmitWheelData(int wheelIndex, float wheelLocalYPos, float wheelLocalYRot, float wheelChildLocalXRot);
    void SyncAllWheelValuesToCurrent();
    const CarGuard& guard() const { return guard_; }

    void awake() override;
    void onNetworkSpawn() override;
    void onGainedOwnership() override;
    void onLostOwnership() override;
    void fixedUpdate() override;
    void update() override;

private:
    bool wheelsValid() const { return wheelsToSync.size() == 4; }
    engine::Transform* wheelNode(int i) const;
    float tyrePitch(int i) const;
    void writeAllWheels();
    void followWheels(float t, float dt);

    CarGuard guard_;
    std::array<float, 4> copySpin_{};
    glm::vec3 lastCopyPosition_{0.0f};
    bool copyStarted_ = false;
};

void registerSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::cars
