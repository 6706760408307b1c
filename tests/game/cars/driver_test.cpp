// The driver's controls, the gearbox and the controller's set-up checks in the test scene.
#include <cmath>

#include "CarFixture.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Controls.h"
#include "game/bike/BikeInputProvider.h"
#include "game/cars/AudioSystem.h"

using namespace car_test;
using engine::Key;

namespace {

// Steps the world without handing the controller any input, so in the tests that use it whatever
// drives the car has come from a key, an on-screen button or the input component.
void frames(CarFixture& f, int n) {
    for (int i = 0; i < n; ++i) f.w().step(kStep);
}

}  // namespace

TEST(CarDriverInput, KeysReachTheReplicatedValuesAndTheController) {
    CarFixture f({0, 0.05f, -60}, {}, true);
    auto& in = f.w().input();
    in.pressKey(Key::W);
    frames(f, 3);
    // The value is taken once and compared exactly along the chain. Driver, replicated variable
    // and controller must agree in the same frame, so a hop that lagged by a step would show while
    // the value is still changing.
    const float a = f.input->AccelerationInput();
    EXPECT_GT(a, 0.5f);
    EXPECT_EQ(f.input->netAccelerationInput.value(), a);
    EXPECT_EQ(f.car->accelerationInput, a);
    in.pressKey(Key::S);
    frames(f, 1);
    EXPECT_EQ(f.input->AccelerationInput(), 0.0f);  // both held: 0
    in.releaseKey(Key::S);
    in.releaseKey(Key::W);
    frames(f, 1);
    // One frame is enough for the release to reach exactly 0 on both ends; a value that eased down
    // would fail here.
    EXPECT_EQ(f.input->AccelerationInput(), 0.0f);
    EXPECT_EQ(f.car->accelerationInput, 0.0f);
    in.pressKey(Key::Space);
    frames(f, 1);
    EXPECT_EQ(f.input->netHandbrakeInput.value(), 1.0f);
}

TEST(CarDriverInput, SteerKeyReachesFullLockAndInactiveStickIsIgnored) {
    CarFixture f({0, 0.05f, -60}, {}, true);
    // Inactive on the first frame: never assigned.
    EXPECT_FALSE(f.input->mobileInput.joystick);
    EXPECT_TRUE(f.input->mobileInput.accelerate);
    EXPECT_TRUE(f.input->mobileInput.decelerate);  // "Brake/Reverse"
    f.w().input().pressKey(Key::D);
    // Peaks over 30 frames are kept instead of the last value, so the test does not depend on
    // which frame reaches full lock, and an overshoot past 1 in between is still caught.
    float maxNet = 0.0f, maxController = 0.0f;
    for (int i = 0; i < 30; ++i) {
        frames(f, 1);
        maxNet = std::max(maxNet, f.input->netSteerInput.value());
        maxController = std::max(maxController, f.car->steerInput);
    }
    EXPECT_NEAR(maxNet, 1.0f, 1e-3f);
    EXPECT_LE(maxNet, 1.0f);
    EXPECT_NEAR(maxController, maxNet, 1e-6f);
    EXPECT_LE(f.input->SteerInput(), 1.0f);
}

TEST(CarDriverInput, OnScreenButtonsDrive) {
    CarFixture f({0, 0.05f, -60}, {}, true);
    game::bike::UiButton_RFT_Pro* accelerate = f.input->mobileInput.accelerate.get();
    ASSERT_NE(accelerate, nullptr);
    // The press goes straight to the button object, with no pointer position involved. At 0.02 s a
    // step the 50 frames make about one second of throttle.
    accelerate->OnPointerDown();
    frames(f, 50);
    EXPECT_GT(f.forwardSpeed(), 3.0f);
    accelerate->OnPointerUp();
    frames(f, 1);
    EXPECT_EQ(f.input->AccelerationInput(), 0.0f);
}

TEST(CarDriverInput, GearCutZeroesTheControllerNotTheDriver) {
    CarFixture f({0, 0.05f, -60}, {}, true);
    f.w().input().pressKey(Key::W);
    frames(f, 5);
    // Closed by hand here, the way a gear shift does it. W stays held, so the flag alone explains
    // why the controller gets 0 while the driver's own value and the replicated one stay above
    // 0.5.
    f.car->CanAccelerate = false;
    frames(f, 1);
    EXPECT_GT(f.input->AccelerationInput(), 0.5f);
    EXPECT_GT(f.input->netAccelerationInput.value(), 0.5f);
    EXPECT_EQ(f.car->accelerationInput, 0.0f);
}

TEST(CarDriverInput, ResetOnADisabledInputLeavesTheController) {
    CarFixture f({0, 0.05f, -60}, {}, true);
    f.w().input().pressKey(Key::W);
    frames(f, 5);
    const float pushed = f.car->accelerationInput;
    // Order matters: once disabled, the component no longer pushes to the controller. The reset
    // therefore clears the driver's value, while the controller still holds what it was last
    // given.
    f.input->setEnabled(false);
    f.input->ResetInuts();
    frames(f, 1);
    EXPECT_EQ(f.input->AccelerationInput(), 0.0f);
    EXPECT_EQ(f.car->accelerationInput, pushed);
}

TEST(CarGearbox, AbruptStopFallsToFirstAndPullsAwayWithoutAShift) {
    CarFixture f({0, 0.05f, -90}, {}, false);
    auto* gears = f.car->getComponent<game::cars::GearSystem>();
    // 100 km/h is 27.8 m/s. It lies between the full-throttle shift points of 81 and 121 km/h,
    // hence second gear.
    f.launch(100.0f / 3.6f);
    f.drive(0, 0, 0, 0.1f);
    EXPECT_EQ(gears->currentGear, 2);
    int events = 0;
    // Added after the launch, so the count covers just the abrupt stop and the pull-away that
    // follows.
    f.car->VehicleEvents.OnGearChange.addListener([&] { ++events; });
    f.rb->setVelocity(glm::vec3(0.0f));
    f.drive(0, 0, 0, 0.1f);
    EXPECT_EQ(gears->currentGear, 1);
    f.drive(1, 0, 0, 2.0f);  // up to about 70 km/h
    EXPECT_EQ(gears->currentGear, 1);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(f.car->CanAccelerate);
}

TEST(CarGearbox, DisabledMidShiftGivesTheDriveBack) {
    CarFixture f({0, 0.05f, -90}, {}, false);
    auto* gears = f.car->getComponent<game::cars::GearSystem>();
    // driveUntil goes on while the callback returns true, so this ends on the step where a shift
    // clears the flag, or after 10 s. The assertion below tells the two apart.
    f.driveUntil(1, 0, 0, 10, [&] { return f.car->CanAccelerate; });
    ASSERT_FALSE(f.car->CanAccelerate);  // a shift is cutting the drive
    gears->setEnabled(false);
    // Checked before another step runs: disabling has to restore the flag itself. The half second
    // that follows outlasts a 0.3 s shift, so a cut left pending would show.
    EXPECT_TRUE(f.car->CanAccelerate);
    f.drive(1, 0, 0, 0.5f);
    EXPECT_TRUE(f.car->CanAccelerate);
}

TEST(CarGearbox, CoastingUpshiftIsSilentButResetsTheVolume) {
    CarFixture f({0, 0.05f, -90}, {}, false);
    auto* gears = f.car->getComponent<game::cars::GearSystem>();
    auto* audio = f.car->getComponent<game::cars::AudioSystem>();
    int events = 0;
    f.car->VehicleEvents.OnGearChange.addListener([&] { ++events; });
    // 90 km/h, or 25 m/s, with no throttle: second gear is due, but there is no drive to cut and
    // no event to raise. The volume is read after 0.04 s, close to its reset value of 0.5.
    f.launch(90.0f / 3.6f);
    f.drive(0, 0, 0, 0.04f);
    EXPECT_EQ(gears->currentGear, 2);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(f.car->CanAccelerate);
    EXPECT_NEAR(audio->engineSound->volume, 0.5f, 0.05f);
}

TEST(CarEnginePitch, LimiterBouncesAgainstTheHandbrake) {
    const int speeds[5] = {40, 80, 120, 160, 220};
    // The pitch is fed back in on each call, so the caller holds the state. lo and hi start
    // outside the possible range, and the first sampled value replaces both.
    float p = 1.9f, lo = 10.0f, hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        p = game::cars::enginePitch({.pitch = p, .speedKmh = 0, .gear = 1, .gearSpeeds = speeds, .throttle = 1,
                                     .handbrake = 1, .speed = 0, .grounded = true, .minPitch = 0.6f,
                                     .maxPitch = 2.0f, .dt = 0.02f});
        // The first 51 steps are left out so the start at 1.9 does not count. After that the pitch
        // has to stay between 1.729 and 1.971, which is 1.75 to 1.95 with 0.021 of slack on each
        // side.
        if (i > 50) {
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
    }
    EXPECT_LE(hi, 2.0f - 0.05f + 0.021f);
    EXPECT_GE(lo, 2.0f - 0.25f - 0.021f);
    // Released: the pitch falls to the speed's target (minimum at rest).
    for (int i = 0; i < 200; ++i)
        p = game::cars::enginePitch({.pitch = p, .speedKmh = 0, .gear = 1, .gearSpeeds = speeds, .grounded = false,
                                     .minPitch = 0.6f, .maxPitch = 2.0f, .dt = 0.02f});
    EXPECT_FLOAT_EQ(p, 0.6f);
}

TEST(CarSetUp, BadGeometryIsRefusedAtWake) {
    // Each fault gets its own registry, world and log, so an error from one case cannot satisfy
    // the other. The template is altered as JSON before loading, because the check happens when
    // the car wakes.
    for (const char* fault : {"radius", "drop"}) {
        engine::TypeRegistry reg;
        registerAll(reg);
        engine::World w(engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(w);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/templates/Car.json");
        engine::Json car = engine::Json::parse(in);
        for (auto& c : car["components"])
            if (c["type"] == "TrakvelVehicleController" && std::string(fault) == "radius") c["fields"]["wheelRadius"] = 0;
        if (std::string(fault) == "drop")
            for (auto& o : car["children"])
                if (o["name"] == "Wheel_FL") o["position"][1] = 0.65;
        for (auto& c : car["components"])
            if (c["type"] == "Rigidbody") c["fields"]["isKinematic"] = false;
        engine::Json scene = loadScene("car_test");
        scene["objects"].push_back(car);
        ASSERT_TRUE(w.scenes().loadSceneFromJson(scene, "car_test"));
        for (int i = 0; i < 20; ++i) w.step(kStep);
        auto* spawner = w.findFirstObjectOfType<game::cars::LocalCarSpawner>();
        engine::GameObject* go = nullptr;
        // The scene's spawner may have made a sound car of its own. It is skipped, so the checks
        // look at the altered one.
        for (auto* c : w.findObjectsOfType<game::cars::TrakvelVehicleController>(true))
            if (!spawner || &c->gameObject() != spawner->spawned()) go = &c->gameObject();
        ASSERT_NE(go, nullptr);
        auto* c = go->getComponent<game::cars::TrakvelVehicleController>();
        EXPECT_FALSE(c->enabled()) << fault;
        EXPECT_TRUE(w.log().contains("[TrakvelVehicleController]", engine::LogLevel::Error)) << fault;
        EXPECT_FALSE(w.log().contains("Non-finite")) << fault;
    }
}
