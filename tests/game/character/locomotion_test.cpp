/*
 * Drives a simulated character through key presses and compares its speed, stance flags and timers
 * with fixed figures. Each test builds its own CharacterWorld, so no stance, held key or jump
 * delay leaks from one test to the next. Input goes in through tap and hold, run advances the
 * simulation, and the public state of the character and its body is read afterwards. Timed
 * behaviour is measured by a callback passed to run that adds up kStep while a flag is set.
 */
#include <cmath>

#include "CharacterFixture.h"

namespace {

using character_test::CharacterWorld;
using engine::Key;

TEST(Locomotion, TheCharacterSpawnsStandingOnTheGround) {
    CharacterWorld f;
    ASSERT_NE(f.ch, nullptr);
    EXPECT_TRUE(f.ch->IsGrounded);
    EXPECT_FALSE(f.rb->isKinematic()) << "the owner's body is simulated";
    EXPECT_NEAR(f.position().y, 0.0f, 0.05f);
    EXPECT_TRUE(f.ch->CanJump);
}

// The distance check needs the sprint: 4.5 s at the running speed of 3 m/s would give only 13.5 m,
// short of the 15 m required.
TEST(Locomotion, HoldingForwardSprintsThenRunsWhenTheSprintIsSpent) {
    CharacterWorld f;
    f.hold({Key::W});
    f.run(1.0f);
    EXPECT_NEAR(f.horizontalSpeed(), 9.0f, 0.6f);
    EXPECT_TRUE(f.ch->IsSprinting);
    f.run(3.5f);
    EXPECT_NEAR(f.horizontalSpeed(), 3.0f, 0.3f);
    EXPECT_FALSE(f.ch->IsSprinting);
    EXPECT_GT(f.position().z, 15.0f) << "forward is away from the camera";
}

struct Stance {
    const char* what;
    std::initializer_list<Key> held;
    Key tapFirst;
    float speed;
};

TEST(Locomotion, StanceSpeeds) {
    for (const Stance& s : {Stance{"shift walks", {Key::W, Key::LeftShift}, Key::None, 1.5f},
                            Stance{"crouched", {Key::W}, Key::C, 1.2f},
                            Stance{"prone", {Key::W}, Key::Z, 1.2f}}) {
        SCOPED_TRACE(s.what);
        CharacterWorld f;
        // Key::None marks a row without a stance key. The stance is taken before the movement keys
        // go down, so the whole 2 s run happens in it.
        if (s.tapFirst != Key::None) f.tap({s.tapFirst});
        f.hold(s.held);
        f.run(2.0f);
        EXPECT_NEAR(f.horizontalSpeed(), s.speed, 0.1f);
    }
}

TEST(Locomotion, ProneTurnsAtHalfRateAndProneAgainStands) {
    // Returns the heading after 0.2 s of turning in a fresh world. It is an absolute angle, so
    // comparing two results as a ratio relies on the character spawning at heading zero.
    const auto turned = [](bool prone) {
        CharacterWorld f;
        if (prone) f.tap({Key::Z});
        f.hold({Key::D});
        f.run(0.2f);
        return f.ch->transform().eulerAngles().y;
    };
    const float standing = turned(false), prone = turned(true);
    EXPECT_NEAR(prone, standing * 0.5f, standing * 0.1f);
    CharacterWorld f;
    f.tap({Key::Z});
    EXPECT_TRUE(f.ch->IsProne);
    f.run(0.1f);
    f.tap({Key::Z});
    EXPECT_FALSE(f.ch->IsProne);
    EXPECT_FALSE(f.ch->IsCrouched);
    f.tap({Key::Z});
    f.run(0.1f);
    // From prone, Space leads to crouched and is used up by that: no jump starts.
    f.tap({Key::Space});
    EXPECT_FALSE(f.ch->IsProne) << "jump while prone gets up one stage";
    EXPECT_TRUE(f.ch->IsCrouched);
    EXPECT_FALSE(f.ch->IsJumping);
}

TEST(Locomotion, JumpReachesItsApexAndTheNextJumpWaitsForTheDelay) {
    CharacterWorld f;
    const float y0 = f.position().y;
    f.tap({Key::Space});
    EXPECT_TRUE(f.ch->IsJumping);
    float top = y0, jumpingFor = 0.0f;
    // 1.5 s has to cover the whole flight, because the character must be grounded again at the
    // end.
    f.run(1.5f, [&] {
        top = std::max(top, f.position().y);
        if (f.ch->IsJumping) jumpingFor += character_test::kStep;
    });
    // An impulse of 600 divided by the mass gives the change in speed. The expected rise is v²/2g
    // with v 1 m/s below that: for a mass of 100, dv is 6, v is 5 and the rise is 25 / 19.62,
    // about 1.27 m.
    const float dv = 600.0f / f.rb->mass();
    EXPECT_NEAR(top - y0, (dv - 1.0f) * (dv - 1.0f) / (2.0f * 9.81f), 0.12f);
    EXPECT_NEAR(jumpingFor, 0.3f, 0.03f);
    ASSERT_TRUE(f.ch->IsGrounded);
    // Landed: the next jump only 0.2 s after landing.
    CharacterWorld g;
    g.tap({Key::Space});
    while (!g.ch->IsGrounded || g.ch->IsJumping) g.run(character_test::kStep);
    // A tap 0.1 s after landing is refused. Another 0.12 s brings the wait to at least 0.22 s,
    // past the 0.2 s delay, which also shows that the refused tap did not restart it.
    g.run(0.1f);
    g.tap({Key::Space});
    EXPECT_FALSE(g.ch->IsJumping);
    g.run(0.12f);
    g.tap({Key::Space});
    EXPECT_TRUE(g.ch->IsJumping);
}

TEST(Locomotion, RollLastsOneSecondAndMovesWhileMovementIsLocked) {
    CharacterWorld f;
    f.tap({Key::LeftAlt});
    EXPECT_TRUE(f.ch->IsRolling);
    float lockedSpeed = 0.0f, rolling = 0.0f;
    // Running 1.3 s leaves room to see the one-second roll end and movement unlock. The speed is
    // sampled only while CanMove is false, so it is the roll's own motion.
    f.run(1.3f, [&] {
        if (f.ch->IsRolling) rolling += character_test::kStep;
        if (!f.ch->CanMove) lockedSpeed = std::max(lockedSpeed, f.horizontalSpeed());
    });
    EXPECT_NEAR(rolling, 1.0f, 0.05f);
    EXPECT_NEAR(lockedSpeed, 4.5f, 0.2f);
    EXPECT_TRUE(f.ch->CanMove);
}

TEST(Locomotion, AWallAheadStopsTheCharacter) {
    // Starts 0.3 m short of z = 4.15, so W meets the wall almost at once and the multiplier has
    // time to fall to zero.
    CharacterWorld f({30.0f, 0.02f, 4.15f - 0.3f});
    f.hold({Key::W});
    f.run(1.5f);
    EXPECT_TRUE(f.ch->WallAHead);
    EXPECT_NEAR(f.ch->VelocityMultiplier, 0.0f, 0.02f);
}

TEST(Locomotion, FireModeWithTheTestItem) {
    struct Case {
        const char* what;
        std::initializer_list<Key> held;
        Key tapFirst;
        float speed;
    };
    for (const Case& c : {Case{"run", {Key::W}, Key::None, 3.9f}, Case{"walk", {Key::W, Key::LeftShift}, Key::None, 1.5f},
                          Case{"crouch", {Key::W}, Key::C, 1.5f}}) {
        SCOPED_TRACE(c.what);
        CharacterWorld f;
        f.ch->SwitchToItem(0, true);
        ASSERT_TRUE(f.ch->IsItemEquiped);
        if (c.tapFirst != Key::None) f.tap({c.tapFirst});
        f.hold(c.held);
        f.w().input().pressKey(Key::Mouse1);  // aim
        f.run(2.0f);
        EXPECT_TRUE(f.ch->FiringMode);
        EXPECT_NEAR(f.horizontalSpeed(), c.speed, 0.15f);
        f.w().input().releaseKey(Key::Mouse1);
        // The movement keys stay down here, yet they do not prolong fire mode: it is still on 0.9
        // s after the aim key is released and off at 1.1 s.
        f.run(0.9f);
        EXPECT_TRUE(f.ch->FiringMode);
        f.run(0.2f);
        EXPECT_FALSE(f.ch->FiringMode) << "fire mode ends 1 s after the last input";
    }
}

}  // namespace
