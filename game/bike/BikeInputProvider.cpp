/*
 * Reads the rider's controls and turns them into the input the controller drives from. Each owner
 * update runs sample() to gather raw keys, buttons and stick, then combine() to settle conflicts
 * between them, and copies the result to the public fields and the controller. combine() depends
 * only on its sample and this object's settings. riddenHere() is the shared test for whether local
 * controls may act on a bike.
 */
#include "game/bike/BikeInputProvider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "game/bike/MototrixControllerPro.h"

namespace game::bike {

using engine::math::clamp01;

void UiButton_RFT_Pro::OnPointerDown() {
    isPressed = true;
    onButtonDown.invoke();
}

void UiButton_RFT_Pro::OnPointerUp() {
    isPressed = false;
    onButtonUp.invoke();
}

namespace {

// An infinite axis would pass the deadzone and clamp to full deflection; here it counts as
// centred.
float finiteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

// The order matters: held keys and buttons first, the stick on top of them, the wheelie limits
// last, so the limits also see a wheelie that the stick started.
BikeControlOutputs BikeInputProvider::combine(const BikeControlSample& s) const {
    BikeControlOutputs o;
    float* out[6] = {&o.Accelerate, &o.Reverse, &o.HandBrake, &o.SteeringLeft, &o.SteeringRight, &o.Wheelie};
    for (int i = 0; i < 6; ++i) *out[i] = (s.keys[i] || s.buttons[i]) ? 1.0f : 0.0f;
    o.CutPressed = s.cutKey || s.cutButton;

    if (s.stick) {
        const float h = finiteOr0(s.stick->x);
        // Past the deadzone the stick replaces both steering values, so an opposite key is
        // overridden; inside it the keys stand. The value is not rescaled: with a deadzone of
        // 0.15, a stick at 0.2 steers 0.2.
        if (std::abs(h) > joystickDeadzone) {
            o.SteeringRight = clamp01(h);
            o.SteeringLeft = clamp01(-h);
        }
        const float v = finiteOr0(s.stick->y);
        if (std::abs(v) > joystickDeadzone) {
            const float vs = v * verticalSense;
            if (joystickCanAccelerate && vs > 0.0f) o.Accelerate = std::max(o.Accelerate, clamp01(vs));
            if (vs < 0.0f) {
                // With the default settings, a held throttle key and the stick at -0.5 pass the
                // -0.35 threshold and set Wheelie to 1. The throttle must come from a key or
                // button, because a stick on this side of centre adds none.
                if (usePullBackForWheelie && vs <= pullBackThreshold &&
                    (!requireAcceleratingForWheelie || o.Accelerate > 0.01f))
                    o.Wheelie = 1.0f;
                if (allowReverseFromJoystick) o.Reverse = std::max(o.Reverse, clamp01(-vs));
            }
        }
    } else if (autoAccelerateWhenWheelieOnButtons && o.Wheelie > 0.0f) {
        // Reached only without an active stick; a stick resting at centre already rules this out.
        o.Reverse = 0.0f;
        o.Accelerate = std::max(o.Accelerate, wheelieAutoAccel);
    }
    if (o.Wheelie > 0.0f && limitBrakingWhileWheelie) {
        if (blockReverseWhileWheelie) o.Reverse = 0.0f;
        // By default a held handbrake comes out as 1 × 0.25 = 0.25 during a wheelie.
        o.HandBrake *= wheelieHandbrakeScale;
    }
    return o;
}

bool BikeInputProvider::stickActive() const {
    const engine::ui::FloatingJoystick* j = joystick.get();
    return j && j->gameObject().activeInHierarchy();
}

BikeControlSample BikeInputProvider::sample() const {
    BikeControlSample s;
    const engine::Input& in = world().input();
    // Both arrays must keep the order of BikeControlSample::keys, because combine() maps them to
    // outputs by index.
    const engine::Key keys[6] = {AccelerateKey,   ReverseKey,       HandBrakeKey,
                                 SteeringLeftKey, SteeringRightKey, WheelieKey};
    const engine::Ref<UiButton_RFT_Pro>* buttons[6] = {&AccelerateButton,    &ReverseButton,
                                                       &HandBrakeButton,     &SteeringLeftButton,
                                                       &SteeringRightButton, &WheelieButton};
    for (int i = 0; i < 6; ++i) {
        s.keys[i] = in.getKey(keys[i]);
        const UiButton_RFT_Pro* b = buttons[i]->get();
        s.buttons[i] = b && b->isPressed;
    }
    s.cutKey = in.getKey(CutKey);
    s.cutButton = CutButton && CutButton->isPressed;
    if (stickActive()) s.stick = glm::vec2(joystick->horizontal(), joystick->vertical());
    return s;
}

void BikeInputProvider::TryAutoAssignMobileInputs() {
    engine::World& w = world();
    // A missing object, or one without the component, leaves the reference empty, and sample()
    // reads that as released.
    auto fill = [&](engine::Ref<UiButton_RFT_Pro>& ref, std::string_view name) {
        if (ref) return;
        if (engine::GameObject* go = w.find(name))
            if (auto* b = go->getComponent<UiButton_RFT_Pro>()) ref = b;
    };
    fill(AccelerateButton, "Accelerate");
    fill(ReverseButton, "Brake/Reverse");
    fill(HandBrakeButton, "Handbrake");
    fill(SteeringLeftButton, "Steer Left");
    fill(SteeringRightButton, "Steer Right");
    fill(WheelieButton, "Wheelie");
    fill(CutButton, "Cut");
    if (!joystick) {
        if (engine::GameObject* go = w.find("Floating Joystick"))
            if (auto* j = go->getComponent<engine::ui::FloatingJoystick>()) joystick = j;
    }
}

void BikeInputProvider::ResetInuts() {
    // An owned provider that is still enabled refills these on its next update, so the zeros last
    // only while updates are stopped.
    Accelerate = Reverse = HandBrake = SteeringLeft = SteeringRight = Wheelie = 0.0f;
    cutPressed_ = false;
    if (MototrixControllerPro* c = mototrixControllerPro.get()) c->bikeInput = BikeInput{};
}

void BikeInputProvider::awake() {
    if (MototrixControllerPro* c = mototrixControllerPro.get()) c->bikeInput = BikeInput{};
}

void BikeInputProvider::start() {
    TryAutoAssignMobileInputs();
}

void BikeInputProvider::update() {
    // Returning here leaves the fields and the controller's input at their last values; clearing
    // them takes ResetInuts().
    if (!isSpawned() || !isOwner()) return;
    const BikeControlOutputs o = combine(sample());
    Accelerate = o.Accelerate;
    Reverse = o.Reverse;
    HandBrake = o.HandBrake;
    SteeringLeft = o.SteeringLeft;
    SteeringRight = o.SteeringRight;
    Wheelie = o.Wheelie;
    cutPressed_ = o.CutPressed;
    if (MototrixControllerPro* c = mototrixControllerPro.get()) {
        // The whole struct is replaced, so a RearBrake value written elsewhere goes back to 0
        // here.
        c->bikeInput = BikeInput{.Accelerate = Accelerate,
                                 .Reverse = Reverse,
                                 .HandBrake = HandBrake,
                                 .SteeringLeft = SteeringLeft,
                                 .SteeringRight = SteeringRight,
                                 .Wheelie = Wheelie,
                                 .RearBrake = 0.0f};
    }
    // With the stick, the pull-back replaces the wheelie button.
    if (UiButton_RFT_Pro* wb = WheelieButton.get(); wb && joystick) {
        const bool want = !joystick->gameObject().activeInHierarchy();
        if (wb->gameObject().activeSelf() != want) wb->gameObject().setActive(want);
    }
}

bool riddenHere(const MototrixControllerPro* bike) {
    if (!bike || !bike->isSpawned() || !bike->isOwner()) return false;
    const auto* provider = bike->getComponent<BikeInputProvider>();
    return provider && provider->isActiveAndEnabled();
}

}  // namespace game::bike
