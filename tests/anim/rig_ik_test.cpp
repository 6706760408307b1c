/*
 * Checks the humanoid bone table, the rig built from it, and the two-bone IK solver. The bone
 * tests tie numeric ids to names and parents, then confirm that a rig and its clone each bind
 * their own transforms. The solver tests build a root-mid-tip chain in its own world, call
 * solveTwoBoneIK directly without stepping a frame, and read the result back from the transforms.
 * The chain's root stays at the world origin, so a target's position doubles as its direction and
 * distance from the root.
 */
#include <cmath>

#include "Fixture.h"
#include "engine/anim/IK.h"
#include "engine/math/Quaternion.h"

using namespace animtest;

TEST(HumanBones, IdsFollowTheSharedOrder) {
    struct Case {
        HumanBone bone;
        int id;
        const char* name;
    };
    // A sample around the block edges: the left fingers fill ids 24 to 38, the right ones 39 to
    // 53, and UpperChest comes after them at 54 instead of next to Chest at 8. Inserting a bone in
    // the middle would shift the later ids and fail here.
    const Case cases[] = {
        {HumanBone::Hips, 0, "Hips"},
        {HumanBone::LeftUpperLeg, 1, "LeftUpperLeg"},
        {HumanBone::RightFoot, 6, "RightFoot"},
        {HumanBone::Spine, 7, "Spine"},
        {HumanBone::Chest, 8, "Chest"},
        {HumanBone::Head, 10, "Head"},
        {HumanBone::LeftUpperArm, 13, "LeftUpperArm"},
        {HumanBone::RightHand, 18, "RightHand"},
        {HumanBone::RightToes, 20, "RightToes"},
        {HumanBone::Jaw, 23, "Jaw"},
        {HumanBone::LeftThumbProximal, 24, "LeftThumbProximal"},
        {HumanBone::LeftLittleDistal, 38, "LeftLittleDistal"},
        {HumanBone::RightThumbProximal, 39, "RightThumbProximal"},
        {HumanBone::RightLittleDistal, 53, "RightLittleDistal"},
        {HumanBone::UpperChest, 54, "UpperChest"},
        {HumanBone::LastBone, 55, "LastBone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.bone), c.id) << c.name;
        EXPECT_EQ(humanBoneName(c.bone), c.name);
    }
    // The round trip covers the ids that the table above skips. Two bones sharing a name would
    // fail, because one name cannot map back to both ids.
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        ASSERT_EQ(humanBoneFromName(humanBoneName(b)), b) << i;
    }
    EXPECT_FALSE(humanBoneFromName("Tail"));
}

TEST(HumanoidRig, BuildsEveryBoneUnderItsParentStandingOnTheGround) {
    AnimWorld f;
    ASSERT_TRUE(f.rig->isHuman());
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        Transform* t = f.rig->bone(b);
        ASSERT_NE(t, nullptr) << humanBoneName(b);
        EXPECT_EQ(t->gameObject().name(), humanBoneName(b));
        // A bone for which humanBoneParent has no value must hang directly from the body's
        // transform.
        Transform* expectedParent =
            humanBoneParent(b) ? f.rig->bone(*humanBoneParent(b)) : &f.body->transform();
        EXPECT_EQ(t->parent(), expectedParent) << humanBoneName(b);
    }
    EXPECT_NEAR(f.rig->bone(HumanBone::LeftFoot)->position().y, 0.06f, 1e-4f);
    EXPECT_GT(f.rig->bone(HumanBone::Head)->position().y, 1.5f);
    EXPECT_LT(f.rig->bone(HumanBone::LeftHand)->position().x, 0.0f);  // character's left is -x
    // Ids just outside either end give null instead of reading past the bone table; 55 is the
    // value of LastBone, which has no transform.
    EXPECT_EQ(f.rig->bone(-1), nullptr);
    EXPECT_EQ(f.rig->bone(55), nullptr);
}

TEST(HumanoidRig, ClonedRigBindsItsOwnBonesAndCopiesWorldRotations) {
    AnimWorld f;
    f.rig->bone(HumanBone::Spine)->setLocalRotation(quat::euler(20, 0, 0));
    f.rig->bone(HumanBone::RightLowerArm)->setLocalRotation(quat::euler(0, 40, 0));
    GameObject* copy = f.world->instantiate(*f.body);
    ASSERT_NE(copy, nullptr);
    auto* rig2 = copy->getComponent<HumanoidRig>();
    ASSERT_NE(rig2, nullptr);
    // If the clone still pointed at the source's bones, the rotation check at the end would
    // compare a bone with itself and pass for nothing.
    ASSERT_NE(rig2->bone(HumanBone::Spine), f.rig->bone(HumanBone::Spine));
    EXPECT_EQ(&rig2->bone(HumanBone::Spine)->root(), &copy->transform());

    // The clone is put out of step on purpose: two bones are reset and the whole body is turned by
    // 90 degrees. Copying local rotations would then leave the bones 90 degrees off, so only a
    // copy of world rotations can match.
    rig2->bone(HumanBone::Spine)->setLocalRotation(quat::identity());
    rig2->bone(HumanBone::RightLowerArm)->setLocalRotation(quat::identity());
    copy->transform().setRotation(quat::euler(0, 90, 0));
    rig2->copyWorldRotationsFrom(*f.rig);
    for (int i = 0; i < kHumanBoneCount; ++i)
        EXPECT_TRUE(quat::approxEqual(rig2->bone(i)->rotation(), f.rig->bone(i)->rotation(), 0.01f)) << i;
}

// ---- two-bone IK ---------------------------------------------------------------------------

struct Chain {
    AnimWorld f;
    Transform *root, *mid, *tip;
    // Each position is local to its parent, so an unrotated chain is straight, with the tip at dir
    // * (l1 + l2). The direction must have unit length for l1 and l2 to be the real bone lengths.
    Chain(float l1 = 1.0f, float l2 = 1.0f, Vec3 dir = {1, 0, 0}) {
        root = &f.world->createObject("root").transform();
        mid = &f.world->createObject("mid", root).transform();
        tip = &f.world->createObject("tip", mid).transform();
        mid->setLocalPosition(dir * l1);
        tip->setLocalPosition(dir * l2);
    }
};

bool finiteV(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finiteQ(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(TwoBoneIK, ReachesReachableTargetsAndBendsTowardTheHint) {
    // With two bones of length 1 the reach is 2, so all of these can be hit exactly; the last one,
    // at 1.99, leaves the chain almost straight.
    const Vec3 targets[] = {{1.2f, 0.8f, 0.0f},
                            {0.3f, 0.3f, 0.3f},
                            {0.0f, -1.5f, 0.2f},
                            {-1.0f, 0.5f, 1.0f},
                            {1.99f, 0.0f, 0.0f}};
    for (const Vec3& t : targets) {
        Chain c;
        c.mid->setLocalRotation(quat::euler(0, 0, 10));  // slightly bent
        const Vec3 hint{0.5f, 0.0f, 2.0f};
        solveTwoBoneIK(*c.root, *c.mid, *c.tip, {.targetPosition = t, .hint = hint, .hintWeight = 1.0f});
        EXPECT_LT(glm::distance(c.tip->position(), t), 1e-3f) << t.x << "," << t.y << "," << t.z;
        // The solver may only rotate the joints. Moving mid or tip to hit the target would change
        // these two lengths.
        EXPECT_NEAR(glm::distance(c.root->position(), c.mid->position()), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(c.mid->position(), c.tip->position()), 1.0f, 1e-4f);
        // The elbow lies on the hint's side of the root-target line.
        Vec3 n = glm::normalize(t);
        // Removes the part along the root-target line from both the elbow and the hint, leaving
        // their sideways offsets. A positive dot product then means that both lie on the same
        // side.
        Vec3 m = c.mid->position() - n * glm::dot(c.mid->position(), n);
        Vec3 h = hint - n * glm::dot(hint, n);
        // For a nearly straight arm the sideways offset shrinks toward zero and its direction
        // means little. At distance 1.99 it is sqrt(1 - 0.995 * 0.995), about 0.1, so that target
        // is still checked.
        if (glm::length(m) > 0.05f) {
            EXPECT_GT(glm::dot(m, h), 0.0f);
        }
    }
}

TEST(TwoBoneIK, ClampsUnreachableTargetsToFullExtensionTowardThem) {
    // The distances are 5, 3 and about 3.46, all beyond the reach of 2, so the tip should stop at
    // length 2 on the line to the target.
    const Vec3 targets[] = {{5, 0, 0}, {0, 3, 0}, {-2, -2, 2}};
    for (const Vec3& t : targets) {
        Chain c;
        c.mid->setLocalRotation(quat::euler(0, 0, 30));
        solveTwoBoneIK(*c.root, *c.mid, *c.tip, {.targetPosition = t});
        Vec3 tip = c.tip->position();
        EXPECT_NEAR(glm::length(tip), 2.0f, 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(tip), glm::normalize(t)), 0.9999f);
    }
}

TEST(TwoBoneIK, WeightsAndTipRotation) {
    Chain c;
    c.mid->setLocalRotation(quat::euler(0, 0, 20));
    const Vec3 start = c.tip->position();
    const Vec3 target{0.5f, 1.2f, 0.0f};
    const Quat rot = quat::euler(0, 45, 0);
    solveTwoBoneIK(
        *c.root, *c.mid, *c.tip,
        {.targetPosition = target, .targetRotation = rot, .positionWeight = 0.5f, .rotationWeight = 1.0f});
    // The half weight moves the goal, not the joint angles: the tip starts near (1.94, 0.34, 0),
    // so the solver has to reach the midpoint (1.22, 0.77, 0). Blending the solved rotations by
    // half would generally land elsewhere.
    EXPECT_LT(glm::distance(c.tip->position(), glm::mix(start, target, 0.5f)), 1e-3f);
    EXPECT_TRUE(quat::approxEqual(c.tip->rotation(), rot)) << quat::angle(c.tip->rotation(), rot);

    Chain z;
    const Vec3 before = z.tip->position();
    solveTwoBoneIK(*z.root, *z.mid, *z.tip, {.targetPosition = target, .positionWeight = 0.0f});
    // The comparison is exact, so with position weight 0 the tip may not shift even by a rounding
    // error.
    EXPECT_EQ(z.tip->position(), before);
}

TEST(TwoBoneIK, DegenerateInputsNeverProduceNaN) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        float l1, l2;
        Vec3 target;
        std::optional<Vec3> hint;
    };
    // Each row removes something the solver could divide by or normalize: the target distance, a
    // bone length, the bend plane or the hint direction. The last rows feed in values that are not
    // finite and a target nearer than the bones can fold.
    const Case cases[] = {
        {"target at root", 1, 1, {0, 0, 0}, {}},
        {"straight chain, target on its line", 1, 1, {1.5f, 0, 0}, {}},
        {"straight chain, target behind", 1, 1, {-1, 0, 0}, {}},
        {"hint on the chain line", 1, 1, {1, 1, 0}, Vec3{3, 0, 0}},
        {"hint at root", 1, 1, {1, 1, 0}, Vec3{0, 0, 0}},
        {"zero upper bone", 0, 1, {1, 1, 0}, {}},
        {"zero lower bone", 1, 0, {1, 1, 0}, {}},
        {"NaN target", 1, 1, {nan, 0, 0}, {}},
        {"infinite target", 1, 1, {inf, 0, 0}, {}},
        {"NaN hint", 1, 1, {1, 1, 0}, Vec3{nan, 0, 0}},
        {"unequal bones, target inside reach gap", 2, 0.5f, {0.5f, 0, 0}, {}},
    };
    for (const Case& k : cases) {
        Chain c(k.l1, k.l2);
        // The hint weight is 1 even in rows without a hint, so a weight with nothing to apply it
        // to is covered too.
        solveTwoBoneIK(
            *c.root, *c.mid, *c.tip,
            {.targetPosition = k.target, .rotationWeight = 1.0f, .hint = k.hint, .hintWeight = 1.0f});
        // Only finiteness is checked, since several of these inputs have no single right pose. One
        // NaN written to a joint would spread to everything below it.
        EXPECT_TRUE(finiteV(c.tip->position()) && finiteQ(c.root->rotation()) && finiteQ(c.mid->rotation()) &&
                    finiteQ(c.tip->rotation()))
            << k.what;
    }
    // A target closer than |l1 - l2| folds the chain as far as it goes.
    Chain c(2.0f, 0.5f);
    // The target is 0.5 away but the bones can fold no closer than 2 - 0.5 = 1.5, so the tip has
    // to stay at that distance.
    solveTwoBoneIK(*c.root, *c.mid, *c.tip, {.targetPosition = {0.5f, 0, 0}});
    EXPECT_NEAR(glm::length(c.tip->position()), 1.5f, 1e-3f);
}
