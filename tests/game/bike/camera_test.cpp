// The chase camera on the bike test scene: switching, first person, shake and field of view act
// only on the bike the local player rides; the rig goes with its bike.
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "game/bike/CameraController.h"

namespace {

using namespace bike_test;
using engine::Key;
using game::bike::CameraController;

// cam is borrowed from the bike's own references, so it is valid only while that bike lives;
// nothing may be read through it after the bike is destroyed.
struct Chase : testing::Test {
    BikeWorld b;
    CameraController* cam = nullptr;

    void SetUp() override {
        ASSERT_NE(b.bike, nullptr);
        cam = b.bike->bikeReferences.cameraController.get();
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(cam->cameras.size(), 2u);
        // Shake and field of view are both measured against the top speed, and 80 is the number
        // the expectations below are worked out from.
        b.bike->bikeSettings.maxSpeed = 80.0f;
    }
    bool live(int i) const { return cam->cameras[static_cast<std::size_t>(i)]->gameObject().activeSelf(); }
    // One full key stroke: a frame with the key down, then a frame with it up. The second step
    // lets the release be seen, so that the next press() counts as a new one.
    void press(Key k) {
        b.w().input().pressKey(k);
        b.w().step(kStep);
        b.w().input().releaseKey(k);
        b.w().step(kStep);
    }
};

TEST_F(Chase, TheRigLeavesTheBikeAndTheRidersFirstCameraIsLive) {
    // Without a parent the rig does not inherit the bike's transform, but it is not destroyed
    // along with the bike's children either; the last test covers that side.
    EXPECT_EQ(cam->transform().parent(), nullptr);
    EXPECT_EQ(cam->gameObject().name(), "CameraController_" + b.bike->gameObject().name());
    EXPECT_TRUE(live(0));
    EXPECT_FALSE(live(1));
}

TEST_F(Chase, OneKeyPressOrOneHeldButtonSwitchesOnce) {
    press(Key::C);
    EXPECT_EQ(cam->currentCameraIndex, 1);
    EXPECT_TRUE(live(1));
    EXPECT_FALSE(live(0));
    auto& go = b.w().createObject("Switch Button");
    auto& button = go.addComponent<game::bike::UiButton_RFT_Pro>();
    cam->switchCameraButton = &button;
    button.isPressed = true;
    b.run(0.48f);  // an even number of frames: a switch per frame would end on camera 1
    EXPECT_EQ(cam->currentCameraIndex, 0) << "held for many frames, switched once (wrapping to 0)";
    // The button has to be seen released for some frames before holding it again may switch a
    // second time.
    button.isPressed = false;
    b.run(0.1f);
    button.isPressed = true;
    b.run(0.1f);
    EXPECT_EQ(cam->currentCameraIndex, 1);
}

TEST_F(Chase, ShakeTable) {
    // The gains rise linearly from the threshold (50) to the top speed (80) and stay there. At 65
    // the share is (65 - 50) / (80 - 50) = 0.5, giving 0.6 and 1.0.
    const struct {
        float speed;
        float amplitude, frequency;
    } cases[] = {{50.0f, 0.0f, 0.0f}, {65.0f, 0.6f, 1.0f}, {80.0f, 1.2f, 2.0f}, {120.0f, 1.2f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // Clearing the state first proves that each row starts the shake itself. Even the row at
        // the threshold counts as shaking, with both gains at zero.
        cam->StopShake();
        cam->UpdateShake(c.speed);
        EXPECT_TRUE(cam->isShaking);
        EXPECT_NEAR(cam->noise(0)->amplitudeGain, c.amplitude, 1e-5f);
        EXPECT_NEAR(cam->noise(0)->frequencyGain, c.frequency, 1e-5f);
    }
    // The range from threshold to top speed is now 50 to 50, so dividing by it must be avoided.
    // The gain still holds 1.2 from the last row, so the zero has to come from this call.
    b.bike->bikeSettings.maxSpeed = 50.0f;
    cam->UpdateShake(60.0f);
    EXPECT_EQ(cam->noise(0)->amplitudeGain, 0.0f) << "threshold equal to the top speed: no shake";
    cam->isFirstPerson = true;
    cam->StopShake();
    b.bike->bikeSettings.maxSpeed = 80.0f;
    cam->UpdateShake(80.0f);
    EXPECT_EQ(cam->noise(0)->amplitudeGain, 0.0f) << "none in first person";
}

TEST_F(Chase, AShakeStopsWhenTheBikeIsSwitchedOff) {
    cam->speedThresholdForShake = 0.5f;
    b.drive({.Accelerate = 1}, 1.0f);
    EXPECT_TRUE(cam->isShaking);
    EXPECT_GT(cam->noise(0)->amplitudeGain, 0.0f);
    b.bike->setEnabled(false);
    b.run(0.1f);
    EXPECT_FALSE(cam->isShaking);
    EXPECT_EQ(cam->noise(0)->amplitudeGain, 0.0f);
}

TEST_F(Chase, FieldOfViewFollowsSpeedAndFirstPersonWithoutATarget) {
    b.drive({.Accelerate = 1}, 2.0f);
    const float fov = cam->cameras[0]->lens.fieldOfView;
    const float t = glm::length(b.bike->localBikeVelocity()) / 80.0f;
    EXPECT_GT(fov, 60.0f);
    // The view widens by up to 20 degrees in proportion to speed: half the top speed allows at
    // most 70. It is only an upper bound because the lens may still lag behind a rising speed.
    EXPECT_LE(fov, 60.0f + t * 20.0f + 0.01f);
    b.bike->bikeSettings.maxSpeed = 0.0f;
    b.run(2.0f);
    EXPECT_NEAR(cam->cameras[0]->lens.fieldOfView, 60.0f, 0.01f) << "top speed 0 counts as standing";

    const auto follow = cam->cameras[0]->follow;
    cam->firstPersonTarget = {};
    press(Key::V);
    EXPECT_TRUE(cam->isFirstPerson);
    EXPECT_EQ(cam->cameras[0]->follow.get(), follow.get()) << "scene targets kept";
    press(Key::V);
    EXPECT_FALSE(cam->isFirstPerson);
}

TEST_F(Chase, FirstPersonTargetsEveryCamera) {
    ASSERT_TRUE(cam->firstPersonTarget);
    std::vector<engine::GameObject*> follows;
    for (const auto& c : cam->cameras) follows.push_back(c->follow.get());
    press(Key::V);
    for (const auto& c : cam->cameras) {
        EXPECT_EQ(c->follow.get(), cam->firstPersonTarget.get());
        EXPECT_EQ(c->lookAt.get(), cam->firstPersonTarget.get());
    }
    press(Key::V);
    for (std::size_t i = 0; i < cam->cameras.size(); ++i) EXPECT_EQ(cam->cameras[i]->follow.get(), follows[i]);
}

TEST_F(Chase, OneCameraSwitchesToItselfAndEmptyCamerasDoNothing) {
    cam->cameras.resize(1);
    // Starts a shake so that the switch has one to stop; no frame runs between the two calls.
    cam->UpdateShake(80.0f);
    cam->SwitchCamera();
    EXPECT_EQ(cam->currentCameraIndex, 0);
    EXPECT_TRUE(live(0));
    EXPECT_FALSE(cam->isShaking);
    cam->cameras.clear();
    // With no cameras there is no next index to wrap to, and the key handling must cope with the
    // empty list too.
    cam->SwitchCamera();
    press(Key::C);
    press(Key::V);
    EXPECT_EQ(cam->currentCameraIndex, 0);
}

TEST_F(Chase, KeysAndCamerasActOnlyOnTheBikeTheLocalPlayerRides) {
    // A second bike owned here but not ridden (its input provider off), and one never spawned.
    b.provider->setEnabled(false);
    b.run(0.1f);
    EXPECT_FALSE(live(0));
    EXPECT_FALSE(live(1));
    press(Key::C);
    EXPECT_EQ(cam->currentCameraIndex, 0) << "the key acts on the ridden bike only";
    b.provider->setEnabled(true);
    b.run(0.1f);
    EXPECT_TRUE(live(0));

    engine::GameObject* local = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(local, nullptr);
    b.run(0.1f);
    auto* other = local->getComponent<game::bike::MototrixControllerPro>()->bikeReferences.cameraController.get();
    ASSERT_NE(other, nullptr);
    for (const auto& c : other->cameras) EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_TRUE(live(0)) << "the later bike does not steal the view";
}

TEST_F(Chase, TheRigIsDestroyedWithItsBike) {
    // This reference reads as false once its object is destroyed, so it can be tested after cam
    // itself has become unusable.
    engine::Ref<engine::GameObject> rig = &cam->gameObject();
    b.w().destroy(b.bike->gameObject());
    b.run(0.1f);
    EXPECT_FALSE(rig);
}

}  // namespace
