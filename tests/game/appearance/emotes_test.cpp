// Arm emotes: posed in the IK pass on every peer, requested by the owner through the server,
// refused from anyone else; late joiners read the server's emote at spawn.
#include <gtest/gtest.h>

#include "PlayerPeers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/appearance/HandsUpPoseAdjuster.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQFootstep.h"
#include "game/appearance/QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.h"
#include "net/RpcId.h"

namespace game::appearance {
// Runs the arm emotes on a host and its clients, where index 0 is the host and each further index
// a client. An owner's click changes its own copy at once and asks the server, which checks the
// call, stores the emote in a networked value and passes it on; each copy then turns its own arm
// bones in the IK pass. Tests compare those bones with a base pose times an offset, and read
// currentLocal, weight and the logs. Timing matters throughout: the buttons are connected some
// time after the spawn, and cooldown, fades and blending advance with the steps.
void PrintTo(EmoteId e, std::ostream* os) { *os << "EmoteId " << static_cast<int>(e); }
}  // namespace game::appearance

namespace appearance_test {
namespace {

using engine::anim::HumanBone;
using game::appearance::EmoteId;
using Emote = game::appearance::QM_EmoteIKPass_Hybrid_NetFix_OwnerUI;
// Degrees between the left upper arm and its base pose turned by the crossed-arms offset.
float crossError(Emote& e) {
    // The base pose is the one the component itself recorded, so the result is near 0 once the
    // blend has finished, whatever the animation was doing when the emote began.
    auto* bone = e.animator.get()->getBoneTransform(HumanBone::LeftUpperArm);
    return engine::quat::angle(bone->localRotation(), e.base_LU * engine::quat::euler(e.L_Upper_Cross));
}

TEST(Emotes, CallIdsAndBroadcastBytes) {
    // The ids are hashes of "Class.Method", so renaming either part changes the id and peers built
    // with different names no longer understand each other.
    EXPECT_EQ(net::fnv1a32("QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.SendEmoteServerRpc"), 3204016149u);
    EXPECT_EQ(net::fnv1a32("QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.BroadcastEmoteClientRpc"), 1510520146u);
    struct Case {
        std::uint8_t id;
        std::uint64_t sender;
        net::Bytes bytes;
    };
    // The emote takes one byte and the sender a length that depends on its value: one byte for 1,
    // two for 16, nine for 1 << 60.
    const Case cases[] = {{2, 1, {0x02, 0x11}},
                          {1, 16, {0x01, 0x02, 0x01}},
                          {0, 1ull << 60, {0x00, 0x09, 0, 0, 0, 0, 0, 0, 0, 0x10}}};
    for (auto c : cases) EXPECT_EQ(net::detail::encodeArgs(c.id, c.sender), c.bytes) << int(c.id);
}

TEST(Emotes, CrossFromTheOwnersButtonPosesItOnEveryPeerAndLateJoiners) {
    PlayerPeers peers{2};
    const auto id = peers.spawn(1);
    peers.spawn(2);
    // Gives the owners time to find and connect their buttons; pressing earlier could do nothing.
    peers.run(1.5f);
    EXPECT_EQ(peers.logged(1, "[QM_EmoteIKPass] Botões conectados ao owner."), 1);
    EXPECT_EQ(peers.logged(2, "[QM_EmoteIKPass] Botões conectados ao owner."), 1);
    EXPECT_EQ(peers.logged(0, "[QM_EmoteIKPass] Botões conectados ao owner."), 0);  // the host has no player
    peers.hudButton(1, "EmoteButtonCross")->press();
    peers.run(0.5f);
    for (std::size_t p = 0; p < 3; ++p) {
        Emote& e = *peers.get<Emote>(p, id);
        EXPECT_EQ(e.currentLocal, EmoteId::CrossArms) << p;
        // The blend closes in on the target, so the check allows one degree.
        EXPECT_LT(crossError(e), 1.0f) << p;
        EXPECT_EQ(peers.get<Emote>(p, id)->EmoteId.value(), 1) << p;
    }
    // Client 2's own character is untouched.
    EXPECT_EQ(peers.get<Emote>(2, peers.managers[0]->session().playerObject(2)->networkObjectId())->currentLocal,
              EmoteId::None);

    // This peer joins after the broadcast, so the emote has to reach it through the networked
    // value it receives at spawn.
    peers.addPeer(false);
    peers.run(0.5f);
    Emote& late = *peers.get<Emote>(3, id);
    EXPECT_EQ(late.currentLocal, EmoteId::CrossArms);
    EXPECT_LT(crossError(late), 1.0f);
}

TEST(Emotes, OwnerRequestsFollowTheLocksAndTheCooldown) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    peers.run(1.5f);
    Emote& e = *peers.get<Emote>(1, id);
    auto* up = peers.hudButton(1, "EmoteButtonUp");
    auto* cancel = peers.hudButton(1, "EmoteButtonCancel");
    // With no emote showing there is nothing to cancel, so the button is locked.
    EXPECT_FALSE(cancel->interactable);

    e.OnClickCross();
    // No step has run since the click: the owner shows the emote without waiting for the server.
    EXPECT_EQ(e.currentLocal, EmoteId::CrossArms);
    EXPECT_FALSE(up->interactable);
    EXPECT_TRUE(cancel->interactable);
    peers.run(0.3f);
    const glm::quat base = e.base_LU;
    // Recording the base again here would take the already crossed arm as base and add the offset
    // twice.
    e.OnClickCross();  // already showing: the base pose is kept
    EXPECT_EQ(e.base_LU, base);
    // Clears the cooldown, so the refusal that follows can come from the showing emote alone.
    e._nextInputTime = 0.0f;
    e.OnClickUp();  // the direct switch is refused
    EXPECT_EQ(e.currentLocal, EmoteId::CrossArms);
    e.OnClickCancel();
    peers.run(0.1f);
    e.OnClickUp();  // within the cooldown of the cancel
    EXPECT_EQ(e.currentLocal, EmoteId::None);
    // Now 0.3 s after the cancel: the click refused at 0.1 s goes through.
    peers.run(0.2f);
    e.OnClickUp();
    EXPECT_EQ(e.currentLocal, EmoteId::HandsUp);
    peers.run(0.5f);
    for (auto* s : {&e, peers.get<Emote>(0, id)}) EXPECT_EQ(s->currentLocal, EmoteId::HandsUp);
}

TEST(Emotes, EachPassTurnsOnFromItsOwnLastOutput) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    peers.run(1.5f);
    Emote& e = *peers.get<Emote>(1, id);
    auto* bone = e.animator.get()->getBoneTransform(HumanBone::LeftUpperArm);
    // Read before the click, as this is the pose the first pass blends from.
    const glm::quat animated = bone->localRotation();
    e.OnClickCross();
    const glm::quat target = e.base_LU * engine::quat::euler(e.L_Upper_Cross);
    const float start = engine::quat::angle(animated, target);
    // The tolerance below is one percent of this angle, so a small start angle would make the
    // check meaningless.
    ASSERT_GT(start, 20.0f);
    // t = weight x poseLerpSpeed x dt: 0.2 x 0.4, then 0.4 x 0.4 of the way from the last output.
    peers.step();
    // The first pass covers 0.2 x 0.4 = 8 percent of the way and leaves 92.
    EXPECT_NEAR(engine::quat::angle(bone->localRotation(), target), start * 0.92f, start * 0.01f);
    peers.step();
    // The second covers 16 percent of what is left: 0.92 x 0.84 = 0.77 of the start. A pass that
    // began from the animated pose again would leave 0.84.
    EXPECT_NEAR(engine::quat::angle(bone->localRotation(), target), start * 0.92f * 0.84f, start * 0.01f);
}

TEST(Emotes, WithoutAHumanoidAnimatorItLogsAndSwitchesOff) {
    PlayerPeers peers{0};
    engine::World& w = *peers.worlds[0];
    // One object has no Animator, the other an Animator without a humanoid rig; each logs its own
    // message once and disables itself.
    auto& bare = w.createObject("Bare").addComponent<Emote>();
    auto& rigless = w.createObject("Rigless");
    rigless.addComponent<engine::anim::Animator>();
    auto& noRig = rigless.addComponent<Emote>();
    peers.step();
    EXPECT_FALSE(bare.enabled());
    EXPECT_FALSE(noRig.enabled());
    EXPECT_EQ(peers.logged(0, "[QM_EmoteIKPass] Precisa de Animator."), 1);
    EXPECT_EQ(peers.logged(0, "[QM_EmoteIKPass] Animator precisa ser Humanoid."), 1);
}

TEST(Emotes, CancelReleasesAtOnceAndARestartBlendsFromTheFallingWeight) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    peers.run(1.5f);
    Emote& e = *peers.get<Emote>(1, id);
    auto* a = e.animator.get();
    auto* bone = a->getBoneTransform(HumanBone::LeftUpperArm);
    e.OnClickCross();
    peers.run(0.5f);
    EXPECT_FLOAT_EQ(e.weight, 1.0f);
    EXPECT_LT(crossError(e), 1.0f);
    const glm::quat posed = bone->localRotation();

    // Without a cooldown the cancel and the quick restart below are both accepted.
    e.inputCooldown = 0.0f;
    e.OnClickCancel();
    peers.step();
    EXPECT_GT(engine::quat::angle(bone->localRotation(), posed), 30.0f);  // the animation has the arm back
    // The weight still falls by 0.2 a step after the bones are released: 1.0 to 0.8 here, then 0.4
    // after two more steps.
    EXPECT_NEAR(e.weight, 0.8f, 1e-4f);
    peers.step(2);
    e.OnClickCross();
    // The restart goes on from 0.4 and not from 0, so the next step gives 0.6.
    EXPECT_NEAR(e.weight, 0.4f, 1e-4f);
    peers.step();
    EXPECT_NEAR(e.weight, 0.6f, 1e-4f);
}

TEST(Emotes, MutedLayersFadeOutAndBackAndBehavioursPause) {
    // The character brain writes the arm layers itself every frame; it is off here.
    PlayerPeers peers{1};
    const auto id = peers.spawn(1);
    peers.run(1.5f);
    Emote& owner = *peers.get<Emote>(1, id);
    // The host's copy is examined while the client owns and clicks, so the fade is driven by the
    // received emote.
    Emote& e = *peers.get<Emote>(0, id);
    for (auto* c : e.gameObject().getComponentsInChildren<game::character::KQCharacterBrain>()) c->setEnabled(false);
    auto* a = e.animator.get();
    const int arm = a->getLayerIndex("RightArm");
    ASSERT_GE(arm, 0);
    // A name the animator does not know must not stop the other layers from fading.
    e.animatorLayersToMute.push_back("NoSuchLayer");
    // The stored original and the live weight are both set to 0.8, so the fade back can be told
    // from one that goes to a full 1.
    e._originalLayerWeights[static_cast<std::size_t>(arm)] = 0.8f;
    a->setLayerWeight(arm, 0.8f);
    auto* footstep = e.gameObject().getComponent<game::character::KQFootstep>();
    ASSERT_NE(footstep, nullptr);
    e.behavioursToDisable.push_back(engine::Ref<engine::Component>(footstep));

    owner.OnClickCross();
    // Stops at the first step in which the emote arrives, so the steps counted below begin at a
    // known point of the fade.
    for (int i = 0; i < 10 && e.currentLocal == EmoteId::None; ++i) peers.step(1);
    ASSERT_EQ(e.currentLocal, EmoteId::CrossArms);
    peers.step(2);  // 0.06 s of fade at 12 a second
    EXPECT_GT(a->getLayerWeight(arm), 0.0f);
    // Each step takes 12 x 0.02 = 0.24: after three passes 0.8 is down to 0.08, and the fourth
    // stops at 0.
    peers.step(1);
    EXPECT_FLOAT_EQ(a->getLayerWeight(arm), 0.0f);
    EXPECT_FALSE(footstep->enabled());
    peers.run(0.3f);
    owner.OnClickCancel();
    peers.run(0.1f);
    // The way back takes 0.8 / 12 = 0.067 s, which fits in the 0.1 s together with the cancel's
    // trip to the host.
    EXPECT_FLOAT_EQ(a->getLayerWeight(arm), 0.8f);
    EXPECT_TRUE(footstep->enabled());
}

TEST(Emotes, ForgedAndOutOfRangeCallsAreRefusedAndLogged) {
    PlayerPeers peers{2};
    const auto id1 = peers.spawn(1);
    const auto id2 = peers.spawn(2);
    peers.run(1.0f);

    // False means refused on the caller's side. The 7 returns true because the sender lets it go
    // and the server is the one to check the range.
    EXPECT_FALSE(peers.get<Emote>(2, id1)->SendEmote(1));  // another player's component
    EXPECT_TRUE(peers.get<Emote>(1, id1)->SendEmote(7));   // no such emote
    EXPECT_FALSE(peers.get<Emote>(1, id1)->BroadcastEmote(1, 1));
    peers.step(5);
    EXPECT_EQ(peers.get<Emote>(0, id1)->currentLocal, EmoteId::None);
    EXPECT_EQ(peers.get<Emote>(0, id2)->currentLocal, EmoteId::None);
    EXPECT_EQ(peers.get<Emote>(2, id1)->currentLocal, EmoteId::None);
    EXPECT_GE(peers.logged(2, "only the owner"), 1);
    EXPECT_EQ(peers.logged(0, "[QM_EmoteIKPass] Emote 7 de client 1 recusado"), 1);
    EXPECT_EQ(peers.logged(1, "BroadcastEmoteClientRpc refused: only the server may call it"), 1);

    // Ten at once from the owner: two go through, the cancels after them are over the rate.
    for (int i = 0; i < 10; ++i) peers.get<Emote>(2, id2)->SendEmote(i < 2 ? 1 : 0);
    // Had one of the later cancels got through, the emote would be None. The refusals share a
    // single log line.
    peers.step(3);
    EXPECT_EQ(peers.get<Emote>(0, id2)->currentLocal, EmoteId::CrossArms);
    EXPECT_EQ(peers.get<Emote>(1, id2)->currentLocal, EmoteId::CrossArms);
    EXPECT_EQ(peers.logged(0, "SendEmoteServerRpc from client 2 refused: over its call rate"), 1);
}

TEST(Emotes, OnlyTheOwnerKeepsItsEmoteCanvas) {
    PlayerPeers peers{1};
    const auto id = peers.spawn(1, "GuardedPlayer");
    peers.step(5);
    // Peer 1 owns the player; on the host the same canvas is off and its button is locked, while
    // the other canvases stay on for both.
    for (std::size_t p = 0; p < 2; ++p) {
        auto& player = peers.get<Emote>(p, id)->gameObject();
        const bool owner = p == 1;
        auto canvas = [&](const char* name) {
            return player.transform().find(name)->gameObject().getComponent<engine::ui::Canvas>();
        };
        EXPECT_EQ(canvas("EmoteCanvas")->enabled(), owner) << p;
        EXPECT_EQ(player.transform().find("EmoteCanvas/Button")->gameObject().getComponent<engine::ui::Button>()->interactable,
                  owner)
            << p;
        EXPECT_TRUE(canvas("Bubble")->enabled()) << p;
        EXPECT_TRUE(canvas("WorldLabel")->enabled()) << p;
    }
}

TEST(Emotes, HandsUpAdjusterHoldsItsBonesEveryFrame) {
    character_test::CharacterWorld cw;
    auto* a = cw.ch->gameObject().getComponent<engine::anim::Animator>();
    auto& adj = cw.ch->gameObject().addComponent<game::appearance::HandsUpPoseAdjuster>();
    auto bone = [&](HumanBone b) { return engine::Ref<engine::GameObject>(&a->getBoneTransform(b)->gameObject()); };
    // Just these two bones are set, so the adjuster also has to cope with the references left
    // empty.
    adj.L_Upper_Arm = bone(HumanBone::LeftUpperArm);
    adj.R_Lower_Arm = bone(HumanBone::RightLowerArm);
    cw.world->step(PlayerPeers::kStep);
    // The second step shows that the angles are set and not added: the rotation still equals the
    // offset itself after two passes.
    cw.world->step(PlayerPeers::kStep);
    EXPECT_LT(engine::quat::angle(a->getBoneTransform(HumanBone::LeftUpperArm)->localRotation(),
                                  engine::quat::euler(-65, 12, 0)),
              0.01f);
    EXPECT_LT(engine::quat::angle(a->getBoneTransform(HumanBone::RightLowerArm)->localRotation(),
                                  engine::quat::euler(35, 0, 0)),
              0.01f);
}

}  // namespace
}  // namespace appearance_test
