// The placeholder ad network: load outcomes, event order, rewards and main-thread delivery.

#include "services/Ads.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace services::ads;

namespace {

// The fixture puts an AdsSdk into a world that the tests step by hand. Callbacks append to
// `events` in the order they arrive, so a test can compare both the order and the moment of
// delivery, before or after a step.
struct Ads : ::testing::Test {
    engine::World world{{.echoLog = false}};
    // `world` must stay declared above this member, whose initialiser already uses it.
    AdsSdk& sdk = world.addSystem<AdsSdk>(world);
    std::vector<std::string> events;

    void record(FullScreenAd& ad) {
        ad.onFullScreenContentOpened.subscribe([this] { events.push_back("opened"); });
        ad.onImpressionRecorded.subscribe([this] { events.push_back("impression"); });
        ad.onPaid.subscribe([this](AdValue v) { events.push_back("paid " + std::to_string(v.valueMicros)); });
        ad.onClicked.subscribe([this] { events.push_back("clicked"); });
        ad.onFullScreenContentClosed.subscribe([this] { events.push_back("closed"); });
        ad.onFullScreenContentFailed.subscribe(
            [this](AdError e) { events.push_back("failed " + e.message); });
    }
    std::shared_ptr<RewardedAd> loadRewarded(const std::string& unit) {
        std::shared_ptr<RewardedAd> out;
        // The callback writes to the local `out`, so the load has to finish within the one step
        // below. A null return means that it gave no ad.
        sdk.loadRewarded(unit, {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { out = ad; });
        world.step();
        return out;
    }
};

TEST_F(Ads, LoadOutcomesFollowTheConfiguration) {
    sdk.config().failLoadUnits = {"broken"};
    // The last case repeats the unit that loaded in the first, so only failAllLoads can explain
    // its failure.
    struct Case {
        const char* unit;
        bool failAll;
        bool loads;
    } cases[] = {{"unit-a", false, true}, {"broken", false, false}, {"unit-a", true, false}};
    for (const auto& c : cases) {
        sdk.config().failAllLoads = c.failAll;
        // The outer optional tells whether the callback ran, the inner one whether it carried an
        // error. No step follows the load, so without main-thread delivery the callback has to
        // come within the call.
        std::optional<std::optional<AdError>> result;
        std::shared_ptr<InterstitialAd> ad;
        sdk.loadInterstitial(c.unit, {}, [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError> e) {
            ad = a;
            result = e;
        });
        ASSERT_TRUE(result) << c.unit;
        EXPECT_EQ(ad != nullptr, c.loads) << c.unit;
        EXPECT_EQ(!result->has_value(), c.loads) << c.unit;
        if (!c.loads) {
            EXPECT_EQ((*result)->text(), "Code: 3, Domain: placeholder, Message: No fill.");
        }
    }
}

TEST_F(Ads, EventsWaitForTheMainThreadWhenAsked) {
    sdk.setRaiseEventsOnMainThread(true);
    bool initialised = false;
    // The step inside loadRewarded delivers this callback as well.
    sdk.initialize([&] { initialised = true; });
    auto ad = loadRewarded("rewarded");
    EXPECT_TRUE(initialised);
    ASSERT_TRUE(ad);
    record(*ad);
    std::optional<Reward> reward;
    ASSERT_TRUE(ad->canShow());
    ad->show([&](Reward r) { reward = r; });
    EXPECT_TRUE(events.empty());  // nothing until the frame's async point
    // The ad is on screen at once; only its events wait for the step.
    ASSERT_TRUE(sdk.screen());
    EXPECT_EQ(sdk.screen()->format, AdFormat::Rewarded);
    world.step();
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 1000"}));
    EXPECT_TRUE(sdk.clickAd());
    EXPECT_TRUE(sdk.pressClose());
    // Click and close were both accepted, yet the reward waits for the next step like the other
    // events.
    EXPECT_FALSE(reward);
    world.step();
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->type, "coins");
    EXPECT_EQ(reward->amount, 10);
    EXPECT_EQ(events.back(), "closed");
    EXPECT_EQ(events[events.size() - 2], "clicked");
    EXPECT_FALSE(sdk.screen());
    // With nothing on screen there is nothing to close.
    EXPECT_FALSE(sdk.pressClose());
}

TEST_F(Ads, ShowFailures) {
    auto ad = loadRewarded("r");
    auto other = loadRewarded("r2");
    record(*ad);
    ad->show({});
    EXPECT_FALSE(other->canShow());  // one full-screen ad at a time
    sdk.pressClose();
    // Dropping the events of the successful show leaves only the two failures for the comparison
    // at the end.
    events.clear();
    ad->show({});  // each ad shows once
    other->destroy();
    EXPECT_FALSE(other->canShow());
    // This affects showing only: the third ad still loads and fails when shown.
    sdk.config().failShows = true;
    auto third = loadRewarded("r3");
    record(*third);
    third->show({});
    EXPECT_EQ(events, (std::vector<std::string>{"failed The ad has already been shown.",
                                                "failed Ad failed to show."}));
    EXPECT_FALSE(sdk.screen());
}

TEST_F(Ads, BannerLoadsAndDestroyedBannerStaysSilent) {
    sdk.setRaiseEventsOnMainThread(true);
    auto banner = sdk.createBanner("banner", AdSize::banner(), AdPosition::BottomLeft);
    int loaded = 0, failed = 0;
    banner->onBannerAdLoaded.subscribe([&] { ++loaded; });
    banner->onBannerAdLoadFailed.subscribe([&](AdError) { ++failed; });
    banner->loadAd();
    world.step();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(banner->loaded());
    sdk.config().failAllLoads = true;
    banner->loadAd();
    // The failed load has not been delivered yet. Destroying the banner and giving up the test's
    // pointer before the step must keep that event from reaching the subscriber.
    banner->destroy();
    banner.reset();
    world.step();
    EXPECT_EQ(failed, 0);
}

}  // namespace
