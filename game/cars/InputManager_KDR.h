#pragma once
// A car's driver input and its replication. On the owner it reads keys, the on-screen hold
// buttons and the floating joystick each frame, smooths steer and throttle and writes the three
// replicated values; elsewhere it copies them. Wherever it is enabled it pushes the values into
// the car's controller (which simulates only on the owner; elsewhere the gearbox and engine sound
// follow the driver's throttle).
//
// Lifecycle: start takes the controller and finds the on-screen controls by name;
// onNetworkSpawn (owner) writes the current values; update does the above while enabled. On the
// server, values outside their ranges are refused.
#include <string>

#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "game/cars/CarGuard.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine::ui {
class FloatingJoystick;
}
namespace game::bike {
class UiButton_RFT_Pro;
}

namespace game::cars {

class TrakvelVehicleController;

// One frame of the driver's controls.
struct RawDriverInput {
    float steer = 0.0f;     // −2..2: joystick plus keys or buttons
    float throttle = 0.0f;  // −1, 0 or 1
    float handbrake = 0.0f; // 0 or 1
};
struct DriverInput {
    float steer = 0.0f, acceleration = 0.0f, handbrake = 0.0f;
};
// Smooths steer (toward a held direction at 15/s, back to centre at 25/s) and throttle (15/s;
// released at once); the steer comes out within ±1.
DriverInput smoothDriverInput(DriverInput current, const RawDriverInput& raw, float dt);

class InputManager_KDR : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "InputManager_KDR"; }

    struct KeyboardInput {
        engine::Key steerLeft = engine::Key::A;
        engine::Key steerRight = engine::Key::D;
        engine::Key accelerate = engine::Key::W;
        engine::Key decelerate = engine::Key::S;
        engine::Key handBrake = engine::Key::Space;
    };
    struct MobileInput {
        engine::Ref<game::bike::UiButton_RFT_Pro> steerLeft, steerRight, accelerate, decelerate, handBrake;
        engine::Ref<engine::ui::FloatingJoystick> joystick;
    };

    engine::Ref<game::cars::TrakvelVehicleController> TrakvelVehicleController;
    KeyboardInput keyboardInput;
    MobileInput mobileInput;
    net::Replicated<float> netSteerInput{*this, 0.0f, {.write = net::WritePermission::Owner}};
    net::Replicated<float> netAccelerationInput{*this, 0.0f, {.write = net::WritePermission::Owner}};
    net::Replicated<float> netHandbrakeInput{*this, 0.0f, {.write = net::WritePermission::Owner}};

    float SteerInput() const { return local_.steer; }
    void setSteerInput(float v) { local_.steer = v; }
    float AccelerationInput() const { return local_.acceleration; }
    void setAccelerationInput(float v) { local_.acceleration = v; }
    float HandbrakeInput() const { return local_.handbrake; }
    void setHandbrakeInput(float v) { local_.handbrake = v; }

    void ResetInuts();
    RawDriverInput sampleControls() const;
    const CarGuard& guard() const { return guard_; }

    void awake() override;
    void start() override;
    void onNetworkSpawn() override;
    void update() override;

private:
    void writeReplicated();
    DriverInput local_;
    CarGuard guard_;
};

}  // namespace game::cars
