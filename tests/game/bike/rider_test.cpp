// The rider on the bike test scene: the humanoid sits on the seat with its hands and feet on the
// rig's targets; the pose follows speed, air and reverse; tricks toggle, replicate and stop
// listening when their bike goes.
#include <string>
#include <vector>

#include "BikeFixture.h"
#include "SyncFixture.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/BikerRigReferences.h"
#include "game/cars/AIVehicleController.h"
#include "game/world/GameManager_Tevro.h"
#include "physics/Components.h"
#include "physics/ragdoll/Ragdoll.h"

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
    // No ragdoll of its own rides along: no ragdoll, no bodies or colliders on its bones.
    EXPECT_EQ(rig->getComponent<physics::Ragdoll>(), nullptr);
    EXPECT_TRUE(rig->getComponentsInChildren<physics::Rigidbody>().empty());
    EXPECT_TRUE(rig->getComponentsInChildren<physics::Collider>().empty());
    b.drive({.Accelerate = 1}, 3.0f);
    b.drive({.Accelerate = 1, .SteeringRight = 1}, 1.0f);
    expectOnTargets(0.02f);
}


// Which pose target each body part takes, by speed, air, burnout and the reverse option. The
// controller is paused and its state set; easing is instant so each rig target lands on its goal.
struct PoseCase {
    const char* name;
    float speed;
    bool grounded, burnout, reverseLegs;
    const char *hip, *spine, *legs, *hands;
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

struct Poses : Rider, testing::WithParamInterface<PoseCase> {};

TEST_P(Poses, EachPartTakesItsTarget) {
    const PoseCase& c = GetParam();
    b.bike->setEnabled(false);
    anim->transitionSpeed = 1000.0f;  // one frame reaches the goal
    anim->useReverseLegAnimation = c.reverseLegs;
    b.bike->bikeInput = {};
    b.bike->setLocalBikeVelocity({0.0f, 0.0f, c.speed});
    b.bike->bikeIsGrounded = c.grounded;
    b.bike->setIsDoingBurnout(c.burnout);
    b.run(0.2f);
    auto* t = anim;
    using N = engine::Ref<engine::GameObject>;
    auto pick = [](const std::string& which, const std::vector<std::pair<std::string, N>>& options) {
        for (const auto& [name, node] : options)
            if (name == which) return node;
        ADD_FAILURE() << "no pose " << which;
        return N();
    };
    const N hip = pick(c.hip, {{"idle", t->hipIdleTarget}, {"normal", t->hipNormalSpeedTarget},
                               {"high", t->hipHighSpeedTarget}, {"air", t->hipInAirTarget},
                               {"reverse", t->hipReverseTarget}});
    const N spine = pick(c.spine, {{"idle", t->spineIdleTarget}, {"normal", t->spineNormalSpeedTarget},
                                   {"high", t->spineHighSpeedTarget}, {"reverse", t->spineReverseTarget}});
    const N leg = pick(c.legs, {{"idle", t->rightlegIdleTarget}, {"motion", t->rightlegInMotionTarget},
                                {"reverse", t->rightlegReverseTarget}});
    const N hand = pick(c.hands, {{"normal", t->rightHandTarget}, {"reverse", t->rightHandReverseTarget}});
    EXPECT_LT(gap(t->hipTarget_rig, hip), 1e-3f) << "hip " << c.hip;
    EXPECT_LT(engine::quat::angle(t->spineRootTarget_rig->transform().rotation(), spine->transform().rotation()), 0.1f)
        << "spine " << c.spine;
    const glm::quat tip = spine->transform().rotation() * engine::quat::euler(t->spineTipOffset, 0.0f, 0.0f);
    EXPECT_LT(engine::quat::angle(t->spineTipTarget_rig->transform().rotation(), tip), 0.1f) << "spine tip";
    // The stepping reverse target moves up to 5 cm a frame after the leg took it.
    EXPECT_LT(gap(t->rightLegTarget_rig, leg), std::string(c.legs) == "reverse" ? 0.06f : 1e-3f) << "legs " << c.legs;
    const N leftLeg = pick(c.legs, {{"idle", t->leftlegIdleTarget}, {"motion", t->leftlegInMotionTarget},
                                    {"reverse", t->leftlegReverseTarget}});
    EXPECT_LT(gap(t->leftLegTarget_rig, leftLeg), std::string(c.legs) == "reverse" ? 0.06f : 1e-3f) << "left leg";
    EXPECT_LT(gap(t->rightHandTarget_rig, hand), 1e-3f) << "hands " << c.hands;
    EXPECT_LT(gap(t->leftHandTarget_rig, std::string(c.hands) == "normal" ? t->leftHandTarget : t->leftHandReverseTarget),
              1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    BySpeed, Poses,
    testing::Values(PoseCase{"standing_still", 0.0f, true, false, true, "idle", "idle", "idle", "normal"},
                    PoseCase{"just_under_1", 0.99f, true, false, true, "idle", "idle", "idle", "normal"},
                    PoseCase{"exactly_1", 1.0f, true, false, true, "normal", "normal", "motion", "normal"},
                    PoseCase{"just_under_10", 9.99f, true, false, true, "normal", "normal", "motion", "normal"},
                    PoseCase{"exactly_10", 10.0f, true, false, true, "high", "high", "motion", "normal"},
                    PoseCase{"rolling_back", -1.0f, true, false, true, "reverse", "reverse", "reverse", "reverse"},
                    PoseCase{"rolling_back_slowly", -0.4f, true, false, true, "idle", "idle", "idle", "normal"},
                    PoseCase{"back_in_a_burnout", -1.0f, true, true, true, "idle", "idle", "idle", "normal"},
                    PoseCase{"back_without_reverse_legs", -1.0f, true, false, false, "idle", "idle", "idle",
                             "reverse"},
                    PoseCase{"in_the_air_at_5", 5.0f, false, false, true, "air", "normal", "motion", "normal"},
                    PoseCase{"in_the_air_standing", 0.0f, false, false, true, "air", "idle", "motion", "normal"}),
    [](const testing::TestParamInfo<PoseCase>& i) { return std::string(i.param.name); });

// Under throttle at speed the hips take the speed pose at double rate and 0.2 m back while the
// wheelie input is held; with a trick selected the hips take the trick's pose instead.
TEST_F(Rider, RidingHipsSitBackInAWheelieAndTakeTheTrickWhenOneIsOn) {
    b.bike->setEnabled(false);
    anim->transitionSpeed = 1000.0f;
    b.bike->setLocalBikeVelocity({0.0f, 0.0f, 5.0f});
    b.bike->bikeIsGrounded = true;
    b.w().input().pressKey(b.provider->AccelerateKey);
    b.run(0.2f);
    EXPECT_LT(gap(anim->hipTarget_rig, anim->hipNormalSpeedTarget), 1e-3f);
    b.w().input().pressKey(b.provider->WheelieKey);
    b.run(0.2f);
    const glm::vec3 back = anim->hipNormalSpeedTarget->transform().transformPoint({0.0f, 0.0f, -0.2f});
    EXPECT_LT(glm::distance(at(anim->hipTarget_rig), back), 1e-3f);
    anim->ApplyTrick(1);
    b.run(0.2f);
    EXPECT_LT(gap(anim->hipTarget_rig, anim->tricks[1].hipTarget), 1e-3f);
    b.w().input().releaseKey(b.provider->WheelieKey);
    b.w().input().releaseKey(b.provider->AccelerateKey);
}

// A new copy starts its rig in the idle pose whatever the template left in the rig targets.
TEST_F(Rider, ACopyStartsInTheIdlePose) {
    engine::GameObject* other = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(other, nullptr);
    BikerAnimationController* a = animOf(*other);
    a->transitionSpeed = 0.0f;  // no easing: only the start's set-up moves the rig
    for (auto* n : {&a->hipTarget_rig, &a->rightLegTarget_rig, &a->leftLegTarget_rig})
        (*n)->transform().setLocalPosition({0.0f, 5.0f, 0.0f});
    a->spineRootTarget_rig->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    a->spineTipTarget_rig->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    b.w().step(kStep);
    EXPECT_LT(gap(a->hipTarget_rig, a->hipIdleTarget), 1e-4f);
    EXPECT_LT(gap(a->rightLegTarget_rig, a->rightlegIdleTarget), 1e-4f);
    EXPECT_LT(gap(a->leftLegTarget_rig, a->leftlegIdleTarget), 1e-4f);
    for (auto* n : {&a->spineRootTarget_rig, &a->spineTipTarget_rig})
        EXPECT_LT(engine::quat::angle((*n)->transform().localRotation(), a->spineIdleTarget->transform().localRotation()),
                  0.1f);
}

// Reversing, the hands ease to the reverse grip and stay (they used to snap back and forth
// between the two grips).
TEST_F(Rider, ReversingHandsSettleOnTheReverseGrip) {
    b.bike->setEnabled(false);
    b.bike->setLocalBikeVelocity({0.0f, 0.0f, -2.0f});
    b.bike->bikeIsGrounded = true;
    float last = gap(anim->rightHandTarget_rig, anim->rightHandReverseTarget);
    ASSERT_GT(last, 0.1f);
    for (int i = 0; i < 100; ++i) {
        b.w().step(kStep);
        const float now = gap(anim->rightHandTarget_rig, anim->rightHandReverseTarget);
        EXPECT_LE(now, last + 1e-5f) << "frame " << i;
        last = now;
    }
    EXPECT_LT(last, 0.01f);
}

// Lean: the hips shift against the lean and drop, roll only while steering; the knees open
// outward whichever way the bike leans.
TEST_F(Rider, LeanShiftsTheHipsAndOpensTheKnees) {
    b.bike->setEnabled(false);
    b.bike->bikeIsGrounded = true;
    const glm::vec3 left0 = anim->leftLegHint_rig->transform().localPosition();
    const glm::vec3 right0 = anim->rightLegHint_rig->transform().localPosition();
    for (float lean : {20.0f, -20.0f}) {
        SCOPED_TRACE(lean);
        b.bike->setCurrentLeanAngle(lean);
        b.bike->setCurrentSteerInput(1);
        b.run(1.0f);
        const float r = lean / b.bike->bikeSettings.maxLeanAngle;
        EXPECT_NEAR(anim->leanPosOffsetForHip.x, -r * 0.2f, 1e-5f);
        EXPECT_NEAR(anim->leanPosOffsetForHip.y, -std::abs(0.5f * r * 0.2f), 1e-5f);
        EXPECT_NEAR(anim->leanRotOffsetForHip.z, r * 20.0f, 1e-3f);
        EXPECT_NEAR(anim->leanRotOffsetForSpine.z, r * 10.0f, 1e-5f);
        const float knee = 0.2f * std::abs(r) * std::abs(r);
        EXPECT_NEAR(anim->leftLegHint_rig->transform().localPosition().x, left0.x - knee, 1e-3f);
        EXPECT_NEAR(anim->rightLegHint_rig->transform().localPosition().x, right0.x + knee, 1e-3f);
        b.bike->setCurrentSteerInput(0);
        b.run(1.0f);
        EXPECT_NEAR(anim->leanRotOffsetForHip.z, 0.0f, 1e-3f) << "no roll without steering";
    }
}

engine::ui::Button* trickButton(engine::World& w, int i) {
    auto* gm = game::world::GameManager_Tevro::Instance(w);
    if (!gm) return nullptr;
    const engine::Ref<engine::ui::Button> all[6] = {gm->trickButtons.Trick1_Button, gm->trickButtons.Trick2_Button,
                                                     gm->trickButtons.Trick3_Button, gm->trickButtons.Trick4_Button,
                                                     gm->trickButtons.Trick5_Button, gm->trickButtons.Trick6_Button};
    return all[i].get();
}

// A trick button selects its trick; the pose changes only while the wheelie input is held (the
// hips also need the ground); the same button again ends it.
TEST_F(Rider, TrickShowsWhileTheWheelieIsHeldAndASecondPressEndsIt) {
    b.run(0.5f);
    auto* sync = b.bike->getComponent<game::bike::BikeSync>();
    ASSERT_NE(trickButton(b.w(), 0), nullptr);
    trickButton(b.w(), 0)->press();
    EXPECT_EQ(anim->selectedTrickIndex(), 0);
    EXPECT_TRUE(anim->isTrickActive);
    b.run(0.1f);
    EXPECT_EQ(sync->netSelectedTrickIndex.value(), 0);
    const auto& trick = anim->tricks[0];  // hands up: every limb off its riding pose
    b.run(2.0f);
    EXPECT_GT(gap(anim->rightLegTarget_rig, trick.rightLegTarget), 0.1f) << "no pose without the wheelie input";
    EXPECT_GT(gap(anim->rightHandTarget_rig, trick.rightHandTarget), 0.1f);
    EXPECT_GT(gap(anim->leftHandTarget_rig, trick.leftHandTarget), 0.1f);
    b.w().input().pressKey(b.provider->WheelieKey);
    b.run(2.0f);
    EXPECT_LT(gap(anim->rightLegTarget_rig, trick.rightLegTarget), 0.02f);
    EXPECT_LT(gap(anim->rightHandTarget_rig, trick.rightHandTarget), 0.02f);
    EXPECT_LT(gap(anim->leftLegTarget_rig, trick.leftLegTarget), 0.02f);
    EXPECT_LT(gap(anim->leftHandTarget_rig, trick.leftHandTarget), 0.02f);
    EXPECT_LT(gap(anim->hipTarget_rig, trick.hipTarget), 0.02f) << "on the ground the hips take the trick";
    b.w().input().releaseKey(b.provider->WheelieKey);
    trickButton(b.w(), 4)->press();
    EXPECT_EQ(anim->selectedTrickIndex(), 4) << "another button switches";
    trickButton(b.w(), 4)->press();
    EXPECT_EQ(anim->selectedTrickIndex(), -1);
    EXPECT_FALSE(anim->isTrickActive);
    b.run(0.1f);
    EXPECT_EQ(sync->netSelectedTrickIndex.value(), -1);
    anim->ApplyTrick(6);
    anim->ApplyTrick(-1);
    EXPECT_EQ(anim->selectedTrickIndex(), -1) << "indices beyond the list change nothing";
}

// Buttons act only on the bike the local player rides: not on it once its input provider is off,
// not on a second bike nobody spawned.
TEST_F(Rider, ButtonsActOnlyOnTheRiddenBike) {
    engine::GameObject* other = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(other, nullptr);
    b.run(0.2f);
    BikerAnimationController* otherAnim = animOf(*other);
    ASSERT_NE(otherAnim, nullptr);
    EXPECT_EQ(otherAnim->buttonListenerCount(), 6);
    trickButton(b.w(), 0)->press();
    EXPECT_EQ(anim->selectedTrickIndex(), 0);
    EXPECT_EQ(otherAnim->selectedTrickIndex(), -1);
    b.provider->setEnabled(false);
    trickButton(b.w(), 1)->press();
    EXPECT_EQ(anim->selectedTrickIndex(), 0) << "not ridden: the press is ignored";
}

// An AI-ridden bike takes its BikeSync but listens to no button and logs no trick list.
TEST_F(Rider, AnAiBikeFollowsItsSyncButListensToNoButton) {
    engine::GameObject* ai = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(ai, nullptr);
    ai->addComponent<game::cars::AIVehicleController>();
    b.run(0.5f);
    BikerAnimationController* a = animOf(*ai);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->buttonListenerCount(), 0);
    EXPECT_NE(a->bikeSync.get(), nullptr);
    EXPECT_FALSE(b.w().log().contains("BikeSync is null"));
    int lists = 0;
    for (const auto& l : b.w().log().lines()) lists += l.text.find("trick list size") != std::string::npos;
    EXPECT_EQ(lists, 1) << "only the player's bike lists its tricks";
    a->bikeSync->netSelectedTrickIndex = 3;  // the sync of a copy nobody owns: read as replicated
    b.run(0.1f);
    EXPECT_EQ(a->selectedTrickIndex(), 3);
    trickButton(b.w(), 3)->press();
    EXPECT_EQ(a->selectedTrickIndex(), 3);
}

// A copy without a BikeSync warns once and keeps its last pose values.
TEST_F(Rider, ACopyWithoutSyncWarnsOnce) {
    engine::GameObject* other = b.w().instantiate("Bike", {.position = glm::vec3(5, 0.45f, 0)});
    ASSERT_NE(other, nullptr);
    b.w().destroyImmediate(*other->getComponent<game::bike::BikeSync>());
    b.run(0.5f);
    int warnings = 0;
    for (const auto& l : b.w().log().lines()) warnings += l.text.find("BikeSync is null") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// A destroyed bike leaves no listener on the HUD; later presses are harmless (run under the
// sanitizer build).
TEST_F(Rider, TrickPressesAfterTheBikeIsDestroyedAreHarmless) {
    b.run(0.2f);
    engine::ui::Button* first = trickButton(b.w(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->onClick.codeListenerCount(), 1u);
    b.w().destroy(b.bike->gameObject());
    b.run(0.1f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(trickButton(b.w(), i)->onClick.codeListenerCount(), 0u);
        trickButton(b.w(), i)->press();
    }
    b.run(0.1f);
}

TEST_F(Rider, AddNewTrickBuildsItsTargetsOrWarns) {
    const std::size_t before = anim->tricks.size();
    anim->AddNewTrick();
    EXPECT_TRUE(b.w().log().contains("Please enter a name for the new trick and select a parent transform."));
    anim->AddTrickName = "Canivete";
    anim->AddNewTrick();
    EXPECT_EQ(anim->tricks.size(), before) << "no parent";
    anim->TrickParentTransform = &b.w().createObject("Trick Parent");
    anim->AddNewTrick();
    ASSERT_EQ(anim->tricks.size(), before + 1);
    const auto& t = anim->tricks.back();
    EXPECT_EQ(t.trickName, "Canivete");
    engine::Transform* root = anim->TrickParentTransform->transform().find("Canivete");
    ASSERT_NE(root, nullptr);
    for (const char* part : {"hipTarget", "spineTarget", "leftLegTarget", "rightLegTarget", "leftHandTarget",
                             "rightHandTarget"})
        EXPECT_NE(root->find(part), nullptr) << part;
    EXPECT_EQ(t.rightHandTarget.get(), &root->find("rightHandTarget")->gameObject());
    EXPECT_EQ(t.hipTarget.get(), &root->find("hipTarget")->gameObject());
}

// Peers: the bike's rider on every copy.
BikerAnimationController* animOn(SyncPeers& p, std::size_t peer, net::NetworkObjectId id) {
    auto* bike = p.bike(peer, id);
    return bike ? animOf(bike->gameObject()) : nullptr;
}

// A trick pressed on the rider's peer reaches every copy; pressed twice, every copy reads -1.
// Presses on peers that do not ride the bike change nothing.
TEST(RiderPeers, ATrickToggledTwiceGivesMinusOneOnEveryPeer) {
    SyncPeers p(2);
    const net::NetworkObjectId id = p.spawn(1);
    p.run(0.5f);
    for (std::size_t i = 0; i < 3; ++i) ASSERT_NE(animOn(p, i, id), nullptr) << i;
    trickButton(*p.worlds[0], 3)->press();
    trickButton(*p.worlds[2], 3)->press();
    p.run(0.3f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(animOn(p, i, id)->selectedTrickIndex(), -1) << "peer " << i;
    trickButton(*p.worlds[1], 3)->press();
    p.run(0.3f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(animOn(p, i, id)->selectedTrickIndex(), 3) << "peer " << i;
        EXPECT_TRUE(animOn(p, i, id)->isTrickActive) << "peer " << i;
    }
    trickButton(*p.worlds[1], 3)->press();
    p.run(0.3f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(animOn(p, i, id)->selectedTrickIndex(), -1) << "peer " << i;
        EXPECT_FALSE(animOn(p, i, id)->isTrickActive) << "peer " << i;
        EXPECT_EQ(p.sync(i, id)->GetSyncedSelectedTrickIndex(), -1) << "peer " << i;
    }
}

// The client's rider follows the owner's: hands, feet and hips in the bike's frame within the
// easing while riding, and together once the bike has stood for a second.
TEST(RiderPeers, TheClientsRiderMatchesTheOwners) {
    SyncPeers p(1);
    const net::NetworkObjectId id = p.spawn(0);
    p.run(0.5f);
    auto* owner = p.bike(0, id);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(p.bike(1, id), nullptr);
    owner->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);  // the input below stands
    auto local = [&](std::size_t peer, HumanBone bone) {
        auto* bike = p.bike(peer, id);
        engine::anim::HumanoidRig* rig = riderOf(bike->gameObject());
        return bike->bikeReferences.BikeModel->transform().inverseTransformPoint(rig->bone(bone)->position());
    };
    auto worst = [&] {
        float w = 0.0f;
        for (HumanBone bone : {HumanBone::Hips, HumanBone::RightHand, HumanBone::LeftHand, HumanBone::RightFoot,
                               HumanBone::LeftFoot, HumanBone::Head})
            w = std::max(w, glm::distance(local(0, bone), local(1, bone)));
        return w;
    };
    float riding = 0.0f;
    p.run(3.0f, [&] { owner->bikeInput = {.Accelerate = 1, .SteeringLeft = 1}; });
    p.run(1.0f, [&] {
        owner->bikeInput = {.Accelerate = 1, .SteeringLeft = 1};
        riding = std::max(riding, worst());
    });
    EXPECT_LT(riding, 0.05f);
    const BikerAnimationController* copy = animOn(p, 1, id);
    EXPECT_GT(copy->smoothedCurrentSpeed, 5.0f);
    EXPECT_GT(copy->smoothedLocalVelocityMagnitude, 5.0f);
    EXPECT_EQ(copy->syncedCurrentSteerInput, owner->CurrentSteerInput());
    EXPECT_NE(copy->syncedCurrentSteerInput, 0);
    EXPECT_GT(copy->leanLerp, 0.9f) << "the copy rolls its hips into the steer";
    EXPECT_GT(std::abs(owner->currentLeanAngle()), 5.0f);
    EXPECT_NEAR(copy->smoothedCurrentLeanAngle, owner->currentLeanAngle(), 3.0f);
    p.run(3.0f, [&] { owner->bikeInput = {.RearBrake = 1}; });
    p.run(1.5f, [&] { owner->bikeInput = {}; });
    EXPECT_LT(worst(), 0.01f);
}

}  // namespace
