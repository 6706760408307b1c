// The ground contact rules on their own: wheel rays, the surface frame (with the 45° rule),
// alignment rates, compression and ground snap, the suspension force and the centre-of-mass
// shift, each as a table whose numbers come from the rules' own defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bike/BikeDynamics.h"

namespace {

using namespace game::bike;

// Radians per degree: the tables are in degrees, while std::sin and std::cos take radians.
constexpr float kDeg = 0.017453292f;

glm::vec3 pitched(float deg) {  // world up tilted toward -z (a slope rising along +z)
    return {0.0f, std::cos(deg * kDeg), -std::sin(deg * kDeg)};
}
// Square to pitched() for the same angle, so the two describe one slope. At 20° they are (0,
// 0.342, 0.940) and (0, 0.940, -0.342).
glm::vec3 along(float deg) {  // forward tilted up by deg
    return {0.0f, std::sin(deg * kDeg), std::cos(deg * kDeg)};
}

void expectVec(glm::vec3 got, glm::vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The expected length is radius + radius / cos(rake), and the wheel height is what the hit leaves
// of it. For a radius of 0.4 at 60° that is 0.4 + 0.4 / 0.5 = 1.2, and a hit at 0.5 gives a height
// of 0.7. A hit at the full length gives 0.
TEST(BikeContact, RayLengthsAndWheelHeights) {
    struct Case {
        float radius, rake, hit, length, height;
    };
    // Defaults: front 0.5 m at 15° (ray 1.0176), rear 0.5 m upright (ray 1.0).
    for (const Case& k : {Case{0.5f, 15.0f, 1.0176381f, 1.0176381f, 0.0f},
                          Case{0.5f, 15.0f, 0.5f, 1.0176381f, 0.5176381f}, Case{0.5f, 0.0f, 0.7f, 1.0f, 0.3f},
                          Case{0.4f, 60.0f, 0.5f, 1.2f, 0.7f}, Case{0.3f, 60.0f, 0.9f, 0.9f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "radius " << k.radius << " rake " << k.rake << " hit " << k.hit);
        EXPECT_NEAR(dyn::rayLength(k.radius, k.rake), k.length, 1e-5f);
        EXPECT_NEAR(dyn::wheelHeight(k.radius, k.rake, k.hit), k.height, 1e-5f);
    }
    // The cosine in the divisor goes to 0 at 90°, where the length would grow without bound. It is
    // the same for both signs of the rake, hence the equal result at -15°.
    EXPECT_TRUE(std::isfinite(dyn::rayLength(0.5f, 90.0f)));       // a rake of 90° is held short of it
    EXPECT_NEAR(dyn::rayLength(0.5f, -15.0f), 1.0176381f, 1e-5f);  // raked either way
}

// normal is the ground as the wheels touch it, and up is the direction the bike should align to.
// They differ when a wall is refused or when the forward is not along the slope. Inputs a row
// leaves out keep the defaults of SurfaceInputs.
struct FrameCase {
    std::string name;
    dyn::SurfaceInputs in;
    bool grounded;
    glm::vec3 normal, forward, up;
};

TEST(BikeContact, SurfaceFrame) {
    const glm::vec3 up{0, 1, 0}, fwd{0, 0, 1};
    // A right vector rolled by 30°. An up built from it and the forward would lean as well, to
    // (-0.5, 0.866, 0), which the row using it rules out.
    const glm::vec3 rolledRight{std::cos(30 * kDeg), std::sin(30 * kDeg), 0.0f};
    // The 45° limit applies to the change from the bike's current up, not to the slope itself. A
    // 60° face is refused from upright but followed from 30°, where only 30° remain; a refused
    // face still sets the normal and the forward. In the averaging row, 20° and 0° give a normal
    // at 10°, yet the forward stays level, so the up made square to it is world up.
    const std::vector<FrameCase> cases = {
        {"flat, both wheels down", {.frontGrounded = true, .rearGrounded = true}, true, up, fwd, up},
        {"a 20° slope under both wheels is followed",
         {.frontGrounded = true,
          .rearGrounded = true,
          .normalFront = pitched(20),
          .normalRear = pitched(20),
          .axle = along(20)},
         true,
         pitched(20),
         along(20),
         pitched(20)},
        {"two wheel normals average",
         {.frontGrounded = true, .rearGrounded = true, .normalFront = pitched(20), .normalRear = up},
         true,
         pitched(10),
         fwd,
         up},
        {"front wheel alone: its normal",
         {.frontGrounded = true, .normalFront = pitched(30), .normalRear = pitched(10), .axle = along(30)},
         true,
         pitched(30),
         along(30),
         pitched(30)},
        {"rear wheel alone: its normal",
         {.rearGrounded = true, .normalFront = pitched(30), .normalRear = pitched(10), .axle = along(10)},
         true,
         pitched(10),
         along(10),
         pitched(10)},
        {"a 40° face is followed in one frame",
         {.frontGrounded = true,
          .rearGrounded = true,
          .normalFront = pitched(40),
          .normalRear = pitched(40),
          .axle = along(40)},
         true,
         pitched(40),
         along(40),
         pitched(40)},
        {"a 60° face (a wall) is not followed",
         {.frontGrounded = true,
          .rearGrounded = true,
          .normalFront = pitched(60),
          .normalRear = pitched(60),
          .axle = along(60)},
         true,
         pitched(60),
         along(60),
         up},
        {"the same face is followed from a bike already 30° up it",
         {.frontGrounded = true,
          .rearGrounded = true,
          .normalFront = pitched(60),
          .normalRear = pitched(60),
          .axle = along(60),
          .currentUp = pitched(30)},
         true,
         pitched(60),
         along(60),
         pitched(60)},
        {"the axle's sideways part is dropped",
         {.frontGrounded = true, .rearGrounded = true, .axle = {0.3f, 0.0f, 1.0f}},
         true,
         up,
         fwd,
         up},
        {"a rolled heading still takes the flat ground's up",
         {.frontGrounded = true, .rearGrounded = true, .right = rolledRight},
         true,
         up,
         fwd,
         up},
        {"a wheelie on the rear wheel levels the frame",
         {.rearGrounded = true,
          .normalRear = pitched(10),
          .axle = along(25),
          .forward = along(25),
          .doingWheelie = true},
         true,
         pitched(10),
         fwd,
         up},
        {"a wheelie with only the front down keeps the surface frame",
         {.frontGrounded = true,
          .normalFront = pitched(20),
          .axle = along(20),
          .forward = along(25),
          .doingWheelie = true},
         true,
         pitched(20),
         along(20),
         pitched(20)},
        {"airborne: world up and a level forward",
         {.normalFront = pitched(20),
          .forward = along(25),
          .currentForward = along(20),
          .currentUp = pitched(20)},
         false,
         up,
         fwd,
         up},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const dyn::SurfaceFrame f = dyn::surfaceFrame(k.in);
        EXPECT_EQ(f.grounded, k.grounded);
        expectVec(f.groundNormal, k.normal);
        expectVec(f.forward, k.forward);
        expectVec(f.up, k.up);
    }
}

TEST(BikeContact, AlignmentRates) {
    // The expected rates are the defaults of BikeSettings, so changing those defaults changes this
    // test. Above the limit the flag makes no difference; at or below it, true gives 10 and false
    // gives 5.
    const BikeSettings s;
    EXPECT_EQ(dyn::alignRate(0.6f, 0.5f, true, s), 50.0f);
    EXPECT_EQ(dyn::alignRate(0.6f, 0.5f, false, s), 50.0f);
    EXPECT_EQ(dyn::alignRate(0.5f, 0.5f, true, s), 10.0f);  // at the limit, not above it
    EXPECT_EQ(dyn::alignRate(0.2f, 0.5f, false, s), 5.0f);
}

// Each wheel's compression is 1 - hit / ray, held between 0 and 1: 1 - 0.8 / 1.0176 = 0.2139 in
// front and 1 - 0.75 = 0.25 behind. The total is their mean, 0.2319. A wheel in the air adds 0 but
// is still counted in the mean, so 0.9 on the rear alone gives 0.45.
TEST(BikeContact, CompressionAndSnapDistance) {
    struct Case {
        std::string name;
        bool frontDown;
        float frontHit;
        bool rearDown;
        float rearHit, maxCompression;
        // forSnap is the mean after the front value is multiplied by cos(15°): (0.2066 + 0.25) / 2
        // = 0.2283. The snap distance is (forSnap - maxCompression) times the mean upright ray
        // length, 0.9915, so 0.2283 against 0.5 gives -0.2694. A negative distance means that the
        // limit has not been reached.
        float front, rear, total, forSnap, snap;
    };
    // Ray lengths of the default front and rear wheels, written out so that an error in
    // rayLength() cannot shift this table with it.
    const float F = 1.0176381f, R = 1.0f;
    const std::vector<Case> cases = {
        {"light load", true, 0.8f, true, 0.75f, 0.5f, 0.2138659f, 0.25f, 0.2319330f, 0.2282893f, -0.2693961f},
        {"over-compressed", true, 0.2f, true, 0.1f, 0.5f, 0.8034665f, 0.9f, 0.8517332f, 0.8380445f,
         0.3351649f},
        {"the front in the air counts nothing", false, 0.2f, true, 0.1f, 0.5f, 0.0f, 0.9f, 0.45f, 0.45f,
         -0.0495741f},
        {"a lower limit lifts further", true, 0.2f, true, 0.1f, 0.3f, 0.8034665f, 0.9f, 0.8517332f,
         0.8380445f, 0.5334612f},
        {"hits beyond the ray and inside the anchor clamp", true, 2.0f, true, -1.0f, 0.5f, 0.0f, 1.0f, 0.5f,
         0.5f, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const dyn::Compression c = dyn::compression(
            {.grounded = k.frontDown, .distance = k.frontHit, .rayLength = F, .rakeDeg = 15.0f},
            {.grounded = k.rearDown, .distance = k.rearHit, .rayLength = R, .rakeDeg = 0.0f},
            k.maxCompression);
        EXPECT_NEAR(c.front, k.front, 1e-5f);
        EXPECT_NEAR(c.rear, k.rear, 1e-5f);
        EXPECT_NEAR(c.total, k.total, 1e-5f);
        EXPECT_NEAR(c.forSnap, k.forSnap, 1e-5f);
        EXPECT_NEAR(c.snapDistance, k.snap, 1e-5f);
    }
}

// The wheels on the ground decide which normal is used. The rows give the rear hit 10° and the
// ground 20°, so the result shows which of them was taken; with the front wheel alone it is
// neither.
TEST(BikeContact, SuspensionNormal) {
    struct Case {
        std::string name;
        bool front, rear;
        glm::vec3 rearNormal, groundNormal, rotatorUp, expected;
    };
    const glm::vec3 up{0, 1, 0};
    // About (0.301, 0.954, 0). Dropping the sideways part leaves a length of 0.954, so the result
    // must be normalised again to match world up.
    const glm::vec3 sideways = glm::normalize(glm::vec3{0.3f, 0.95f, 0.0f});
    const std::vector<Case> cases = {
        {"both down: the ground normal", true, true, pitched(5), pitched(20), up, pitched(20)},
        {"its sideways tilt is removed", true, true, up, sideways, up, up},
        {"rear alone: the rear hit's normal", false, true, pitched(10), pitched(20), up, pitched(10)},
        {"front alone: world up", true, false, pitched(10), pitched(20), up, up},
        {"none: world up", false, false, pitched(10), pitched(20), up, up},
        {"an upside-down heading removes the same tilt", true, true, up, sideways, {0, -1, 0}, up},
        {"a heading square to the body keeps the tilt", true, true, up, sideways, {0, 0, 1}, sideways},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        expectVec(dyn::suspensionNormal(k.front, k.rear, k.rearNormal, k.groundNormal, {0, 0, 1.4f},
                                        k.rotatorUp, up),
                  k.expected);
    }
}

TEST(BikeContact, SpringDamperLeanAndSnap) {
    struct Case {
        std::string name;
        float compression, vy, damperForce, expected;
    };
    // Spring: 100 × c × (1 − 0.2); damper: DamperForce × m, within ±|m| / step, from c = 0.05 up.
    const std::vector<Case> cases = {
        {"spring alone", 0.2f, 0.0f, 10.0f, 16.0f},
        {"compressing adds the damper", 0.2f, -1.0f, 10.0f, 26.0f},
        {"extending takes it away", 0.2f, 1.0f, 10.0f, 6.0f},
        {"the damper is held to |m| / step", 0.2f, -1.0f, 100.0f, 66.0f},
        {"no damper below 5 % compression", 0.04f, -1.0f, 10.0f, 3.2f},
        {"the damper from exactly 5 %", 0.05f, -1.0f, 10.0f, 14.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        BikeSuspension s;
        s.DamperForce = k.damperForce;
        // The sideways 0.5 and forward 2.0 must not matter: only the speed along the normal feeds
        // the damper. With a step of 0.02 its limit is 1 / 0.02 = 50, just enough to cancel that
        // speed within one step, hence 16 + 50 = 66 instead of 116.
        expectVec(dyn::suspensionForce({0, 1, 0}, {0.5f, k.vy, 2.0f}, k.compression, 0.02f, s),
                  {0, k.expected, 0});
    }
    // Default settings without motion: 100 × 0.5 × 0.8 = 40, directed along the tilted normal and
    // not straight up.
    expectVec(dyn::suspensionForce(pitched(30), {}, 0.5f, 0.02f, {}), pitched(30) * 40.0f);

    // The scale is the cosine of the lean. 300° is the same lean as -60°, so angles given from 0
    // to 360 need no conversion first.
    for (auto [lean, scale] : {std::pair{0.0f, 1.0f}, {60.0f, 0.5f}, {300.0f, 0.5f}, {90.0f, 0.0f}}) {
        SCOPED_TRACE(lean);
        expectVec(dyn::leanScaled({0, 10, 2}, lean), glm::vec3{0, 10, 2} * scale);
    }
    // The given share of the speed along the normal is taken away and the rest is kept: -5 + 0.8 ×
    // 5 = -1. On the 60° slope the speed along the normal is -2, so half of it is removed, leaving
    // (0, -3.5, -0.866).
    expectVec(dyn::snapVelocity({1, -5, 2}, {0, 1, 0}, 0.8f), {1, -1, 2});
    expectVec(dyn::snapVelocity({0, -4, 0}, pitched(60), 0.5f),
              glm::vec3{0, -4, 0} - 0.5f * pitched(60) * (-4.0f * std::cos(60 * kDeg)));
}

TEST(BikeContact, CentreOfMassShiftsWithTheWheelieTilt) {
    const glm::vec3 def{0.0f, 0.1f, 0.2f}, offset{0.5f, -0.25f, -0.35f};
    struct Case {
        float tilt;
        glm::vec3 expected;
    };
    // The offset fades in from 25° to 80° of tilt and acts on y and z only; its x of 0.5 never
    // shows. At 52.5° the share is 27.5 / 55 = 0.5, so y is 0.1 - 0.125 = -0.025. It holds in full
    // at 84°, and from 85° the default is back at once, without a ramp.
    for (const Case& k : {Case{0.0f, def}, Case{25.0f, def}, Case{52.5f, {0.0f, -0.025f, 0.025f}},
                          Case{80.0f, {0.0f, -0.15f, -0.15f}}, Case{84.0f, {0.0f, -0.15f, -0.15f}},
                          Case{85.0f, def}, Case{120.0f, def}}) {
        SCOPED_TRACE(k.tilt);
        expectVec(dyn::centerOfMassTarget(def, offset, k.tilt), k.expected, 1e-5f);
    }
}

}  // namespace
