#pragma once
// Nitro: an extra force on the car's body for a limited time, then a wait before the next boost.
// Started by Left Shift or an on-screen hold button, only for the car the local player drives
// (owned here, driver input on); the boosting flag is replicated so every other peer shows the
// effect and hears the sound.
//
// Lifecycle: start wires the effect and the sound source (no body: an error and the component
// disables itself); fixedUpdate reads the control, runs the timers and pushes.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "engine/math/Curve.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine
namespace physics {
class Rigidbody;
}

namespace game::cars {

class UiButton_KDR;

class NitroBoost : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "NitroBoost"; }

    enum class BoostType { Linear = 0, Exponential = 1, CustomCurve = 2 };
    enum class ActivationMode { SingleUse = 0, Toggle = 1, Hold = 2 };
    enum class BoostDirection { Forward = 0, Backward = 1, Custom = 2 };
    struct BoostEvents {
        engine::DesignerEvent<> OnBoostStartEvent, OnBoostEndEvent, OnBoostCooldownStartEvent, OnBoostCooldownEndEvent;
    };

    engine::Ref<physics::Rigidbody> vehicleRigidbody;
    BoostType boostType = BoostType::Linear;
    ActivationMode activationMode = ActivationMode::Hold;
    BoostDirection boostDirection = BoostDirection::Forward;
    glm::vec3 customBoostDirection{0.0f, 0.0f, 1.0f};
    float boostPower = 1000.0f;
    float boostDuration = 5.0f;
    float boostCooldown = 10.0f;
    float maxSpeed = 100.0f;
    engine::Key activationKey = engine::Key::LeftShift;
    bool useMobileInput = false;
    engine::Ref<UiButton_KDR> activationButton;
    engine::Curve boostCurve = engine::Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::Ref<engine::GameObject> nitroVfx;
    std::string boostStartClip, boostLoopClip, boostEndClip;
    engine::Ref<engine::AudioSource> audioSource;
    BoostEvents boostEvents;
    engine::Event<> OnBoostStart, OnBoostEnd, OnBoostCooldownStart, OnBoostCooldownEnd;
    float boostTimer = 0.0f;
    float cooldownTimer = 0.0f;
    bool isBoosting = false, isCooldownActive = false;

    net::Replicated<bool> netBoosting{*this, false, {.write = net::WritePermission::Owner}};

    bool IsBoosting() const { return isBoosting; }
    float GetRemainingBoostTime() const { return boostTimer; }
    float GetRemainingCooldownTime() const { return cooldownTimer; }
    bool IsCooldownActive() const { return isCooldownActive; }
    bool CanBoost() const { return cooldownTimer <= 0.0f && !isBoosting; }
    // The force of the step just timed (after the timer went down).
    glm::vec3 boostForce() const;
    // Whether the local player drives this car here.
    bool drivenHere() const;

    void StartBoost();
    void EndBoost();

    void start() override;
    void fixedUpdate() override;
    void onNetworkSpawn() override;

private:
    void showEffect(bool on);
    bool started_ = false;
    bool buttonWasPressed_ = false;
};

}  // namespace game::cars
