// The e2e lap script, played in-process through the session's script runner at 60 fps (frames
// with no physics step and frames with one), with the bike's state checked along the way.
#include <map>
#include <string>

#include "BikeFixture.h"
#include "app/garupa/Script.h"
#include "engine/math/Mathf.h"

namespace {

using namespace bike_test;

struct Sample {
    float speed, heading, lean, pitch, z;
    bool handBrake, burnout;
};

TEST(BikeLap, TheLapScriptRidesTheTestScene) {
    std::string error;
    auto script =
        garupa::loadScript(std::string(GARUPA_CONTENT_DIR) + "/../tests/e2e/scripts/bike_lap.txt", error);
    ASSERT_TRUE(script) << error;
    garupa::ScriptRunner runner(std::move(*script));
    BikeWorld b;
    ASSERT_NE(b.bike, nullptr);
    const float dt = 1.0f / 60.0f;
    std::map<int, Sample> at;  // by tenth of a second
    double now = 0.0;
    for (int frame = 0; !runner.quitRequested() && !runner.failed() && frame < 60 * 30; ++frame) {
        runner.runDue(b.w(), now);
        b.w().step(dt);
        now += dt;
        const int tenth = static_cast<int>(std::lround(now * 10.0));
        if (std::abs(now * 10.0 - tenth) < dt * 5.0)
            at[tenth] = {b.forwardSpeed(),        b.heading(),    b.bike->currentLeanAngle(),
                         b.bike->wheelieAngle(),  b.position().z, b.bike->isApplyingHandBrake,
                         b.bike->isDoingBurnout()};
    }
    EXPECT_FALSE(runner.failed()) << runner.failure();
    EXPECT_TRUE(runner.quitRequested());
    ASSERT_EQ(at.size(), 190u);
    auto turned = [&](int from, int to) {  // heading change from tenth to tenth, unwrapped
        float sum = 0.0f;
        for (int t = from; t < to; ++t) sum += engine::math::deltaAngle(at[t].heading, at[t + 1].heading);
        return sum;
    };
    // W from 0.5 s: about 9.5 m/s² off the line.
    EXPECT_GT(at[30].speed, 20.0f);
    EXPECT_NEAR(at[30].heading, 0.0f, 0.01f);
    // D from 3 s to 5.5 s: tight circles to the right, leaning right.
    EXPECT_GT(turned(30, 55), 360.0f);
    EXPECT_LT(at[50].lean, -8.0f);
    // Straight again: no turn, the lean back upright.
    EXPECT_NEAR(turned(58, 70), 0.0f, 0.1f);
    EXPECT_NEAR(at[68].lean, 0.0f, 0.1f);
    // A from 7 s to 9.5 s: circles to the left, leaning left.
    EXPECT_LT(turned(70, 95), -360.0f);
    EXPECT_GT(at[90].lean, 8.0f);
    // Space with W still held (10 s to 10.5 s): the throttle wins, still accelerating.
    EXPECT_FALSE(at[103].handBrake);
    EXPECT_GT(at[105].speed, at[100].speed);
    // S from 11 s: brakes at 2 × 10 m/s² to a stop, then reverses up to 0.4 × 3 m/s.
    EXPECT_GT(at[110].speed, 25.0f);
    EXPECT_NEAR(at[115].speed, at[110].speed - 10.0f, 1.0f);
    EXPECT_LT(at[130].speed, -0.8f);
    EXPECT_GT(at[130].speed, -1.25f);
    // Left Shift alone (13.5 s to 15 s): the wheelie with its own throttle.
    EXPECT_GT(at[150].pitch, 20.0f);
    EXPECT_GT(at[150].speed, 10.0f);
    // W, S and A from 16 s to 18 s: the burnout stops the bike and spins it left at up to 10°/s.
    EXPECT_TRUE(at[170].burnout);
    EXPECT_NEAR(at[170].speed, 0.0f, 0.1f);
    EXPECT_LT(turned(167, 179), -8.0f);
    EXPECT_GT(turned(167, 179), -12.5f);
    EXPECT_FALSE(at[185].burnout);
    EXPECT_NEAR(turned(182, 189), 0.0f, 0.01f);
}

}  // namespace
