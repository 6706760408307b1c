// The car on the test scene: settling, drive and brakes, gears, turning, drifting, slopes and
// the ramp, with the template's values.
#include <cmath>
#include <vector>

#include "CarFixture.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"
#include "game/cars/CarSync.h"

using namespace car_test;
using game::cars::TrakvelVehicleController;

namespace {

float kmh(float v) {
    return v * 3.6f;
}

}  // namespace

TEST(CarPhysics, SettlesWithinTwoSeconds) {
    CarFixture f({0, 0.3f, 0}, {}, false, 0.0f);
    ASSERT_NE(f.car, nullptr);
    f.drive(0, 0, 0, 2.0f);
    const float y = f.position().y;
    float maxDev = 0.0f;
    // The callback returns true throughout, so driveUntil serves as a sampler that runs on each
    // step for the full second. The reference height is taken after 2 s, and from then on the body
    // may move less than 1 cm.
    f.driveUntil(0, 0, 0, 1.0f, [&] {
        maxDev = std::max(maxDev, std::abs(f.position().y - y));
        return true;
    });
    EXPECT_LT(maxDev, 0.01f);
    EXPECT_TRUE(f.car->vehicleIsGrounded);
    EXPECT_LT(glm::length(f.rb->velocity()), 0.05f);
    EXPECT_TRUE(f.logged("Grounded"));
}

TEST(CarPhysics, FullThrottleShiftsOnceAtEachThreshold) {
    CarFixture f({0, 0.05f, -95}, {}, false);
    auto* gears = f.car->getComponent<game::cars::GearSystem>();
    ASSERT_NE(gears, nullptr);
    int events = 0;
    f.car->VehicleEvents.OnGearChange.addListener([&] { ++events; });
    std::vector<float> shiftKmh;
    int gear = gears->currentGear, cutSteps = 0;
    float maxVz = 0.0f;
    // The speed gained in one step at full acceleration, which is how far the top speed may be
    // overshot before the limit takes hold.
    const float stepGain = f.car->Acceleration * kStep;
    // Ends at z = 1090 or after 60 s. A change of gear is noticed by comparing with the gear of
    // the previous step, and the speed is noted on that same step.
    f.driveUntil(1, 0, 0, 60, [&] {
        if (gears->currentGear != gear) {
            gear = gears->currentGear;
            shiftKmh.push_back(gears->VehicleSpeed);
        }
        if (!f.car->CanAccelerate) ++cutSteps;
        maxVz = std::max(maxVz, f.forwardSpeed());
        return f.position().z < 1090.0f;
    });
    EXPECT_EQ(shiftKmh, (std::vector<float>{81, 121, 161, 221}));
    EXPECT_EQ(events, 4);
    // Four shifts of 0.3 s cut the drive for 1.2 s, or 60 steps of 0.02 s; each shift may be off
    // by one step.
    EXPECT_NEAR(cutSteps * kStep, 4 * 0.3f, 4 * kStep + 1e-4f);
    EXPECT_LE(maxVz, f.car->MaxSpeed + stepGain);
    EXPECT_GT(maxVz, f.car->MaxSpeed - 1.0f);
}

struct StopCase {
    const char* name;
    float throttle, handbrake;
    float distance, tolerance;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class CarStops : public testing::TestWithParam<StopCase> {};

// From 20 m/s: the handbrake (50 m/s² plus rolling 2, one 0.02 s step at a time), reverse
// throttle (Acceleration × (1 + v / MaxSpeed)) and coasting (2 m/s²).
TEST_P(CarStops, StopsWithinTheExpectedDistance) {
    const StopCase& c = GetParam();
    CarFixture f({0, 0.05f, -90}, {}, false);
    f.launch(20.0f);
    const float z0 = f.position().z;
    // Stops on the first step without forward speed. Otherwise the reverse throttle would go on to
    // back the car up and spoil the measured distance.
    f.driveUntil(c.throttle, 0, c.handbrake, 60, [&] { return f.forwardSpeed() > 0.0f; });
    EXPECT_NEAR(f.position().z - z0, c.distance, c.tolerance);
    EXPECT_LT(std::abs(f.position().x), 0.05f);
}

// Handbrake: each step takes 52 × 0.02 = 1.04 m/s, so 19 steps still move, and their speeds add up
// to 182.4, which times 0.02 s gives 3.65 m; the smooth formula would give 3.85. Coasting: 20² /
// (2 × 2) = 100 m.
INSTANTIATE_TEST_SUITE_P(
    Table, CarStops,
    testing::Values(StopCase{"Handbrake", 0, 1, 3.65f, 0.15f},  // Σ v·dt of the stepped v²/(2·52)
                    StopCase{"ReverseThrottle", -1, 0, 14.0f, 0.5f}, StopCase{"Coasting", 0, 0, 100.0f, 2.0f}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CarPhysics, ReverseThrottleReversesAfterStopping) {
    CarFixture f({0, 0.05f, -90}, {}, false);
    f.launch(20.0f);
    // Stopping takes about 14 m, or some one and a half seconds, which leaves the rest of the 4 s
    // to build up speed backwards.
    f.drive(-1, 0, 0, 4.0f);
    EXPECT_LT(f.forwardSpeed(), -5.0f);
}

TEST(CarPhysics, FullLockAtWalkingPaceTurnsOnTheAckermannRadius) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.launch(5.0f);
    f.drive(0, 1, 0, 0.3f);  // the turn builds up
    // The turning radius of the Ackermann rule is the rear axle's.
    auto rearAxle = [&] {
        return (f.car->Wheels[2]->transform().position() + f.car->Wheels[3]->transform().position()) * 0.5f;
    };
    const float yaw0 = f.car->transform().eulerAngles().y;
    float dist = 0.0f;
    glm::vec3 last = rearAxle();
    f.driveUntil(0, 1, 0, 0.5f, [&] {
        // Adds up short chords step by step, which is close to the length of the arc.
        dist += engine::vec::length(rearAxle() - last);
        last = rearAxle();
        return true;
    });
    // Arc length over angle in radians gives the radius. At 5 m/s half a second covers 2.5 m, and
    // on a 4.5 m radius that is 0.56 rad or 32°, far below the 180° where the shortest difference
    // would turn ambiguous.
    const float turned = engine::math::deltaAngle(yaw0, f.car->transform().eulerAngles().y) * 0.017453292f;
    ASSERT_GT(turned, 0.0f);  // steer right turns right
    EXPECT_NEAR(dist / turned, 4.5f, 0.45f);
}

// Peak slide angle and yaw rate through a full-lock turn at 15 m/s.
struct TurnStats {
    float slide = 0.0f, yawRate = 0.0f;
};
// Builds a new fixture for each call, so both runs start from the same state and differ in the
// handbrake alone.
TurnStats turn(float handbrake) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.launch(15.0f);
    TurnStats s;
    float yaw = f.car->transform().eulerAngles().y;
    f.driveUntil(0.3f, 1, handbrake, 1.2f, [&] {
        const float now = f.car->transform().eulerAngles().y;
        // Yaw change per step divided by the step time, in degrees per second. Using the shortest
        // difference keeps a crossing of 0/360 from showing up as a huge rate.
        s.yawRate = std::max(s.yawRate, engine::math::deltaAngle(yaw, now) / kStep);
        yaw = now;
        s.slide = std::max(s.slide, f.car->driftAngle);
        return true;
    });
    return s;
}

TEST(CarPhysics, HandbrakeTurnSlidesAndYawsMoreThanAPlainTurn) {
    const TurnStats plain = turn(0), drift = turn(1);
    EXPECT_GT(drift.slide, plain.slide + 5.0f);
    EXPECT_GT(drift.yawRate, plain.yawRate);
}

// Held below slopeSlideAngle; above it the car slides, braked too (the brake fades out below
// 1 m/s, so a braked car creeps down at about 0.1 m/s).
TEST(CarPhysics, TwentyDegreeSlopeHoldsAndThirtyFiveSlides) {
    // x selects the slope: the 20° one is at 70 and the 35° one at -70.
    struct Case {
        float x, angle, handbrake;
        bool holds;
    };
    for (const Case c : {Case{70, 20, 0, true}, Case{-70, 35, 0, false}, Case{-70, 35, 1, false}}) {
        const float a = c.angle * 0.017453292f;
        // Halfway up the slope, nose up hill, resting on its springs.
        const glm::vec3 normal{0.0f, std::cos(a), -std::sin(a)};
        // 7.5 m up the incline from z = -80, then 0.07 m out along its normal. For 20° that is a
        // height of 2.57 + 0.07 = 2.63 and z of about -72.98.
        const glm::vec3 at = glm::vec3(c.x, 7.5f * std::sin(a), -80.0f + 7.5f * std::cos(a)) + normal * 0.07f;
        CarFixture f(at, {-c.angle, 0, 0}, false, 0.0f);
        const glm::vec3 p0 = f.position();
        f.drive(0, 0, c.handbrake, 5.0f);
        // Creeping at 0.1 m/s for 5 s makes 0.5 m, so the 0.4 m limit still counts the braked car
        // as sliding, while a holding car stays under 0.1 m.
        const float moved = engine::vec::length(f.position() - p0);
        if (c.holds)
            EXPECT_LT(moved, 0.1f) << c.angle;
        else
            EXPECT_GT(moved, 0.4f) << c.angle << " handbrake " << c.handbrake;
    }
}

// Over the ramp at 20 m/s; `stabilise` false drops the take-off listeners.
float rampLanding(bool stabilise, CarFixture& f) {
    // Has to happen before the launch, since the listeners act at the moment of take-off.
    if (!stabilise) f.car->VehicleEvents.OnTakeOff.persistentListeners().clear();
    f.launch(20.0f);
    bool flew = false;
    float worst = 0.0f;
    f.driveUntil(0.2f, 0, 0, 4.0f, [&] {
        // The tilt is ignored until the car has been in the air, so the climb up the ramp does not
        // count as a bad landing. After that the worst angle to the vertical is kept.
        if (!f.car->vehicleIsGrounded) flew = true;
        if (flew && f.car->vehicleIsGrounded)
            worst = std::max(worst, engine::vec::angle(f.car->transform().up(), {0, 1, 0}));
        return true;
    });
    EXPECT_TRUE(flew);
    return worst;
}

TEST(CarPhysics, RampJumpTakesOffAndLandsUpright) {
    CarFixture f({40, 0.05f, 0}, {}, false);
    const float tilt = rampLanding(true, f);
    EXPECT_LT(tilt, 15.0f);
    EXPECT_TRUE(f.logged("Take off"));
    const auto lines = f.w().log().lines();
    size_t takeOff = 0, grounded = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Takes the first take-off and the last grounding after it, which leaves out the grounding
        // from settling at the start. Index 0 means not found, so missing lines leave 0 against 0
        // and the check fails.
        if (lines[i].text == "Take off" && !takeOff) takeOff = i;
        if (lines[i].text == "Grounded" && takeOff) grounded = i;
    }
    EXPECT_GT(grounded, takeOff);
    for (float v : {f.position().x, f.position().y, f.position().z}) EXPECT_TRUE(std::isfinite(v));
}

TEST(CarPhysics, KinematicOrForeignCarDoesNothing) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    auto* sync = f.car->getComponent<game::cars::CarSync>();
    ASSERT_NE(sync, nullptr);
    f.rb->setIsKinematic(true);
    const glm::vec3 wheel = f.car->Wheels[0]->transform().localPosition();
    const float y = sync->wheel[0].yPos.value();
    // The wheel is moved 5 cm by hand. A controller that still ran would put it back on its spring
    // and send the new height, so both the wheel and the replicated value are checked.
    f.car->Wheels[0]->transform().setLocalPosition(wheel + glm::vec3(0, 0.05f, 0));
    const glm::vec3 p0 = f.position();
    f.drive(1, 1, 0, 0.5f);
    EXPECT_EQ(f.position(), p0);
    EXPECT_FLOAT_EQ(f.car->Wheels[0]->transform().localPosition().y, wheel.y + 0.05f);
    EXPECT_FLOAT_EQ(sync->wheel[0].yPos.value(), y);
    EXPECT_EQ(glm::length(f.rb->velocity()), 0.0f);
}

TEST(CarPhysics, SteerBeyondFullLockIsClampedForEverySource) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.car->ProvideInputs(2.0f, -3.0f, 5.0f);
    EXPECT_EQ(f.car->accelerationInput, 1.0f);
    EXPECT_EQ(f.car->steerInput, -1.0f);
    EXPECT_EQ(f.car->handbrakeInput, 1.0f);
    // Values that are not finite become 0 and are not clamped to an end: an infinite steer gives
    // straight ahead, not full lock.
    f.car->ProvideInputs(NAN, INFINITY, -1.0f);
    EXPECT_EQ(f.car->accelerationInput, 0.0f);
    EXPECT_EQ(f.car->steerInput, 0.0f);
    EXPECT_EQ(f.car->handbrakeInput, 0.0f);
    f.drive(0, 2.0f, 0, 0.1f);
    // The same limit is checked at the wheel: steering by 2 must turn it exactly as far as
    // steering by 1.
    const float lock = engine::math::deltaAngle(0.0f, f.car->Wheels[1]->transform().localEulerAngles().y);
    f.drive(0, 1.0f, 0, 0.1f);
    EXPECT_NEAR(engine::math::deltaAngle(0.0f, f.car->Wheels[1]->transform().localEulerAngles().y), lock, 1e-3f);
}

TEST(CarPhysics, TyresSpinByTravelOverRadiusInDegrees) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    f.launch(10.0f);
    f.drive(0, 0, 0, 0.1f);
    const float before = f.car->tyreSpin[2];
    const float v = f.forwardSpeed();
    f.drive(0, 0, 0, kStep);
    // Mean speed over the step, divided by the radius, in degrees. At 10 m/s with a 0.35 m tyre
    // that is 10 × 0.02 / 0.35 = 0.571 rad, or about 33°, small enough for the wrapped difference
    // to be clear.
    const float expected = (v + f.forwardSpeed()) * 0.5f / f.car->wheelRadius * kStep * 57.29578f;
    EXPECT_NEAR(engine::math::deltaAngle(before, f.car->tyreSpin[2]), expected, 1.0f);
}

TEST(CarPhysics, HandbrakeBelowTheDriftThresholdStillDrives) {
    CarFixture f({0, 0.05f, -60}, {}, false);
    // A light pull of 0.05 stays under the threshold, so the throttle still brings the car past 5
    // m/s; the firmer pull below must then undo this within half a second at the same throttle.
    f.drive(1, 0, 0.05f, 1.0f);
    EXPECT_GT(f.forwardSpeed(), 5.0f);
    f.drive(1, 0, 0.5f, 0.5f);
    EXPECT_LT(f.forwardSpeed(), 5.0f);  // above 0.1: no drive, the brake holds
}
