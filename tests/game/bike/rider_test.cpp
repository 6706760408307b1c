// The rider on the bike test scene: the humanoid sits on the seat with its hands and feet on the
// rig's targets; the pose follows speed, air and reverse; tricks toggle, replicate and stop
// listening when their bike goes.
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "SyncFixture.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/BikerRigReferences.h"
#include "game/cars/AIVehicleController.h"
#include "game/world/GameManager_Tevro.h"

namespace {

using namespace bike_test;
using engine::anim::HumanBone;
using game::bike::BikerAnimationController;

BikerAnimationController* animOf(engine::GameObject& bike) {
    return bike.getComponentInChildren<BikerAnimationController>();
}
engine::anim::HumanoidRig* riderOf(engine::GameObject& bike) {
    auto* refs = bike.getComponentInChildren<game::bike::BikerRigReferences>();
    return refs ? refs->getComponent<engine::anim::HumanoidRig>() : nullptr;
}
glm::vec3 at(const engine::Ref<engine::GameObject>& n) { return n->transform().position(); }
float gap(const engine::Ref<engine::GameObject>& a, const engine::Ref<engine::GameObject>& b) {
    return glm::distance(at(a), at(b));
}
float boneGap(engine::anim::HumanoidRig& rig, HumanBone bone, const engine::Ref<engine::GameObject>& target) {
    return glm::distance(rig.bone(bone)->position(), at(target));
}

struct Rider : testing::Test {
    BikeWorld b;
    BikerAnimationController* anim = nullptr;
    engine::anim::HumanoidRig* rig = nullptr;

    void SetUp() override {
        ASSERT_NE(b.bike, nullptr);
        anim = animOf(b.bike->gameObject());
        rig = riderOf(b.bike->gameObject());
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(rig, nullptr);
        ASSERT_TRUE(rig->isHuman());
    }
    // Hands and feet on their rig targets, the hips on theirs.
    void expectOnTargets(float tolerance) {
        EXPECT_LT(boneGap(*rig, HumanBone::Hips, anim->hipTarget_rig), tolerance);
        EXPECT_LT(boneGap(*rig, HumanBone::RightHand, anim->rightHandTarget_rig), tolerance);
        EXPECT_LT(boneGap(*rig, HumanBone::LeftHand, anim->leftHandTarget_rig), tolerance);
        EXPECT_LT(boneGap(*rig, HumanBone::RightFoot, anim->rightLegTarget_rig), tolerance);
        EXPECT_LT(boneGap(*rig, HumanBone::LeftFoot, anim->leftLegTarget_rig), tolerance);
    }
};

TEST_F(Rider, SitsOnTheSeatWithHandsAndFeetOnTheirTargets) {
    b.run(2.0f);
    EXPECT_TRUE(b.w().log().contains("trick list size = 6"));
    expectOnTargets(0.02f);
    EXPECT_LT(gap(anim->hipTarget_rig, anim->hipIdleTarget), 0.02f);
    EXPECT_LT(gap(anim->rightHandTarget_rig, anim->rightHandTarget), 0.02f);
    EXPECT_LT(gap(anim->leftLegTarget_rig, anim->leftlegIdleTarget), 0.02f);
    // The hips over the seat, the head above them.
    const glm::vec3 hips = b.bike->bikeReferences.BikeModel->transform().inverseTransformPoint(
        rig->bone(HumanBone::Hips)->position());
    EXPECT_NEAR(hips.x, 0.0f, 0.02f);
    EXPECT_GT(hips.y, 0.8f);
    EXPECT_LT(hips.z, 0.0f);
    EXPECT_GT(rig->bone(HumanBone::Head)->position().y, rig->bone(HumanBone::Hips)->position().y + 0.4f);
    b.drive({.Accelerate = 1}, 3.0f);
    b.drive({.Accelerate = 1, .SteeringRight = 1}, 1.0f);
    expectOnTargets(0.02f);
}

}  // namespace
