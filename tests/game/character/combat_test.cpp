// Shots on a loopback host and two clients: the kit's bullets (seen only by the shooter, damage
// through the body parts) and the server's checks of the requests they make.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "engine/anim/HumanoidRig.h"
#include "game/character/Bullet.h"
#include "game/character/DamageableBodyPart.h"
#include "game/character/KQHealth.h"
#include "game/character/Weapon.h"

using character_test::NetPeers;
using engine::anim::HumanBone;
using game::character::Bullet;
using game::character::DamageableBodyPart;
using game::character::KQCharacterController;
using game::character::KQHealth;
using game::character::Weapon;

namespace {

constexpr std::int32_t kRifle = 1;  // the Player template's second item

// Client 1 (the shooter) and client 2 (the target) face each other 12 m apart; the host's own
// character stands aside.
struct Duel {
    NetPeers peers{2};
    std::vector<net::NetworkObjectId> ids;

    Duel() {
        const glm::vec3 at[3] = {{-20.0f, 0.02f, 0.0f}, {0.0f, 0.02f, -6.0f}, {0.0f, 0.02f, 6.0f}};
        for (net::ClientId owner = 0; owner < 3; ++owner) ids.push_back(peers.spawn(owner, at[owner])->networkObjectId());
        peers.run(0.5f);
        character(2, 2)->transform().setRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
        shooter().SwitchToItem(kRifle, true);
        peers.run(0.5f);
    }
    KQCharacterController* character(std::size_t peer, std::size_t owner) const { return peers.copy(peer, ids[owner]); }
    KQCharacterController& shooter() const { return *character(1, 1); }
    KQHealth& targetOnServer() const { return *character(0, 2)->getComponent<KQHealth>(); }
    Weapon& rifle() const { return *dynamic_cast<Weapon*>(shooter().HoldableItemInUseRightHand.get()); }
    // The centre of the target's bone collider as the shooter's peer sees it.
    glm::vec3 bonePoint(HumanBone bone) const {
        auto* rig = character(1, 2)->getComponent<engine::anim::HumanoidRig>();
        auto* c = rig->bone(bone)->gameObject().getComponent<physics::Collider>();
        return c->bounds().center;
    }
    // A kit bullet from the shooter's muzzle toward `point`.
    Bullet* fireAt(glm::vec3 point, float speed = 0.0f) {
        Weapon& w = rifle();
        const glm::vec3 from = w.shootPoint();
        Bullet* b = w.BulletSpawn(w.BulletPrefab, from, point, engine::quat::lookRotation(point - from), {});
        if (b && speed > 0.0f) b->BulletVelocity = speed;
        return b;
    }
};

TEST(KitBullet, BodyPartsScaleTheHitOnEveryRoad) {
    Duel d;
    ASSERT_NE(d.character(0, 1)->HoldableItemInUseRightHand.get(), nullptr) << "the server sees the rifle";
    struct Case {
        const char* name;
        HumanBone bone;
        float cost;
    };
    for (const Case& c : {Case{"head", HumanBone::Head, 100.0f}, Case{"leg", HumanBone::LeftLowerLeg, 16.0f},
                          Case{"arm", HumanBone::LeftLowerArm, 10.0f}}) {
        SCOPED_TRACE(c.name);
        d.targetOnServer().RespawnPlayer();
        d.peers.run(0.5f);
        Bullet* b = d.fireAt(d.bonePoint(c.bone));
        ASSERT_NE(b, nullptr);
        d.peers.run(0.3f);
        EXPECT_FLOAT_EQ(d.targetOnServer().Health(), 100.0f - c.cost);
        EXPECT_FLOAT_EQ(d.character(2, 2)->getComponent<KQHealth>()->Health(), 100.0f - c.cost);
    }
    EXPECT_FALSE(d.peers.logged(0, "[KQHealth] Refused"));
}

}  // namespace
