// Bullets against a 10 cm wall and through their own shooter, at several speeds and steps.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "game/character/Bullet.h"
#include "game/character/BulletNetworked.h"
#include "game/character/DamageableBodyPart.h"

using character_test::CharacterWorld;
using game::character::Bullet;
using game::character::BulletNetworked;

namespace {

constexpr float kWallZ = 20.0f;       // centre of the wall
constexpr float kWallFace = 19.95f;   // its near face
const glm::vec3 kOrigin{100.0f, 1.3f, 0.0f};

// Far from the test scene's objects: a 10 cm wall ahead and a shooter (capsule on layer 9 with a
// bone behind it on layer 15) around the muzzle.
struct Range {
    CharacterWorld f{{}, 0.0f, false};
    engine::GameObject* shooter = nullptr;

    Range() {
        engine::World& w = f.w();
        engine::GameObject& wall = w.createObject("Thin Wall");
        wall.setLayer(physics::nameToLayer(w, "Walls"));
        wall.transform().setPosition({kOrigin.x, 1.5f, kWallZ});
        wall.addComponent<physics::BoxCollider>().setSize({4.0f, 3.0f, 0.1f});
        shooter = &w.createObject("Shooter");
        shooter->setLayer(9);
        // The capsule's centre is at height 1 and the muzzle at 1.3, so the bullet starts inside
        // the 0.4 radius.
        shooter->transform().setPosition({kOrigin.x, 0.0f, 0.0f});
        auto& capsule = shooter->addComponent<physics::CapsuleCollider>();
        capsule.setCenter({0.0f, 1.0f, 0.0f});
        capsule.setRadius(0.4f);
        engine::GameObject& bone = w.createObject("Spine");
        bone.transform().setParent(&shooter->transform());
        bone.setLayer(15);
        // With a radius of 0.15 the bone fills z 0.15 to 0.45, straight in the bullet's path.
        bone.transform().setPosition(kOrigin + glm::vec3(0.0f, 0.0f, 0.3f));
        bone.addComponent<physics::SphereCollider>().setRadius(0.15f);
        bone.addComponent<game::character::DamageableBodyPart>();
        // One step with all colliders in place before any bullet is fired.
        w.step(character_test::kStep);
    }
    // Frames of `frame` seconds with physics steps of `fixed`.
    void run(float frame, float fixed, int frames) {
        // Frame time and physics step are set apart: a 0.333 s frame with steps of 0.02 s holds
        // about 16 physics steps.
        f.w().time().setFixedDeltaTime(fixed);
        for (int i = 0; i < frames; ++i) f.w().step(frame);
    }
};

struct Flight {
    const char* name;
    float speed;  // 0: the template's
    float frame, fixed;
};

// GoogleTest finds this by name and prints the case's name in a failure instead of its raw bytes.
void PrintTo(const Flight& c, std::ostream* os) { *os << c.name; }

class KitBulletFlight : public ::testing::TestWithParam<Flight> {};

// The flight is checked in two parts: one short step out of the shooter, the same for all cases,
// then about a second at the case's own timing, during which the bullet must reach the wall and
// stay there.
TEST_P(KitBulletFlight, PassesItsShooterUntouchedAndStopsAtTheWallsFace) {
    const Flight& c = GetParam();
    Range r;
    engine::GameObject* go = r.f.w().instantiate("Bullet", {.position = kOrigin, .rotation = glm::quat(1, 0, 0, 0)});
    ASSERT_NE(go, nullptr);
    engine::Ref<engine::GameObject> ref(go);
    auto* b = go->getComponent<Bullet>();
    b->SetOwner(r.shooter);
    // Longer than the roughly 1.35 s that the slowest case runs, so the bullet still exists when
    // its end position is read.
    b->DestroyTime = 5.0f;
    if (c.speed > 0.0f) b->BulletVelocity = c.speed;
    const float speed = b->BulletVelocity;
    // The first step leaves the shooter's capsule and bone with the velocity it had.
    r.run(0.02f, 0.02f, 1);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(b->hasHit());
    // An unchanged speed shows that neither the capsule nor the bone slowed the bullet. A z above
    // 0.5 puts it past both, as they end at 0.4 and 0.45.
    EXPECT_NEAR(go->getComponent<physics::Rigidbody>()->velocity().z, speed, 1e-2f);
    EXPECT_GT(go->transform().position().z, 0.5f);
    r.run(c.frame, c.fixed, static_cast<int>(1.0f / c.frame) + 1);
    ASSERT_TRUE(ref) << "destroyed only after DestroyTime";
    EXPECT_TRUE(b->hasHit());
    // At 400 m/s a step of 0.333 s covers 133 m, far more than the wall's 0.1 m. Testing only the
    // end of each step would miss the wall, so the path between has to be checked and the bullet
    // put back at the face.
    EXPECT_NEAR(go->transform().position().z, kWallFace, 2e-3f);
    EXPECT_EQ(b->CollidedGameObjectTag, "Untagged");
    EXPECT_FLOAT_EQ(b->damageDealt(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Steps, KitBulletFlight,
                         ::testing::Values(Flight{"template speed, 60 Hz", 0.0f, 1.0f / 60.0f, 1.0f / 60.0f},
                                           Flight{"template speed, 50 Hz", 0.0f, 0.02f, 0.02f},
                                           Flight{"400 m/s, 60 Hz", 400.0f, 1.0f / 60.0f, 1.0f / 60.0f},
                                           Flight{"400 m/s, 50 Hz", 400.0f, 0.02f, 0.02f},
                                           Flight{"400 m/s, one 0.333 s step", 400.0f, 0.333f, 0.333f},
                                           Flight{"400 m/s, 0.333 s frames", 400.0f, 0.333f, 0.02f}));

// Outside the character layers a KQHealth on the hit collider's own object takes the bullet's
// damage as it is.
TEST(KitBulletDamage, AHealthOnAnotherLayerTakesTheWholeDamage) {
    // The target's near face is at z = 9.75, well before the wall at 19.95, so the bullet meets
    // the target first.
    Range r;
    engine::GameObject& target = r.f.w().createObject("Target");
    target.transform().setPosition({kOrigin.x, 1.5f, 10.0f});
    target.addComponent<physics::BoxCollider>().setSize({2.0f, 3.0f, 0.5f});
    auto& health = target.addComponent<game::character::KQHealth>();
    engine::GameObject* go = r.f.w().instantiate("Bullet", {.position = kOrigin, .rotation = glm::quat(1, 0, 0, 0)});
    ASSERT_NE(go, nullptr);
    go->getComponent<Bullet>()->SetOwner(r.shooter);
    // Ten steps are 0.2 s, so the template's speed has to stay above about 49 m/s for the bullet
    // to cover the 9.75 m in time.
    r.run(0.02f, 0.02f, 10);
    EXPECT_FLOAT_EQ(health.Health(), 80.0f);
}

TEST(NetworkedBulletFlight, StopsAtTheWallsFaceWhateverTheStep) {
    for (float dt : {1.0f / 60.0f, 0.02f, 0.333f}) {
        SCOPED_TRACE(dt);
        Range r;
        engine::GameObject& go = r.f.w().createObject("BulletNetworked");
        // It starts 1 m ahead, clear of the capsule and the bone, because no owner is set here.
        go.transform().setPosition(kOrigin + glm::vec3(0.0f, 0.0f, 1.0f));
        auto& b = go.addComponent<BulletNetworked>();
        bool ended = false;
        float flown = 0.0f;
        for (int i = 0; i < 200 && !ended; ++i) {
            // The bullet is moved by calling advance directly, without stepping the world, until
            // it reports its end. The limit of 200 calls keeps the test from hanging if it never
            // does.
            ended = b.advance(dt);
            flown += dt;
        }
        EXPECT_TRUE(ended);
        EXPECT_NEAR(go.transform().position().z, kWallFace, 2e-3f);
        // With steps of 0.333 s this allows a single call, as two would make 0.666. The bullet
        // must find the wall 18.95 m away within its first step.
        EXPECT_LT(flown, 0.5f);
    }
}

}  // namespace
