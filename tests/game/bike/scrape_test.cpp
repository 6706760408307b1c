// The tail scrape: its trigger meets flat ground only near the full wheelie, the timer and the
// report follow the overlaps, and the scrape sound follows "Ground" colliders.
#include <string>
#include <vector>

#include "SyncFixture.h"
#include "engine/audio/Audio.h"
#include "engine/particles/ParticleSystem.h"
#include "game/bike/ColliderSound.h"
#include "game/bike/WheelieRagdollManager.h"
#include "physics/Components.h"

namespace {

using namespace bike_test;

// Looks for the text anywhere within a line, so callers can leave out prefixes and values around
// it.
bool logged(engine::World& w, std::string_view text) {
    for (const auto& l : w.log().lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

// Drives the bike into a wheelie and notes its angle in the first step where the trigger reports
// ground. Unlike the tests below, the contact comes from physics and not from hand-made trigger
// calls.
TEST(TailScrape, MeetsFlatGroundOnlyNearTheFullWheelie) {
    BikeWorld b;
    b.provider->setEnabled(false);
    auto* scrape = b.bike->getComponentInChildren<game::bike::WheelieRagdollManager>();
    ASSERT_NE(scrape, nullptr);
    // One second at rest, then one of plain acceleration, before the wheelie input begins.
    b.drive({}, 1.0f);
    b.drive({.Accelerate = 1}, 1.0f);
    // The negative value means no contact yet and keeps the loop running. If 150 steps pass
    // without contact it stays at -1 and fails the lower bound below.
    float firstContact = -1.0f;
    for (int i = 0; i < 150 && firstContact < 0.0f; ++i) {
        b.drive({.Accelerate = 1, .Wheelie = 1}, kStep);
        // Read after the step that made the contact, so the angle can lie up to one step's
        // rotation past the true touching point. The range below has to leave room for that.
        if (scrape->groundContacts() > 0) firstContact = b.bike->wheelieAngle();
    }
    EXPECT_GT(firstContact, 26.5f) << firstContact;
    EXPECT_LE(firstContact, 29.0f) << firstContact;
    EXPECT_TRUE(logged(b.w(), "Wheelie Triggered"));
}

}  // namespace

namespace {

using namespace bike_test;
using game::bike::WheelieRagdollManager;

// Stands in for the seats' vehicle component where that is not registered.
class FakeVehicleInteraction : public engine::Component {};

// The tail scrape of the test bike fed trigger calls from colliders of its own: the bike stands
// still, so physics adds none.
struct Scrape {
    BikeWorld b;
    WheelieRagdollManager* m = nullptr;
    engine::GameObject* sparks = nullptr;
    Scrape() {
        b.provider->setEnabled(false);
        b.run(0.2f);
        m = b.bike->getComponentInChildren<WheelieRagdollManager>();
        sparks = m->sparks ? &m->sparks->gameObject() : nullptr;
        if (!b.reg.find("VehicleInteraction")) b.reg.add<FakeVehicleInteraction>("VehicleInteraction");
    }
    // Makes an object with a box collider 50 m below the origin, far from the bike, so that
    // physics reports no overlap with it. Tests pass the result to the trigger handlers
    // themselves. With vehicle set it also carries the component that marks another vehicle.
    engine::Component& collider(const char* name, bool vehicle = false) {
        engine::GameObject& o = b.w().createObject(name);
        o.transform().setPosition({0.0f, -50.0f, 0.0f});
        if (vehicle) o.addComponent("VehicleInteraction");
        return o.addComponent<physics::BoxCollider>();
    }
    // Reads the wheelie flag, so it means something only after wheelie() has set it; a bike that
    // never began a wheelie also reads as crashed.
    bool crashed() const { return !b.bike->isDoingWheelie(); }
    // A wheelie the paused controller keeps, so only a forced crash straightens it.
    void wheelie() {
        b.bike->setEnabled(false);
        b.bike->wheelie.isDoingWheelie = true;
    }
};

TEST(TailScrape, TimerAndReportsFollowTheOverlaps) {
    Scrape s;
    ASSERT_TRUE(s.m && s.sparks);
    EXPECT_FALSE(s.sparks->activeSelf());
    auto& g1 = s.collider("g1");
    auto& g2 = s.collider("g2");
    s.m->onTriggerEnter(g1);
    EXPECT_TRUE(s.sparks->activeSelf());
    EXPECT_EQ(s.m->reportsSent(), 1);
    s.m->onTriggerEnter(g2);  // a second ground collider: time still once per step
    s.b.run(1.0f);
    EXPECT_NEAR(s.m->wheelieTimer, 1.0f, 1e-4f);
    // Two entries and 50 steps make 52. Reporting once per collider and step would give 102.
    EXPECT_EQ(s.m->reportsSent(), 2 + 50);  // on each entry, then every step
    s.m->onTriggerExit(g1);  // one still touches: the scrape goes on
    EXPECT_TRUE(s.sparks->activeSelf());
    s.b.run(0.2f);
    // Goes on from 1.0 instead of restarting, because one of the two colliders is still inside.
    EXPECT_NEAR(s.m->wheelieTimer, 1.2f, 1e-4f);
    s.m->onTriggerExit(g2);
    EXPECT_FALSE(s.sparks->activeSelf());
    // The last exit clears the timer, and the run after it shows that nothing keeps counting.
    EXPECT_EQ(s.m->wheelieTimer, 0.0f);
    s.b.run(0.2f);
    EXPECT_EQ(s.m->wheelieTimer, 0.0f);
}

TEST(TailScrape, CrashOnlyPastTheDuration) {
    struct Case {
        std::string name;
        std::vector<float> scrapes;  // seconds each, leaving the ground between them
        bool crash;
    };
    // The limit itself does not crash: 2.0 s passes and 2.04 s is over. Two scrapes of 1.5 s add
    // up to 3 s but stay under the limit, because leaving the ground between them sets the timer
    // back to 0.
    for (const Case& c : {Case{"exactly 2 s", {2.0f}, false}, Case{"2.04 s", {2.04f}, true},
                          Case{"two scrapes of 1.5 s", {1.5f, 1.5f}, false}}) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no timer or crash carries over.
        Scrape s;
        s.wheelie();
        auto& g = s.collider("g");
        for (float t : c.scrapes) {
            s.m->onTriggerEnter(g);
            s.b.run(t);
            // After a crash the collider is left inside, so the checks below see a scrape that is
            // still touching.
            if (!s.crashed()) s.m->onTriggerExit(g);
        }
        EXPECT_EQ(s.crashed(), c.crash);
        if (c.crash) {
            EXPECT_FALSE(s.sparks->activeSelf());
            // A timer that had not restarted would still read about 2.04 here.
            EXPECT_LT(s.m->wheelieTimer, 0.05f);  // restarted from 0 while still touching
        }
    }
}

TEST(TailScrape, OtherVehiclesSparkAndReportOnceButAdvanceNothing) {
    Scrape s;
    auto& car = s.collider("car", true);
    s.m->onTriggerEnter(car);
    EXPECT_TRUE(s.sparks->activeSelf());
    s.b.run(1.0f);
    EXPECT_EQ(s.m->wheelieTimer, 0.0f);
    // The single report is the one sent on entry. Ground would have sent 51 in the same second,
    // one on entry and 50 from the steps.
    EXPECT_EQ(s.m->reportsSent(), 1);
    s.m->onTriggerExit(car);
    EXPECT_FALSE(s.sparks->activeSelf());
}

TEST(TailScrape, LayersOutsideTheMaskAreIgnored) {
    Scrape s;
    // Every layer bit set except bit 5, the layer the collider is put on before it enters.
    s.m->triggerLayers = ~(1 << 5);
    auto& g = s.collider("g");
    g.gameObject().setLayer(5);
    s.m->onTriggerEnter(g);
    s.b.run(0.2f);
    EXPECT_FALSE(s.sparks->activeSelf());
    EXPECT_EQ(s.m->reportsSent(), 0);
    EXPECT_EQ(s.m->wheelieTimer, 0.0f);
}

TEST(TailScrape, ACopyNotOwnedHereNeitherReportsNorCrashesButSparks) {
    SyncPeers peers(1);
    const net::NetworkObjectId id = peers.spawn(peers.managers[1]->session().localClientId());
    // Gives the spawn time to reach the other peer before its copy is looked up there.
    peers.step(10);
    auto* copy = peers.managers[0]->networkObject(id);
    ASSERT_NE(copy, nullptr);
    auto* m = copy->getComponentInChildren<WheelieRagdollManager>();
    engine::GameObject& g = peers.worlds[0]->createObject("g");
    g.transform().setPosition({0.0f, -50.0f, 0.0f});
    m->onTriggerEnter(g.addComponent<physics::BoxCollider>());
    peers.run(1.0f);
    EXPECT_TRUE(m->sparks->gameObject().activeSelf());
    // The timer runs on the copy just as it does for the owner; what ownership holds back here is
    // the reports.
    EXPECT_NEAR(m->wheelieTimer, 1.0f, 1e-4f);
    EXPECT_EQ(m->reportsSent(), 0);
}

TEST(TailScrape, ALeaveWithNothingInsideChangesNothing) {
    Scrape s;
    auto& g = s.collider("g");
    // If this stray exit took the overlap count to -1, the entry below would bring it to 0 and
    // leave the sparks off.
    s.m->onTriggerExit(g);
    s.m->onTriggerEnter(g);
    s.b.run(0.2f);
    EXPECT_TRUE(s.sparks->activeSelf());
    EXPECT_NEAR(s.m->wheelieTimer, 0.2f, 1e-4f);
}

TEST(ColliderSound, FollowsGroundCollidersIn) {
    Scrape s;
    auto* sound = s.m->getComponent<game::bike::ColliderSound>();
    ASSERT_NE(sound, nullptr);
    auto* source = sound->audioSource.get();
    ASSERT_TRUE(source && source->hasClip());
    auto& g1 = s.collider("g1");
    auto& g2 = s.collider("g2");
    auto& wall = s.collider("wall");
    g1.gameObject().setTag("Ground");
    g2.gameObject().setTag("Ground");
    sound->onTriggerEnter(wall);
    EXPECT_FALSE(source->isPlaying());
    sound->onTriggerEnter(g1);
    EXPECT_TRUE(source->isPlaying());
    // Moves playback past the start, so that a restart would show as a smaller time.
    s.b.run(0.1f);
    const float t = source->time();
    sound->onTriggerEnter(g2);  // starts nothing new
    // No step runs between the two reads, so an exact match is expected. Restarting the clip would
    // set the time back to 0.
    EXPECT_EQ(source->time(), t);
    // Differs from the tail scrape above, which goes on until its last collider has left; here g1
    // is still inside.
    sound->onTriggerExit(g2);  // either leaving stops the scrape
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(sound->isTouchingGround);
}

}  // namespace
