/*
 * Steps a small world and checks which virtual camera a CameraBrain makes live, and what pose and
 * lens it takes over from that camera. The fixtures build the world first, then hand out pointers
 * and references to components the world owns. Tests write priorities, targets and axis values
 * straight into those components, and read the result from the brain's transform after the next
 * step or manualUpdate. The orbit tests send a FreeLookCamera through the same brain, so its axis
 * values end up as a world position that can be compared with ring heights and radii.
 */
#include <gtest/gtest.h>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/camera/Register.h"
#include "engine/core/Camera.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

using namespace engine;

namespace {

// Member order matters: the world holds a pointer to the registry, and members are destroyed in
// reverse, so the world goes first. The brain pointer is only borrowed from the world.
struct RigFixture : ::testing::Test {
    TypeRegistry reg;
    std::unique_ptr<World> w;
    CameraBrain* brain = nullptr;
    void SetUp() override {
        registerMediaTypes(reg);
        w = std::make_unique<World>(WorldDesc{.registry = &reg, .echoLog = false});
        auto& go = w->createObject("Main");
        go.setTag("MainCamera");
        go.addComponent<Camera>();
        brain = &go.addComponent<CameraBrain>();
    }
    // The component is activated by addComponent, before its priority is written, so the order of
    // calls to this helper is the activation order that breaks ties.
    VirtualCamera& vcam(const char* name, int priority, Vec3 pos) {
        auto& go = w->createObject(name);
        go.transform().setPosition(pos);
        auto& v = go.addComponent<VirtualCamera>();
        v.priority = priority;
        return v;
    }
};

}  // namespace

TEST_F(RigFixture, LivePicksHighestPriorityThenMostRecentlyActivated) {
    auto& a = vcam("A", 10, {1, 0, 0});
    auto& b = vcam("B", 10, {2, 0, 0});  // activated after A: wins the tie
    auto& low = vcam("Low", -1, {3, 0, 0});
    w->step();
    EXPECT_EQ(brain->activeVirtualCamera(), &b);
    EXPECT_FLOAT_EQ(brain->transform().position().x, 2.0f);

    a.setEnabled(false);  // re-activating A makes it the most recent
    a.setEnabled(true);
    w->step();
    EXPECT_EQ(brain->activeVirtualCamera(), &a);

    b.moveToTopOfPrioritySubqueue();
    w->step();
    EXPECT_EQ(brain->activeVirtualCamera(), &b);

    // Priority 100 does not help a disabled camera, and an inactive object takes its camera out as
    // well, so even a priority of -1 wins when nothing else is left.
    b.priority = 100;
    a.gameObject().setActive(false);
    b.setEnabled(false);
    w->step();
    EXPECT_EQ(brain->activeVirtualCamera(), &low);  // only the low one is live and enabled
    low.priority = -5;
    w->destroyImmediate(low.gameObject());
    w->step();
    EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
    EXPECT_FLOAT_EQ(brain->transform().position().x, 3.0f);  // keeps the last pose
}

TEST_F(RigFixture, DefaultIsCutAndBlendsProgressWithFrameTime) {
    auto& a = vcam("A", 10, {0, 0, 0});
    a.lens.fieldOfView = 40.0f;
    // A has to be live before B exists; otherwise the next step would be a first activation and
    // not a switch from A to B.
    w->step();
    auto& b = vcam("B", 20, {10, 0, 0});
    b.lens.fieldOfView = 80.0f;
    w->step();
    EXPECT_FALSE(brain->isBlending());  // cut
    EXPECT_FLOAT_EQ(brain->transform().position().x, 10.0f);

    brain->defaultBlend = {.style = BlendStyle::Linear, .time = 1.0f};
    int changes = 0;
    // Subscribed after the first two activations, so the counter starts with the switch back to A.
    brain->cameraActivated.subscribe([&](VirtualCameraBase* in, VirtualCameraBase* out) {
        EXPECT_EQ(in, &a);
        EXPECT_EQ(out, &b);
        ++changes;
    });
    // Dropping B to 0 leaves A's 10 as the highest priority, which starts a blend from B to A.
    b.priority = 0;
    // The update that starts the blend also advances it: 0.25 s of 1 s gives weight 0.25, so x =
    // 10 + (0 - 10) * 0.25 = 7.5 and the field of view is 80 + (40 - 80) * 0.25 = 70.
    brain->manualUpdate(0.25f);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(brain->isBlending());
    EXPECT_EQ(brain->blendFrom(), &b);
    EXPECT_NEAR(brain->blendProgress(), 0.25f, 1e-5f);
    EXPECT_NEAR(brain->transform().position().x, 7.5f, 1e-4f);
    EXPECT_NEAR(brain->getComponent<Camera>()->fieldOfView, 70.0f, 1e-3f);
    brain->manualUpdate(0.5f);
    EXPECT_NEAR(brain->transform().position().x, 2.5f, 1e-4f);
    brain->manualUpdate(0.5f);  // overshoot ends the blend on the target
    EXPECT_FALSE(brain->isBlending());
    EXPECT_FLOAT_EQ(brain->transform().position().x, 0.0f);
    // Finishing a blend raises no second activation event.
    EXPECT_EQ(changes, 1);

    // The argument of weight is the fraction of the blend from 0 to 1, not seconds: with a time of
    // 2, weight(1) is already the full weight.
    BlendDefinition ease{.style = BlendStyle::EaseInOut, .time = 2.0f};
    EXPECT_FLOAT_EQ(ease.weight(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ease.weight(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ease.weight(1.0f), 1.0f);
    EXPECT_LT(ease.weight(0.1f), 0.1f);
}

TEST_F(RigFixture, FollowAndLookAtTargets) {
    auto& target = w->createObject("Bike");
    target.transform().setPositionAndRotation({5, 0, 5}, quat::euler(0, 90, 0));  // facing +x
    auto& v = vcam("Chase", 10, {});
    v.follow = &target;
    v.lookAt = &target;
    // The offset is in the target's frame. Yaw 90 turns local -6 along z into -6 along world x, so
    // the camera sits at (5 - 6, 0 + 2, 5) = (-1, 2, 5).
    v.body.followOffset = {0, 2, -6};
    w->step();
    const Vec3 p = brain->transform().position();
    EXPECT_NEAR(p.x, -1.0f, 1e-4f);  // behind the bike's heading
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    const Vec3 f = brain->transform().forward();
    // Both vectors have unit length, so a dot product of 1 means that the camera looks straight at
    // the target's position.
    const Vec3 toTarget = glm::normalize(Vec3{5, 0, 5} - p);
    EXPECT_NEAR(glm::dot(f, toTarget), 1.0f, 1e-5f);
}

struct OrbitFixture : RigFixture {
    FreeLookCamera* orbit = nullptr;
    GameObject* target = nullptr;
    void SetUp() override {
        // The base set-up must run first because it creates the world used below.
        RigFixture::SetUp();
        target = &w->createObject("Player");
        auto& go = w->createObject("FreeLook");
        orbit = &go.addComponent<FreeLookCamera>();
        orbit->follow = target;
        orbit->xAxis.inputAxisName = "";
        orbit->yAxis.inputAxisName = "";
    }
};

TEST_F(OrbitFixture, RigsAndOrbitPositions) {
    ASSERT_NE(orbit->rig(0), nullptr);
    ASSERT_NE(orbit->rig(2), nullptr);
    EXPECT_EQ(orbit->rig(3), nullptr);
    EXPECT_TRUE(orbit->rig(1)->managedRig);
    EXPECT_EQ(findFreeLookCamera(*w), orbit);

    // The y axis runs from the bottom ring at 0 through the middle at 0.5 to the top at 1, linear
    // in between: 0.75 gives height (2.5 + 4.5) / 2 = 3.5 and radius (3 + 1.75) / 2 = 2.375. The x
    // axis is a yaw in degrees around the target.
    struct Case {
        float x, y;
        Vec3 expected;
    } cases[] = {
        {0, 0.5f, {0, 2.5f, -3.0f}},  // middle ring behind
        {0, 1.0f, {0, 4.5f, -1.75f}},   {0, 0.0f, {0, 0.4f, -1.3f}},
        {90, 0.5f, {-3.0f, 2.5f, 0}},  // heading turned right: camera swings to the left side
        {0, 0.75f, {0, 3.5f, -2.375f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x + c.y);
        orbit->xAxis.value = c.x;
        orbit->yAxis.value = c.y;
        w->step();
        const Vec3 p = brain->transform().position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
    }
}

TEST_F(OrbitFixture, BindingModeDecidesWhetherHeadingFollowsTarget) {
    orbit->yAxis.value = 0.5f;
    w->step();  // assigned while the target faces +z
    target->transform().setRotation(quat::euler(0, 90, 0));
    w->step();
    EXPECT_NEAR(brain->transform().position().z, -3.0f, 1e-4f);  // lock on assign: stays behind +z

    // At y = 0.5 the pose comes from the middle ring, so changing the mode of rig 1 is enough
    // here.
    orbit->rig(1)->body.bindingMode = BindingMode::LockToTargetWithWorldUp;
    w->step();
    EXPECT_NEAR(brain->transform().position().x, -3.0f, 1e-4f);  // now behind the +x heading
    EXPECT_NEAR(brain->transform().position().z, 0.0f, 1e-4f);
}

TEST_F(OrbitFixture, InputMovesAxesAndRecenteringWaitsThenReturnsInTime) {
    orbit->xAxis.inputAxisName = "Mouse X";
    orbit->xAxis.maxSpeed = 60.0f;
    orbit->headingRecentering = {.enabled = true, .waitTime = 0.5f, .recenteringTime = 1.0f};
    w->step();  // goes live with a cut: no time passes for its axes
    w->input().setAxis("Mouse X", 1.0f);
    // Half a second at 60 degrees per second turns the axis by 30 degrees.
    for (int i = 0; i < 30; ++i) w->step(1.0f / 60.0f);
    EXPECT_NEAR(orbit->xAxis.value, 30.0f, 1e-2f);
    EXPECT_FLOAT_EQ(orbit->xAxis.inputAxisValue, 1.0f);

    w->input().setAxis("Mouse X", 0.0f);
    // 29 frames are about 0.483 s, just short of the 0.5 s wait.
    for (int i = 0; i < 29; ++i) w->step(1.0f / 60.0f);
    EXPECT_NEAR(orbit->xAxis.value, 30.0f, 1e-2f);  // still waiting
    // Now 60 frames, or 1 s, have passed without input: 0.5 s of waiting and 0.5 s of the 1 s
    // return, so half of the 30 degrees is left. A linear return moves 0.5 degrees per frame,
    // hence the wide tolerance.
    for (int i = 0; i < 31; ++i) w->step(1.0f / 60.0f);
    EXPECT_NEAR(orbit->xAxis.value, 15.0f, 0.6f);  // half way through the recentering time
    // 92 frames are about 1.53 s, past the 1.5 s that wait and return take together, so the value
    // must have landed on the centre.
    for (int i = 0; i < 32; ++i) w->step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(orbit->xAxis.value, 0.0f);

    // Emptying the axis name stops input; direct writes still move it; wrap keeps -180..180.
    orbit->xAxis.inputAxisName = "";
    // Left on, recentering could pull the written value towards 0 and blur the wrap check, where
    // 190 - 360 = -170.
    orbit->headingRecentering.enabled = false;
    w->input().setAxis("Mouse X", 1.0f);
    orbit->xAxis.value = 190.0f;
    w->step();
    EXPECT_NEAR(orbit->xAxis.value, -170.0f, 1e-3f);
}

TEST_F(OrbitFixture, VerticalRecenteringReturnsToMiddle) {
    orbit->yAxisRecentering = {.enabled = true, .waitTime = 0.0f, .recenteringTime = 0.5f};
    orbit->yAxis.value = 1.0f;
    // 40 frames are about 0.67 s, longer than the 0.5 s return. The vertical axis rests at 0.5,
    // unlike the heading, which returns to 0.
    for (int i = 0; i < 40; ++i) w->step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(orbit->yAxis.value, 0.5f);
}
