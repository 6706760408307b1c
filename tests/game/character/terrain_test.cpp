/*
 * Drives a simulated character over steps and ramps and checks where it ends up and what its
 * movement state reads. A fresh CharacterWorld is built for each situation, and the starting x
 * picks the obstacle that lies ahead along z. Tests hold keys and run for some seconds; where a
 * value matters only at one moment, a callback passed to run() catches it.
 */
#include <cmath>

#include "CharacterFixture.h"

namespace {

using character_test::CharacterWorld;
using engine::Key;

TEST(Terrain, WalkingClimbsLowStepsButNotAHighOne) {
    struct Case {
        float x, height;
        bool climbs;
    };
    for (const Case& c : {Case{10.0f, 0.15f, true}, Case{14.0f, 0.3f, true}, Case{18.0f, 0.5f, false}}) {
        SCOPED_TRACE(c.height);
        CharacterWorld f({c.x, 0.02f, 2.0f});
        f.hold({Key::W, Key::LeftShift});
        f.run(4.0f);
        if (c.climbs) {
            EXPECT_NEAR(f.position().y, c.height, 0.06f);
            // Height alone would also pass for a character stuck on the edge, so the distance
            // covered along z is checked too.
            EXPECT_GT(f.position().z, 6.0f);
        } else {
            EXPECT_LT(f.position().y, 0.1f);
            EXPECT_LT(f.position().z, 5.0f);
        }
    }
}

TEST(Terrain, ASlopeSlowsWalkingLessThanRunning) {
    struct Case {
        const char* what;
        bool run;
        float base, divisor;
    };
    for (const Case& c : {Case{"walking", false, 0.5f, 700.0f}, Case{"running", true, 1.0f, 200.0f}}) {
        SCOPED_TRACE(c.what);
        CharacterWorld f({-10.0f, 0.02f, 2.0f});
        f.ch->SprintingSkill = false;
        if (c.run)
            f.hold({Key::W});
        else
            f.hold({Key::W, Key::LeftShift});
        float onSlope = -1.0f, angle = 0.0f;
        f.run(5.0f, [&] {
            // Only the first reading past z 6.5 is kept; -1 means the ramp has not been reached
            // yet.
            if (f.position().z > 6.5f && onSlope < 0.0f) {
                onSlope = f.ch->VelocityMultiplier;
                angle = f.ch->GroundAngle;
            }
        });
        ASSERT_GT(onSlope, 0.0f) << "reached the ramp";
        EXPECT_NEAR(angle, 30.0f, 0.5f);
        // Walking gives 0.5 - 30 / 700 * 1.5 = 0.436, running 1 - 30 / 200 * 1.5 = 0.775.
        EXPECT_NEAR(onSlope, c.base - 30.0f / c.divisor * 1.5f, 0.02f);
    }
}

TEST(Terrain, TooSteepASlopeSlidesTheCharacterBack) {
    CharacterWorld f({-16.0f, 0.02f, 2.0f});
    f.hold({Key::W});
    bool slid = false;
    // Latched, because the slide may be over when the run ends.
    f.run(3.0f, [&] { slid = slid || f.ch->IsSliding; });
    EXPECT_TRUE(slid);
    EXPECT_LE(f.position().y, 1.0f);
}

TEST(Terrain, StandingOnTheWalkableRampStaysPut) {
    CharacterWorld f({-10.0f, 3.5f, 10.0f});
    // The first second lets the character settle, so only later drift counts.
    f.run(1.0f);
    const glm::vec3 at = f.position();
    f.run(2.0f);
    EXPECT_LT(glm::distance(f.position(), at), 0.1f);
}

}  // namespace
