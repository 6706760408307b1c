// The riding add-ons: the speedometer's needle and number, the trick objects chosen by the
// replicated index, and the chest sway.
#include <string>

#include "SyncFixture.h"
#include "engine/anim/Rigging.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Graphic.h"
#include "game/bike/Speedometer.h"
#include "game/bike/Trick.h"
#include "game/bike/TricksController.h"
#include "game/bike/VehicleProceduralAnimation.h"

namespace {

using namespace bike_test;
using namespace game::bike;

TEST(Speedometer, NeedleAngleTable) {
    struct Case {
        float maxAngle;
        int maxSpeed;
        float kmh, angle;
    };
    // The angle is maxAngle * kmh / maxSpeed, so 150 of 300 on a 270 degree dial gives 135. It is
    // not capped at the maximum: 360 km/h gives 324. A maximum of zero gives angle 0 instead of a
    // division by zero.
    for (const Case& c : {Case{270, 300, 150, 135}, Case{270, 300, 300, 270}, Case{270, 300, 360, 324},
                          Case{180, 200, 0, 0}, Case{270, 0, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.maxAngle << "/" << c.maxSpeed << " at " << c.kmh);
        EXPECT_NEAR(needleAngle({.maxRotationAngle = c.maxAngle, .maxSpeed = c.maxSpeed}, c.kmh), c.angle, 1e-4f);
    }
}

// A speedometer on a kinematic body moved by hand, a needle and a label of its own.
struct Dial {
    // The last argument leaves out the bike spawner, so this world has no bike and the spawn
    // position has no effect.
    BikeWorld b{glm::vec3(0.45f), 0.0f, false};
    physics::Rigidbody* rb = nullptr;
    engine::GameObject* needle = nullptr;
    engine::ui::Text* label = nullptr;
    Speedometer* meter = nullptr;
    Dial(int maxSpeed, Axis axis = Axis::Z) {
        engine::GameObject& body = b.w().createObject("Body");
        body.transform().setPosition({0, 50, 0});
        rb = &body.addComponent<physics::Rigidbody>();
        // Without gravity, the step at the end of the constructor adds no falling speed to the
        // body.
        rb->setUseGravity(false);
        engine::GameObject& face = b.w().createObject("Face", &body.transform());
        face.transform().setLocalEulerAngles({0, 90, 0});
        needle = &b.w().createObject("Needle", &face.transform());
        // Position, rotation and scale all differ from the identity, so a test can tell whether
        // the rest pose was carried over to the axis object.
        needle->transform().setLocalPosition({0.1f, 0, 0});
        needle->transform().setLocalEulerAngles({0, 0, 30});
        needle->transform().setLocalScale(glm::vec3(2.0f));
        label = &b.w().createObject("Label").addComponent<engine::ui::Text>();
        meter = &body.addComponent<Speedometer>();
        meter->pointers.push_back({.pointer = needle, .axis = axis, .maxRotationAngle = 270, .maxSpeed = maxSpeed});
        meter->speedometerText.emplace_back(label);
        // The meter does its setup during this step, so its pointers and label have to be filled
        // in before it.
        b.w().step(kStep);
    }
    // Calls the update directly instead of stepping the world, so the meter reads exactly the
    // velocity just set.
    void at(float ms) {
        rb->setVelocity({0, 0, ms});
        meter->fixedUpdate();
    }
};

TEST(Speedometer, ShowsWholeKmhAndTurnsTheNeedleOnItsAxis) {
    Dial d(300);
    // The meter puts an "axis" object between face and needle and gives it the needle's rest pose.
    // The needle itself goes back to the identity, so its local rotation holds nothing but the
    // speed angle.
    engine::Transform* axis = d.needle->transform().parent();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->gameObject().name(), "axis");
    EXPECT_NEAR(axis->localPosition().x, 0.1f, 1e-6f);  // the rest pose moved to the axis object
    EXPECT_EQ(d.needle->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(d.needle->transform().localScale(), glm::vec3(1.0f));
    EXPECT_NEAR(axis->localEulerAngles().z, 30.0f, 0.01f);  // the rest pose moved to the axis object
    d.at(10.0f);
    EXPECT_EQ(d.label->text, "36");
    // 9.99 m/s is 35.964 km/h and shows as 35: the label drops the fraction and does not round.
    d.at(9.99f);
    EXPECT_EQ(d.label->text, "35");
    d.at(150.0f / 3.6f);
    EXPECT_NEAR(d.needle->transform().localEulerAngles().z, 135.0f, 0.05f);
    EXPECT_NEAR(d.needle->transform().localEulerAngles().x, 0.0f, 0.05f);
}

TEST(Speedometer, NoMaximumSpeedLeavesTheNeedle) {
    Dial d(0);
    const glm::quat rest = d.needle->transform().localRotation();
    d.at(20.0f);
    EXPECT_EQ(d.needle->transform().localRotation(), rest);
    // The label does not depend on the dial's maximum: 20 m/s still reads 72 km/h.
    EXPECT_EQ(d.label->text, "72");
}

TEST(Speedometer, TheBikeCarriesOne) {
    BikeWorld b;
    auto* meter = b.bike->getComponent<Speedometer>();
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->pointers.size(), 1u);
    // With the provider on, its own reading could replace the input that drive() sets each frame.
    b.provider->setEnabled(false);
    b.drive({.Accelerate = 1}, 2.0f);
    const auto& needle = meter->pointers[0].pointer->transform();
    // The signed difference matters because Euler angles can wrap: a needle turned 20 degrees
    // backwards may read 340, which would pass a plain comparison but counts as -20 here.
    EXPECT_GT(engine::math::deltaAngle(0.0f, needle.localEulerAngles().y), 20.0f);
}

// Two peers with a small networked template: a TricksController over three trick objects.
struct TrickSet {
    SyncPeers peers{1};
    net::NetworkObjectId id = 0;
    TricksController* owned = nullptr;  // on the client, which owns it
    TricksController* copy = nullptr;   // on the host
    TrickSet() {
        const engine::Json t = engine::Json::parse(R"({"name": "TrickBike",
            "components": [{"type": "NetworkObject"}, {"type": "TricksController", "fields": {"tricks": [
                {"path": "T0", "component": "Trick"}, {"path": "T1", "component": "Trick"},
                {"path": "T2", "component": "Trick"}]}}],
            "children": [{"name": "T0", "components": [{"type": "Trick"}]},
                         {"name": "T1", "components": [{"type": "Trick"}]},
                         {"name": "T2", "components": [{"type": "Trick"}]}]})");
        // Every peer needs the template in both its scene system and its network manager before
        // the host spawns it, because each builds its own copy.
        for (std::size_t i = 0; i < peers.worlds.size(); ++i) {
            peers.worlds[i]->scenes().registerTemplate("TrickBike", t);
            peers.managers[i]->registerTemplate("TrickBike");
        }
        // The client owns the object, so a value set there has to cross the network before the
        // host's copy shows it.
        auto* no = peers.managers[0]->spawnTemplate("TrickBike", {.owner = peers.managers[1]->session().localClientId()}, {});
        id = no ? no->networkObjectId() : 0;
        peers.step(10);
        owned = controller(1);
        copy = controller(0);
    }
    TricksController* controller(std::size_t peer) {
        auto* no = peers.managers[peer]->networkObject(id);
        return no ? no->getComponent<TricksController>() : nullptr;
    }
    // Joins the names of all active trick objects, so two shown at once would give "T0T1" and fail
    // the comparison.
    std::string shown(const TricksController& c) const {
        std::string out;
        for (const auto& t : c.tricks)
            if (t->gameObject().activeSelf()) out += t->gameObject().name();
        return out;
    }
};

TEST(TricksController, ShowsTheReplicatedTrickOnEveryPeer) {
    TrickSet s;
    ASSERT_TRUE(s.owned && s.copy);
    ASSERT_EQ(s.copy->tricks.size(), 3u);
    EXPECT_EQ(s.owned->Active.value(), -1);
    EXPECT_EQ(s.shown(*s.owned), "");
    EXPECT_EQ(s.shown(*s.copy), "");
    struct Step {
        int active;
        const char* shown;
    };
    // Index 7 follows a visible trick, so it shows that an index past the end hides the old one.
    // Index 1 after -5 shows that a bad value does not block later ones.
    for (const Step& st : {Step{2, "T2"}, Step{0, "T0"}, Step{7, ""}, Step{-5, ""}, Step{1, "T1"}, Step{-1, ""}}) {
        SCOPED_TRACE(st.active);
        s.owned->Active.set(st.active);
        s.peers.step(3);
        EXPECT_EQ(s.shown(*s.owned), st.shown);
        EXPECT_EQ(s.shown(*s.copy), st.shown);
    }
}

TEST(VehicleProceduralAnimation, SwayIsBoundedAndSettles) {
    float mag = 0.0f;
    EXPECT_NEAR(swayStep(mag, 11.0f, 10.0f, 0.02f), 0.01f, 1e-6f);  // 1 per step toward +1 by 1 %
    float worst = 0.0f;
    float last = 0.0f;
    // swayStep changes the magnitude it is given, so the value left by the single call above has
    // to be cleared.
    mag = 0.0f;
    for (int i = 0; i < 2000; ++i) {  // hard acceleration for 40 s
        // Speed rises by 5 m/s per 0.02 s step, far beyond what a bike can do, to push the sway to
        // its limit.
        const float v = 5.0f * static_cast<float>(i);
        worst = std::max(worst, std::abs(swayStep(mag, v, last, 0.02f)));
        last = v;
    }
    EXPECT_LE(worst, 0.05f);
    // The check above sets the ceiling. This one shows that the ceiling is reached, which a sway
    // that hardly moved would fail.
    EXPECT_NEAR(worst, 0.05f, 1e-6f);
    for (int i = 0; i < 5000; ++i) swayStep(mag, last, last, 0.02f);  // steady speed
    EXPECT_NEAR(mag, 0.0f, 1e-3f);
}

TEST(VehicleProceduralAnimation, LeansTheChestAndWeightsTheHand) {
    BikeWorld b;
    b.provider->setEnabled(false);
    engine::GameObject& chest = b.w().createObject("Chest", &b.bike->transform());
    chest.transform().setLocalPosition({0, 1, 0});
    auto& hand = b.w().createObject("Hand").addComponent<engine::anim::TwoBoneIKConstraint>();
    auto& gear = b.w().createObject("Gear").addComponent<engine::anim::TwoBoneIKConstraint>();
    auto& sway = b.bike->gameObject().addComponent<VehicleProceduralAnimation>();
    sway.chestIK = &chest;
    sway.RightHand = &hand;
    sway.RightHandGear = &gear;
    sway.progress = 0.25f;
    // Idle frames come first so that the component records the chest's rest position before any
    // sway. That position has z = 0, so the later z is the sway alone.
    b.drive({}, 0.1f);
    EXPECT_EQ(sway.initialLocalPosition, glm::vec3(0, 1, 0));
    b.drive({.Accelerate = 1}, 3.0f);
    const float z = chest.transform().localPosition().z;
    EXPECT_LT(z, 0.0f);  // speeding up: back
    EXPECT_GE(z, -0.05f);
    // The two hand weights share one progress value and add up to 1: at 0.25 the gear target gets
    // 0.25 and the other hand target 0.75.
    EXPECT_FLOAT_EQ(hand.weight, 0.75f);
    EXPECT_FLOAT_EQ(gear.weight, 0.25f);
}

}  // namespace
