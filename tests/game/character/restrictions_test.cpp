// Combat restrictions: vehicles cost a player nothing, bullets still do.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "game/character/NoAtropeloDamageKQ.h"
#include "physics/WheelCollider.h"

using character_test::CharacterWorld;
using game::character::NoAtropeloDamageKQ;

namespace {

// The guard stands alone here and judges only the collision it is given. The rows separate its
// signs: the Truck stops counting when it drops from 10 to 2.9 m/s, the 20 kg Cart counts through
// its wheel, and the Motorbike counts by name although it is lighter than the Crate and has no
// wheel.
TEST(NoRunOverDamage, TellsVehiclesFromOtherBodies) {
    CharacterWorld f({}, 0.0f, false);
    engine::World& w = f.w();
    NoAtropeloDamageKQ guard;
    struct Case {
        const char* name;
        float mass, speed;
        bool wheel, vehicle;
    };
    for (const Case& c : {Case{"Crate", 50.0f, 10.0f, false, false}, Case{"Truck", 1000.0f, 10.0f, false, true},
                          Case{"Truck", 1000.0f, 2.9f, false, false}, Case{"Cart", 20.0f, 10.0f, true, true},
                          Case{"Motorbike", 20.0f, 10.0f, false, true}, Case{"Carroça", 20.0f, 5.0f, false, true}}) {
        SCOPED_TRACE(c.name);
        engine::GameObject& go = w.createObject(c.name);
        auto& rb = go.addComponent<physics::Rigidbody>();
        rb.setMass(c.mass);
        if (c.wheel) {
            engine::GameObject& wheel = w.createObject("Wheel");
            // The wheel hangs on a child object, so the guard has to look below the body that was
            // hit.
            wheel.transform().setParent(&go.transform());
            wheel.addComponent<physics::WheelCollider>();
        }
        engine::Collision hit;
        hit.gameObject = &go;
        hit.rigidbody = engine::Ref<engine::Component>(&rb);
        hit.relativeVelocity = {0.0f, 0.0f, c.speed};
        EXPECT_EQ(guard.IsVehicleHit(hit), c.vehicle);
    }
}

TEST(NoRunOverDamage, ACarCostsNothingABulletJustAfterDoes) {
    CharacterWorld f;
    ASSERT_NE(f.ch->getComponent<NoAtropeloDamageKQ>(), nullptr) << "the player carries it";
    auto launch = [&](const char* name, float mass) {
        engine::GameObject& go = f.w().createObject(name);
        // Starts 3 m behind and 1 m up. At 10 m/s the front of the 1 m box needs at most about
        // 0.25 s to arrive, so the 0.5 s run includes the impact.
        go.transform().setPosition(f.position() + glm::vec3(0.0f, 1.0f, -3.0f));
        auto& rb = go.addComponent<physics::Rigidbody>();
        rb.setMass(mass);
        rb.setUseGravity(false);
        go.addComponent<physics::BoxCollider>().setSize({1.0f, 1.0f, 1.0f});
        rb.setVelocity({0.0f, 0.0f, 10.0f});
        return &go;
    };
    launch("Car", 1000.0f);
    f.run(0.5f);
    EXPECT_FLOAT_EQ(f.health()->Health(), 100.0f);
    // Plain damage straight after the impact must still count in full, 100 - 20 = 80: ignoring the
    // car may not turn into a spell of immunity.
    f.health()->DoDamage(20.0f, {});
    f.run(0.1f);
    EXPECT_FLOAT_EQ(f.health()->Health(), 80.0f);
}

}  // namespace
