// The rider's input: the combining rules as a table, then keys, the named hold buttons and the
// floating stick reaching the controller's BikeInput in the test scene.
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/ui/UiDriver.h"

namespace {

using namespace bike_test;
using game::bike::BikeControlOutputs;
using game::bike::BikeControlSample;
using game::bike::BikeInputProvider;

// Checks how keys, on-screen buttons and a stick become the bike's control values, first as a rule
// table and then in the running scene. The table builds a sample by hand, passes it to a
// provider's combine and compares each output. The scene tests press real keys and named buttons,
// run some frames and read what the provider left in the controller's input. These enumerators
// index the key and button arrays of a sample, so their order must match the order combine reads.
enum Control { Acc, Rev, Hand, Left, Right, Whl };

// Marks the listed controls as held keys and leaves the rest at their defaults, with no stick
// present.
BikeControlSample keys(std::initializer_list<Control> held) {
    BikeControlSample s;
    for (Control c : held) s.keys[c] = true;
    return s;
}
BikeControlSample buttons(std::initializer_list<Control> held) {
    BikeControlSample s;
    for (Control c : held) s.buttons[c] = true;
    return s;
}
// Takes the sample by value so it can wrap keys or buttons. Setting the stick also marks one as
// present, even at {0, 0}: the wheelie button then gives no throttle of its own.
BikeControlSample withStick(BikeControlSample s, glm::vec2 v) {
    s.stick = v;
    return s;
}

// One row of the table. An empty tweak leaves the provider at its default settings, and outputs
// not named in expected must be zero.
struct CombineCase {
    std::string name;
    BikeControlSample sample;
    std::function<void(BikeInputProvider&)> tweak;
    BikeControlOutputs expected;
};

TEST(BikeInputRules, CombineTable) {
    // Pulling back is a switch, not a scale: -0.3 gives nothing, while -0.35 with throttle gives a
    // full wheelie of 1. The throttle does scale: 0.8 at a sense of 0.5 gives 0.4. Reverse can be
    // dropped in a wheelie by more than one setting, so the rows turn these off separately and
    // together to show which one still acts.
    const std::vector<CombineCase> cases = {
        {"nothing held", {}, {}, {}},
        {"throttle key", keys({Acc}), {}, {.Accelerate = 1}},
        {"a button counts like its key", buttons({Rev, Hand}), {}, {.Reverse = 1, .HandBrake = 1}},
        {"both steer keys give 1 and 1", keys({Left, Right}), {}, {.SteeringLeft = 1, .SteeringRight = 1}},
        {"wheelie alone gives full throttle", keys({Whl}), {}, {.Accelerate = 1, .Wheelie = 1}},
        {"wheelie cancels reverse and quarters the handbrake",
         buttons({Whl, Rev, Hand}),
         {},
         {.Accelerate = 1, .HandBrake = 0.25f, .Wheelie = 1}},
        {"wheelie without auto throttle or braking limits",
         keys({Whl, Rev}),
         [](BikeInputProvider& p) {
             // Both must be off for reverse to survive here: the automatic throttle cancels it
             // too, as a later row with only the braking limit off shows.
             p.autoAccelerateWhenWheelieOnButtons = false;
             p.limitBrakingWhileWheelie = false;
         },
         {.Reverse = 1, .Wheelie = 1}},
        {"stick up gives no throttle by default", withStick({}, {0, 1}), {}, {}},
        {"stick up throttles when allowed",
         withStick({}, {0, 0.7f}),
         [](BikeInputProvider& p) { p.joystickCanAccelerate = true; },
         {.Accelerate = 0.7f}},
        {"stick sideways replaces the steer keys",
         withStick(keys({Left}), {0.6f, 0}),
         {},
         {.SteeringRight = 0.6f}},
        {"stick inside the dead zone leaves the keys",
         withStick(keys({Left}), {0.15f, 0.15f}),
         {},
         {.SteeringLeft = 1}},
        {"pull back with throttle gives the wheelie",
         withStick(keys({Acc}), {0, -0.35f}),
         {},
         {.Accelerate = 1, .Wheelie = 1}},
        {"pull back without throttle gives nothing", withStick({}, {0, -0.9f}), {}, {}},
        {"pull back short of the threshold", withStick(keys({Acc}), {0, -0.3f}), {}, {.Accelerate = 1}},
        {"pull back without needing throttle",
         withStick({}, {0, -0.5f}),
         [](BikeInputProvider& p) { p.requireAcceleratingForWheelie = false; },
         {.Wheelie = 1}},
        {"inverted stick pulls back by pushing up",
         withStick(keys({Acc}), {0, 0.5f}),
         [](BikeInputProvider& p) { p.verticalSense = -1; },
         {.Accelerate = 1, .Wheelie = 1}},
        {"a half-sensitive stick gives half the throttle",
         withStick({}, {0, 0.8f}),
         [](BikeInputProvider& p) {
             // Without this the upward stick would give no throttle, whatever its sense.
             p.joystickCanAccelerate = true;
             p.verticalSense = 0.5f;
         },
         {.Accelerate = 0.4f}},
        {"the wheelie's own throttle cancels reverse without the braking limits",
         keys({Whl, Rev, Hand}),
         [](BikeInputProvider& p) { p.limitBrakingWhileWheelie = false; },
         {.Accelerate = 1, .HandBrake = 1, .Wheelie = 1}},
        {"blocking reverse off: the braking limit only quarters the handbrake",
         withStick(keys({Acc, Rev, Hand}), {0, -0.5f}),
         [](BikeInputProvider& p) { p.blockReverseWhileWheelie = false; },
         {.Accelerate = 1, .Reverse = 1, .HandBrake = 0.25f, .Wheelie = 1}},
        {"reverse from the stick",
         withStick({}, {0, -0.6f}),
         [](BikeInputProvider& p) { p.allowReverseFromJoystick = true; },
         {.Reverse = 0.6f}},
        {"with a stick the wheelie button gives no auto throttle",
         withStick(buttons({Whl, Rev}), {0, 0}),
         {},
         {.Wheelie = 1}},
        {"non-finite stick values count as centred",
         withStick(keys({Right}), {std::nanf(""), std::nanf("")}),
         {},
         {.SteeringRight = 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new provider for each row keeps one row's settings from reaching the next.
        BikeInputProvider p;
        // Calling an empty std::function throws, so rows without a tweak skip it.
        if (k.tweak) k.tweak(p);
        const BikeControlOutputs o = p.combine(k.sample);
        // Compared with a float tolerance because some outputs are products, such as 0.8 × 0.5.
        EXPECT_FLOAT_EQ(o.Accelerate, k.expected.Accelerate);
        EXPECT_FLOAT_EQ(o.Reverse, k.expected.Reverse);
        EXPECT_FLOAT_EQ(o.HandBrake, k.expected.HandBrake);
        EXPECT_FLOAT_EQ(o.SteeringLeft, k.expected.SteeringLeft);
        EXPECT_FLOAT_EQ(o.SteeringRight, k.expected.SteeringRight);
        EXPECT_FLOAT_EQ(o.Wheelie, k.expected.Wheelie);
    }
    // Tested apart from the table, whose rows neither set the cut button nor compare the cut
    // output.
    BikeControlSample cut;
    cut.cutButton = true;
    EXPECT_TRUE(BikeInputProvider().combine(cut).CutPressed);
}

// One row of held controls and the controller input they must produce. The cut flag stands apart
// because it is read from the provider and not from the bike's input.
struct SceneInputCase {
    std::string name;
    std::vector<std::string> keys;     // held keys
    std::vector<std::string> buttons;  // on-screen buttons held by name
    game::bike::BikeInput expected;
    bool cut = false;
};

TEST(BikeInputScene, KeysAndNamedHoldButtonsReachTheController) {
    const std::vector<SceneInputCase> cases = {
        {"W", {"W"}, {}, {.Accelerate = 1}},
        {"S", {"S"}, {}, {.Reverse = 1}},
        {"Space", {"Space"}, {}, {.HandBrake = 1}},
        {"A and D", {"A", "D"}, {}, {.SteeringLeft = 1, .SteeringRight = 1}},
        {"Left Shift: wheelie with its throttle", {"LeftShift"}, {}, {.Accelerate = 1, .Wheelie = 1}},
        {"C cuts the engine", {"C"}, {}, {}, true},
        {"Accelerate button", {}, {"Accelerate"}, {.Accelerate = 1}},
        {"Brake/Reverse button", {}, {"Brake/Reverse"}, {.Reverse = 1}},
        {"Handbrake and Steer Left buttons",
         {},
         {"Handbrake", "Steer Left"},
         {.HandBrake = 1, .SteeringLeft = 1}},
        {"Steer Right button", {}, {"Steer Right"}, {.SteeringRight = 1}},
        {"Wheelie button", {}, {"Wheelie", "Brake/Reverse"}, {.Accelerate = 1, .Wheelie = 1}},
        {"Cut button", {}, {"Cut"}, {}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets its own world, so no held control or speed carries over.
        BikeWorld b;
        ASSERT_NE(b.provider, nullptr);
        // A stale 1 is planted here so that the zero checked below proves the provider overwrites
        // the field, rather than leaving it alone.
        b.bike->bikeInput.RearBrake = 1;  // the provider never uses the rear brake
        for (const auto& key : k.keys) engine::ui::key(b.w(), key, true);
        // A name that matches no button ends the whole test here, since the row would otherwise
        // compare the results of an empty input.
        for (const auto& name : k.buttons) ASSERT_TRUE(engine::ui::press(b.w(), name)) << name;
        b.run(0.1f);
        const auto& in = b.bike->bikeInput;
        EXPECT_EQ(in.Accelerate, k.expected.Accelerate);
        EXPECT_EQ(in.Reverse, k.expected.Reverse);
        EXPECT_EQ(in.HandBrake, k.expected.HandBrake);
        EXPECT_EQ(in.SteeringLeft, k.expected.SteeringLeft);
        EXPECT_EQ(in.SteeringRight, k.expected.SteeringRight);
        EXPECT_EQ(in.Wheelie, k.expected.Wheelie);
        EXPECT_EQ(in.RearBrake, 0.0f);
        EXPECT_EQ(b.provider->CutPressed(), k.cut);
        // Releasing must bring the throttle back to 0, which also covers the rows where it came
        // from the wheelie control.
        for (const auto& name : k.buttons) engine::ui::release(b.w(), name);
        for (const auto& key : k.keys) engine::ui::key(b.w(), key, false);
        b.run(0.1f);
        EXPECT_EQ(b.bike->bikeInput.Accelerate, 0.0f);
    }
}

TEST(BikeInputScene, FloatingStickSteersAndPullsBackAWheelieAndHidesTheWheelieButton) {
    BikeWorld b;
    // The lookup by name passes over inactive objects, so null here means switched off, not
    // absent. That is why the switch below walks the children of the parent instead.
    engine::GameObject* stick = b.w().find("Floating Joystick");
    EXPECT_EQ(stick, nullptr);  // inactive: the buttons serve
    EXPECT_TRUE(b.provider->WheelieButton);
    b.run(0.1f);
    EXPECT_TRUE(b.provider->WheelieButton->gameObject().activeSelf());

    // Switch to the stick (as the control setting does) and let the provider find it.
    for (engine::Transform* t : b.w().find("Mobile Controls")->transform().children())
        if (t->gameObject().name() == "Floating Joystick") t->gameObject().setActive(true);
    // The provider does not hold the stick that was just activated, so it has to search again
    // before the stick can steer.
    b.provider->TryAutoAssignMobileInputs();
    ASSERT_TRUE(b.provider->joystick);

    // A stick off centre takes over the steering: 0.6 to the right gives SteeringRight 0.6 and
    // leaves the left at 0.
    ASSERT_TRUE(engine::ui::joystick(b.w(), "Floating Joystick", {0.6f, 0.0f}));
    b.run(0.1f);
    EXPECT_NEAR(b.bike->bikeInput.SteeringRight, 0.6f, 0.02f);
    EXPECT_EQ(b.bike->bikeInput.SteeringLeft, 0.0f);
    // An active stick hides the wheelie button, as pulling back does its work.
    EXPECT_FALSE(b.provider->WheelieButton->gameObject().activeSelf());

    // The throttle key is needed as well: by default, pulling back without throttle gives no
    // wheelie.
    engine::ui::key(b.w(), "W", true);
    ASSERT_TRUE(engine::ui::joystick(b.w(), "Floating Joystick", {0.0f, -0.8f}));
    b.run(0.1f);
    EXPECT_EQ(b.bike->bikeInput.Wheelie, 1.0f);
    EXPECT_EQ(b.bike->bikeInput.Accelerate, 1.0f);

    // The stick switched off again: the wheelie button comes back.
    b.provider->joystick->gameObject().setActive(false);
    // The button's visibility is updated while the scene runs, so a frame has to pass before it is
    // checked.
    b.run(0.1f);
    EXPECT_TRUE(b.provider->WheelieButton->gameObject().activeSelf());
}

TEST(BikeInputScene, ResetInutsStopsAStaleThrottle) {
    BikeWorld b;
    b.run(1.0f);
    engine::ui::key(b.w(), "W", true);
    engine::ui::key(b.w(), "C", true);
    b.run(1.0f);
    ASSERT_TRUE(b.provider->CutPressed());
    const float speed = b.forwardSpeed();
    // The bike must be clearly moving, or the later comparison of speeds would say nothing about
    // coasting.
    ASSERT_GT(speed, 5.0f);
    // The seat switches the provider off: the last throttle must not keep driving.
    b.provider->ResetInuts();
    // Comes after the reset: once switched off, the provider no longer refreshes its values, so
    // whatever it held would stay.
    b.provider->setEnabled(false);
    EXPECT_EQ(b.provider->Accelerate, 0.0f);
    EXPECT_FALSE(b.provider->CutPressed());
    // W and C are still held down during this run, so a zero throttle also shows that the disabled
    // provider ignores the keys.
    b.run(1.0f);
    EXPECT_EQ(b.bike->bikeInput.Accelerate, 0.0f);
    EXPECT_LT(b.forwardSpeed(), speed);  // coasting
}

TEST(BikeInputScene, HoldButtonsRaiseTheirEventsOnPointerDownAndUp) {
    BikeWorld b;
    auto* button = b.provider->AccelerateButton.get();
    ASSERT_NE(button, nullptr);
    int downs = 0, ups = 0;
    // Counters instead of flags, so that an event repeated on every held frame would be caught.
    button->onButtonDown.addListener([&] { ++downs; });
    button->onButtonUp.addListener([&] { ++ups; });
    ASSERT_TRUE(engine::ui::press(b.w(), "Accelerate"));
    b.run(kStep);  // pointer events arrive with the next frame
    EXPECT_TRUE(button->isPressed);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);
    // Many frames pass with the pointer down; the down count checked at the end must still be 1.
    b.run(0.5f);
    EXPECT_TRUE(button->isPressed);  // held until the pointer comes up, nothing else clears it
    engine::ui::release(b.w(), "Accelerate");
    b.run(kStep);
    EXPECT_FALSE(button->isPressed);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

}  // namespace
