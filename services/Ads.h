#pragma once

// The ads layer: banner, interstitial, rewarded and app-open ads over a local placeholder ad
// network. Loads succeed at once (or fail, by configuration); showing a full-screen ad puts a
// placeholder screen with a close control into the UI model (screen()); pressing close ends
// it and grants the reward of a rewarded ad. No network traffic.
//
// Events and load callbacks are raised through the world's main-thread queue when
// setRaiseEventsOnMainThread(true) (at the next frame's async point), else at once on the
// calling thread. Ads must not outlive the AdsSdk's world.
//
// Full-screen event order: show() -> opened, impression, paid; close -> (rewarded: reward
// callback) closed. A show that cannot happen raises failed-to-show. Each ad shows once.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace services::ads {

struct AdError {
    int code = 0;
    std::string domain = "placeholder";
    std::string message;
    std::string text() const;  // "Code: 3, Domain: placeholder, Message: No fill."
};

struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode = "USD";
    int precision = 0;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct AdRequest {
    std::vector<std::string> keywords;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize banner() { return {320, 50}; }
};

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };

// How the placeholder network behaves; tests change it between calls.
struct StubAdConfig {
    std::set<std::string> failLoadUnits;  // loads of these units fail
    bool failAllLoads = false;
    AdError loadError{.code = 3, .message = "No fill."};
    bool failShows = false;
    AdError showError{.code = 1, .message = "Ad failed to show."};
    Reward reward{.type = "coins", .amount = 10};
    AdValue paid{.valueMicros = 1000, .currencyCode = "USD", .precision = 1};
};

// What the UI draws while a full-screen ad is up.
struct PlaceholderScreen {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    std::string title = "Anúncio";
    std::string closeLabel = "Fechar";
};

class AdsSdk;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    engine::Event<AdValue> onPaid;
    engine::Event<> onImpressionRecorded;
    engine::Event<> onClicked;
    engine::Event<> onFullScreenContentOpened;
    engine::Event<> onFullScreenContentClosed;
    engine::Event<AdError> onFullScreenContentFailed;

    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }
    bool canShow() const;
    void destroy();
    bool destroyed() const { return destroyed_; }
    std::string responseInfo() const;

protected:
    friend class AdsSdk;
    FullScreenAd(AdsSdk& sdk, AdFormat format, std::string unitId)
        : sdk_(&sdk), format_(format), unitId_(std::move(unitId)) {}
    void showAd(std::function<void(Reward)> onReward);

    AdsSdk* sdk_;
    AdFormat format_;
    std::string unitId_;
    bool shown_ = false;
    bool destroyed_ = false;
    std::function<void(Reward)> onReward_;
};

class InterstitialAd final : public FullScreenAd {
public:
    InterstitialAd(AdsSdk& sdk, std::string unitId)
        : FullScreenAd(sdk, AdFormat::Interstitial, std::move(unitId)) {}
    void show() { showAd({}); }
};

class RewardedAd final : public FullScreenAd {
public:
    RewardedAd(AdsSdk& sdk, std::string unitId) : FullScreenAd(sdk, AdFormat::Rewarded, std::move(unitId)) {}
    void show(std::function<void(Reward)> onReward) { showAd(std::move(onReward)); }
};

class AppOpenAd final : public FullScreenAd {
public:
    AppOpenAd(AdsSdk& sdk, std::string unitId) : FullScreenAd(sdk, AdFormat::AppOpen, std::move(unitId)) {}
    void show() { showAd({}); }
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(AdsSdk& sdk, std::string unitId, AdSize size, AdPosition position);
    engine::Event<> onBannerAdLoaded;
    engine::Event<AdError> onBannerAdLoadFailed;
    engine::Event<AdValue> onAdPaid;
    engine::Event<> onAdImpressionRecorded;
    engine::Event<> onAdClicked;

    void loadAd(const AdRequest& request = {});
    void destroy();
    bool loaded() const { return loaded_; }
    bool destroyed() const { return destroyed_; }
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

private:
    AdsSdk* sdk_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;

class AdsSdk : public engine::WorldSystem {
public:
    explicit AdsSdk(engine::World& world, StubAdConfig config = {})
        : world_(world), config_(std::move(config)) {}

    void setRaiseEventsOnMainThread(bool on) { mainThread_ = on; }
    bool raisesEventsOnMainThread() const { return mainThread_; }
    // Every call completes (again); `done` is raised like an event.
    void initialize(std::function<void()> done);
    bool initialized() const { return initialized_; }

    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position);
    void loadInterstitial(const std::string& unitId, const AdRequest& request,
                          LoadCallback<InterstitialAd> done);
    void loadRewarded(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> done);
    void loadAppOpen(const std::string& unitId, const AdRequest& request, LoadCallback<AppOpenAd> done);

    // UI model of the placeholder network.
    const std::optional<PlaceholderScreen>& screen() const { return screen_; }
    // The close control of the placeholder screen; false when nothing is shown.
    bool pressClose();
    // A tap on the placeholder (clicked event).
    bool clickAd();

    StubAdConfig& config() { return config_; }
    // Raises `fn` as configured (main-thread queue or at once).
    void raise(std::function<void()> fn);

private:
    friend class FullScreenAd;
    friend class BannerView;
    template <class Ad>
    void load(const std::string& unitId, LoadCallback<Ad> done);
    bool loadFails(const std::string& unitId) const {
        return config_.failAllLoads || config_.failLoadUnits.count(unitId) > 0;
    }

    engine::World& world_;
    StubAdConfig config_;
    bool mainThread_ = false;
    bool initialized_ = false;
    std::optional<PlaceholderScreen> screen_;
    std::shared_ptr<FullScreenAd> showing_;
};

}  // namespace services::ads
