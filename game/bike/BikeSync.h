#pragma once
// Shows every other peer what the owner's bike does: the owner writes the pose of the bike's
// visible nodes and the rider-pose values into nineteen replicated values every frame; other
// peers ease their copy's nodes toward them and read the rider-pose values through getters.
//
// Lifecycle:
//   awake           finds the controller on the same object, copies its six node references and
//                   writes every value (the spawn carries them); the trick index starts at -1.
//   onNetworkSpawn  owner: writes every value again, trick index -1.
//   update          owner: writes values 1 to 18. Elsewhere: eases the copy toward them and keeps
//                   the rigid body kinematic (the owner alone simulates it).
// Received values are sanitised before use: angles wrapped to [0, 360), wheel heights held to the
// suspension travel, inputs to 0..1, steer to -1..1, lean to +-maxLeanAngle. The server refuses
// (and so never relays) inputs, steer, speed magnitude and trick index outside their ranges.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class GameObject;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class MototrixControllerPro;

class BikeSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "BikeSync"; }

    BikeSync();

    // Replicated values; declaration order is wire order.
    static constexpr net::ReplicatedDesc kOwner{.write = net::WritePermission::Owner};
    net::Replicated<glm::vec3> netPosition{*this, glm::vec3(0.0f), kOwner};
    net::Replicated<glm::quat> netRotation{*this, glm::quat(0.0f, 0.0f, 0.0f, 0.0f), kOwner};
    net::Replicated<float> netLeanAngle{*this, 0.0f, kOwner};
    net::Replicated<float> netWheelieAngle{*this, 0.0f, kOwner};
    net::Replicated<float> netFrontWheelYPos{*this, 0.0f, kOwner};
    net::Replicated<float> netFrontWheelXRot{*this, 0.0f, kOwner};
    net::Replicated<float> netRearWheelYPos{*this, 0.0f, kOwner};
    net::Replicated<float> netRearWheelXRot{*this, 0.0f, kOwner};
    net::Replicated<float> netBikeSteeringYRot{*this, 0.0f, kOwner};
    net::Replicated<float> netInputAccelerate{*this, 0.0f, kOwner};
    net::Replicated<float> netInputWheelie{*this, 0.0f, kOwner};
    net::Replicated<float> netCurrentSpeed{*this, 0.0f, kOwner};
    net::Replicated<float> netCurrentLeanAngle{*this, 0.0f, kOwner};
    net::Replicated<std::int32_t> netCurrentSteerInput{*this, 0, kOwner};
    net::Replicated<float> netLocalVelocityMagnitude{*this, 0.0f, kOwner};
    net::Replicated<float> netWheelieAngleForAnimation{*this, 0.0f, kOwner};
    net::Replicated<bool> netBikeIsGrounded{*this, false, kOwner};
    net::Replicated<bool> netIsDoingBurnout{*this, false, kOwner};
    net::Replicated<std::int32_t> netSelectedTrickIndex{*this, -1, kOwner};

    // Found and copied when the object wakes.
    engine::Ref<MototrixControllerPro> mototrixController;
    engine::Ref<engine::GameObject> rotator, leanTransform, wheelieTransform, frontWheel, rearWheel, bikeSteering;
    float interpolationSpeed = 15.0f;

    // Rider-pose values (sanitised).
    float GetSyncedInputAccelerate() const;
    float GetSyncedInputWheelie() const;
    float GetSyncedCurrentSpeed() const { return netCurrentSpeed.value(); }
    float GetSyncedCurrentLeanAngle() const;
    float GetSyncedLocalVelocityMagnitude() const { return netLocalVelocityMagnitude.value(); }
    float GetSyncedWheelieAngle() const { return netWheelieAngleForAnimation.value(); }
    int GetSyncedCurrentSteerInput() const;
    int GetSyncedSelectedTrickIndex() const { return netSelectedTrickIndex.value(); }
    bool GetSyncedBikeIsGrounded() const { return netBikeIsGrounded.value(); }
    bool GetSyncedIsDoingBurnout() const { return netIsDoingBurnout.value(); }

    // Owner only; ignored elsewhere.
    void UpdateSyncedTrickIndex(int trickIndex);
    // Straighten the node on every peer; the owner also writes 0.
    void ResetWheelieAngle();
    void ResetLeanAngle();

    // Accumulated wheel spins in [0, 360): the owner's written ones, a follower's shown ones.
    float frontWheelSpin() const { return frontSpin_; }
    float rearWheelSpin() const { return rearSpin_; }

    void awake() override;
    void update() override;
    void onNetworkSpawn() override;

private:
    bool writes() const;
    void writeAll();
    void follow(float dt);
    void keepKinematic();
    float maxLean() const;
    // Suspension travel of a wheel: its local height lies in [0, travel].
    float wheelTravel(bool front) const;

    float frontSpin_ = 0.0f, rearSpin_ = 0.0f;
    glm::quat frontBase_{1, 0, 0, 0}, rearBase_{1, 0, 0, 0};
    bool madeKinematic_ = false;
    bool wasKinematic_ = false;
};

void registerSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
