// The kit's input layer, utilities, IK extension and root-motion state behaviour.
#include <cmath>

#include "CharacterFixture.h"
#include "engine/input/InputSystem.h"
#include "game/character/ForceRootMotion.h"
#include "game/character/KQCoverTrigger.h"
#include "game/character/KQGameManager.h"
#include "game/character/KQInput.h"
#include "game/character/KQInputManager.h"
#include "game/character/KQInverseKinematicExtension.h"

namespace {

using namespace game::character;
using engine::Key;

// Checks the character kit's smaller parts on two kinds of world: Bare, which starts with
// registered types and gets its objects from the test, and CharacterWorld, which brings a
// character and its animator. In the input tests a key is set on the world's input, a step carries
// it to the input manager, and the static KQInput queries read the result. The other tests call
// the kit directly, without stepping the world themselves. Bare declares its registry before the
// world that is given a pointer to it, so the world is destroyed first.
struct Bare {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    Bare() {
        character_test::registerAll(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    }
    engine::World& w() { return *world; }
};

TEST(KitInput, TheFirstCallCreatesTheManagerAndReleasesStayUntilTheNextPress) {
    Bare b;
    EXPECT_EQ(b.w().findFirstObjectOfType<KQInputManager>(), nullptr);
    // Even a plain query creates the manager when there is none, so this line is both a check and
    // the setup for the next two.
    EXPECT_FALSE(KQInput::GetButton(b.w(), KQInput::Buttons::JumpButton));
    ASSERT_NE(b.w().find("KQ Input Manager"), nullptr);
    EXPECT_EQ(&KQInput::Instance(b.w()), b.w().findFirstObjectOfType<KQInputManager>());
    const auto frame = [&] { b.w().step(0.02f); };
    frame();
    b.w().input().pressKey(Key::Space);
    frame();
    EXPECT_TRUE(KQInput::GetButtonDown(b.w(), KQInput::Buttons::JumpButton));
    EXPECT_TRUE(KQInput::GetButton(b.w(), KQInput::Buttons::JumpButton));
    EXPECT_FALSE(KQInput::GetButtonUp(b.w(), KQInput::Buttons::JumpButton));
    frame();
    EXPECT_FALSE(KQInput::GetButtonDown(b.w(), KQInput::Buttons::JumpButton)) << "pressed only on its frame";
    b.w().input().releaseKey(Key::Space);
    // Unlike GetButtonDown, which holds for one frame, GetButtonUp stays true after the release.
    // Code that polls it sees the same release on frame after frame.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_TRUE(KQInput::GetButtonUp(b.w(), KQInput::Buttons::JumpButton)) << "frame " << i;
    }
    b.w().input().pressKey(Key::Space);
    frame();
    EXPECT_FALSE(KQInput::GetButtonUp(b.w(), KQInput::Buttons::JumpButton));
    // Values outside the enums are answered with false and 0 instead of failing.
    EXPECT_FALSE(KQInput::GetButton(b.w(), static_cast<KQInput::Buttons>(99)));
    EXPECT_EQ(KQInput::GetAxis(b.w(), static_cast<KQInput::Axis>(7)), 0.0f);
}

TEST(KitInput, ButtonsAndAxesFollowTheirActions) {
    struct Case {
        KQInput::Buttons button;
        Key key;
    };
    Bare b;
    KQInput::Instance(b.w());  // the action map listens from here on
    // Each key is released and stepped before the next is pressed, so a button that answers to the
    // wrong key cannot hide behind one still held.
    for (const Case& c : {Case{KQInput::Buttons::RunButton, Key::LeftShift}, Case{KQInput::Buttons::RollButton, Key::LeftAlt},
                          Case{KQInput::Buttons::CrouchButton, Key::C}, Case{KQInput::Buttons::ProneButton, Key::Z},
                          Case{KQInput::Buttons::ReloadButton, Key::R}, Case{KQInput::Buttons::EnterVehicleButton, Key::F},
                          Case{KQInput::Buttons::NextWeaponButton, Key::Q}}) {
        SCOPED_TRACE(static_cast<int>(c.button));
        b.w().input().pressKey(c.key);
        b.w().step(0.02f);
        EXPECT_TRUE(KQInput::GetButton(b.w(), c.button));
        b.w().input().releaseKey(c.key);
        b.w().step(0.02f);
        EXPECT_FALSE(KQInput::GetButton(b.w(), c.button));
    }
    b.w().input().pressKey(Key::W);
    b.w().step(0.02f);
    EXPECT_FLOAT_EQ(KQInput::GetAxis(b.w(), KQInput::Axis::MoveVertical), 1.0f);
    EXPECT_FLOAT_EQ(KQInput::GetAxis(b.w(), KQInput::Axis::MoveHorizontal), 0.0f);
    // Set while W is held and before its release. Without the block, the next step would bring the
    // axis back to 0.
    KQInput::Instance(b.w()).BlockStandardInputs = true;
    b.w().input().releaseKey(Key::W);
    b.w().step(0.02f);
    EXPECT_FLOAT_EQ(KQInput::GetAxis(b.w(), KQInput::Axis::MoveVertical), 1.0f) << "blocked inputs keep their values";
}

TEST(KitUtilities, PlayerLookupSettingsTagsAndCover) {
    Bare b;
    EXPECT_EQ(KQGameManager::GetPlayer(b.w()), nullptr);
    // With no stored setting the volume falls back to 1, and a stored value is picked up on the
    // next call.
    EXPECT_FLOAT_EQ(KQGameSettings::AudioVolume(b.w()), 1.0f);
    b.w().prefs().setFloat("SETTINGS_AUDIO_VOLUME", 0.25f);
    EXPECT_FLOAT_EQ(KQGameSettings::AudioVolume(b.w()), 0.25f);
    EXPECT_TRUE(KQCharacterArtificialInteligenceBrain::TagMatches("Enemy", {"Player", "Enemy"}));
    EXPECT_FALSE(KQCharacterArtificialInteligenceBrain::TagMatches("Enemy", {}));
    EXPECT_FALSE(KQCharacterArtificialInteligenceBrain::TagMatches("", {""}));
    auto& cover = b.w().createObject("Cover").addComponent<KQCoverTrigger>();
    cover.transform().setPosition({10, 0, 0});
    // The point slides along the cover's x axis and is limited to 1 unit either side of its
    // centre: 10.5 is kept, 20 becomes 10 + 1 = 11. Height and depth come from the cover, so the 3
    // and the 2 are dropped.
    EXPECT_EQ(cover.GetCoverWallClosestPoint({10.5f, 3, 2}), glm::vec3(10.5f, 0, 0));
    EXPECT_EQ(cover.GetCoverWallClosestPoint({20, 0, 0}), glm::vec3(11, 0, 0));
    auto& tagged = b.w().createObject("P");
    tagged.setTag("Player");
    // The tag alone is not enough: the lookup wants a character controller on the object.
    EXPECT_EQ(KQGameManager::GetPlayer(b.w()), nullptr) << "a tagged object without a controller";
}

TEST(KitUtilities, TheTaggedPlayerIsFoundWithoutAStoredOne) {
    character_test::CharacterWorld f;
    EXPECT_EQ(KQGameManager::GetPlayer(f.w()), f.ch);
}

TEST(RootMotionState, OnlyAnUprightOrUpsideDownCharacterGetsRootMotion) {
    struct Case {
        float roll;
        bool rootMotion;
    };
    character_test::CharacterWorld f;
    ForceRootMotion b;
    b.ForceRootMotionRotation = true;
    engine::anim::Animator& a = *f.animator();
    // What counts is how vertical the character's up axis is, in either direction. Its height is
    // the cosine of the roll: 1 at 0 degrees, 0 at 90, -1 at 180 and 0.5 at -60, which is already
    // too far tilted.
    for (const Case& c : {Case{0.0f, true}, Case{90.0f, false}, Case{180.0f, true}, Case{-60.0f, false}}) {
        SCOPED_TRACE(c.roll);
        f.ch->transform().setRotation(engine::quat::euler(0, 0, c.roll));
        // Starts from the opposite of the expected value, so the check passes only if the update
        // really writes the flag.
        f.ch->RootMotion = !c.rootMotion;
        b.onStateUpdate(a, {}, 0);
        EXPECT_EQ(f.ch->RootMotion, c.rootMotion);
        EXPECT_EQ(f.ch->RootMotionRotation, c.rootMotion);
    }
    b.onStateExit(a, {}, 0);
    EXPECT_FALSE(f.ch->RootMotion);
}

TEST(RootMotionState, WithoutABrainEveryUpdateLogsTheError) {
    Bare b;
    auto& go = b.w().createObject("Bare animator");
    auto& a = go.addComponent<engine::anim::Animator>();
    ForceRootMotion s;
    // Calls the behaviour directly, with no character on the animator's object. The error is
    // written on each call, not just the first, so a state left running this way fills the log.
    for (int i = 0; i < 3; ++i) s.onStateUpdate(a, {}, 0);
    int errors = 0;
    for (const auto& l : b.w().log().lines())
        if (l.text == "the use of the root motion was not possible, could not find a KQ Controller") ++errors;
    EXPECT_EQ(errors, 3);
}

TEST(IKExtension, HandsAndFeetTakeTheirTargetsAndHints) {
    character_test::CharacterWorld f;
    engine::anim::Animator& a = *f.animator();
    auto& target = f.w().createObject("Target");
    target.transform().setPosition({1, 2, 3});
    KQInverseKinematicExtension::SetRightHandOn(a, &target.transform(), 0.7f);
    EXPECT_FLOAT_EQ(a.getIKPositionWeight(engine::anim::AvatarIKGoal::RightHand), 0.7f);
    EXPECT_EQ(a.getIKPosition(engine::anim::AvatarIKGoal::RightHand), glm::vec3(1, 2, 3));
    // Without a target there is no pose to copy, so the weight is applied on its own.
    KQInverseKinematicExtension::SetLeftHandOn(a, nullptr, 0.4f);
    EXPECT_FLOAT_EQ(a.getIKPositionWeight(engine::anim::AvatarIKGoal::LeftHand), 0.4f) << "no target: weights only";
    // This form takes the pose as position and rotation, then the goal's weight (1.0), the knee
    // hint's position and the hint's weight (0.3).
    KQInverseKinematicExtension::SetLeftFootOn(a, glm::vec3(0, 0.1f, 0.2f), glm::quat(1, 0, 0, 0), 1.0f, {0, 0.5f, 1}, 0.3f);
    EXPECT_FLOAT_EQ(a.getIKHintPositionWeight(engine::anim::AvatarIKHint::LeftKnee), 0.3f);
    // Mind the order of the weights: head (0.6), body (0.3), then the overall weight (0.9).
    KQInverseKinematicExtension::NormalLookAt(a, {0, 1, 5}, 0.6f, 0.3f, 0.9f);
    EXPECT_FLOAT_EQ(a.lookAtWeights().weight, 0.9f);
    EXPECT_FLOAT_EQ(a.lookAtWeights().body, 0.3f);
    EXPECT_FLOAT_EQ(a.lookAtWeights().head, 0.6f);
    EXPECT_NE(KQInverseKinematicExtension::GetLastSpineBone(a), nullptr);
}

}  // namespace
