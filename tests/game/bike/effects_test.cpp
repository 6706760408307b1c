// Gears, engine pitch and volume, wheel turn and tyre slips: the rules as tables, then the
// controller's steps on the test scene (shifts under throttle, a standing burnout, the air).
#include <cmath>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/audio/Audio.h"
#include "engine/particles/ParticleSystem.h"
#include "game/bike/BikeEffects.h"
#include "game/bike/SkidmarkController.h"

namespace {

using namespace bike_test;
using namespace game::bike;

// Checks the bike's gear, pitch, volume, wheel-turn and slip rules twice: first as pure functions
// fed from tables, then through a full bike in a test world. The table tests call the dyn
// functions with made-up inputs, so a failure there points at a formula. The scene tests switch
// the input provider off, feed inputs frame by frame through drive or frame, and read the results
// back from the controller, its audio sources, smoke and skid marks. The thresholds below are in
// km/h and rise in order, and the gear tables share them.
const std::vector<int> kGears{40, 80, 120, 160, 220};

TEST(BikeGears, SelectionCountsThresholdsExceededInKmh) {
    struct Case {
        float kmh;
        int gear;
    };
    // The gear is the number of thresholds strictly below the speed, but at least 1. At 80.0 only
    // 40 is exceeded, giving gear 1; at 80.1 both 40 and 80 are, giving gear 2. So gear 1 covers
    // everything up to 80, and 40 itself never causes a change.
    for (const Case& c : {Case{0.0f, 1}, Case{39.9f, 1}, Case{40.0f, 1}, Case{40.1f, 1}, Case{80.0f, 1},
                          Case{80.1f, 2}, Case{120.0f, 2}, Case{120.1f, 3}, Case{160.1f, 4}, Case{220.0f, 4},
                          Case{220.1f, 5}, Case{500.0f, 5}}) {
        SCOPED_TRACE(c.kmh);
        EXPECT_EQ(dyn::selectGear(c.kmh, kGears), c.gear);
    }
    // Falling back: gear 1 at or below the first threshold, never stuck on the last gear.
    EXPECT_EQ(dyn::selectGear(30.0f, kGears), 1);
    // With no thresholds nothing can be exceeded, and the minimum of 1 still holds.
    EXPECT_EQ(dyn::selectGear(10.0f, std::vector<int>{}), 1);
}

TEST(BikeGears, BandFractionIsTheSpeedOverTheNextThreshold) {
    struct Case {
        float speed;  // m/s
        int gear;
        float band;
    };
    const float max = 80.0f;
    // Gear n is measured against the threshold at index n, with the speed converted to km/h: 25
    // m/s is 90 km/h, and gear 2 reads 120, giving 0.75. Gear 5 has no entry of its own and uses
    // the maximum in m/s, so 40 / 80 is 0.5. Results stop at 1: 30 m/s in gear 1 is 108 over 80.
    // Gear 0 reads the first entry and gear 9 the last, so neither reads outside the list.
    for (const Case& c : {Case{10.0f, 1, 36.0f / 80.0f},    // gear 1 over 80 km/h
                          Case{25.0f, 2, 90.0f / 120.0f},   // gear 2 over 120
                          Case{40.0f, 3, 144.0f / 160.0f},  // gear 3 over 160
                          Case{50.0f, 4, 180.0f / 220.0f},  // gear 4 over 220
                          Case{40.0f, 5, 0.5f},             // top gear over maxSpeed in m/s
                          Case{100.0f, 5, 1.0f}, Case{30.0f, 1, 1.0f}, Case{0.0f, 1, 0.0f},
                          Case{10.0f, 0, 36.0f / 40.0f}, Case{10.0f, 9, 36.0f / 220.0f}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s gear " << c.gear);
        EXPECT_NEAR(dyn::bandFraction(c.speed, c.gear, kGears, max), c.band, 1e-5f);
    }
    // A maximum speed of zero must give 0 rather than a division by zero.
    EXPECT_EQ(dyn::bandFraction(10.0f, 5, kGears, 0.0f), 0.0f);
}

TEST(BikeEngineSound, PitchAndVolumeSteps) {
    const dyn::PitchInputs base{.grounded = true, .speed = 10.0f, .band = 0.5f, .dt = 0.1f};
    struct Case {
        std::string name;
        dyn::PitchInputs in;
        float from, to;
    };
    // Copies the base inputs and changes only what a row names, so each row differs from the
    // grounded, rolling case in visible fields alone.
    auto with = [&](auto f) {
        dyn::PitchInputs p = base;
        f(p);
        return p;
    };
    // A band of 0.5 has the target pitch 1.25. With dt 0.1 the pitch may move 0.3 towards it: 0.5
    // becomes 0.8, 1.94 becomes 1.64, and 1.2 stops at 1.25 without overshooting. A standing rev
    // adds dt instead; 1.94 would pass the top of 2.0, so it drops to 1.8. That rev needs the
    // throttle and a speed below 5 m/s, otherwise the band rule applies.
    const std::vector<Case> cases = {
        {"follows the band at 3 per second", base, 0.5f, 0.8f},
        {"reaches the band target", base, 1.2f, 1.25f},
        {"in the air: frozen", with([](auto& p) { p.grounded = false; }), 0.7f, 0.7f},
        {"standing rev climbs by the frame time",
         with([](auto& p) { p.accelerating = p.standingRev = true, p.speed = 1.0f; }), 1.0f, 1.1f},
        {"standing rev stutters 0.2 below the top",
         with([](auto& p) { p.accelerating = p.standingRev = true, p.speed = 1.0f; }), 1.94f, 1.8f},
        {"no stutter without throttle",
         with([](auto& p) { p.standingRev = true, p.speed = 1.0f; }), 1.94f, 1.64f},
        {"no standing rev at 5 m/s", with([](auto& p) { p.accelerating = p.standingRev = true, p.speed = 5.0f; }),
         1.94f, 1.64f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dyn::enginePitch(c.from, c.in), c.to, 1e-5f);
    }
    // The volume moves 0.01 per call, not per second: up with the throttle, down without it. It
    // stops at 0.5, so 0.505 falls to 0.5 and not to 0.495.
    EXPECT_NEAR(dyn::engineVolume(0.5f, true), 0.51f, 1e-6f);
    EXPECT_NEAR(dyn::engineVolume(1.0f, false), 0.99f, 1e-6f);
    EXPECT_NEAR(dyn::engineVolume(0.505f, false), 0.5f, 1e-6f);
}

TEST(BikeWheels, TurnPerFrameAndSlips) {
    EXPECT_NEAR(dyn::wheelTurn(10.0f, 0.5f, 0.02f), 10.0f / 0.5f * 0.02f * 57.29578f, 1e-4f);
    // A zero radius gives no turn instead of an infinite angle.
    EXPECT_EQ(dyn::wheelTurn(10.0f, 0.0f, 0.02f), 0.0f);
    struct Case {
        std::string name;
        dyn::SlipInputs in;
        dyn::Slips out;
    };
    // A side slip is side speed over maxSpeed with its sign kept: -40 / 80 is -0.5. A total is
    // half the size of forward plus side slip, so a locked rear wheel with that slide gives (1 -
    // 0.5) / 2 = 0.25. Totals need ground contact and 1 m/s, except the rear one in a burnout; the
    // forward slips follow the brakes regardless of both.
    const std::vector<Case> cases = {
        {"rolling straight", {.grounded = true, .speed = 10, .maxSpeed = 80}, {}},
        {"braking: both forward slips, half each",
         {.brake = true, .grounded = true, .speed = 10, .maxSpeed = 80},
         {.forwardFront = 1, .forwardRear = 1, .totalFront = 0.5f, .totalRear = 0.5f}},
        {"handbrake: rear only",
         {.handBrake = true, .grounded = true, .speed = 10, .maxSpeed = 80},
         {.forwardRear = 1, .totalRear = 0.5f}},
        {"slide at maxSpeed: half opacity",
         {.grounded = true, .speed = 80, .maxSpeed = 80, .sideSpeedFront = 80, .sideSpeedRear = -80},
         {.sideFront = 1, .sideRear = -1, .totalFront = 0.5f, .totalRear = 0.5f}},
        {"a signed side slip cancels part of the forward slip",
         {.handBrake = true, .grounded = true, .speed = 10, .maxSpeed = 80, .sideSpeedRear = -40},
         {.forwardRear = 1, .sideRear = -0.5f, .totalRear = 0.25f}},
        {"side speed below 0.01 is none",
         {.grounded = true, .speed = 10, .maxSpeed = 80, .sideSpeedFront = 0.009f},
         {}},
        {"below 1 m/s no slip",
         {.brake = true, .grounded = true, .speed = 0.9f, .maxSpeed = 80},
         {.forwardFront = 1, .forwardRear = 1}},
        {"standing burnout: the rear total even below 1 m/s",
         {.brake = true, .burnout = true, .grounded = true, .speed = 0.2f, .maxSpeed = 80},
         {.forwardFront = 1, .forwardRear = 1, .totalRear = 0.5f}},
        {"in the air no totals",
         {.brake = true, .grounded = false, .speed = 10, .maxSpeed = 80},
         {.forwardFront = 1, .forwardRear = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dyn::Slips s = dyn::wheelSlips(c.in);
        EXPECT_NEAR(s.forwardFront, c.out.forwardFront, 1e-6f);
        EXPECT_NEAR(s.forwardRear, c.out.forwardRear, 1e-6f);
        EXPECT_NEAR(s.sideFront, c.out.sideFront, 1e-6f);
        EXPECT_NEAR(s.sideRear, c.out.sideRear, 1e-6f);
        EXPECT_NEAR(s.totalFront, c.out.totalFront, 1e-6f);
        EXPECT_NEAR(s.totalRear, c.out.totalRear, 1e-6f);
    }
}

// Full throttle down the long side of the test ground: each shift is heard once, just past its
// threshold in km/h; the first step announces gear 1 silently and dips the volume.
TEST(BikeGears, ShiftsUnderThrottleAtEachThreshold) {
    BikeWorld b({-150.0f, 0.45f, -190.0f});
    // The provider writes the controller's input itself, so it has to be off for the inputs given
    // to drive to last.
    b.provider->setEnabled(false);
    std::vector<float> shiftsKmh;
    std::vector<int> gears;
    // Registered before the first step, so an event for the initial gear 1 would show up as an
    // extra entry in the list.
    b.bike->bikeEvents.OnGearChange.addListener([&] {
        shiftsKmh.push_back(glm::length(b.bike->localBikeVelocity()) * 3.6f);
        gears.push_back(b.bike->currentGear);
    });
    EXPECT_EQ(b.bike->CurrntGearProperty(), 1);
    EXPECT_TRUE(shiftsKmh.empty());
    auto* engine = b.bike->bikeAudio.engineSound.get();
    ASSERT_NE(engine, nullptr);
    b.drive({}, 0.5f);
    float previous = engine->pitch;
    int fallsBack = 0;  // the pitch rises through each gear and falls back at every upshift
    // Stops in the very step that reaches gear 5, which the check of the shift hold below relies
    // on; the step count only bounds a bike that never gets there.
    for (int i = 0; i < 1000 && b.bike->currentGear < 5; ++i) {
        b.drive({.Accelerate = 1}, kStep);
        // The margin of 0.02 keeps small wobbles from counting as an upshift.
        if (engine->pitch < previous - 0.02f) ++fallsBack;
        previous = engine->pitch;
    }
    EXPECT_GT(fallsBack, 3);
    ASSERT_EQ(gears, (std::vector<int>{2, 3, 4, 5}));
    // These are the gear thresholds without the first, since passing 40 km/h leaves the bike in
    // gear 1.
    const float thresholds[] = {80, 120, 160, 220};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(shiftsKmh[static_cast<std::size_t>(i)], thresholds[i]);
        EXPECT_LT(shiftsKmh[static_cast<std::size_t>(i)], thresholds[i] + 1.0f);
    }
    EXPECT_FALSE(b.bike->canAccelerate);  // the shift routine holds it for 0.3 s
    b.drive({}, 0.32f);
    EXPECT_TRUE(b.bike->canAccelerate);

    // Off the throttle the gears come down silently, each change still dipping the volume.
    b.drive({.RearBrake = 1}, 0.1f);
    // Raised well above the floor, so that the dip to 0.5 at the next change can be told from the
    // slow fall off the throttle.
    engine->volume = 0.9f;
    // Read after the short braking above, which may already have cost a gear.
    const int before = b.bike->currentGear;
    for (int i = 0; i < 500 && b.bike->currentGear == before; ++i) b.drive({.RearBrake = 1}, kStep);
    EXPECT_EQ(b.bike->currentGear, before - 1);
    // The tolerance leaves room for one 0.01 volume step on top of the dip.
    EXPECT_NEAR(engine->volume, 0.5f, 0.011f);
    EXPECT_EQ(gears.size(), 4u);
    b.drive({.RearBrake = 1}, 10.0f);
    EXPECT_EQ(b.bike->currentGear, 1);  // at rest: gear 1
}

TEST(BikeEffects, StandingBurnoutSpinsTheRearAndRevsTheEngine) {
    BikeWorld b;
    b.provider->setEnabled(false);
    b.drive({}, 1.0f);
    auto& rearWheel = b.bike->bikeReferences.RearWheel->transform();
    auto& frontWheel = b.bike->bikeReferences.FrontWheel->transform();
    const glm::quat frontBefore = frontWheel.localRotation();
    auto* engine = b.bike->bikeAudio.engineSound.get();
    // Both start outside the pitch range, so the first sample replaces them.
    float low = 10.0f, high = 0.0f;
    glm::quat rearBefore{};
    for (int i = 0; i < 150; ++i) {
        rearBefore = rearWheel.localRotation();
        b.drive({.Accelerate = 1, .Reverse = 1}, kStep);
        // The early frames are left out because the pitch is still climbing; only the stutter near
        // the top is measured.
        if (i > 100) low = std::min(low, engine->pitch), high = std::max(high, engine->pitch);
    }
    ASSERT_TRUE(b.bike->isDoingBurnout());
    EXPECT_EQ(b.bike->forwardSlip_frontWheel, 1.0f);
    EXPECT_EQ(b.bike->forwardSlip_rearWheel, 1.0f);
    EXPECT_NEAR(b.bike->TotalSlip_rearWheel, 0.5f, 0.05f);
    EXPECT_EQ(b.bike->TotalSlip_frontWheel, 0.0f);
    // The rear turns at the maxSpeed rate (80 / 0.5 rad/s); the braked front does not turn.
    rearBefore = rearWheel.localRotation();
    // The frame is short on purpose: 80 / 0.5 × 0.004 is 0.64 rad, about 37°, well under half a
    // turn, so the angle between the two rotations is unambiguous.
    b.frame({.Accelerate = 1, .Reverse = 1}, 0.004f);
    const float step = glm::degrees(glm::angle(glm::inverse(rearBefore) * rearWheel.localRotation()));
    // A quaternion and its negative are the same rotation, so the measured angle can come out as
    // 360° minus the real one.
    EXPECT_NEAR(std::min(step, 360.0f - step), 80.0f / 0.5f * 0.004f * 57.29578f, 0.5f);
    EXPECT_NEAR(glm::angle(glm::inverse(frontBefore) * frontWheel.localRotation()), 0.0f, 1e-4f);
    EXPECT_GT(high, 1.94f);  // near maxPitch, stuttering 0.2 below it
    EXPECT_LT(low, 1.85f);
    EXPECT_LE(high, 2.0f);
    auto* smoke = b.bike->tireSmoke_ps.get();
    ASSERT_NE(smoke, nullptr);
    EXPECT_FALSE(smoke->isPlaying());  // a rear total of 0.5 is not above 0.5
    EXPECT_FALSE(b.bike->bikeAudio.SkidSound->mute);
    EXPECT_NEAR(b.bike->bikeAudio.SkidSound->volume, 0.5f, 0.05f);
}

TEST(BikeEffects, SmokeAndSkidSoundFollowTheSlips) {
    BikeWorld b;
    b.provider->setEnabled(false);
    b.drive({.Accelerate = 1}, 2.0f);
    auto* smoke = b.bike->tireSmoke_ps.get();
    auto* skid = b.bike->bikeAudio.SkidSound.get();
    ASSERT_TRUE(smoke && skid);
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_TRUE(skid->mute);  // rolling straight: no slip
    // Braking hard: totals 0.5 each, marks laid under both wheels, sound on, no smoke.
    b.drive({.Reverse = 1}, 0.3f);
    EXPECT_FALSE(skid->mute);
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_GE(b.bike->skidmarkIndexFront, 0);
    EXPECT_GE(b.bike->skidmarkIndexRear, 0);
    // A sideways slide lifts the rear total above 0.5: smoke.
    b.drive({.Accelerate = 1}, 1.0f);
    // The slide alone would not be enough: 20 m/s over a maxSpeed of 80 is a side slip of 0.25, a
    // total near 0.125. The handbrake's forward slip of 1 lifts it to about 0.62, past the smoke
    // limit.
    b.rb->setVelocity(b.rb->velocity() + b.bike->bikeReferences.Rotator->transform().right() * 20.0f);
    b.frame({.HandBrake = 1}, kStep);
    EXPECT_GT(b.bike->TotalSlip_rearWheel, 0.5f);
    EXPECT_TRUE(smoke->isPlaying());
    b.drive({}, 2.0f);
    EXPECT_FALSE(smoke->isPlaying());
}

TEST(BikeEffects, InTheAirNoSlipsNoMarksAndAFrozenPitch) {
    BikeWorld b({0.0f, 6.0f, 0.0f});
    b.provider->setEnabled(false);
    // Two frames go by before the readings, so the volume dip of the first step is not part of the
    // measured frame.
    b.frame({.Accelerate = 1, .Reverse = 1}, kStep);
    b.frame({.Accelerate = 1, .Reverse = 1}, kStep);
    ASSERT_FALSE(b.bike->bikeIsGrounded);
    auto* engine = b.bike->bikeAudio.engineSound.get();
    const float pitch = engine->pitch;
    const float volume = engine->volume;
    b.frame({.Accelerate = 1, .Reverse = 1}, kStep);
    EXPECT_EQ(b.bike->TotalSlip_frontWheel, 0.0f);
    EXPECT_EQ(b.bike->TotalSlip_rearWheel, 0.0f);
    // An index of -1 means that no mark is being laid under that wheel.
    EXPECT_EQ(b.bike->skidmarkIndexFront, -1);
    EXPECT_EQ(b.bike->skidmarkIndexRear, -1);
    EXPECT_EQ(engine->pitch, pitch);
    EXPECT_NEAR(engine->volume, volume + 0.01f, 1e-5f);  // still following the throttle
}

TEST(BikeEffects, TheTrailGoesWithItsBike) {
    BikeWorld b;
    auto* trail = b.bike->skidmarkController();
    ASSERT_NE(trail, nullptr);
    // The raw trail pointer must not be used once the bike is destroyed; this reference turns
    // false when its object is gone, so it can still be asked.
    engine::Ref<engine::GameObject> trailObject(&trail->gameObject());
    b.w().destroy(b.bike->gameObject());
    // Only the bike is destroyed by hand; the run gives the trail time to follow it.
    b.run(0.1f);
    EXPECT_FALSE(trailObject);
}

}  // namespace
