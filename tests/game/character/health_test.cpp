// The networked health on a loopback host and two clients: death and respawn on every peer, the
// server's checks, and a rogue client's forged calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "NetFixture.h"
#include "game/character/KQHealth.h"
#include "game/character/KQSlowmotion.h"
#include "game/character/TestTrueDeath_Online.h"

using character_test::NetPeers;
using game::character::DamageCause;
using game::character::KQCharacterController;
using game::character::KQHealth;
using game::character::TestTrueDeath_Online;

namespace {

// A host and clients 1 and 2, each with its own player character; copies[peer][owner].
struct Match {
    // Two clients plus the host make peers 0 to 2, with the host at 0. One index serves as peer,
    // as client id and as position in ids.
    NetPeers peers{2};
    std::vector<net::NetworkObjectId> ids;
    std::vector<std::vector<int>> deaths;  // OnDeath raised, per peer and owner

    // Spawns on the host, then runs the peers so that the copies exist before health() looks them
    // up. The listeners go on all nine copies and capture this, so a Match has to stay where it
    // was built.
    Match() {
        for (net::ClientId owner = 0; owner < 3; ++owner)
            ids.push_back(peers.spawn(owner, {3.0f * float(owner), 0.02f, -5.0f})->networkObjectId());
        peers.run(0.5f);
        deaths.assign(3, std::vector<int>(3, 0));
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t o = 0; o < 3; ++o) {
                KQHealth* h = health(p, o);
                EXPECT_NE(h, nullptr);
                // Gives each copy a particle to spawn, so the log can show which hits produced
                // one.
                h->BloodHitParticle = "TestItem";
                h->OnDeath.addListener([this, p, o] { ++deaths[p][o]; });
            }
    }
    KQCharacterController* character(std::size_t peer, std::size_t owner) const {
        return peers.copy(peer, ids[owner]);
    }
    // Passes a missing character on as null instead of dereferencing it.
    KQHealth* health(std::size_t peer, std::size_t owner) const {
        KQCharacterController* c = character(peer, owner);
        return c ? c->getComponent<KQHealth>() : nullptr;
    }
    // Counts lines, not occurrences: each line adds 0 or 1, however often the text appears in it.
    int logCount(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : peers.worlds[peer]->log().lines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    // Every peer's copy of `owner`: health, flag and character core agree.
    void expectEverywhere(std::size_t owner, float health, bool dead, const char* when) {
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_FLOAT_EQ(this->health(p, owner)->Health(), health) << when << ", peer " << p;
            EXPECT_EQ(this->health(p, owner)->IsDead(), dead) << when << ", peer " << p;
        }
    }
};

// One way of delivering the same 100 damage. In the cases' health(p, o) calls, p is the peer that
// makes the call and o the character hit, so health(2, 1) is client 2 acting on client 1's
// character.
struct LethalRoad {
    const char* name;
    std::function<void(Match&)> hit;  // a hit of 100 on client 1's character
    bool kills;
};

void PrintTo(const LethalRoad& r, std::ostream* os) { *os << r.name; }

class LethalHit : public ::testing::TestWithParam<LethalRoad> {};

TEST_P(LethalHit, DiesOnEveryPeerAndComesBackWithFullHealth) {
    Match m;
    GetParam().hit(m);
    m.peers.run(0.2f);
    // A refused hit ends here: health is unchanged on all peers and the host has logged the
    // sender. The death and respawn timeline below applies to the lethal cases only.
    if (!GetParam().kills) {
        m.expectEverywhere(1, 100.0f, false, "refused");
        EXPECT_TRUE(m.peers.logged(0, "[KQHealth] Refused damage from client 2: "));
        return;
    }
    m.expectEverywhere(1, 0.0f, true, "after the hit");
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(m.deaths[p][1], 1) << "OnDeath once on peer " << p;
        EXPECT_TRUE(m.character(p, 1)->IsDead);
        EXPECT_TRUE(m.peers.logged(p, "[GameManager_Tevro] Player died: "));
    }
    m.expectEverywhere(0, 100.0f, false, "the others untouched");
    m.expectEverywhere(2, 100.0f, false, "the others untouched");
    // Times since the hit: 0.2 + 4.6 = 4.8 s, still dead; 0.4 more makes 5.2 s, just past the 5 s
    // respawn; 1.2 more makes 6.4 s, when the character's own IsDead is read as well.
    m.peers.run(4.6f);
    m.expectEverywhere(1, 0.0f, true, "before 5 s");
    m.peers.run(0.4f);
    m.expectEverywhere(1, 100.0f, false, "5 s after the death");
    m.peers.run(1.2f);  // the game manager's sequence
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_FALSE(m.character(p, 1)->IsDead) << "revived on peer " << p;
        EXPECT_TRUE(m.peers.logged(p, "[KQHealth] Player 1 respawned"));
        EXPECT_TRUE(m.peers.logged(p, "[GameManager_Tevro] Starting respawn sequence for: "));
    }
    // The host starts the respawn exactly once, although the death was raised on three peers.
    EXPECT_EQ(m.logCount(0, "[KQHealth] Respawning player 1"), 1);
}

// The cases differ in who asks. The first applies damage directly on the host's copy and names
// client 2 as shooter; the other three go through DoDamage, from the host, from the character's
// owner and from a client that does not own it. Only the last is refused.
INSTANTIATE_TEST_SUITE_P(
    Roads, LethalHit,
    ::testing::Values(
        LethalRoad{"ServersOwnBullet",
                   [](Match& m) { m.health(0, 1)->applyDamage(100.0f, {1, 1, 1}, 2, DamageCause::NetworkBullet); },
                   true},
        LethalRoad{"RequestMadeOnTheHost", [](Match& m) { m.health(0, 1)->DoDamage(100.0f, {}); }, true},
        LethalRoad{"OwnersRequestAgainstItself", [](Match& m) { m.health(1, 1)->DoDamage(100.0f, {}); }, true},
        LethalRoad{"UnarmedClientAgainstAnother", [](Match& m) { m.health(2, 1)->DoDamage(100.0f, {}); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Health, TheDeadIgnoreDamageAndOnlyAHitPointSpawnsTheParticle) {
    Match m;
    KQHealth* onHost = m.health(0, 1);
    // The empty vector is a zero hit point: the 30 damage stands, but no peer spawns the particle.
    onHost->DoDamage(30.0f, {});
    m.peers.run(0.2f);
    m.expectEverywhere(1, 70.0f, false, "zero hit point");
    for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(m.peers.logged(p, "Spawned blood hit particle effect"));
    // 30 + 70 takes the health to exactly 0, so the hits that follow meet a dead character.
    onHost->DoDamage(70.0f, {0.0f, 1.0f, 0.0f});
    m.peers.run(0.2f);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(m.logCount(p, "Spawned blood hit particle effect"), 1);
    onHost->DoDamage(10.0f, {0.0f, 1.0f, 0.0f});
    // A negative amount on the direct path must not work as a heal. This hit and the request
    // before it account for the two "already dead" lines expected below.
    onHost->applyDamage(-50.0f, {0.0f, 1.0f, 0.0f}, 0, DamageCause::Hit);
    m.peers.run(0.2f);
    m.expectEverywhere(1, 0.0f, true, "damage to the dead");
    EXPECT_EQ(m.logCount(0, "Player already dead, ignoring damage"), 2);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(m.logCount(p, "Spawned blood hit particle effect"), 1);
}

TEST(Health, ADirectZeroKillsAtTheNextCheckWithinHalfASecond) {
    Match m;
    // Writes the value without the death handling, so health is 0 while IsDead stays false until
    // the periodic check runs.
    m.health(0, 2)->SetHealthValue(0.0f);
    EXPECT_FALSE(m.health(0, 2)->IsDead()) << "a direct write runs no check";
    // Slightly more than the half-second interval, so that one check falls inside it whatever its
    // phase, with a little time to reach the clients.
    m.peers.run(0.52f);
    m.expectEverywhere(2, 0.0f, true, "within 0.5 s");
}

TEST(Health, ARevivalCancelsItsDeathsRespawnTimer) {
    Match m;
    KQHealth* onHost = m.health(0, 1);
    onHost->DoDamage(100.0f, {});
    m.peers.run(1.0f);
    onHost->SetHealth(100.0f);  // revived by the server
    m.peers.run(1.0f);
    m.expectEverywhere(1, 100.0f, false, "revived");
    EXPECT_FALSE(onHost->respawnPending());
    onHost->DoDamage(100.0f, {});  // the second death, 2 s after the first
    // Counted from the first death: revived at 1 s, dead again at 2 s, and now at 5.5 s. A timer
    // left over from the first death would have fired at 5 s and revived the character here. The
    // next run ends at 7.1 s, past the second death's own mark at 7 s.
    m.peers.run(3.5f);
    m.expectEverywhere(1, 0.0f, true, "5.5 s after the first death: still dead");
    m.peers.run(1.6f);
    m.expectEverywhere(1, 100.0f, false, "5 s after the second death");
    // Two deaths but one respawn: the first was cancelled by the revival.
    EXPECT_EQ(m.logCount(0, "[KQHealth] Respawning player 1"), 1);
}

TEST(Health, TheServersOwnAddAndKillStand) {
    Match m;
    KQHealth* onHost = m.health(0, 1);
    onHost->DoDamage(50.0f, {});
    // 100 - 50 + 20 = 70. The call is made on the host's copy, and the run after it lets the
    // clients catch up before all three are compared.
    onHost->AddHealth(20.0f);
    m.peers.run(0.2f);
    m.expectEverywhere(1, 70.0f, false, "added on the server");
    onHost->RequestKill();
    m.peers.run(0.2f);
    m.expectEverywhere(1, 0.0f, true, "killed by the server");
    EXPECT_EQ(onHost->killRequests, 1);
}

// Raw server calls from a client, past the sender-side ownership check.
void sendRaw(KQHealth& from, net::RpcId id, const net::Bytes& args) {
    net::RpcEntry entry;
    entry.id = id;
    entry.kind = net::RpcKind::Server;
    // Changes only this local entry. The call still leaves under the sending client's identity, so
    // the server's own checks decide what becomes of it.
    entry.desc.requireOwnership = false;
    entry.name = "forged";
    from.sendServerRpc(entry, args);
}

// Copies the float's bytes as they are, so NaN, the infinities and negative zero reach the server
// unaltered.
net::Bytes f32(float v) {
    net::Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST(Health, ARoguesForgedCallsChangeNothing) {
    Match m;
    // Its own character: a valid hit on itself stands, its heals and revivals do not.
    KQHealth* own = m.health(2, 2);
    own->DoDamage(30.0f, {});
    m.peers.run(0.2f);
    m.expectEverywhere(2, 70.0f, false, "the rogue's own hit");
    own->SetHealth(100.0f);
    own->AddHealth(30.0f);
    own->SetDeathState(true);
    own->ManualRespawn();
    m.peers.run(0.3f);
    // 70 shows that neither SetHealth(100) nor AddHealth(30) got through, and the false flag that
    // SetDeathState(true) did not either.
    m.expectEverywhere(2, 70.0f, false, "its heals and death-state refused");
    EXPECT_TRUE(m.peers.logged(0, "[KQHealth] Refused SetHealthServerRpc from client 2"));
    // Four calls were refused within 0.3 s but one line was written. It names SetHealthServerRpc
    // because that call came first.
    EXPECT_EQ(m.logCount(0, "[KQHealth] Refused"), 1) << "one refusal line a second";

    // The id is drawn independently of the payload, so arguments shaped for one call also arrive
    // at others.
    constexpr net::RpcId kIds[] = {4039980031u, 4087767351u, 2863980102u, 3951894826u,
                                   2895271988u, 2987630258u, 1877530703u, 3689790135u};
    // Values that slip past simple range checks: every ordered comparison with NaN is false, and
    // -0.0 compares equal to 0. The plain 100 is an ordinary lethal amount.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -50.0f, 0.0f, 1e30f, 100.0f, -0.0f};
    // A fixed seed gives the same sequence of calls on each run, so a failure can be repeated.
    std::mt19937 rng(2112);
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };
    for (int i = 0; i < 400; ++i) {
        const std::size_t target = rng() % 2;  // the host's character or client 1's
        net::Bytes args;
        // The shapes are 17 bytes (four floats and one byte), one float, one byte, or 0 to 19
        // random bytes.
        switch (rng() % 4) {
            case 0:  // damage shaped: amount, point, shooter (maybe a false one)
                args = f32(pick(values));
                for (int k = 0; k < 3; ++k) {
                    net::Bytes c = f32(pick(values));
                    args.insert(args.end(), c.begin(), c.end());
                }
                args.push_back(static_cast<std::uint8_t>(rng() % 3));
                break;
            case 1: args = f32(pick(values)); break;
            case 2: args = {static_cast<std::uint8_t>(rng() % 2)}; break;
            default:
                args.resize(rng() % 20);
                for (auto& b : args) b = static_cast<std::uint8_t>(rng());
        }
        // Cuts about a quarter of the payloads to a strictly shorter length, for example 17 bytes
        // to between 0 and 16. The empty check keeps the modulo from dividing by zero.
        if (rng() % 4 == 0 && !args.empty()) args.resize(rng() % args.size());  // truncated
        sendRaw(*m.health(2, target), pick(kIds), args);
        // Spreads the 400 calls over 20 steps instead of sending them in one burst; the run after
        // the loop gives the last ones time to arrive.
        if (i % 20 == 0) m.peers.step(1);
    }
    m.peers.run(1.0f);
    m.expectEverywhere(0, 100.0f, false, "the host's character");
    m.expectEverywhere(1, 100.0f, false, "client 1's character");
    for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(m.peers.logged(p, "Spawned blood hit particle effect"));
    EXPECT_LE(m.logCount(0, "[KQHealth] Refused"), 8) << "refusals are logged at most once a second per character";
    // Guards against an empty pass: at least one damage call must have been decoded and refused,
    // not merely dropped as malformed.
    EXPECT_GE(m.logCount(0, "[KQHealth] Refused damage from client 2: "), 1);
    EXPECT_TRUE(m.peers.logged(0, "malformed arguments of KQHealth.")) << "the malformed ones reached the server";
}

TEST(SelfKill, EachCallerKillsOnlyItsOwnCharacter) {
    Match m;
    TestTrueDeath_Online* onClient2 = TestTrueDeath_Online::Instance(*m.peers.worlds[2]);
    ASSERT_NE(onClient2, nullptr);
    onClient2->KillNow();
    m.peers.run(0.1f);
    EXPECT_TRUE(m.peers.logged(0, "[TestTrueDeath_Online] [SV] Matando 2 usando KQTPS.KQHealth no objeto "));
    // The server's health is already 0, but the death itself waits for the periodic check, which
    // is why the flag is compared only after another 0.5 s.
    EXPECT_FLOAT_EQ(m.health(0, 2)->Health(), 0.0f) << "the server shows 0 at once";
    m.peers.run(0.5f);
    m.expectEverywhere(2, 0.0f, true, "within one check");
    m.expectEverywhere(0, 100.0f, false, "the host's character");
    m.expectEverywhere(1, 100.0f, false, "client 1's character");

    m.peers.worlds[0]->input().pressKey(engine::Key::F7);  // on the host: its own character
    m.peers.step(1);
    // Released after one step, so the key counts as a single press.
    m.peers.worlds[0]->input().releaseKey(engine::Key::F7);
    m.peers.run(0.6f);
    m.expectEverywhere(0, 0.0f, true, "F7 on the host");
    m.expectEverywhere(1, 100.0f, false, "client 1's character");
}

}  // namespace

namespace {

TEST(SlowMotionOnline, LeavesTheSharedTimeScaleAloneWithRemotePeers) {
    NetPeers peers(1);
    for (std::size_t p = 0; p < 2; ++p) peers.worlds[p]->createObject("Slow").addComponent<game::character::KQSlowmotion>();
    peers.step(2);
    for (std::size_t p = 0; p < 2; ++p) {
        // Called on the host and on its client in turn. The same component in a world without
        // peers would drop the scale to 0.1; here both must stay at 1.
        game::character::KQSlowmotion::DoSlowMotion(*peers.worlds[p], 0.1f, 2.0f);
        EXPECT_FLOAT_EQ(peers.worlds[p]->time().timeScale, 1.0f) << "peer " << p;
    }
}

}  // namespace
