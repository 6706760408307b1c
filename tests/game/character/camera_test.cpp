// The third-person camera's activity switch and recoil, the aim assistant and the aim actions.
#include <cmath>

#include "CharacterFixture.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/core/Camera.h"
#include "game/character/AimOnMousePosition.h"
#include "game/character/AimOnRightJoystickDirection.h"
#include "game/character/CameraAimAssistent.h"
#include "game/character/TPSCameraController.h"

namespace {

using namespace game::character;
using character_test::CharacterWorld;
using character_test::kStep;

TPSCameraController* tpsCamera(CharacterWorld& f) { return f.w().findFirstObjectOfType<TPSCameraController>(true); }
glm::vec3 mainCameraPosition(CharacterWorld& f) { return engine::Camera::main(f.w())->position(); }

// The test itself stands in for the hook-up: it spawns the Player later and fills f.ch and f.rb by
// hand, because the last phases read the character's position and drive it with keys. The three
// phases run in order on the same camera: before enabling, while following, and after disabling.
TEST(ThirdPersonCamera, InactiveUntilEnabledAndStillOnceDisabled) {
    CharacterWorld f({}, 0.0f, false);
    TPSCameraController* cam = tpsCamera(f);
    ASSERT_NE(cam, nullptr);
    f.run(0.1f);
    EXPECT_FALSE(cam->IsActive);
    const glm::vec3 before = mainCameraPosition(f);
    float x = 100.0f;
    // The pointer moves another 40 on each call of the callback, so a camera that already read
    // input would show it in rotytarget and in the main camera's position.
    f.run(0.2f, [&] { f.w().input().setMousePosition({x += 40.0f, 500.0f}); });
    EXPECT_EQ(cam->rotytarget, 0.0f) << "no turning before the hook-up";
    EXPECT_EQ(mainCameraPosition(f), before);
    auto* player = f.w().instantiate("Player", {.position = glm::vec3(0, 0.02f, 0)});
    f.ch = player->getComponent<KQCharacterController>();
    f.rb = player->getComponent<physics::Rigidbody>();
    f.run(0.3f);
    // Both references are set before EnablePlayerCamera, so the camera has a character and a point
    // to follow from its first active step.
    cam->characterTarget = f.ch;
    cam->TargetToFollow = f.ch->gameObject().transform().find("CameraTarget")->gameObject().ref();
    cam->EnablePlayerCamera();
    f.run(0.3f);
    EXPECT_LT(glm::distance(mainCameraPosition(f), f.position()), 8.0f) << "the camera follows the character";
    cam->DisablePlayerCamera();
    // The reference position is taken one step after the switch-off, so only movement after that
    // step counts as a failure.
    f.run(kStep);
    const glm::vec3 still = mainCameraPosition(f);
    f.hold({engine::Key::W});
    f.run(1.0f);
    // This shows that the character really walked. Without it, the equality below would also pass
    // for a character that never left its place.
    EXPECT_GT(f.position().z, 2.0f);
    EXPECT_EQ(mainCameraPosition(f), still);
}

// A yaw of 90 degrees turns the camera's forward from +z to +x, so holding W has to carry the
// character along x while z stays within 0.3 of its start.
TEST(ThirdPersonCamera, ItsYawIsTheCharactersForward) {
    CharacterWorld f;
    TPSCameraController* cam = tpsCamera(f);
    cam->characterTarget = f.ch;
    cam->TargetToFollow = f.ch->gameObject().ref();
    cam->EnablePlayerCamera();
    cam->rotytarget = 90.0f;
    f.hold({engine::Key::W, engine::Key::LeftShift});
    f.run(2.0f);
    EXPECT_GT(f.position().x, 1.5f) << "W walks away from the camera";
    EXPECT_NEAR(f.position().z, 0.0f, 0.3f);
}

// A recoil of 4 takes 2 off rotX, from 10 to 8, and leaves both targets alone. Because rotxtarget
// still says 10, the pitch the player asked for is not lost.
TEST(ThirdPersonCamera, DefaultRecoilLowersOnlyTheCurrentPitch) {
    CharacterWorld f;
    TPSCameraController* cam = tpsCamera(f);
    cam->rotX = cam->rotxtarget = 10.0f;
    cam->rotytarget = 30.0f;
    cam->RecoilReaction(4.0f);
    EXPECT_FLOAT_EQ(cam->rotX, 8.0f);
    EXPECT_FLOAT_EQ(cam->rotxtarget, 10.0f);
    EXPECT_FLOAT_EQ(cam->rotytarget, 30.0f);
    // With the switch off the same call does nothing, so rotX stays at the 8 left by the first
    // recoil and does not drop to 6.
    cam->CameraRecoilReaction = false;
    cam->RecoilReaction(4.0f);
    EXPECT_FLOAT_EQ(cam->rotX, 8.0f);
}

// One set-up for the assistant: the mask it searches, the tag on the target, the yaw in degrees
// before the single measured step, and whether that step may change the yaw.
struct AssistCase {
    const char* what;
    int layer;
    const char* tag;
    float startYaw;
    bool turns;
};

// From yaw 350 to a target at yaw 0 the plain difference is -350, but the short way is +10. The
// first case therefore expects the yaw to rise above 350 and stay below 360 after one step; the
// other two must leave it exactly as set.
TEST(AimAssistant, TurnsTheShortWayTowardListedTargetsOnly) {
    for (const AssistCase& c : {AssistCase{"across the wrap", 1, "Enemy", 350.0f, true},
                                AssistCase{"no layer", 0, "Enemy", 350.0f, false},
                                AssistCase{"unlisted tag", 1, "Crate", 350.0f, false}}) {
        SCOPED_TRACE(c.what);
        CharacterWorld f;
        TPSCameraController* cam = tpsCamera(f);
        auto& assist = cam->gameObject().addComponent<CameraAimAssistent>();
        assist.TargetLayer = c.layer;
        f.run(kStep);
        // A target straight ahead of the main camera (yaw 0 from there).
        engine::Camera* main = engine::Camera::main(f.w());
        // Camera and target share x = 0 and y = 1 and lie 20 m apart along z, so aiming at the
        // target needs yaw 0 and pitch 0.
        main->transform().setPositionAndRotation({0, 1, -20}, glm::quat(1, 0, 0, 0));
        cam->mCamera = main;
        // The controller is switched off so that it does not move the camera just placed by hand.
        // The assistant still writes rotytarget in this state, as the first case requires.
        cam->DisablePlayerCamera();
        auto& target = f.w().createObject("Target");
        target.setTag(c.tag);
        target.transform().setPosition({0, 1, 0});
        auto& box = target.addComponent<physics::BoxCollider>();
        (void)box;
        cam->rotytarget = c.startYaw;
        cam->rotxtarget = 0.0f;
        f.run(kStep);
        if (c.turns) {
            EXPECT_GT(cam->rotytarget, c.startYaw) << "from 350 toward 360: -10 the short way round";
            EXPECT_LT(cam->rotytarget, 360.0f);
        } else {
            EXPECT_EQ(cam->rotytarget, c.startYaw);
        }
    }
}

TEST(AimActions, PointerOverEmptySkyResetsTheLookPointUnlessPrevented) {
    for (bool prevent : {false, true}) {
        SCOPED_TRACE(prevent);
        CharacterWorld f;
        auto& aim = f.ch->gameObject().addComponent<AimOnMousePosition>();
        aim.PreventResetingAimPosition = prevent;
        tpsCamera(f)->DisablePlayerCamera();
        aim.cam = engine::Camera::main(f.w());
        aim.AimPosition = {1, 2, 3};
        // The camera is pitched 80 degrees upward, so the ray through the pointer leaves the scene
        // without meeting anything to aim at.
        engine::Camera::main(f.w())->transform().setPositionAndRotation({0, 5, -5}, engine::quat::euler(-80, 0, 0));
        f.w().input().setMousePosition({960, 540});
        f.run(0.1f);
        if (prevent)
            EXPECT_EQ(f.ch->LookAtPosition, glm::vec3(1, 2, 3));
        else
            EXPECT_EQ(f.ch->LookAtPosition, glm::vec3(0.0f));
    }
}

TEST(AimActions, EachCharacterKeepsItsOwnAimPoint) {
    CharacterWorld f;
    f.ch->SwitchToItem(0, true);  // fire mode needs an item
    auto& a = f.ch->gameObject().addComponent<AimOnRightJoystickDirection>();
    // Both characters read the same stick but stand 5 m apart, so aim points kept per character
    // must differ, while a shared one would compare equal.
    auto* other = f.w().instantiate("Player", {.position = glm::vec3(5, 0.02f, 0)});
    auto& b = other->addComponent<AimOnRightJoystickDirection>();
    f.w().input().setGamepadConnected(true);
    f.w().input().setGamepadAxis(engine::GamepadAxis::RightX, 1.0f);
    f.run(0.1f);
    EXPECT_NE(a.AimPosition, b.AimPosition) << "one aim point each";
    EXPECT_TRUE(f.ch->FiringMode);
    f.w().input().setGamepadAxis(engine::GamepadAxis::RightX, 0.0f);
    // The direction is kept as an offset from the item pivot, not as a world point, so a small
    // movement of the character does not count as a change of aim. It is taken before the next
    // run, while AimPosition still comes from the deflected stick.
    const glm::vec3 kept = a.AimPosition - f.ch->PivotItemRotation->transform().position();
    f.run(0.1f);
    EXPECT_FALSE(f.ch->FiringMode) << "letting go ends fire mode";
    EXPECT_LT(glm::distance(a.AimPosition - f.ch->PivotItemRotation->transform().position(), kept), 0.1f)
        << "the aim keeps its last direction";
    // Fire mode is now set by hand with the stick already at rest. Only the change from deflected
    // to released may clear it; clearing it on every idle step would cancel fire mode started by
    // another input.
    f.ch->FiringMode = true;
    f.run(kStep);
    EXPECT_TRUE(f.ch->FiringMode) << "only a stick that was in use ends fire mode";
}

}  // namespace
