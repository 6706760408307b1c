// Shots on a loopback host and two clients: the kit's bullets (seen only by the shooter, damage
// through the body parts) and the server's checks of the requests they make.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "engine/anim/HumanoidRig.h"
#include "game/character/Bullet.h"
#include "game/character/BulletNetworked.h"
#include "game/character/NetworkWeapon.h"
#include "game/character/DamageableBodyPart.h"
#include "game/character/KQHealth.h"
#include "game/character/Weapon.h"
#include "game/menu/AdvancedNetworkTransform.h"

using character_test::NetPeers;
using engine::anim::HumanBone;
using game::character::Bullet;
using game::character::BulletNetworked;
using game::character::NetworkWeapon;
using game::character::DamageableBodyPart;
using game::character::KQCharacterController;
using game::character::KQHealth;
using game::character::Weapon;

namespace {

constexpr std::int32_t kRifle = 1;  // the Player template's second item

// Client 1 (the shooter) and client 2 (the target) face each other 12 m apart; the host's own
// character stands aside.
struct Duel {
    // Peer 0 is the host and peers 1 and 2 are the clients. The same numbers serve as owner ids,
    // and ids[owner] holds the network id by which any peer finds its copy of that owner's
    // character.
    NetPeers peers{2};
    std::vector<net::NetworkObjectId> ids;

    // The order matters: link conditions come first so they cover all the traffic, then the bullet
    // template is registered on every manager, then the characters are spawned. The waits let
    // spawns, the item switch and the look point reach the other peers before a test starts.
    explicit Duel(net::LinkConditions link = {}) {
        peers.network.setConditions(link);
        for (net::NetworkManager* m : peers.managers) m->registerTemplate("BulletNetworked");
        const glm::vec3 at[3] = {{-20.0f, 0.02f, 0.0f}, {0.0f, 0.02f, -6.0f}, {0.0f, 0.02f, 6.0f}};
        for (net::ClientId owner = 0; owner < 3; ++owner) ids.push_back(peers.spawn(owner, at[owner])->networkObjectId());
        peers.run(0.5f);
        // The half turn about y is made on the target's own peer, since that peer owns the
        // character. It makes the target at z = 6 face the shooter at z = -6.
        character(2, 2)->transform().setRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
        shooter().SwitchToItem(kRifle, true);
        shooter().LookAtPosition = {0.0f, 1.2f, 6.0f};  // the target's chest; every copy aims there
        peers.run(0.5f);
    }
    // The first index picks the world and the second the character. character(0, 1) is the
    // server's copy of the shooter, while character(1, 0) is the shooter's copy of the host's
    // character.
    KQCharacterController* character(std::size_t peer, std::size_t owner) const { return peers.copy(peer, ids[owner]); }
    KQCharacterController& shooter() const { return *character(1, 1); }
    KQHealth& targetOnServer() const { return *character(0, 2)->getComponent<KQHealth>(); }
    // The cast result is dereferenced at once, so that peer's copy must be holding a weapon in its
    // right hand. A test that empties the hand has to take its references first.
    Weapon& rifle(std::size_t peer = 1) const {
        return *dynamic_cast<Weapon*>(character(peer, 1)->HoldableItemInUseRightHand.get());
    }
    NetworkWeapon& netWeapon(std::size_t peer = 1) const { return *rifle(peer).getComponent<NetworkWeapon>(); }
    // Every copy of the shooter's rifle fires networked bullets.
    void useNetworkedBullets() {
        for (std::size_t p = 0; p < 3; ++p) rifle(p).BulletPrefab = "BulletNetworked";
    }
    // Unlike a plain search of the log this counts the matching lines, so a test can require that
    // something happened exactly once.
    int logCount(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : peers.worlds[peer]->log().lines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    // The centre of the target's bone collider as the shooter's peer sees it.
    glm::vec3 bonePoint(HumanBone bone) const {
        auto* rig = character(1, 2)->getComponent<engine::anim::HumanoidRig>();
        auto* c = rig->bone(bone)->gameObject().getComponent<physics::Collider>();
        return c->bounds().center;
    }
    // A kit bullet from the shooter's muzzle toward `point`.
    Bullet* fireAt(glm::vec3 point, float speed = 0.0f) {
        // The bullet is spawned directly and flies to the chosen point, independent of the look
        // point. A speed of 0 keeps the prefab's own velocity, and a null result is passed on for
        // the caller to check.
        Weapon& w = rifle();
        const glm::vec3 from = w.shootPoint();
        Bullet* b = w.BulletSpawn(w.BulletPrefab, from, point, engine::quat::lookRotation(point - from), {});
        if (b && speed > 0.0f) b->BulletVelocity = speed;
        return b;
    }
};

// The same bullet costs 16 on the leg, 10 on the arm and 100 on the head. Both the server and the
// target's own peer must arrive at the same rest, for example 84 after the leg. The head case
// stands last because it leaves the target at 0.
TEST(KitBullet, BodyPartsScaleTheHitOnEveryRoad) {
    Duel d;
    ASSERT_NE(d.character(0, 1)->HoldableItemInUseRightHand.get(), nullptr) << "the server sees the rifle";
    struct Case {
        const char* name;
        HumanBone bone;
        float cost;
    };
    for (const Case& c : {Case{"leg", HumanBone::LeftLowerLeg, 16.0f}, Case{"arm", HumanBone::LeftLowerArm, 10.0f},
                          Case{"head", HumanBone::Head, 100.0f}}) {
        SCOPED_TRACE(c.name);
        d.targetOnServer().SetHealth(100.0f);  // a revival would hide the body for its respawn
        d.peers.run(0.5f);
        Bullet* b = d.fireAt(d.bonePoint(c.bone));
        ASSERT_NE(b, nullptr);
        d.peers.run(0.3f);
        EXPECT_FLOAT_EQ(d.targetOnServer().Health(), 100.0f - c.cost);
        EXPECT_FLOAT_EQ(d.character(2, 2)->getComponent<KQHealth>()->Health(), 100.0f - c.cost);
    }
    EXPECT_FALSE(d.peers.logged(0, "[KQHealth] Refused"));
}

// A client's damage requests against another character, judged against its held weapon.
TEST(RemoteHit, StandsOnlyWithinWhatTheShootersWeaponCanDo) {
    // Each case gets a fresh Duel, changes one condition, and then lets client 1 ask for damage on
    // its own copy of the target. The result is read on the server, together with the reason it
    // logged.
    struct Case {
        const char* name;
        std::function<void(Duel&)> prepare;
        std::vector<float> hits;  // sent in one frame by client 1
        float health;             // the target's afterwards
        const char* refusal;      // logged by the server, or null
    };
    // The wall is created separately in each world because it is a plain local object that no peer
    // replicates. It stands at z = 0, halfway between the two characters, and is 3 m high, so it
    // cuts the line between them.
    const auto wall = [](Duel& d) {
        for (auto& w : d.peers.worlds) {
            engine::GameObject& g = w->createObject("Thin Wall");
            g.setLayer(physics::nameToLayer(*w, "Walls"));
            g.transform().setPosition({0.0f, 1.5f, 0.0f});
            g.addComponent<physics::BoxCollider>().setSize({6.0f, 3.0f, 0.1f});
        }
    };
    // The first two rows mark the limit: 100 is accepted and 100.5 is refused whole, not cut down
    // to 100. In the burst, ten hits of 20 leave 60, so two are accepted and the remaining eight
    // are refused.
    const Case cases[] = {
        {"a head shot", [](Duel&) {}, {100.0f}, 0.0f, nullptr},
        {"more than a head shot", [](Duel&) {}, {100.5f}, 100.0f, "more than the weapon's largest hit"},
        {"a burst of ten", [](Duel&) {}, std::vector<float>(10, 20.0f), 60.0f, "hits faster than the weapon fires"},
        {"through a wall", wall, {20.0f}, 100.0f, "no line of fire"},
        {"unarmed", [](Duel& d) { d.shooter().SwitchToItem(-1, true); }, {20.0f}, 100.0f, "shooter holds no weapon"},
        {"dead shooter", [](Duel& d) { d.character(0, 1)->getComponent<KQHealth>()->SetHealthValue(0.0f); }, {20.0f},
         100.0f, "shooter is dead"},
        {"out of range",
         [](Duel& d) {
             // The target is moved on the peer that owns it, and the half second before the hits
             // lets the server see the new place. From z = -6 to z = 600 the distance is 606 m.
             auto* t = d.character(2, 2)->getComponent<game::AdvancedNetworkTransform>();
             t->teleport({0.0f, 0.02f, 600.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f));
         },
         {20.0f}, 100.0f, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel d;
        c.prepare(d);
        d.peers.run(0.5f);
        KQHealth& target = *d.character(1, 2)->getComponent<KQHealth>();
        // All hits of a case are sent before the next step, so the burst reaches the rate check
        // without any time passing between its requests.
        for (float h : c.hits) target.DoDamage(h, {});
        // A few steps are enough for the requests to arrive, and they keep the head shot's health
        // of 0 readable before a revival can refill it.
        d.peers.step(3);
        EXPECT_FLOAT_EQ(d.targetOnServer().Health(), c.health);
        if (c.refusal)
            EXPECT_TRUE(d.peers.logged(0, std::string("[KQHealth] Refused damage from client 1: ") + c.refusal));
        else
            EXPECT_FALSE(d.peers.logged(0, "[KQHealth] Refused"));
    }
}

// One trigger pull starts two bullets: the shooter's local kit bullet and the server's networked
// one. Only the second may cost health, so each peer must read 90; if both counted it would be 80.
TEST(NetworkedBullet, TheServersBulletHitsWithItsPointAndTheShootersKitShotHurtsNoOne) {
    Duel d;
    d.useNetworkedBullets();
    // The effect is set on every peer's copy of the target, because each peer spawns and logs its
    // own particle when the hit reaches it.
    for (std::size_t p = 0; p < 3; ++p) d.character(p, 2)->getComponent<KQHealth>()->BloodHitParticle = "HitSphere";
    d.netWeapon().TryShoot();
    EXPECT_EQ(d.rifle().BulletsAmounts, 29) << "the kit weapon fired";
    d.peers.run(0.5f);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_FLOAT_EQ(d.character(p, 2)->getComponent<KQHealth>()->Health(), 90.0f) << "peer " << p;
    EXPECT_EQ(d.netWeapon(0).serverShots, 1);
    EXPECT_TRUE(d.peers.logged(0, "[BulletNetworked] Applying 10 network damage to player 2"));
    EXPECT_TRUE(d.peers.logged(2, "[KQHealth] Spawned blood hit particle effect")) << "the hit point travels";
    // The count on the shooter's peer must be exactly one. A hit from the local kit bullet would
    // add a second line there even if the health stayed right.
    EXPECT_EQ(d.logCount(1, "Spawned blood hit particle effect"), 1) << "one damage road: one hit";
}

TEST(NetworkedBullet, FliesSixtyMetresASecondAndIsGoneAfterThree) {
    Duel d;
    d.useNetworkedBullets();
    // The direction is set on the server's copy, which spawns the bullet here without a client's
    // request. Firing along +x leads away from the target on the z axis, so the bullet lives until
    // its time runs out.
    d.rifle(0).ShootDirection = {1.0f, 0.0f, 0.0f};
    engine::GameObject* b = d.netWeapon(0).SpawnProjectileIfNetworked(1);
    ASSERT_NE(b, nullptr);
    // The reference becomes empty when the object is destroyed, which the raw pointer does not, so
    // only the reference may be tested after the despawn.
    engine::Ref<engine::GameObject> bullet(b);
    const glm::vec3 start = b->transform().position();
    // The id is read while the bullet still exists, since it is needed afterwards to show that the
    // clients have dropped their copies as well.
    const net::NetworkObjectId id = b->getComponent<net::NetworkObject>()->networkObjectId();
    d.peers.run(1.5f);
    ASSERT_TRUE(bullet);
    EXPECT_NEAR(glm::distance(bullet->transform().position(), start), 90.0f, 1.5f);
    // Together with the first 1.5 s this makes 3.1 s, just past the bullet's life of 3 s.
    d.peers.run(1.6f);
    EXPECT_FALSE(bullet) << "despawned after 3 s (180 m)";
    for (std::size_t p = 1; p < 3; ++p) EXPECT_EQ(d.peers.managers[p]->networkObject(id), nullptr);
}

// The entry is built by hand and the argument bytes go out as given, so a test can send from a
// copy that does not own the object, or send bytes that the normal call would never produce. The
// server's handler has to judge both.
void sendRaw(net::NetworkBehaviour& from, net::RpcId id, const net::Bytes& args) {
    net::RpcEntry entry;
    entry.id = id;
    entry.kind = net::RpcKind::Server;
    entry.desc.requireOwnership = false;
    entry.name = "forged";
    from.sendServerRpc(entry, args);
}

// A hundred calls go out, two per step over 50 steps. From the owner's armed and living copy at
// least 3 and at most 6 may become shots; in the other cases none may.
TEST(NetworkedBullet, ForgedShotsSpawnNoMoreThanTheWeaponAllows) {
    constexpr net::RpcId kShoot = 4007896461u;
    struct Case {
        const char* name;
        std::function<void(Duel&)> prepare;
        std::size_t sender;  // peer whose copy of the shooter's weapon sends
        int maxShots;
    };
    const Case cases[] = {
        {"owner at 100 a second", [](Duel&) {}, 1, 4 + 2},
        {"another client's weapon", [](Duel&) {}, 2, 0},
        {"unarmed", [](Duel& d) { d.shooter().SwitchToItem(-1, true); }, 1, 0},
        {"dead", [](Duel& d) { d.character(0, 1)->getComponent<KQHealth>()->SetHealthValue(0.0f); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel d;
        d.useNetworkedBullets();
        // Both references are taken before prepare runs, because the unarmed case empties the hand
        // through which netWeapon finds the weapon.
        NetworkWeapon& sender = d.netWeapon(c.sender);
        NetworkWeapon& server = d.netWeapon(0);
        c.prepare(d);
        d.peers.run(0.6f);
        for (int i = 0; i < 100; ++i) {
            sendRaw(sender, kShoot, {static_cast<std::uint8_t>(i % 3)});
            if (i % 2 == 1) d.peers.step(1);
        }
        d.peers.run(0.2f);
        EXPECT_LE(server.serverShots, c.maxShots);
        // The lower bound keeps the owner's case from passing when the server simply refuses
        // everything.
        if (c.maxShots > 0) EXPECT_GE(server.serverShots, 3);
        // Health must match the server's own count of shots: each accepted one costs 10, so 4
        // shots leave 60. A refused call that still did damage would break this equality.
        EXPECT_FLOAT_EQ(d.character(0, 2)->getComponent<KQHealth>()->Health() , 100.0f - 10.0f * server.serverShots);
    }
}

// The shooter tries on every callback for 3 s and the weapon's own fire rate sets the pace. Jitter
// of 0.02 s can bring two shots closer together on arrival than they were fired, and the server's
// rate check has to tolerate that.
TEST(NetworkedBullet, AnHonestShooterUnderLatencyAndJitterIsNeverRefused) {
    Duel d({.latency = 0.1, .jitter = 0.02});
    d.useNetworkedBullets();
    d.peers.run(1.0f);
    d.peers.run(3.0f, [&] { d.netWeapon().TryShoot(); });
    // The last shots are still travelling when the firing stops, so the test waits well beyond the
    // 0.1 s latency before it reads the server's count.
    d.peers.run(0.5f);
    EXPECT_FALSE(d.peers.logged(0, "Refused"));
    EXPECT_GE(d.netWeapon(0).serverShots, 9);
}

}  // namespace

namespace {

// The item id is written before the hand flag. The order has to match what the receiver reads,
// otherwise the well-formed cases would be refused for their layout and not for their content.
net::Bytes switchArgs(std::int32_t id, bool right) {
    net::Bytes out;
    net::ByteWriter w(out);
    net::BufferSerializer s(w);
    s.serialize(id);
    s.serialize(right);
    return out;
}

// Forged switch calls never change the item the server's copy holds, which its hit checks read.
TEST(ServerHeldItem, ForgedSwitchCallsLeaveItUnchanged) {
    // All forged calls run against one Duel, so each case relies on the one before it having left
    // the rifle in place. None of the complete calls asks for the rifle's id 1, so accepting any
    // of them would show.
    constexpr net::RpcId kSwitch = 2376941513u;
    Duel d;
    KQCharacterController& onServer = *d.character(0, 1);
    ASSERT_EQ(onServer.CurrentItemIDRightHand, kRifle);
    struct Forged {
        const char* name;
        std::size_t peer;  // whose copy of client 1's character sends
        net::Bytes args;
    };
    const Forged cases[] = {
        {"another client empties its hands", 2, switchArgs(-1, true)},
        {"id out of range", 1, switchArgs(1000000, true)},
        {"negative id", 1, switchArgs(-7, true)},
        {"truncated", 1, net::Bytes{1, 0}},
        {"trailing bytes", 1, [] {
             net::Bytes b = switchArgs(0, true);
             // Without the extra byte this is a valid switch to item 0 sent by the owner, so only
             // the length check can refuse it.
             b.push_back(9);
             return b;
         }()},
    };
    for (const Forged& f : cases) {
        SCOPED_TRACE(f.name);
        sendRaw(*d.character(f.peer, 1), kSwitch, f.args);
        d.peers.run(0.2f);
        EXPECT_EQ(onServer.CurrentItemIDRightHand, kRifle);
        // The other client is checked too, because a call refused by the server must not be
        // relayed to the remaining peers either.
        EXPECT_EQ(d.character(2, 1)->CurrentItemIDRightHand, kRifle);
    }
    // The owner's own switch stands.
    d.shooter().SwitchToItem(0, true);
    d.peers.run(0.2f);
    EXPECT_EQ(onServer.CurrentItemIDRightHand, 0);
}

}  // namespace
