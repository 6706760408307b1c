// Aim weights, switch layer and sprint re-arming.
#include <cmath>

#include "CharacterFixture.h"

namespace {

using character_test::CharacterWorld;
using character_test::kStep;
using engine::Key;

TEST(Weights, FireModeRaisesTheArmAndLookWeightsAndLeavingItLowersThem) {
    CharacterWorld f;
    f.ch->SwitchToItem(0, true);
    f.run(0.6f);  // the switch ends after 0.5 s
    // Fire mode is entered by holding the button, so the weights get a full second to rise before
    // they are read.
    f.hold({Key::Mouse1});
    f.run(1.0f);
    EXPECT_TRUE(f.ch->FiringMode);
    EXPECT_NEAR(f.ch->ArmsWeightIK, 1.0f, 0.01f);
    EXPECT_GT(f.ch->RightHandWeightIK, 0.95f);
    EXPECT_GT(f.ch->LookWeightIK, 0.95f);
    EXPECT_GT(f.ch->LegsLayerWeight, 0.95f);
    EXPECT_NEAR(f.ch->RightArmLayerWeight, 0.8f, 0.01f);
    f.release({Key::Mouse1});
    f.run(2.5f);
    EXPECT_FALSE(f.ch->FiringMode);
    // The arm weight gets a looser bound than the others, which must be almost zero after the same
    // 2.5 s.
    EXPECT_LT(f.ch->ArmsWeightIK, 0.5f);
    EXPECT_LT(f.ch->RightHandWeightIK, 0.05f);
    EXPECT_LT(f.ch->LookWeightIK, 0.05f);
    EXPECT_LT(f.ch->LegsLayerWeight, 0.05f);
}

TEST(Weights, ASwitchRaisesTheSwitchLayerAndDropsTheHandsForHalfASecond) {
    CharacterWorld f;
    f.ch->SwitchToItem(0, true);
    EXPECT_TRUE(f.ch->IsWeaponSwitching);
    f.run(0.2f);
    EXPECT_NEAR(f.ch->WeaponSwitchLayerWeight, 1.0f, 0.01f);
    // An exact zero: the hand is dropped outright during the switch, not merely on its way down.
    EXPECT_EQ(f.ch->RightHandWeightIK, 0.0f);
    EXPECT_EQ(f.animator()->getCurrentStateInfo(5).name, "Weapon Switch Hips");
    // 0.2 s + 0.4 s puts the clock at 0.6 s, just past the half second the switch lasts.
    f.run(0.4f);
    EXPECT_FALSE(f.ch->IsWeaponSwitching);
    f.run(0.5f);
    EXPECT_LT(f.ch->WeaponSwitchLayerWeight, 0.2f);
    f.run(1.0f);
    EXPECT_EQ(f.animator()->getCurrentStateInfo(5).name, "Empty") << "the switch layer rests in Empty";
}

TEST(Weights, CrouchingHalvesTheTurnRateAndALockedRotationDoesNotTurn) {
    const auto turned = [](bool crouch, bool canRotate) {
        CharacterWorld f;
        if (crouch) f.tap({Key::C});
        f.ch->CanRotate = canRotate;
        f.hold({Key::D});
        f.run(0.2f);
        const float yaw = f.ch->transform().eulerAngles().y;
        // Maps the angle to -180..180, so 350 reads as -10. Without this a tiny turn to the left
        // would read as almost 360 and fail the check for no turn.
        return yaw > 180.0f ? yaw - 360.0f : yaw;
    };
    const float standing = turned(false, true);
    EXPECT_GT(standing, 20.0f);
    // The tolerance scales with the measured turn: if standing turns 40 degrees, crouching must
    // turn between 16 and 24.
    EXPECT_NEAR(turned(true, true), standing * 0.5f, standing * 0.1f);
    EXPECT_NEAR(turned(false, false), 0.0f, 0.5f);
}

TEST(Weights, StoppingReArmsTheSprint) {
    CharacterWorld f;
    f.hold({Key::W});
    // Five seconds of running use the sprint up, which is the state the rest of the test starts
    // from.
    f.run(5.0f);
    ASSERT_FALSE(f.ch->CanSprint) << "the spent sprint stays off while running on";
    f.release({Key::W});
    f.run(1.5f);
    EXPECT_TRUE(f.ch->CanSprint);
    f.hold({Key::W});
    f.run(1.0f);
    EXPECT_TRUE(f.ch->IsSprinting);
    EXPECT_GT(f.horizontalSpeed(), 8.0f);
}

TEST(Weights, StandingOnTooSteepASlopeSlidesDown) {
    CharacterWorld f({-16.0f, 3.0f, 7.0f});
    const float y0 = f.position().y;
    f.run(1.5f);
    // Either outcome is accepted, since after 1.5 s the character may still be sliding or may have
    // reached the ground already.
    EXPECT_TRUE(f.ch->IsSliding || f.position().y < 0.3f);
    EXPECT_LT(f.position().y, y0 - 1.0f);
}

}  // namespace

namespace {

TEST(RootMotion, TheAnimationDrivesTheOwnersBodyWhileGroundedOutOfFireMode) {
    CharacterWorld f;
    f.ch->RootMotion = true;
    f.hold({Key::W, Key::LeftShift});
    f.run(1.0f);
    EXPECT_GT(f.horizontalSpeed(), 0.5f) << "moved by the walk's root motion";
    EXPECT_NEAR(f.ch->RootMotionDeltaPosition.y, 0.0f, 1e-6f);
    // The mode is set by hand and the method called directly, with no step in between, so nothing
    // else can change the stored delta before it is compared.
    f.ch->FiringMode = true;
    const glm::vec3 before = f.ch->RootMotionDeltaPosition;
    f.ch->ApplyRootMotionOnLocomotion();
    EXPECT_EQ(f.ch->RootMotionDeltaPosition, before) << "no root motion in fire mode";
}

}  // namespace
