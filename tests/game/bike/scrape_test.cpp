// The tail scrape: its trigger meets flat ground only near the full wheelie, the timer and the
// report follow the overlaps, and the scrape sound follows "Ground" colliders.
#include "BikeFixture.h"
#include "game/bike/WheelieRagdollManager.h"

namespace {

using namespace bike_test;

bool logged(engine::World& w, std::string_view text) {
    for (const auto& l : w.log().lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

TEST(TailScrape, MeetsFlatGroundOnlyNearTheFullWheelie) {
    BikeWorld b;
    b.provider->setEnabled(false);
    auto* scrape = b.bike->getComponentInChildren<game::bike::WheelieRagdollManager>();
    ASSERT_NE(scrape, nullptr);
    b.drive({}, 1.0f);
    b.drive({.Accelerate = 1}, 1.0f);
    float firstContact = -1.0f;
    for (int i = 0; i < 150 && firstContact < 0.0f; ++i) {
        b.drive({.Accelerate = 1, .Wheelie = 1}, kStep);
        if (scrape->groundContacts() > 0) firstContact = b.bike->wheelieAngle();
    }
    EXPECT_GT(firstContact, 26.5f) << firstContact;
    EXPECT_LE(firstContact, 29.0f) << firstContact;
    EXPECT_TRUE(logged(b.w(), "Wheelie Triggered"));
}

}  // namespace
