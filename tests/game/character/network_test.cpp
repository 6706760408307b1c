/*
 * Runs a host and two clients in one process and checks what the owner's character looks like on
 * the other peers. Input and state changes are made on the owner's copy, peers.run lets the
 * traffic flow, and the copies on the host and the second client are then compared with the owner.
 * Other tests write out-of-range values, exceed the call rate, join late, count bytes and follow a
 * death through to revival. Peer 0 is the host and peers 1 and 2 are the clients, so indices into
 * worlds and calls to copy follow that order.
 */
#include <cmath>
#include <deque>

#include "NetFixture.h"
#include "game/character/KQHoldableItem.h"
#include "game/character/KQInventory.h"
#include "game/menu/AdvancedNetworkTransform.h"

namespace {

using character_test::kStep;
using character_test::NetPeers;
using game::character::KQCharacterController;
using engine::Key;

// A host and two clients; client 1 owns the character.
struct Walk : ::testing::Test {
    NetPeers peers{2};
    KQCharacterController* owner = nullptr;
    KQCharacterController* onHost = nullptr;
    KQCharacterController* onOther = nullptr;

    // Spawning returns the host's copy. The clients' copies exist only once the spawn has reached
    // them, hence the half second before they are looked up by network object id.
    void SetUp() override {
        auto* spawned = peers.spawn(1);
        ASSERT_NE(spawned, nullptr);
        peers.run(0.5f);
        owner = peers.copy(1, spawned->networkObjectId());
        onHost = spawned;
        onOther = peers.copy(2, spawned->networkObjectId());
        ASSERT_TRUE(owner && onOther);
        ASSERT_TRUE(owner->isOwner());
    }
    // Keys must be pressed in this world, since the character is steered by its owner's input.
    engine::World& ownerWorld() { return *peers.worlds[1]; }
};

TEST_F(Walk, CopiesFollowTheOwnersMovementWithinAFewTicks) {
    EXPECT_FALSE(owner->rb->isKinematic());
    EXPECT_TRUE(onHost->rb->isKinematic()) << "copies are moved by the transform sync";
    EXPECT_TRUE(onOther->rb->isKinematic());
    struct Sample {
        float t;
        glm::vec3 p;
        bool moving;
        float factor;
    };
    std::deque<Sample> history;
    float t = 0.0f;
    ownerWorld().input().pressKey(Key::W);
    ownerWorld().input().pressKey(Key::LeftShift);
    // Comes to about 0.217 s. At a walking speed of 1.5 m/s the owner covers some 0.33 m in that
    // time, so comparing a copy with the owner's present position would break the 0.05 m limit
    // even with working synchronisation.
    const float window = 0.1f + 2.0f / 30.0f + 0.05f;  // 0.1 s, two network ticks, interpolation
    float worst = 0.0f;
    peers.run(3.0f, [&] {
        t += kStep;
        history.push_back({t, owner->transform().position(), owner->IsMoving, owner->VelocityMultiplier});
        while (history.size() > 1 && history.front().t < t - window - 0.1f) history.pop_front();
        // The first second is left out of the comparison, so spinning up from rest is not judged.
        if (t < 1.0f) return;
        for (KQCharacterController* c : {onHost, onOther}) {
            // Distance to the nearest position the owner held within the window; a copy may lag
            // but must be on the owner's path.
            float best = 1e9f;
            bool stateSeen = false;
            for (const Sample& s : history) {
                if (s.t < t - window) continue;
                best = std::min(best, glm::distance(s.p, c->transform().position()));
                // Both values have to match the same sample. A moving flag from one moment and a
                // factor from another do not count.
                stateSeen = stateSeen || (s.moving == c->IsMoving && std::abs(s.factor - c->VelocityMultiplier) < 0.02f);
            }
            // Keeps the largest miss over both copies and all compared steps, so one bad moment is
            // enough to fail the limit below.
            worst = std::max(worst, best);
            EXPECT_TRUE(stateSeen) << "at " << t;
        }
    });
    EXPECT_LT(worst, 0.05f);
    EXPECT_TRUE(onOther->IsMoving);
    EXPECT_NEAR(onOther->anim->getFloat("Speed"), owner->VelocityMultiplier, 0.02f);
    // Shows that the owner really walked; two motionless copies would pass the distance check as
    // well.
    EXPECT_GT(owner->transform().position().z, 3.0f);
}

TEST_F(Walk, LookPointChangesBelowTheThresholdAreNotSentAndZeroIsNeverCopied) {
    owner->LookAtPosition = {2.0f, 1.5f, 10.0f};
    peers.run(0.3f);
    EXPECT_EQ(onOther->LookAtPosition, glm::vec3(2.0f, 1.5f, 10.0f));
    // A change of 0.005 stays below the send threshold, so the replicated value keeps the earlier
    // point.
    owner->LookAtPosition = {2.005f, 1.5f, 10.0f};
    peers.run(0.3f);
    EXPECT_EQ(onOther->netLookPosition.value(), glm::vec3(2.0f, 1.5f, 10.0f));
    // Writes the network value directly. The zero does arrive at the copy, as the next check
    // shows, but the copy's LookAtPosition keeps its last real point.
    ASSERT_TRUE(owner->netLookPosition.set(glm::vec3(0.0f)));
    peers.run(0.1f);
    EXPECT_EQ(onOther->netLookPosition.value(), glm::vec3(0.0f));
    EXPECT_EQ(onOther->LookAtPosition, glm::vec3(2.0f, 1.5f, 10.0f)) << "a zero look point is never copied";
}

TEST_F(Walk, TheValuesCostNothingIdleAndLittleWhileWalking) {
    // Only the controller's values: the transform and animator synchronisers are paused, and
    // the session's own traffic (measured with the controller paused too) is taken off.
    owner->getComponent<game::AdvancedNetworkTransform>()->setEnabled(false);
    auto* animatorSync = owner->getComponent<net::OwnerNetworkAnimator>();
    animatorSync->setEnabled(false);
    // Average payload rate of peer 1 in bytes per second. It advances the simulation by the given
    // time, so the order of the calls matters: each measures the state set up just before it.
    const auto bytesOver = [&](float seconds) {
        const std::uint64_t before = peers.payloadBytes(1);
        peers.run(seconds);
        return static_cast<float>(peers.payloadBytes(1) - before) / seconds;
    };
    owner->setEnabled(false);
    peers.run(0.5f);
    // The baseline, taken with the controller paused as well. Later figures subtract it, so it has
    // to be measured before the controller is switched on again.
    const float session = bytesOver(2.0f);
    owner->setEnabled(true);
    peers.run(0.2f);  // the first tick after the pause
    const int writes = owner->groupWrites;
    // Exact equality works because both windows last 2 s: a controller at rest may not add a
    // single byte. The write counter below confirms that no group was written at all.
    EXPECT_EQ(bytesOver(2.0f), session) << "idle";
    EXPECT_EQ(owner->groupWrites, writes);
    ownerWorld().input().pressKey(Key::W);
    ownerWorld().input().pressKey(Key::LeftShift);
    peers.run(0.5f);
    const float walking = bytesOver(2.0f) - session;
    EXPECT_LE(walking, 650.0f);
    EXPECT_GT(walking, 0.0f);
    // The controller keeps running, so the increase over the previous figure is what the animator
    // synchroniser adds on top.
    animatorSync->setEnabled(true);
    peers.run(0.5f);
    const float withAnimator = bytesOver(2.0f) - session;
    RecordProperty("controllerBytesPerSecond", std::to_string(walking));
    RecordProperty("animatorOverlapBytesPerSecond", std::to_string(withAnimator - walking));
    std::printf("walking: controller %.0f B/s, with the animator synchroniser %.0f B/s\n", walking, withAnimator);
}

TEST_F(Walk, StanceAndFireModeBlendReachTheCopies) {
    ownerWorld().input().pressKey(Key::C);
    // The key stays down for two steps before its release, so the press is there when input is
    // read.
    peers.step(2);
    ownerWorld().input().releaseKey(Key::C);
    peers.run(0.3f);
    EXPECT_TRUE(owner->IsCrouched);
    EXPECT_TRUE(onOther->IsCrouched);
    owner->SwitchToItem(0, true);
    ownerWorld().input().pressKey(Key::Mouse1);
    ownerWorld().input().pressKey(Key::D);
    peers.run(1.5f);
    ASSERT_TRUE(owner->FiringMode);
    EXPECT_TRUE(onOther->FiringMode);
    // Guards the comparisons below: if the strafe value were zero, a copy that received nothing
    // would match too.
    EXPECT_GT(std::abs(owner->currentHorizontalAnimValue), 0.1f) << "strafing in fire mode";
    // Compared with the value the owner put on the network, not its local blend value, so the
    // tolerance can be tight. The weights further down are compared with the owner's local ones
    // and get 0.05.
    EXPECT_NEAR(onOther->anim->getFloat("Horizontal"), owner->netHorizontalInput.value(), 1e-4f);
    EXPECT_NEAR(onOther->anim->getFloat("Vertical"), owner->netVerticalInput.value(), 1e-4f);
    EXPECT_NEAR(onOther->RightHandWeightIK, owner->RightHandWeightIK, 0.05f);
    EXPECT_NEAR(onOther->LookWeightIK, owner->LookWeightIK, 0.05f);
}

TEST_F(Walk, LateJoinersHoldTheSameItems) {
    owner->SwitchToItem(0, true);
    peers.run(0.5f);
    EXPECT_EQ(onOther->Inventory->CurrentItemIDRightHand, 0);
    // Joins after the switch, so the item must come from state handed to a new peer and not from
    // the switch call, which was made before it existed. It becomes peer 3, after the host and two
    // clients.
    engine::World& late = peers.addPeer(false);
    peers.run(1.0f);
    KQCharacterController* lateCopy = peers.copy(3, owner->networkObjectId());
    ASSERT_NE(lateCopy, nullptr);
    EXPECT_EQ(lateCopy->CurrentItemIDRightHand, 0);
    ASSERT_NE(lateCopy->Inventory->rightItem(), nullptr);
    EXPECT_TRUE(lateCopy->Inventory->rightItem()->gameObject().activeSelf());
    (void)late;
}

TEST_F(Walk, RelativeSwitchesLeaveEveryCopyOnTheOwnersItem) {
    owner->SwitchToNextItem(true);
    peers.run(0.3f);
    EXPECT_EQ(owner->CurrentItemIDRightHand, 0);
    EXPECT_EQ(onOther->Inventory->CurrentItemIDRightHand, 0);
    // A copy that drifted (here forced to empty hands) comes back to the owner's item.
    onOther->Inventory->SwitchToItem(-1, true);
    // If the copy applied these steps to its own item, it would go from empty to 0 and back to
    // empty while the owner ends on 0. Matching therefore needs the owner's resulting item, not
    // just the step.
    owner->SwitchToNextItem(true);  // 0 -> empty hands
    owner->SwitchToNextItem(true);  // empty -> 0
    peers.run(0.3f);
    EXPECT_EQ(onOther->Inventory->CurrentItemIDRightHand, owner->CurrentItemIDRightHand);
}

TEST_F(Walk, ForgedValuesAndCallsAreRefused) {
    peers.run(0.3f);
    // Non-owners cannot write.
    EXPECT_FALSE(onOther->netLeftHandWeight.set(0.5f));
    EXPECT_FALSE(onHost->netLeftHandWeight.set(0.5f));
    // write runs with the owner's right to set the value, so only the server's range check can
    // stop it. unchanged then tests that a copy does not hold the bad value, without requiring a
    // particular old one.
    struct Forged {
        const char* what;
        std::function<void()> write;
        std::function<bool(const KQCharacterController&)> unchanged;
    };
    const std::vector<Forged> cases{
        {"weight 2", [&] { owner->netLeftHandWeight.set(2.0f); },
         [](const KQCharacterController& c) { return c.netLeftHandWeight.value() <= 1.0f; }},
        {"NaN factor", [&] { owner->netVelocityMultiplier.set(std::nanf("")); },
         [](const KQCharacterController& c) { return std::isfinite(c.netVelocityMultiplier.value()); }},
        {"huge factor", [&] { owner->netVelocityMultiplier.set(1e6f); },
         [](const KQCharacterController& c) { return c.netVelocityMultiplier.value() < 16.0f; }},
        {"id 1e6", [&] { owner->netCurrentItemIDRightHand.set(1000000); },
         [](const KQCharacterController& c) { return c.netCurrentItemIDRightHand.value() != 1000000; }},
        {"left id 1e6", [&] { owner->netCurrentItemIDLeftHand.set(1000000); },
         [](const KQCharacterController& c) { return c.netCurrentItemIDLeftHand.value() != 1000000; }},
        {"look weight 3", [&] { owner->netLookWeight.set(3.0f); },
         [](const KQCharacterController& c) { return c.netLookWeight.value() <= 1.0f; }},
        {"far look point", [&] { owner->netLookPosition.set(glm::vec3(5000.0f, 0.0f, 0.0f)); },
         [](const KQCharacterController& c) { return c.netLookPosition.value().x < 1000.0f; }},
    };
    for (const Forged& f : cases) {
        SCOPED_TRACE(f.what);
        f.write();
        peers.run(0.2f);
        // The host is checked first: if the value stops there, the other client cannot get it.
        EXPECT_TRUE(f.unchanged(*onHost)) << "the server refuses before relaying";
        EXPECT_TRUE(f.unchanged(*onOther));
    }
    // Switch calls: a bad id is not relayed; more than ten a second are dropped.
    auto* inv = onOther->Inventory.get();
    // Sets the inventory and the controller's id to empty hands together, so the alternating calls
    // below start from a known item.
    owner->Inventory->SwitchToItem(-1, true);
    owner->CurrentItemIDRightHand = -1;
    for (int i = 0; i < 10; ++i) owner->SwitchToItem(i % 2 == 0 ? 0 : -1, true);
    peers.step(3);
    EXPECT_FALSE(peers.logged(0, "over its call rate")) << "ten a second are allowed";
    // Lets a full second pass, so the ten calls above no longer count against the limit.
    peers.run(1.0f);
    // Indices run from 0 to 10, so the last call asks for item 0. Should that be the dropped one,
    // the copy can end on the owner's item only through the replicated id.
    for (int i = 0; i < 11; ++i) owner->SwitchToItem(i % 2 == 0 ? 0 : -1, true);
    peers.step(3);
    EXPECT_TRUE(peers.logged(0, "over its call rate"));
    peers.run(0.3f);
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->CurrentItemIDRightHand, owner->CurrentItemIDRightHand) << "copies end on the owner's item";
}

TEST(Contacts, OnlyTheOwnerJudgesAKillAndEveryPeerDiesByTheReplicatedHealth) {
    NetPeers peers(2);
    auto* onHost = peers.spawn(1, {-40.0f, 0.02f, 0.0f});
    peers.run(0.5f);
    auto* owner = peers.copy(1, onHost->networkObjectId());
    auto* other = peers.copy(2, onHost->networkObjectId());
    ASSERT_TRUE(owner && other);
    // Remembered before the death, because dying moves the character to layer 2 and revival has to
    // bring this one back.
    const int aliveLayer = owner->gameObject().layer();
    peers.worlds[1]->input().pressKey(Key::W);  // into the "DeadZone"
    peers.run(2.0f);
    auto* health = onHost->getComponent<game::character::KQHealth>();
    // All three peers simulate the contact; if each judged it, the host would count more than one
    // request.
    EXPECT_EQ(health->killRequests, 1) << "one request, from the owner";
    for (KQCharacterController* c : {onHost, owner, other}) {
        EXPECT_TRUE(c->IsDead);
        EXPECT_EQ(c->getComponent<game::character::KQHealth>()->Health(), 0.0f);
        EXPECT_EQ(c->gameObject().layer(), 2);
    }
    peers.worlds[1]->input().releaseKey(Key::W);
    // Each peer has its own zone object, so it is removed in all worlds. Left in place, it would
    // be touched again on revival.
    for (auto& w : peers.worlds) w->destroy(*w->find("DeadZone"));  // revived where it fell
    peers.run(5.0f);  // the server's respawn
    for (KQCharacterController* c : {onHost, owner, other}) {
        EXPECT_FALSE(c->IsDead);
        EXPECT_EQ(c->gameObject().layer(), aliveLayer) << "revival restores the layer";
    }
    EXPECT_FALSE(owner->rb->isKinematic());
    EXPECT_TRUE(other->rb->isKinematic()) << "a copy stays kinematic through revival";
}

}  // namespace
