// The armed flag on a loopback host and two clients: the owner's poll and switch reports, and the
// copies that follow.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "game/character/WeaponStateBroadcaster.h"
#include "game/character/WeaponStateNet.h"

using character_test::NetPeers;
using game::character::KQCharacterController;
using game::character::WeaponStateBroadcaster;
using game::character::WeaponStateNet;

namespace {

constexpr std::int32_t kTestItem = 0, kRifle = 1;

struct Players {
    NetPeers peers{2};
    std::vector<net::NetworkObjectId> ids;
    Players() {
        for (net::ClientId owner = 0; owner < 3; ++owner)
            ids.push_back(peers.spawn(owner, {3.0f * float(owner), 0.02f, 0.0f})->networkObjectId());
        peers.run(0.5f);
    }
    KQCharacterController& character(std::size_t peer, std::size_t owner) const {
        return *peers.copy(peer, ids[owner]);
    }
    bool armed(std::size_t peer, std::size_t owner) const {
        return character(peer, owner).getComponent<WeaponStateNet>()->IsArmed();
    }
};

TEST(ArmedState, FollowsTheEquippedWeaponOnEveryPeer) {
    Players p;
    struct Step {
        const char* name;
        std::int32_t item;
        bool armed;
    };
    for (const Step& s : {Step{"rifle", kRifle, true}, Step{"holstered", -1, false},
                          Step{"an item that is no weapon", kTestItem, false}, Step{"rifle again", kRifle, true}}) {
        SCOPED_TRACE(s.name);
        p.character(1, 1).SwitchToItem(s.item, true);
        p.peers.step(1);
        EXPECT_EQ(p.armed(1, 1), s.armed) << "the owner's report is at once";
        p.peers.run(0.3f);
        for (std::size_t peer = 0; peer < 3; ++peer) EXPECT_EQ(p.armed(peer, 1), s.armed) << "peer " << peer;
        EXPECT_FALSE(p.armed(1, 2)) << "another player's flag stays";
    }
}

TEST(ArmedState, AReportOfAnotherCharacterIsOverwrittenByTheOwnersPoll) {
    Players p;
    engine::World& w = *p.peers.worlds[1];
    // Client 2's copy on client 1 reports a weapon: client 1's own flag is not touched.
    WeaponStateBroadcaster::NotifyEquipped(w, &p.character(1, 2).gameObject(), true);
    EXPECT_FALSE(p.armed(1, 1));
    // A forged flag of its own comes back to what it holds within one poll.
    p.character(1, 1).getComponent<WeaponStateNet>()->SetHasWeapon(true);
    p.peers.run(0.12f);
    EXPECT_FALSE(p.armed(1, 1));
    // Copies cannot write it.
    p.character(0, 1).getComponent<WeaponStateNet>()->SetHasWeapon(true);
    p.peers.run(0.2f);
    EXPECT_FALSE(p.armed(2, 1));
}

}  // namespace
