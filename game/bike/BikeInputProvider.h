#pragma once
// The rider's input for one bike: keys, seven on-screen hold buttons and a floating stick,
// combined each frame into six 0..1 values written into the controller's BikeInput.
//
// Lifecycle:
//   awake   zeroes the controller's input (when one is set).
//   start   fills empty button and stick references from the scene by name.
//   update  owner only, while enabled: samples, combines, writes the controller's input.
// A switched-off provider, or one on a copy owned by another peer, does nothing per frame.
#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "net/NetworkManager.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

class MototrixControllerPro;

// The on-screen hold button of every vehicle control: pressed from pointer down to pointer up.
class UiButton_RFT_Pro : public engine::Component,
                         public engine::ui::IPointerDownHandler,
                         public engine::ui::IPointerUpHandler {
public:
    bool isPressed = false;
    engine::DesignerEvent<> onButtonDown;
    engine::DesignerEvent<> onButtonUp;

    void OnPointerDown();
    void OnPointerUp();
    void onPointerDown(engine::ui::PointerEventData&) override { OnPointerDown(); }
    void onPointerUp(engine::ui::PointerEventData&) override { OnPointerUp(); }
};

// One frame's raw controls, as the provider samples them.
struct BikeControlSample {
    // Accelerate, Reverse, HandBrake, SteeringLeft, SteeringRight, Wheelie.
    bool keys[6] = {};
    bool buttons[6] = {};  // a missing button counts as released
    bool cutKey = false;
    bool cutButton = false;
    std::optional<glm::vec2> stick;  // present while a stick exists and its object is active
};

struct BikeControlOutputs {
    float Accelerate = 0.0f;
    float Reverse = 0.0f;
    float HandBrake = 0.0f;
    float SteeringLeft = 0.0f;
    float SteeringRight = 0.0f;
    float Wheelie = 0.0f;
    bool CutPressed = false;
};

class BikeInputProvider : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "BikeInputProvider"; }

    engine::Ref<MototrixControllerPro> mototrixControllerPro;
    engine::Key AccelerateKey = engine::Key::W;
    engine::Key ReverseKey = engine::Key::S;
    engine::Key HandBrakeKey = engine::Key::Space;
    engine::Key SteeringLeftKey = engine::Key::A;
    engine::Key SteeringRightKey = engine::Key::D;
    engine::Key WheelieKey = engine::Key::LeftShift;
    engine::Key CutKey = engine::Key::C;
    engine::Ref<UiButton_RFT_Pro> AccelerateButton, ReverseButton, HandBrakeButton, SteeringLeftButton,
        SteeringRightButton, WheelieButton, CutButton;
    engine::Ref<engine::ui::FloatingJoystick> joystick;
    bool joystickCanAccelerate = false;
    bool usePullBackForWheelie = true;
    bool allowReverseFromJoystick = false;
    float joystickDeadzone = 0.15f;
    float pullBackThreshold = -0.35f;
    bool requireAcceleratingForWheelie = true;
    float minSpeedForWheelie = 3.0f;
    float verticalSense = 1.0f;
    bool autoAccelerateWhenWheelieOnButtons = true;
    float wheelieAutoAccel = 1.0f;
    bool limitBrakingWhileWheelie = true;
    float wheelieHandbrakeScale = 0.25f;
    bool blockReverseWhileWheelie = true;

    float Accelerate = 0.0f, Reverse = 0.0f, HandBrake = 0.0f, SteeringLeft = 0.0f, SteeringRight = 0.0f,
          Wheelie = 0.0f;
    bool CutPressed() const { return cutPressed_; }

    // Fills empty button and stick references from active scene objects by name.
    void TryAutoAssignMobileInputs();
    // Zeroes this provider's outputs and the controller's input, so no stale throttle drives on.
    void ResetInuts();
    void ResetInputs() { ResetInuts(); }

    // The combining rules, from one frame's raw controls to the six outputs.
    BikeControlOutputs combine(const BikeControlSample& s) const;
    // Raw controls of this frame from the world's keys, the buttons and the stick.
    BikeControlSample sample() const;

    void awake() override;
    void start() override;
    void update() override;

private:
    bool stickActive() const;
    bool cutPressed_ = false;
};

// The local player rides this bike: spawned, owned here and its input provider enabled. Keys,
// buttons and the live camera act on this bike only.
bool riddenHere(const MototrixControllerPro* bike);

void registerInputTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
