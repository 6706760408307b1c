// The controller's own frame and step work on the test scene's bike, one frame or one physics
// step at a time: wheel placement, the lean, handlebar and air turning rates, the heading
// alignment, ground snap, grip, the burnout brake and spin, the centre-of-mass shift, and rides
// at frame rates whose frames hold zero, one or several physics steps.
#include <cmath>
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace {

using namespace bike_test;
using engine::math::deltaAngle;
using game::bike::BikeInput;

engine::Transform& nodeOf(const engine::Ref<engine::GameObject>& r) {
    return r->transform();
}

// A bike standing on its suspension on flat ground, driven through its input directly.
struct Settled : BikeWorld {
    Settled() {
        provider->setEnabled(false);
        drive({}, 1.5f);
    }
    game::bike::BikeReferences& refs() { return bike->bikeReferences; }
    // Lifts the whole bike clear of the ground, at rest.
    void lift(float by) {
        rb->setPosition(rb->position() + glm::vec3(0, by, 0));
        rb->setVelocity({});
    }
    float leanZ() { return deltaAngle(0.0f, nodeOf(refs().LeanTransform).localEulerAngles().z); }
    float barY() { return deltaAngle(0.0f, nodeOf(refs().BikeSteering).localEulerAngles().y); }
};

TEST(BikeFrame, WheelsSitWhereTheirRaysHitAndDropBackInTheAir) {
    Settled b;
    ASSERT_TRUE(b.bike->frontWheelIsGrounded && b.bike->rearWheelIsGrounded);
    // Each ray starts one radius above its anchor, so it meets the flat ground at anchor height + radius.
    for (auto [parent, wheel, hit, rake] :
         {std::tuple{b.refs().FrontWheelParent, b.refs().FrontWheel, b.bike->frontWheelHit, 15.0f},
          std::tuple{b.refs().RearWheelParent, b.refs().RearWheel, b.bike->rearWheelHit, 0.0f}}) {
        SCOPED_TRACE(rake);
        EXPECT_NEAR(hit.distance, nodeOf(parent).position().y + 0.5f, 1e-3f);
        EXPECT_NEAR(nodeOf(wheel).localPosition().y,
                    0.5f + 0.5f / std::cos(rake * 0.017453292f) - hit.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    }

    b.lift(5.0f);
    b.bike->groundNormal_front = b.bike->groundNormal_rear = glm::normalize(glm::vec3(0.3f, 1.0f, 0.0f));
    const float front = nodeOf(b.refs().FrontWheel).localPosition().y;
    ASSERT_GT(front, 0.1f);
    b.frame({}, 0.01f);  // no hit: toward 0 by 20 × frame time of the way
    EXPECT_FALSE(b.bike->frontWheelIsGrounded || b.bike->rearWheelIsGrounded || b.bike->bikeIsGrounded);
    EXPECT_NEAR(nodeOf(b.refs().FrontWheel).localPosition().y, front * 0.8f, 1e-4f);
    EXPECT_EQ(b.bike->groundNormal_front, glm::vec3(0, 1, 0));  // a wheel off the ground reports world up
    EXPECT_EQ(b.bike->groundNormal_rear, glm::vec3(0, 1, 0));
    b.frame({}, 0.06f);
    EXPECT_EQ(nodeOf(b.refs().FrontWheel).localPosition(), glm::vec3(0.0f));
}

TEST(BikeFrame, LeanAndHandlebarMoveAtTheirRatesPerFrame) {
    struct Case {
        std::string name;
        BikeInput input;
        float dt;
        float lean;   // currentLeanAngle after the frame (the target roll)
        float leanZ;  // the lean node: a share dt × leaningAnimationSpeed of the way
        float bar;    // the handlebar: a share dt × steeringAnimationSpeed of its lock
    };
    // Standing: lean limit 8° (40 × 0.2), steering lock 20°; the lean input moves by 10 × dt.
    const std::vector<Case> cases = {
        {"no steer keeps the bar and the bike straight", {}, 0.02f, 0.0f, 0.0f, 0.0f},
        {"right at 50 fps", {.SteeringRight = 1}, 0.02f, -1.6f, -0.16f, 2.0f},
        {"left at 25 fps", {.SteeringLeft = 1}, 0.04f, 3.2f, 0.64f, -4.0f},
        {"the handbrake turns the bar against the steer",
         {.HandBrake = 1, .SteeringRight = 1},
         0.02f,
         -1.6f,
         -0.16f,
         -2.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Settled b;
        b.frame(k.input, k.dt);
        EXPECT_NEAR(b.bike->currentLeanAngle(), k.lean, 0.01f);
        EXPECT_NEAR(b.leanZ(), k.leanZ, 0.003f);
        EXPECT_NEAR(b.barY(), k.bar, 0.01f);
    }
}

TEST(BikeFrame, InTheAirTheLeanHoldsUnlessAllowedAndTheTurnNeedsAirSteering) {
    struct Case {
        std::string name;
        bool canLean, canSteer, lerp;
        float leanChange, yaw;  // after one frame of 0.02 s steering right
    };
    const std::vector<Case> cases = {
        {"defaults: nothing moves", false, false, false, 0.0f, 0.0f},
        {"lean allowed in the air", true, false, false, -0.16f, 0.0f},
        {"air steering at 50°/s", false, true, false, 0.0f, 1.0f},
        {"air steering through the smoothed turn input", false, true, true, 0.0f, 0.1f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Settled b;
        // The first row keeps the template's settings: both air options and smoothing are off.
        if (k.canLean) b.bike->bikeSettings.canLeanInAir = true;
        if (k.canSteer) b.bike->bikeSettings.canSteerInAir = true;
        if (k.lerp) b.bike->bikeSettings.useLerpTurning = true;
        b.lift(5.0f);
        b.frame({}, 0.02f);
        const float lean = b.leanZ(), heading = b.heading();
        b.frame({.SteeringRight = 1}, 0.02f);
        EXPECT_NEAR(b.leanZ() - lean, k.leanChange, 0.003f);
        EXPECT_NEAR(deltaAngle(heading, b.heading()), k.yaw, 1e-3f);
    }
    // Released in the air, the lean comes back even without air leaning.
    Settled b;
    b.drive({.SteeringLeft = 1}, 0.5f);
    b.lift(5.0f);
    const float lean = b.leanZ();
    ASSERT_GT(lean, 0.5f);
    b.frame({.SteeringLeft = 1}, 0.02f);
    EXPECT_NEAR(b.leanZ(), lean, 1e-4f);
    b.frame({}, 0.02f);
    EXPECT_LT(b.leanZ(), lean - 0.02f);
}

TEST(BikeFrame, HeadingLevelsAtTheGroundAirAndOverCompressionRates) {
    struct Case {
        std::string name;
        float lift;  // 0: on the ground
        float pitch, roll;
        float remaining;  // share of the tilt left after one frame of 0.02 s
    };
    const std::vector<Case> cases = {
        {"rolled on the ground: 10 per second", 0.0f, 0.0f, 10.0f, 0.8f},
        {"pitched in the air: 5 per second", 5.0f, 10.0f, 0.0f, 0.9f},
        {"rolled in the air", 5.0f, 0.0f, 10.0f, 0.9f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Settled b;
        if (k.lift > 0.0f) b.lift(k.lift);
        auto& rot = nodeOf(b.refs().Rotator);
        rot.setRotation(engine::quat::euler(k.pitch, 0.0f, k.roll));
        b.frame({}, 0.02f);
        const float tilt = engine::vec::angle(rot.up(), glm::vec3(0, 1, 0));
        EXPECT_NEAR(tilt, std::max(k.pitch, k.roll) * k.remaining, 0.05f);
    }
    // Over-compressed: the heading goes (almost: the raked front wheel shifts the axle) level at
    // once, 50 × 0.02 = 1.
    Settled b;
    b.bike->bikeSuspension.MaxCompression = 0.05f;
    auto& rot = nodeOf(b.refs().Rotator);
    rot.setRotation(engine::quat::euler(0.0f, 0.0f, 10.0f));
    b.frame({}, 0.02f);
    EXPECT_LT(engine::vec::angle(rot.up(), glm::vec3(0, 1, 0)), 1.0f);
}

TEST(BikeStep, AnOverCompressedLandingSnapsOnceAndLosesMostOfItsFall) {
    Settled b;
    b.frame({}, 0.02f);
    const float restY = b.position().y;
    auto pressDown = [&] {
        // 0.45 m into the suspension, falling at 2 m/s; a frame with no physics step casts the rays.
        b.rb->setPosition({b.position().x, restY - 0.45f, b.position().z});
        b.w().step(0.0f);
        b.rb->setVelocity({0, -2, 0});
        const auto& g = b.bike->bikeGeometry;
        return game::bike::dyn::compression({.grounded = true,
                                             .distance = b.bike->frontWheelHit.distance,
                                             .rayLength = b.bike->maxFrontRaycastDistance,
                                             .rakeDeg = g.FrontWheelAngle},
                                            {.grounded = true,
                                             .distance = b.bike->rearWheelHit.distance,
                                             .rayLength = b.bike->maxRearRaycastDistance,
                                             .rakeDeg = g.RearWheelAngle},
                                            b.bike->bikeSuspension.MaxCompression);
    };
    const auto c = pressDown();
    ASSERT_GT(c.forSnap, 0.5f);
    ASSERT_GT(c.snapDistance, 0.03f);
    float before = b.position().y;
    b.frame({}, 0.02f);
    EXPECT_TRUE(b.bike->bikeSnappedToGround);
    EXPECT_NEAR(b.bike->compression_f, c.front, 1e-4f);
    EXPECT_NEAR(b.bike->compression_r, c.rear, 1e-4f);
    EXPECT_NEAR(b.bike->compression_Total, c.total, 1e-4f);
    EXPECT_NEAR(b.bike->compressionForSnap, c.forSnap, 1e-4f);
    EXPECT_NEAR(b.bike->snapDistance, c.snapDistance, 1e-4f);
    // Lifted by the snap; 0.8 of the fall is gone before the spring and damper push.
    const float lifted = b.position().y - before - b.rb->velocity().y * 0.02f;
    EXPECT_NEAR(lifted, c.snapDistance, 0.005f);
    EXPECT_GT(b.rb->velocity().y, 0.5f);
    EXPECT_LT(b.rb->velocity().y, 1.5f);

    // Pressed down again before the compression eased: the same episode, no second lift.
    pressDown();
    before = b.position().y;
    b.frame({}, 0.02f);
    EXPECT_NEAR(b.position().y - before - b.rb->velocity().y * 0.02f, 0.0f, 0.005f);
    EXPECT_LT(b.rb->velocity().y, 0.0f);

    b.drive({}, 2.0f);
    EXPECT_FALSE(b.bike->bikeSnappedToGround);
    EXPECT_NEAR(b.position().y, restY, 0.01f);
}

TEST(BikeStep, ALeaningBikePushesLessAlongItsNormal) {
    // At rest the spring holds gravity exactly; leaned 60° it gives half of it: −4.9 m/s² for a step.
    struct Case {
        float lean, dvy;
    };
    for (const Case& k : {Case{0.0f, 0.0f}, Case{60.0f, -0.098f}, Case{-60.0f, -0.098f}}) {
        SCOPED_TRACE(k.lean);
        Settled b;
        b.drive({}, 1.0f);
        b.w().step(0.0f);
        b.rb->setVelocity({});
        nodeOf(b.refs().LeanTransform).setLocalRotation(engine::quat::euler(0.0f, 0.0f, k.lean));
        b.frame({}, 0.02f);
        EXPECT_NEAR(b.rb->velocity().y, k.dvy, 0.01f);
    }
}

TEST(BikeStep, SidewaysGripHalvesWithTheHandbrake) {
    struct Case {
        std::string name;
        BikeInput input;
        float vxAfter;
    };
    // vx = 2: −(2 × 0.5) / 0.02 × FrictionCurve(0.025) = −46.1 m/s², so 0.92 m/s goes in a step;
    // the handbrake halves the grip and its rear kill takes 0.9 × 2 × 0.02 more.
    const std::vector<Case> cases = {{"grip", {}, 2.0f - 0.922f},
                                     {"drift", {.HandBrake = 1}, 2.0f - 0.461f - 0.036f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Settled b;
        b.w().step(0.0f);
        b.rb->setVelocity({2, 0, 0});
        b.frame(k.input, 0.02f);
        EXPECT_NEAR(b.rb->velocity().x, k.vxAfter, 0.02f);
        EXPECT_NEAR(b.bike->frictionForceMagnitude, -46.1f, 0.1f);  // before the handbrake factor
    }
    // No grip in the air: nothing is applied or reported.
    Settled b;
    b.w().step(0.0f);
    b.rb->setVelocity({2, 0, 0});
    b.frame({}, 0.02f);
    ASSERT_LT(b.bike->frictionForceMagnitude, -1.0f);
    b.lift(5.0f);
    b.w().step(0.0f);
    b.rb->setVelocity({2, 0, 0});
    b.frame({}, 0.02f);
    EXPECT_EQ(b.bike->frictionForceMagnitude, 0.0f);
    EXPECT_NEAR(b.rb->velocity().x, 2.0f, 1e-3f);
}

TEST(BikeStep, ABurnoutNeedsBothWheelsDown) {
    // Nose down 3° and raised until only the front ray still reaches the ground; a frame of no
    // time casts the rays without turning anything.
    Settled b;
    nodeOf(b.refs().Rotator).setRotation(engine::quat::euler(3.0f, 0.0f, 0.0f));
    b.lift(0.51f - nodeOf(b.refs().RearWheelParent).position().y);
    b.w().step(0.0f);
    ASSERT_TRUE(b.bike->frontWheelIsGrounded);
    ASSERT_FALSE(b.bike->rearWheelIsGrounded);
    b.frame({.Accelerate = 1, .Reverse = 1}, 0.02f);
    EXPECT_FALSE(b.bike->isDoingBurnout());
}

TEST(BikeStep, ABikeAtRestLongAnswersTheThrottle) {
    Settled b;
    b.drive({}, 10.0f);
    b.drive({.Accelerate = 1}, 0.5f);
    EXPECT_GT(b.forwardSpeed(), 4.0f);
}

TEST(BikeStep, TheRearBrakeTakesItsFullDecelerationAcrossBothWheels) {
    // 40 m/s², 0.6 of it at the rear wheel and 0.4 at the front: 0.8 m/s in a step.
    Settled b;
    b.w().step(0.0f);
    b.rb->setVelocity({0, 0, 5});
    b.frame({.RearBrake = 1}, 0.02f);
    EXPECT_TRUE(b.bike->isApplyingBrake);
    EXPECT_NEAR(b.rb->velocity().z, 5.0f - 0.8f, 0.02f);
}

TEST(BikeStep, BurnoutBrakesThenSpinsTheBodyAboutItsFront) {
    Settled b;
    b.w().step(0.0f);
    b.rb->setVelocity({0, 0, 5});
    // The first burnout step still drives (the flag is set after the drive); the next only brakes.
    b.frame({.Accelerate = 1, .Reverse = 1}, 0.02f);
    const float vz = b.rb->velocity().z;
    // The burnout brake: deceleration 40 against the travel (not more than 40 × |vz|).
    b.frame({.Accelerate = 1, .Reverse = 1}, 0.02f);
    EXPECT_TRUE(b.bike->isDoingBurnout());
    EXPECT_TRUE(b.bike->isApplyingBrake);
    EXPECT_NEAR(b.rb->velocity().z, vz - 0.8f, 0.02f);

    Settled s;
    s.drive({.Accelerate = 1, .Reverse = 1, .SteeringLeft = 1}, 1.2f);
    ASSERT_TRUE(s.bike->burnout.isBournoutRotating);
    ASSERT_FLOAT_EQ(s.bike->burnout.burnoutLerp, 1.0f);
    // Velocity set to the rotator's right × its reach to the front wheel × 10°/s × step.
    auto& rot = nodeOf(s.refs().Rotator);
    const float reach = engine::vec::distance(rot.position(), nodeOf(s.refs().FrontWheel).position());
    s.frame({.Accelerate = 1, .Reverse = 1, .SteeringLeft = 1}, 0.02f);
    const glm::vec3 v = s.rb->velocity();
    EXPECT_NEAR(glm::dot(glm::vec3(v.x, 0, v.z), rot.right()), reach * 0.2f, 0.02f);
}

TEST(BikeStep, CentreOfMassMovesTowardTheWheelieShiftBySixPerSecond) {
    Settled b;
    const glm::vec3 def = b.bike->defaultCenterOfMass;
    b.lift(5.0f);
    b.rb->transform().setRotation(engine::quat::euler(-52.5f, 0.0f, 0.0f));
    b.frame({}, 0.02f);
    b.rb->transform().setRotation(engine::quat::euler(-52.5f, 0.0f, 0.0f));
    b.frame({}, 0.02f);
    // Half way through the 25°..80° band the target moves y by −0.125 and z by −0.175 from the
    // first step's centre; 0.12 of what remains goes each step (two steps: 1 − 0.88²).
    const float share = 1.0f - 0.88f * 0.88f;
    const glm::vec3 com = b.rb->centerOfMass();
    EXPECT_NEAR(com.x, def.x, 1e-5f);
    EXPECT_NEAR(com.y, def.y - 0.125f * share, 1e-4f);
    EXPECT_NEAR(com.z, def.z - 0.175f * share, 1e-4f);
    EXPECT_EQ(b.bike->defaultCenterOfMass, def);
}

// Rides at several frame rates: a frame may hold no physics step (200 fps), one, or two or three
// (20 fps); speed, heading, burnout spin and wheelie pitch agree with one frame per step.
struct Rates {
    float speed, heading, spin, pitch;
};

Rates rideAt(float frameDt) {
    Rates r{};
    {
        Settled b;
        b.driveFrames({.Accelerate = 1}, frameDt, 0.5f);
        b.driveFrames({.Accelerate = 0.3f, .SteeringRight = 1}, frameDt, 0.5f);
        r.speed = b.forwardSpeed();
        r.heading = deltaAngle(0.0f, b.heading());
    }
    {
        Settled b;
        b.driveFrames({.Accelerate = 1, .Reverse = 1, .SteeringRight = 1}, frameDt, 2.0f);
        r.spin = deltaAngle(0.0f, b.heading());
    }
    {
        Settled b;
        b.driveFrames({.Accelerate = 1}, frameDt, 1.0f);
        b.driveFrames({.Accelerate = 1, .Wheelie = 1}, frameDt, 0.5f);
        r.pitch =
            -deltaAngle(0.0f, b.bike->bikeReferences.WheelieTransform->transform().localEulerAngles().x);
    }
    return r;
}

TEST(BikeFrameRates, OneFramePerStepReference) {
    const Rates ref = rideAt(kStep);
    EXPECT_NEAR(ref.spin, 15.0f, 1.5f);  // 10°/s × a ramp from 0 to 1 over 1 s, for 2 s
    EXPECT_GT(ref.heading, 20.0f);
    EXPECT_GT(ref.pitch, 4.0f);
}

class BikeFrameRate : public testing::TestWithParam<float> {};

TEST_P(BikeFrameRate, RidesLikeOneFramePerStep) {
    static const Rates ref = rideAt(kStep);
    const Rates r = rideAt(GetParam());
    EXPECT_NEAR(r.speed, ref.speed, 0.03f * ref.speed);
    EXPECT_NEAR(r.heading, ref.heading, 0.05f * ref.heading);
    EXPECT_NEAR(r.spin, ref.spin, 0.05f * ref.spin);
    EXPECT_NEAR(r.pitch, ref.pitch, 0.1f * ref.pitch);
}

// 200 fps: most frames hold no step; 60 fps: none or one; 30 fps: one or two; 20 fps: two or three.
INSTANTIATE_TEST_SUITE_P(Frames, BikeFrameRate, testing::Values(0.005f, 1.0f / 60.0f, 1.0f / 30.0f, 0.05f),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(std::lround(1.0f / info.param))) + "_fps";
                         });

}  // namespace
