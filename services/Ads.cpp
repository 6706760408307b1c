/*
 * Plays the part of an ad network from the settings in config_ and reports outcomes through
 * raise(). A load hands an ad to its callback; showAd() then claims the SDK's one screen by
 * setting screen_ and showing_, and pressClose() frees it. State changes come before raise(), as
 * handlers may run inside that call. The raised lambdas hold shared pointers, which keep an ad
 * alive until its events are out.
 */
#include "services/Ads.h"

namespace services::ads {

std::string AdError::text() const {
    return "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
}

// ---- full-screen ads -------------------------------------------------------------------------

bool FullScreenAd::canShow() const {
    return !shown_ && !destroyed_ && !sdk_->screen_;
}

void FullScreenAd::destroy() {
    // Only marks the ad: one already on screen stays there until pressClose().
    destroyed_ = true;
}

std::string FullScreenAd::responseInfo() const {
    return "Response ID: placeholder-" + unitId_ + ", Adapter: PlaceholderAdNetwork";
}

void FullScreenAd::showAd(std::function<void(Reward)> onReward) {
    // Throws std::bad_weak_ptr unless a shared_ptr owns the ad, which load() sees to with
    // make_shared.
    auto self = shared_from_this();
    // A refused show leaves shown_ alone, so an ad that failed through failShows can be tried
    // again later. failShows wins over the other causes, and an ad both shown and destroyed is
    // reported as destroyed.
    if (!canShow() || sdk_->config_.failShows) {
        AdError error = sdk_->config_.failShows
                            ? sdk_->config_.showError
                            : AdError{.code = 4,
                                      .message = destroyed_ ? "The ad was destroyed."
                                                 : shown_   ? "The ad has already been shown."
                                                            : "Another ad is showing."};
        sdk_->raise([self, error] { self->onFullScreenContentFailed.invoke(error); });
        return;
    }
    shown_ = true;
    onReward_ = std::move(onReward);
    sdk_->showing_ = self;
    sdk_->screen_ = PlaceholderScreen{.format = format_, .unitId = unitId_};
    AdValue value = sdk_->config_.paid;
    sdk_->raise([self, value] {
        self->onFullScreenContentOpened.invoke();
        self->onImpressionRecorded.invoke();
        self->onPaid.invoke(value);
    });
}

// ---- banner ----------------------------------------------------------------------------------

BannerView::BannerView(AdsSdk& sdk, std::string unitId, AdSize size, AdPosition position)
    : sdk_(&sdk), unitId_(std::move(unitId)), size_(size), position_(position) {}

void BannerView::loadAd(const AdRequest&) {
    if (destroyed_) return;
    if (sdk_->loadFails(unitId_)) {
        AdError error = sdk_->config_.loadError;
        sdk_->raise([self = shared_from_this(), error] {
            // With queued events destroy() can run between loadAd() and this call, so the flag is
            // checked again on delivery.
            if (!self->destroyed_) self->onBannerAdLoadFailed.invoke(error);
        });
        return;
    }
    // Set at once, so loaded() can be true before onBannerAdLoaded has fired.
    loaded_ = true;
    AdValue value = sdk_->config_.paid;
    sdk_->raise([self = shared_from_this(), value] {
        if (self->destroyed_) return;
        self->onBannerAdLoaded.invoke();
        self->onAdImpressionRecorded.invoke();
        self->onAdPaid.invoke(value);
    });
}

void BannerView::destroy() {
    destroyed_ = true;
    loaded_ = false;
}

// ---- SDK -------------------------------------------------------------------------------------

void AdsSdk::raise(std::function<void()> fn) {
    if (mainThread_)
        world_.mainThread().post(std::move(fn));
    else
        fn();
}

void AdsSdk::initialize(std::function<void()> done) {
    initialized_ = true;
    if (done) raise(std::move(done));
}

std::shared_ptr<BannerView> AdsSdk::createBanner(const std::string& unitId, AdSize size,
                                                 AdPosition position) {
    return std::make_shared<BannerView>(*this, unitId, size, position);
}

template <class Ad>
void AdsSdk::load(const std::string& unitId, LoadCallback<Ad> done) {
    // Without a callback nobody could receive the ad, so none is made.
    if (!done) return;
    if (loadFails(unitId)) {
        AdError error = config_.loadError;
        raise([done, error] { done(nullptr, error); });
        return;
    }
    auto ad = std::make_shared<Ad>(*this, unitId);
    raise([done, ad] { done(ad, std::nullopt); });
}

void AdsSdk::loadInterstitial(const std::string& unitId, const AdRequest&,
                              LoadCallback<InterstitialAd> done) {
    load<InterstitialAd>(unitId, std::move(done));
}
void AdsSdk::loadRewarded(const std::string& unitId, const AdRequest&, LoadCallback<RewardedAd> done) {
    load<RewardedAd>(unitId, std::move(done));
}
void AdsSdk::loadAppOpen(const std::string& unitId, const AdRequest&, LoadCallback<AppOpenAd> done) {
    load<AppOpenAd>(unitId, std::move(done));
}

bool AdsSdk::pressClose() {
    if (!screen_ || !showing_) return false;
    // Both fields are cleared before the events go out, so a reward or closed handler can show the
    // next ad straight away. The local pointer keeps this ad alive until then.
    auto ad = std::move(showing_);
    showing_.reset();
    screen_.reset();
    // Copied now, so a later change of the config does not alter a reward that is still queued.
    Reward reward = config_.reward;
    raise([ad, reward] {
        if (ad->format() == AdFormat::Rewarded && ad->onReward_) ad->onReward_(reward);
        ad->onFullScreenContentClosed.invoke();
    });
    return true;
}

bool AdsSdk::clickAd() {
    if (!showing_) return false;
    auto ad = showing_;
    raise([ad] { ad->onClicked.invoke(); });
    return true;
}

}  // namespace services::ads
