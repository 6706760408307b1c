/*
 * Checks the passage from animation to physics and back: a zone or a hard hit starts the ragdoll,
 * rest starts a wait, and a blend returns the body to the animator. The controller's State goes
 * from Animated to Ragdolled to BlendToAnim and back to Animated. Some tests reach a state by
 * contact, others set it directly to examine one transition alone. While the ragdoll is active the
 * character's own collider and animator are off and its root body is kinematic, and all three must
 * be restored at the end.
 */
#include <cmath>

#include "CharacterFixture.h"

namespace {

using character_test::CharacterWorld;
using character_test::kStep;
using engine::Key;
using game::character::RagdollState;

// True only if there are bones and each one is simulated. An empty list gives false, as the loop
// alone would report success for it. A false result does not mean that all bones are kinematic:
// one is enough.
bool bodiesDynamic(const game::character::AdvancedRagdollController& r) {
    if (r.RagdollBones.empty()) return false;
    for (const auto& b : r.RagdollBones)
        if (!b || b->isKinematic()) return false;
    return true;
}

TEST(Ragdoll, ARagdollZoneHandsTheBodyToPhysicsAndTheCharacterGetsUpAfterResting) {
    CharacterWorld f({-30.0f, 0.02f, 1.5f});
    auto* r = f.ragdoll();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->RagdollBones.empty());
    EXPECT_FALSE(bodiesDynamic(*r)) << "animated bones are kinematic";
    f.hold({Key::W, Key::LeftShift});
    // -1 means "not seen yet", so each moment is recorded once, at the first step that shows it.
    float t = 0.0f, restedAt = -1.0f, getUpAt = -1.0f;
    bool checked = false;
    std::string getUpState;
    f.run(12.0f, [&] {
        t += kStep;
        // Waits for RagdollEnabled as well as the state, then looks once; the zone is destroyed
        // inside this block, so it must not run twice.
        if (r->State == RagdollState::Ragdolled && !checked && r->RagdollEnabled) {
            checked = true;
            f.release({Key::W, Key::LeftShift});
            EXPECT_TRUE(bodiesDynamic(*r));
            EXPECT_FALSE(f.ch->coll->enabled());
            EXPECT_FALSE(f.animator()->enabled());
            EXPECT_TRUE(f.rb->isKinematic());
            EXPECT_LT(glm::distance(f.position(), r->Hips->transform().position()), 0.01f) << "the root is on the hips";
            f.w().destroy(*f.find("RagdollZone"));  // standing up inside it would ragdoll again
        }
        // The pending delayed call marks the moment the body was judged at rest, from which the 3
        // s are counted.
        if (restedAt < 0.0f && r->isInvoking("SetWaitStablePositionInvoked")) restedAt = t;
        if (getUpAt < 0.0f && r->State == RagdollState::BlendToAnim) {
            getUpAt = t;
            // Copied into a string of its own, because the animator has moved on by the time the
            // name is compared.
            getUpState = std::string(f.animator()->getCurrentStateInfo(0).name);
            EXPECT_TRUE(f.ch->DisableAllMove) << "locked while down";
            EXPECT_FALSE(f.ch->CanMove);
            EXPECT_TRUE(f.ch->IsRagdolled);
        }
    });
    ASSERT_TRUE(checked) << "the zone ragdolled the character";
    // Both moments must exist before they are subtracted; two unset values of -1 would give a
    // meaningless difference of 0.
    ASSERT_GE(restedAt, 0.0f);
    ASSERT_GE(getUpAt, 0.0f);
    EXPECT_NEAR(getUpAt - restedAt, 3.0f, 0.05f);
    EXPECT_TRUE(getUpState == "Get Up From Back" || getUpState == "Get Up From Belly") << getUpState;
    EXPECT_EQ(r->State, RagdollState::Animated);
    EXPECT_FALSE(f.ch->DisableAllMove) << "the get-up's end unlocks movement";
    EXPECT_FALSE(f.rb->isKinematic());
    EXPECT_TRUE(f.ch->coll->enabled());
}

TEST(Ragdoll, BlendingBackTakesHalfASecond) {
    CharacterWorld f;
    auto* r = f.ragdoll();
    r->State = RagdollState::Ragdolled;
    f.run(0.2f);
    r->SetWaitStablePositionInvoked();
    f.run(kStep);
    ASSERT_EQ(r->State, RagdollState::BlendToAnim);
    // Stops just short of half a second. The next 0.08 s brings the blend to at least 0.54 s, so
    // the end is pinned between the two.
    f.run(0.46f);
    EXPECT_EQ(r->State, RagdollState::BlendToAnim);
    f.run(0.08f);
    EXPECT_EQ(r->State, RagdollState::Animated);
}

TEST(Ragdoll, HipsWithoutABodyNeverLeaveAnimated) {
    CharacterWorld f;
    auto* r = f.ragdoll();
    // Removed immediately, so the set-up called next already finds the hips without a body. The
    // state forced after that must fall back to Animated.
    f.w().destroyImmediate(*r->HipsRigidbody.get());
    r->StartAdvancedRagdollController();
    r->State = RagdollState::Ragdolled;
    f.run(0.1f);
    EXPECT_EQ(r->State, RagdollState::Animated);
    EXPECT_TRUE(f.animator()->enabled());
}

// At 60 m/s the hit ragdolls but costs nothing; at 70 m/s it also costs 0.8 * 3.5 * 10 = 28,
// leaving 72. A second identical request would leave 44, so the exact comparison also catches
// double damage.
TEST(Ragdoll, HardContactsRagdollAndHurtOnlyAboveTheirThresholds) {
    struct Case {
        const char* what;
        float speed;
        const char* tag;
        bool ragdolls;
        float health;
    };
    for (const Case& c : {Case{"60 m/s", 60.0f, "Untagged", true, 100.0f},
                          Case{"70 m/s", 70.0f, "Untagged", true, 100.0f - 0.8f * 3.5f * 10.0f},
                          Case{"a bullet", 70.0f, "Bullet", false, 100.0f}}) {
        SCOPED_TRACE(c.what);
        CharacterWorld f;
        engine::GameObject* box = f.find("Box");
        box->setTag(c.tag);
        auto* body = box->getComponent<physics::Rigidbody>();
        // Without gravity the box flies level at a height of 1 m. From 3 m away at 60 m/s it
        // arrives within 0.05 s, well inside the 0.3 s run.
        body->setUseGravity(false);
        body->setPosition({0.0f, 1.0f, 3.0f});
        body->setVelocity({0.0f, 0.0f, -c.speed});
        f.run(0.3f);
        EXPECT_EQ(f.ragdoll()->State != RagdollState::Animated, c.ragdolls);
        EXPECT_FLOAT_EQ(f.health()->Health(), c.health) << "one damage request at most";
    }
}

}  // namespace
