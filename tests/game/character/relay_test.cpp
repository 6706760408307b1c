// The shot relays on a loopback host and two clients: who hears a shot, automatic fire and what
// ends it, and the server's per-player rate.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "engine/audio/Audio.h"
#include "game/character/AutoWeaponAVNet_NoInput.h"
#include "game/character/KQHealth.h"
#include "game/character/WeaponSoundSyncRelayAuto.h"

using character_test::NetPeers;
using game::character::AutoWeaponAVNet_NoInput;
using game::character::KQCharacterController;
using game::character::KQHealth;
using game::character::WeaponSoundSyncRelayAuto;

namespace {

// Item id given to SwitchToItem, so that client 1 holds the weapon whose components the tests look
// up.
constexpr std::int32_t kRifle = 1;

// Spawns one character for each of the three peers, 3 m apart, and equips client 1's. Spawning and
// switching are each followed by 0.3 s, because the accessors below dereference what they find and
// need the copies and the held weapon to be present on each peer.
struct Shooter {
    NetPeers peers{2};
    std::vector<net::NetworkObjectId> ids;
    Shooter() {
        for (net::ClientId owner = 0; owner < 3; ++owner)
            ids.push_back(peers.spawn(owner, {3.0f * float(owner), 0.02f, 0.0f})->networkObjectId());
        peers.run(0.3f);
        character(1).SwitchToItem(kRifle, true);
        peers.run(0.3f);
    }
    // Client 1's character as peer `p` sees it.
    KQCharacterController& character(std::size_t p) const { return *peers.copy(p, ids[1]); }
    // Looked up again at each call and found among the character's children, unlike the sound
    // relay, which sits on the character itself.
    AutoWeaponAVNet_NoInput& av(std::size_t p) const {
        return *character(p).getComponentInChildren<AutoWeaponAVNet_NoInput>(true);
    }
    WeaponSoundSyncRelayAuto& relay(std::size_t p) const { return *character(p).getComponent<WeaponSoundSyncRelayAuto>(); }
};

TEST(SoundRelay, TheOthersHearTheOwnersShotOnceTheOwnerAtOnce) {
    Shooter s;
    for (std::size_t p = 0; p < 3; ++p) {
        // Binding comes first, as the sources read below are those of the weapon held at that
        // moment.
        s.relay(p).EnsureBound();
        ASSERT_NE(s.relay(p).shootAudio.get(), nullptr);
        EXPECT_EQ(s.relay(p).shootAudio->gameObject().name(), "ShootAudio") << "the held rifle's source";
        EXPECT_EQ(s.relay(p).reloadAudio->gameObject().name(), "ReloadAudio");
        s.relay(p).shootAudio->setClip("engine_idle");
    }
    s.relay(1).PlayShootLocalAndSync();
    EXPECT_TRUE(s.relay(1).shootAudio->isPlaying());
    // No step has run since the shot, so nothing can have reached peer 2 yet. This separates the
    // owner's immediate sound from the relayed one.
    EXPECT_FALSE(s.relay(2).shootAudio->isPlaying());
    s.peers.step(3);
    for (std::size_t p : {0u, 2u}) EXPECT_TRUE(s.relay(p).shootAudio->isPlaying()) << "peer " << p;
}

TEST(AutoFireRelay, RepeatsOnTheOthersUntilStoppedSwitchedOrDead) {
    // A way to end automatic fire. The stop and the switch are made on the owner, the death on the
    // host, so the end has to spread from either side.
    struct Ender {
        const char* name;
        std::function<void(Shooter&)> end;
    };
    const Ender enders[] = {
        {"stop", [](Shooter& s) { AutoWeaponAVNet_NoInput::StopLocalOwnedAutoFire(*s.peers.worlds[1]); }},
        {"switch", [](Shooter& s) { s.character(1).SwitchToItem(-1, true); }},
        {"death", [](Shooter& s) { s.character(0).getComponent<KQHealth>()->SetHealthValue(0.0f); s.character(0).getComponent<KQHealth>()->CheckHealthState(); }},
    };
    for (const Ender& e : enders) {
        SCOPED_TRACE(e.name);
        Shooter s;
        for (std::size_t p = 0; p < 3; ++p) s.av(p).shootAudio->setClip("engine_idle");
        // Takes the owner's world instead of a weapon, and acts on the automatic weapon owned
        // there.
        AutoWeaponAVNet_NoInput::StartLocalOwnedAutoFire(*s.peers.worlds[1]);
        s.peers.run(1.0f);
        for (std::size_t p : {0u, 2u}) {
            // One second at 10 shots a second, with one shot of tolerance for where the window
            // begins and ends.
            EXPECT_NEAR(s.av(p).shotsPlayed, 10, 1) << "10 a second on peer " << p;
            EXPECT_TRUE(s.av(p).autoFiring());
        }
        e.end(s);
        s.peers.run(0.3f);
        // Includes the owner, which has to stop as well when the death is decided on the host.
        for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(s.av(p).autoFiring()) << "peer " << p;
    }
}

TEST(AutoFireRelay, TheServerRelaysAtMostItsRateFromOnePlayer) {
    Shooter s;
    // All 100 calls are made before any step, so they reach the server as a burst far above its
    // rate.
    for (int i = 0; i < 100; ++i) s.av(1).TriggerFire();
    s.peers.run(0.5f);
    EXPECT_LE(s.av(2).shotsPlayed, static_cast<int>(AutoWeaponAVNet_NoInput::Proxy::kRelaysPerSecond) + 1);
    // The lower bound shows that the limit trims the burst and does not silence the player
    // altogether.
    EXPECT_GE(s.av(2).shotsPlayed, 10);
}

}  // namespace
