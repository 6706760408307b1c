/*
 * Steps an animated character frame by frame and checks what ends up on its transforms: controller
 * states, root motion, the IK pass, late bone writes and rigging constraints. Small components
 * added to the body act as probes that answer the animator's callbacks or write a bone in
 * lateUpdate. The tests set parameters, goals or constraint sources, call steps, and then read the
 * bones, since the new values take effect during a step. Constraint tests start from RigWorld,
 * which adds a rig on top of a one-state controller.
 */
#include <cmath>

#include "Fixture.h"
#include "engine/math/Quaternion.h"

using namespace animtest;
using Json = nlohmann::json;

namespace {

// Sets IK goals from the IK pass.
struct IKDriver : Component, AnimatorIKReceiver {
    Vec3 hand{0.0f}, look{0.0f};
    float handWeight = 0.0f, lookWeight = 0.0f;
    // Shows that the pass ran once per step for the single layer that has ikPass set; the pose
    // checks alone would not notice a second run.
    int calls = 0;
    void onAnimatorIK(Animator& a, int) override {
        ++calls;
        a.setIKPosition(AvatarIKGoal::RightHand, hand);
        a.setIKPositionWeight(AvatarIKGoal::RightHand, handWeight);
        a.setLookAtPosition(look);
        // The values after the overall weight are body, head, eyes and clamp. With body at 0 and
        // head at 1 the head has to make the whole turn itself, which lets the test compare its
        // forward axis with the look direction.
        a.setLookAtWeight(lookWeight, 0.0f, 1.0f, 1.0f, 0.0f);
    }
};

struct MoveSink : Component, AnimatorMoveReceiver {
    Vec3 total{0.0f};
    // Sums the per-frame deltas, so after 60 steps the total should equal the distance the object
    // would have covered.
    void onAnimatorMove(Animator& a) override { total += a.deltaPosition(); }
};

}  // namespace

TEST(AnimatorContent, CharacterAndRiderControllersLoadFromContent) {
    AnimWorld f(true);
    for (const char* name : {"Character", "Rider"}) {
        ControllerPtr c = f.sys->library().controller(name);
        ASSERT_TRUE(c) << name;
    }
    f.animator->controller = "Character";
    Animator& a = *f.animator;
    EXPECT_EQ(a.layerCount(), 6);
    EXPECT_EQ(a.getLayerIndex("SwitchWeapon"), 5);
    EXPECT_TRUE(a.hasState(4, "Reload Right Hand Weapon"));
    EXPECT_TRUE(a.getCurrentStateInfo(0).isTag("Locomotion"));
    a.setBool("Crouched", true);
    // Twenty steps, a third of a second at 60 steps per second, give the transition time to finish
    // before the state is read.
    f.steps(20);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Crouch"));
    a.setBool("Crouched", false);
    f.steps(20);
    a.setTrigger("Roll");
    // The trigger has to be used up by the first step. Left set, it could start a second roll
    // later on.
    f.steps(1);
    EXPECT_FALSE(a.isTriggerSet("Roll"));
    f.steps(8);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Roll"));
    // Nothing is set here: Roll must end by itself and lead back to the walking state within these
    // 60 steps.
    f.steps(60);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("WalkingBlend"));
}

TEST(AnimatorRootMotion, WalkCoversItsSpeedOverOneSecond) {
    AnimWorld f(true);
    f.animator->controller = "Character";
    f.animator->applyRootMotion = true;
    f.animator->setFloat("Speed", 1.0f);                     // the walk
    // The turn shows that root motion follows the object's facing. If the clip's forward motion
    // were added in world space, the 1.4 units would show up on z instead of x.
    f.body->transform().setRotation(quat::euler(0, 90, 0));  // facing +x
    f.steps(60);
    Vec3 p = f.body->transform().position();
    EXPECT_NEAR(p.x, 1.4f, 0.03f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);

    // A move receiver takes the motion instead of the object.
    AnimWorld g(true);
    auto& sink = g.body->addComponent<MoveSink>();
    g.animator->controller = "Character";
    g.animator->applyRootMotion = true;
    g.animator->setFloat("Speed", 1.0f);
    g.steps(60);
    // This body is not turned, so the same 1.4 units arrive along z.
    EXPECT_NEAR(sink.total.z, 1.4f, 0.03f);
    // An exact zero: with a receiver present, applyRootMotion must not move the object as well, or
    // the motion would count twice.
    EXPECT_EQ(g.body->transform().position(), Vec3(0.0f));
}

TEST(AnimatorIK, HandGoalAndLookAtFromTheIKPass) {
    AnimWorld f;
    f.clip("ClipA", 1.0f, 0, 0);
    f.clip("ClipB", 1.0f, 0, 0);
    auto& ik = f.body->addComponent<IKDriver>();
    Json c = {{"name", "IK"},
              {"layers", Json::array({{{"name", "Base"},
                                       {"ikPass", true},
                                       {"states", Json::array({{{"name", "A"}, {"motion", "ClipA"}}})}}})}};
    f.bind(c);
    Transform* shoulder = f.rig->bone(HumanBone::RightUpperArm);
    // The offset is about 0.47 long, close enough to the shoulder for the arm to reach, so the
    // hand can be held to a tolerance of 2 mm.
    ik.hand = shoulder->position() + Vec3(0.2f, -0.3f, 0.3f);
    ik.handWeight = 1.0f;
    ik.look = f.rig->bone(HumanBone::Head)->position() + Vec3(3.0f, 0.0f, 3.0f);
    ik.lookWeight = 1.0f;
    f.steps(1);
    EXPECT_EQ(ik.calls, 1);
    EXPECT_LT(glm::distance(f.rig->bone(HumanBone::RightHand)->position(), ik.hand), 2e-3f);
    Transform* head = f.rig->bone(HumanBone::Head);
    // Uses the head's position after the step, because the look direction runs from where the head
    // ended up. The target lies 45 degrees between +z and +x, so a head left in its animated pose
    // would fail.
    Vec3 want = glm::normalize(ik.look - head->position());
    EXPECT_GT(glm::dot(head->forward(), want), 0.999f);
    // Goals are reset after the pass: with weight 0 the next frame keeps the animated pose.
    ik.handWeight = 0.0f;
    ik.lookWeight = 0.0f;
    f.steps(1);
    EXPECT_TRUE(quat::approxEqual(head->localRotation(), quat::identity(), 0.01f));

    // Weights clamp to 0..1; non-finite ones read as 0.
    f.animator->setLookAtWeight(2.0f, -1.0f, 5.0f, NAN, 3.0f);
    // The call above maps 2 to 1, -1 to 0, 5 to 1, NaN to 0 and 3 to 1, in the order weight, body,
    // head, eyes, clamp. NaN needs its own handling because comparing it with either bound is
    // false.
    const LookAtWeights& w = f.animator->lookAtWeights();
    EXPECT_EQ(w.weight, 1.0f);
    EXPECT_EQ(w.body, 0.0f);
    EXPECT_EQ(w.head, 1.0f);
    EXPECT_EQ(w.eyes, 0.0f);
    EXPECT_EQ(w.clamp, 1.0f);
    f.animator->setIKPositionWeight(AvatarIKGoal::LeftFoot, -3.0f);
    EXPECT_EQ(f.animator->getIKPositionWeight(AvatarIKGoal::LeftFoot), 0.0f);
    f.animator->setIKHintPositionWeight(AvatarIKHint::LeftKnee, 9.0f);
    EXPECT_EQ(f.animator->getIKHintPositionWeight(AvatarIKHint::LeftKnee), 1.0f);
}

namespace {
struct LateWriter : Component {
    bool on = true;
    void lateUpdate() override {
        // lateUpdate runs after the animator has posed the bones, so this write is what remains at
        // the end of the frame.
        if (on) getComponent<HumanoidRig>()->bone(HumanBone::Head)->setLocalRotation(quat::euler(0, 50, 0));
    }
};

Json oneState() {
    return {
        {"name", "One"},
        {"layers",
         Json::array({{{"name", "Base"}, {"states", Json::array({{{"name", "A"}, {"motion", "ClipA"}}})}}})}};
}
}  // namespace

TEST(AnimatorPose, LateUpdateWritesLastOneFrame) {
    AnimWorld f;
    f.clip("ClipA", 1.0f, 0, 0);
    f.bind(oneState());
    auto& w = f.body->addComponent<LateWriter>();
    f.steps(1);
    Transform* head = f.rig->bone(HumanBone::Head);
    EXPECT_TRUE(quat::approxEqual(head->localRotation(), quat::euler(0, 50, 0)));
    // Once the writer stops, one step must bring back the clip's pose. That holds only if the
    // animator writes the head again each frame, even when the clip's own value has not changed.
    w.on = false;
    f.steps(1);
    EXPECT_TRUE(quat::approxEqual(head->localRotation(), quat::identity()));
}

// ---- rigging constraints -----------------------------------------------------------------

struct RigWorld : AnimWorld {
    GameObject* rigObject;
    Rig* rigComp;
    // The RigBuilder sits on the body and the Rig on a child object. Tests add their constraints
    // to that child after this constructor has run, so the first step has to pick them up.
    RigWorld() {
        clip("ClipA", 1.0f, 0, 0);
        bind(oneState());
        body->addComponent<RigBuilder>();
        rigObject = &world->createObject("Rig", &body->transform());
        rigComp = &rigObject->addComponent<Rig>();
    }
    GameObject& point(const char* name, Vec3 p) {
        GameObject& go = world->createObject(name);
        go.transform().setPosition(p);
        return go;
    }
};

TEST(Rigging, AimConstraintPointsTheAxisAtTheTargetWithinWeightAndLimits) {
    struct Case {
        float weight, limit;
        float expectDegrees;  // turn from +z toward +x
    };
    // The target is 90 degrees to the side. Weight 0.5 gives 45, a limit of 30 cuts the full turn
    // to 30, and weight 0 leaves the head facing +z.
    const Case cases[] = {
        {1.0f, 180.0f, 90.0f}, {0.5f, 180.0f, 45.0f}, {1.0f, 30.0f, 30.0f}, {0.0f, 180.0f, 0.0f}};
    for (const Case& c : cases) {
        RigWorld f;
        GameObject& target = f.point("Target", f.rig->bone(HumanBone::Head)->position() + Vec3(2, 0, 0));
        auto& aim = f.rigObject->addComponent<MultiAimConstraint>();
        aim.constrainedObject = f.rig->bone(HumanBone::Head)->gameObject().ref();
        aim.sources = {{.object = target.ref(), .weight = 1.0f}};
        aim.weight = c.weight;
        aim.minLimit = -c.limit;
        aim.maxLimit = c.limit;
        f.steps(1);
        Vec3 fwd = f.rig->bone(HumanBone::Head)->forward();
        // With x first and z second, atan2 measures from +z toward +x: a forward axis of (1, 0, 0)
        // gives 90 degrees.
        float deg = glm::degrees(std::atan2(fwd.x, fwd.z));
        EXPECT_NEAR(deg, c.expectDegrees, 0.1f) << c.weight << " " << c.limit;
    }
}

TEST(Rigging, TwoBoneConstraintFollowsItsTargetEveryFrameAndRigWeightScalesIt) {
    RigWorld f;
    GameObject& target = f.point("HandTarget", {0.0f, 1.1f, 0.35f});
    GameObject& hint = f.point("ElbowHint", {0.5f, 1.0f, -0.5f});
    auto& ik = f.rigObject->addComponent<TwoBoneIKConstraint>();
    ik.root = f.rig->bone(HumanBone::RightUpperArm)->gameObject().ref();
    ik.mid = f.rig->bone(HumanBone::RightLowerArm)->gameObject().ref();
    ik.tip = f.rig->bone(HumanBone::RightHand)->gameObject().ref();
    ik.target = target.ref();
    ik.hint = hint.ref();
    // Leaves the hand's rotation out, so only the position goal is tested.
    ik.targetRotationWeight = 0.0f;
    f.steps(1);
    Transform* hand = f.rig->bone(HumanBone::RightHand);
    EXPECT_LT(glm::distance(hand->position(), target.transform().position()), 2e-3f);
    target.transform().setPosition({0.3f, 1.0f, 0.3f});  // moved by code
    f.steps(1);
    EXPECT_LT(glm::distance(hand->position(), target.transform().position()), 2e-3f);
    // The constraint keeps its own weight, so the rig's weight alone has to cancel it. The upper
    // arm returning to identity also shows that last frame's solved pose is not carried over.
    f.rigComp->weight = 0.0f;
    f.steps(1);
    EXPECT_TRUE(quat::approxEqual(f.rig->bone(HumanBone::RightUpperArm)->localRotation(), quat::identity()));
}

TEST(Rigging, MultiParentAndMultiRotationBlendTheirSources) {
    RigWorld f;
    GameObject& held = f.world->createObject("Held");
    GameObject& a = f.point("A", {0, 0, 0});
    GameObject& b = f.point("B", {2, 0, 0});
    b.transform().setRotation(quat::euler(0, 90, 0));
    auto& mp = f.rigObject->addComponent<MultiParentConstraint>();
    mp.constrainedObject = held.ref();
    // Without an offset the object takes the blended pose itself, wherever it stood before.
    mp.maintainOffset = false;
    mp.sources = {{.object = a.ref(), .weight = 1.0f}, {.object = b.ref(), .weight = 1.0f}};  // normalised
    f.steps(1);
    // Weights 1 and 1 become one half each: the position is halfway between x = 0 and x = 2, and
    // the rotation halfway between 0 and 90 degrees. A plain weighted sum would give x = 2.
    EXPECT_LT(glm::distance(held.transform().position(), Vec3(1, 0, 0)), 1e-4f);
    EXPECT_TRUE(quat::approxEqual(held.transform().rotation(), quat::euler(0, 45, 0), 0.05f));

    // Maintained offset: the object rides along with its single source.
    GameObject& rider = f.point("Rider", {0, 1, 0});
    GameObject& seat = f.point("Seat", {0, 0.5f, 0});
    auto& ride = f.rigObject->addComponent<MultiParentConstraint>();
    ride.constrainedObject = rider.ref();
    ride.sources = {{.object = seat.ref(), .weight = 1.0f}};
    // This step must come before the seat moves, so that the offset is taken from the starting
    // poses: (0, 1, 0) minus (0, 0.5, 0) is half a unit up.
    f.steps(1);
    seat.transform().setPositionAndRotation({5, 0.5f, 0}, quat::euler(0, 180, 0));
    f.steps(1);
    // The seat is now at (5, 0.5, 0). Its half turn about y leaves the upward offset unchanged, so
    // the rider lands at (5, 1, 0) and turns with the seat.
    EXPECT_LT(glm::distance(rider.transform().position(), Vec3(5, 1, 0)), 1e-4f);
    EXPECT_TRUE(quat::approxEqual(rider.transform().rotation(), quat::euler(0, 180, 0), 0.05f));

    GameObject& turned = f.world->createObject("Turned");
    auto& mr = f.rigObject->addComponent<MultiRotationConstraint>();
    mr.constrainedObject = turned.ref();
    // Weights that add up to less than 1 are not scaled up, unlike the pair of full weights above:
    // 0.5 of 90 degrees gives 45.
    mr.sources = {{.object = b.ref(), .weight = 0.5f}};  // half of b's turn; the rest keeps its pose
    mr.offset = {0, 0, 0};
    f.steps(1);
    EXPECT_TRUE(quat::approxEqual(turned.transform().rotation(), quat::euler(0, 45, 0), 0.05f));
}
