/*
 * Checks the two-picture splash and the loading overlay frame by frame, with an injected frame
 * time so that timings are repeatable. A fixture builds the objects and assigns them to the
 * component under test before the first step. Splash tests record the visible state after each
 * step and search that record afterwards; overlay tests mostly look at the scene while it runs.
 * Times are measured from the world's start, and tolerances are given in frames because a change
 * can only show on a step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/menu/LoadScreens.h"
#include "game/menu/Register.h"

using namespace game::menu;
using engine::ui::Image;

namespace {

constexpr float kDt = 0.05f;  // injected frame time

class LoadScreens : public ::testing::Test {
protected:
    LoadScreens() { registerMenuTypes(reg); }

    // The object is deactivated last, after it has its parent and its component.
    Image* image(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        auto& go = w.createObject(name);
        if (parent) go.transform().setParent(&parent->transform());
        auto& img = go.addComponent<Image>();
        go.setActive(active);
        return &img;
    }
    // Steps until `seconds` of game time have passed (from the world's start).
    template <class F>
    void runUntil(float seconds, F&& eachFrame) {
        // The half frame absorbs rounding in the summed time: for 1.0 s the loop ends once the
        // clock passes 0.975, so a sum of 0.99999 does not cost an extra step. The target is
        // absolute, so a second call runs only for the difference.
        while (w.time().time < seconds - kDt * 0.5f) {
            w.step(kDt);
            eachFrame();
        }
    }
    void runUntil(float seconds) {
        runUntil(seconds, [] {});
    }

    // Declared before the world, which keeps a pointer to it, and so destroyed after it.
    engine::TypeRegistry reg;
    engine::World w{{.registry = &reg, .seed = 7, .echoLog = false}};
};

// ---- two-picture splash ----

struct SplashFrame {
    float t;
    float a1, a2, black;
    bool active1, active2, activeBlack;
    bool listenerOn;
};

class Splash : public LoadScreens {
protected:
    engine::AudioListener* addListener() {
        return &w.createObject("Camera").addComponent<engine::AudioListener>();
    }
    LoadingScreenUI_FadeBlack& splash(float duration, float fade, bool mute) {
        auto& go = w.createObject("Splash");
        first = image("Imagem1", &go, false);
        second = image("Imagem2", &go, false);
        black = image("Preto", &go, false);
        // The overlay starts opaque but inactive, so a test can tell whether the component has set
        // its alpha or left it alone.
        black->color = engine::Color{0, 0, 0, 1};
        auto& s = go.addComponent<LoadingScreenUI_FadeBlack>();
        s.image1 = first;
        s.image2 = second;
        s.blackOverlay = black;
        s.duration = duration;
        s.fadeDuration = fade;
        s.muteAllAudio = mute;
        return s;
    }
    std::vector<SplashFrame> record(float seconds, engine::AudioListener* listener) {
        std::vector<SplashFrame> frames;
        runUntil(seconds, [&] {
            // Without a listener the sample counts as on, which is also the normal state outside
            // the splash.
            frames.push_back({w.time().time, first->color.a, second->color.a, black->color.a,
                              first->gameObject().activeSelf(), second->gameObject().activeSelf(),
                              black->gameObject().activeSelf(), listener ? listener->enabled() : true});
        });
        return frames;
    }
    // Returns the first frame at or after `t`, which must not lie beyond the recorded span. The
    // small margin accepts a frame whose summed time falls just short.
    static const SplashFrame& at(const std::vector<SplashFrame>& frames, float t) {
        return *std::find_if(frames.begin(), frames.end(),
                             [&](const SplashFrame& f) { return f.t >= t - 1e-4f; });
    }
    // Game time of the first frame matching `pred`, or none.
    template <class P>
    static std::optional<float> firstTime(const std::vector<SplashFrame>& frames, P pred) {
        auto it = std::find_if(frames.begin(), frames.end(), pred);
        return it == frames.end() ? std::nullopt : std::optional<float>(it->t);
    }

    Image* first = nullptr;
    Image* second = nullptr;
    Image* black = nullptr;
};

TEST_F(Splash, DefaultSequenceShowsBothPicturesThroughBlackWithTheListenerOff) {
    auto* listener = addListener();
    splash(6.0f, 1.0f, true);
    auto frames = record(8.0f, listener);

    const SplashFrame& early = at(frames, 1.0f);
    EXPECT_TRUE(early.active1 && early.active2 && early.activeBlack);
    EXPECT_EQ(early.a1, 1.0f);
    EXPECT_EQ(early.a2, 0.0f);
    EXPECT_EQ(early.black, 0.0f);
    EXPECT_FALSE(early.listenerOn);

    // Fully black at 3.0 s, the second picture shows at 3.5 s, black again at 6.5 s.
    auto black1 = firstTime(frames, [](const SplashFrame& f) { return f.black == 1.0f; });
    ASSERT_TRUE(black1);
    EXPECT_NEAR(*black1, 3.0f, 2.5f * kDt);
    // In the middle of the fade the first picture keeps its full alpha and the black on top of it
    // rises, so the picture itself is not faded.
    EXPECT_EQ(at(frames, 2.75f).a1, 1.0f);
    EXPECT_GT(at(frames, 2.75f).black, 0.0f);
    EXPECT_LT(at(frames, 2.75f).black, 1.0f);
    // Both conditions are needed: the second picture is switched on behind the black and counts as
    // shown only when the black is gone.
    auto shown2 = firstTime(frames, [](const SplashFrame& f) { return f.a2 == 1.0f && f.black == 0.0f; });
    ASSERT_TRUE(shown2);
    EXPECT_NEAR(*shown2, 3.5f, 3.5f * kDt);
    const SplashFrame& middle = at(frames, 4.5f);
    EXPECT_EQ(middle.a1, 0.0f);
    EXPECT_FALSE(middle.listenerOn);

    auto done = firstTime(frames, [](const SplashFrame& f) { return !f.active1; });
    ASSERT_TRUE(done);
    // The tolerance grows along the sequence, 2.5, 3.5 and then 5.5 frames, because each wait and
    // fade can end up to a frame late.
    EXPECT_NEAR(*done, 6.5f, 5.5f * kDt);
    const SplashFrame& after = frames.back();
    EXPECT_FALSE(after.active1 || after.active2 || after.activeBlack);
    EXPECT_TRUE(after.listenerOn);
    // The last frame of each fade sets the end value exactly.
    float peak = 0.0f;
    // Limited to the frames before the end, so that the final state cannot supply the peak.
    for (const SplashFrame& f : frames)
        if (f.t < *done) peak = std::max(peak, f.black);
    EXPECT_EQ(peak, 1.0f);
}

TEST_F(Splash, ZeroFadeSwapsWithoutBlack) {
    auto* listener = addListener();
    splash(6.0f, 0.0f, true);
    auto frames = record(7.0f, listener);
    // splash() creates the overlay with alpha 1, so a zero from the first frame on shows that the
    // component resets it even when there is no fade.
    for (const SplashFrame& f : frames) EXPECT_EQ(f.black, 0.0f) << f.t;
    EXPECT_EQ(at(frames, 2.0f).a1, 1.0f);
    EXPECT_EQ(at(frames, 4.0f).a2, 1.0f);
    // The swap lies between the samples at 2.0 s and 4.0 s, around the middle of the 6 s duration.
    EXPECT_EQ(at(frames, 4.0f).a1, 0.0f);
    EXPECT_FALSE(frames.back().active2);
    EXPECT_TRUE(frames.back().listenerOn);
}

struct ListenerCase {
    const char* name;
    bool withListener;
    bool mute;
    bool offDuringSequence;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const ListenerCase& c, std::ostream* os) {
    *os << c.name;
}
class SplashListener : public Splash, public ::testing::WithParamInterface<ListenerCase> {};

TEST_P(SplashListener, SwitchedOffOnlyWhenMutingAndOnAgainAtTheEnd) {
    const ListenerCase& c = GetParam();
    engine::AudioListener* listener = c.withListener ? addListener() : nullptr;
    splash(2.0f, 0.5f, c.mute);
    w.step(kDt);
    if (listener) {
        EXPECT_EQ(listener->enabled(), !c.offDuringSequence);
    }
    // One second past the 2 s duration, which leaves room for the fade to finish before the end
    // state is checked.
    runUntil(3.0f);
    EXPECT_FALSE(first->gameObject().activeSelf());
    if (listener) {
        EXPECT_TRUE(listener->enabled());
    }
    EXPECT_FALSE(w.log().contains("", engine::LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Cases, SplashListener,
                         ::testing::Values(ListenerCase{"muted", true, true, true},
                                           ListenerCase{"notMuted", true, false, false},
                                           ListenerCase{"noListener", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Splash, MissingImageWarnsAndTouchesNothing) {
    auto* listener = addListener();
    auto& s = splash(6.0f, 1.0f, true);
    // Removed before the first step, so the component finds the gap when it starts and not halfway
    // through the sequence.
    s.image2 = nullptr;
    w.step(kDt);
    EXPECT_TRUE(w.log().contains("?? Precisa atribuir as duas imagens e o overlay preto no Inspector!",
                                 engine::LogLevel::Warning));
    EXPECT_TRUE(listener->enabled());
    EXPECT_FALSE(first->gameObject().activeSelf());
    // Still the alpha that splash() gave it, and the first picture was never activated: the
    // sequence stopped before changing anything.
    EXPECT_EQ(black->color.a, 1.0f);
}

// ---- loading overlay ----

class Overlay : public LoadScreens {
protected:
    // Builds an overlay with the first `icons` of three icons assigned. The objects for the others
    // exist too, so that activeIcon() can look at all three without a null check.
    LoadScreen& overlay(int icons) {
        root = &w.createObject("LoadingOverlay");
        auto& screen = root->addComponent<LoadScreen>();
        engine::Ref<Image>* slots[] = {&screen.Icone1, &screen.Icone2, &screen.Icone3};
        for (int i = 0; i < 3; ++i) {
            // Unassigned icons start hidden so they never count as shown.
            icon[i] = image("Icone" + std::to_string(i + 1), root, i < icons);
            // Uneven colour values, so a fade that overwrote the icon's colour instead of only its
            // alpha would be noticed.
            icon[i]->color = engine::Color{0.2f, 0.4f, 0.6f, 1.0f};
            if (i < icons) *slots[i] = icon[i];
        }
        screen.Fundo = background = image("Fundo", root);
        background->sprite = "scene_background";
        // Not a child of the overlay, so the bar stays active and can still be read after the
        // overlay hides.
        screen.SliderXPB = &w.createObject("Bar").addComponent<engine::ui::Slider>();
        return screen;
    }
    // Index of the one active icon, -1 for none; fails when more than one is active.
    int activeIcon() {
        int found = -1;
        for (int i = 0; i < 3; ++i)
            if (icon[i]->gameObject().activeSelf()) {
                EXPECT_EQ(found, -1) << "two icons shown at once";
                found = i;
            }
        return found;
    }
    // The icons in the order they were switched on, over `seconds`.
    std::vector<int> shownOrder(float seconds) {
        std::vector<int> order;
        int last = -1;
        runUntil(seconds, [&] {
            int now = activeIcon();
            if (now != -1 && now != last) order.push_back(now);
            // Also remembers the gaps, so one icon shown twice with a pause between is entered
            // twice: 0, -1, 0 gives two entries.
            last = now;
        });
        return order;
    }

    engine::GameObject* root = nullptr;
    Image* icon[3] = {};
    Image* background = nullptr;
};

TEST_F(Overlay, StartsOnceFillsTheBarAndHidesAfterLoadTime) {
    // The clip lasts 30 s, longer than the whole test, so it cannot end and blur the check for a
    // restart.
    engine::installAudio(w).addClip(engine::clips::tone("long", 440.0f, 30.0f));
    auto& source = w.createObject("Speaker").addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& screen = overlay(3);
    screen.Sprites = {"fundo_a", "fundo_b", "fundo_c"};
    screen.IconAudioSource = &source;
    screen.IconAudioClip = "long";
    screen.IconActiveTime = 1.0f;  // about two icons before the overlay hides
    auto* bar = screen.SliderXPB.get();
    // A range other than 0 to 1, so that the reset by the overlay can be seen.
    bar->minValue = 5.0f;
    bar->maxValue = 10.0f;
    w.step(kDt);

    EXPECT_NE(std::find(screen.Sprites.begin(), screen.Sprites.end(), background->sprite),
              screen.Sprites.end());
    EXPECT_EQ(bar->minValue, 0.0f);
    EXPECT_EQ(bar->maxValue, 1.0f);
    EXPECT_EQ(source.clipName(), "long");
    EXPECT_TRUE(source.isPlaying());

    float lastBar = 0.0f;
    std::set<int> seen;
    runUntil(4.9f, [&] {
        seen.insert(activeIcon());
        EXPECT_GE(bar->getValue(), lastBar);
        lastBar = bar->getValue();
    });
    // The bar shows the elapsed share of the load time: 4.9 / 5 = 0.98, within two frames.
    EXPECT_NEAR(bar->getValue(), 4.9f / 5.0f, 2.0f * kDt / 5.0f);
    // Played once at the start, not restarted for the later icons.
    EXPECT_GE(seen.size(), 3u);  // -1 (between icons) and at least two icons
    // The playback position equals the game time only if the clip started with the world and was
    // never started again.
    EXPECT_NEAR(source.time(), w.time().time, 2.0f * kDt);
    EXPECT_TRUE(root->activeSelf());

    runUntil(5.2f);
    EXPECT_FALSE(root->activeSelf());
    // Reactivating does not restart anything: the icons and the bar stay as they were.
    const float barAtEnd = bar->getValue();
    std::vector<bool> iconsAtEnd;
    for (auto* i : icon) iconsAtEnd.push_back(i->gameObject().activeSelf());
    root->setActive(true);
    // The clock stands at about 5.2 s, so this runs some 1.8 s more, long enough for a restarted
    // bar or icon to show.
    runUntil(7.0f);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(bar->getValue(), barAtEnd);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(icon[i]->gameObject().activeSelf(), iconsAtEnd[i]);
}

TEST_F(Overlay, IconFadesHoldsAndFadesWithItsOwnColour) {
    auto& screen = overlay(1);
    // Longer than the 12 s watched, so the overlay does not hide in the middle of the measurement.
    screen.LoadTime = 20.0f;
    std::vector<float> alpha;
    std::vector<bool> shown;
    w.step(kDt);
    runUntil(12.0f, [&] {
        alpha.push_back(icon[0]->color.a);
        shown.push_back(icon[0]->gameObject().activeSelf());
    });
    // Linear fade over FadeDuration: 0.1 a frame at 0.05 s.
    EXPECT_GT(alpha[0], 0.0f);
    EXPECT_NEAR(alpha[1] - alpha[0], 0.1f, 1e-4f);
    EXPECT_NEAR(alpha[2] - alpha[1], 0.1f, 1e-4f);
    EXPECT_EQ(icon[0]->color.r, 0.2f);
    // Fully shown for IconActiveTime, plus the frames where one fade ends and the next begins.
    auto full = std::find(alpha.begin(), alpha.end(), 1.0f);
    // The search starts at the first full frame, because the frames of the fade-in are below 1 as
    // well.
    auto fading = std::find_if(full, alpha.end(), [](float a) { return a < 1.0f; });
    EXPECT_NEAR(static_cast<float>(fading - full) * kDt, 4.0f, 4.0f * kDt);
    // Then hidden for about Interval before the same icon comes back.
    auto off = std::find(shown.begin(), shown.end(), false);
    ASSERT_NE(off, shown.end());
    auto back = std::find(off, shown.end(), true);
    ASSERT_NE(back, shown.end());
    // Counting hidden frames gives the pause: 6 frames of 0.05 s are 0.3 s, and two more or fewer
    // are accepted.
    EXPECT_NEAR(static_cast<float>(back - off) * kDt, 0.3f, 2.0f * kDt);
}

TEST_F(Overlay, MissingIconAlternatesTheOtherTwoInRandomOrder) {
    auto& screen = overlay(3);
    screen.Icone2 = nullptr;
    // Hidden by hand, because the overlay no longer knows this icon and activeIcon() would
    // otherwise report it all the time.
    icon[1]->gameObject().setActive(false);
    screen.LoadTime = 200.0f;
    // One icon now takes about 0.1 + 0.2 + 0.1 + 0.1 = 0.5 s, so 150 s give far more than the 40
    // entries required below.
    screen.FadeDuration = 0.1f;
    screen.IconActiveTime = 0.2f;
    screen.Interval = 0.1f;
    auto order = shownOrder(150.0f);
    ASSERT_GE(order.size(), 40u);
    std::set<std::pair<int, int>> passes;
    // Entries are compared in pairs, as one pass shows each of the two icons once. The last icon
    // of a pass and the first of the next may be the same, so neighbours across that border are
    // not compared.
    for (std::size_t k = 0; k + 1 < order.size(); k += 2) {
        EXPECT_NE(order[k], 1);
        EXPECT_NE(order[k], order[k + 1]) << "pass " << k / 2 << " showed one icon twice";
        passes.insert({order[k], order[k + 1]});
    }
    // Only (0, 2) and (2, 0) are possible, and with at least 20 passes both should turn up. The
    // world's fixed seed keeps the result the same from run to run.
    EXPECT_EQ(passes.size(), 2u);  // both orders occur
}

TEST_F(Overlay, WithoutIconsOrSpritesOnlyTheBarAndLifetimeRun) {
    auto& screen = overlay(0);
    // Cleared before the first step, so the overlay runs without a bar from the start.
    screen.SliderXPB = nullptr;  // a missing bar is skipped as well
    runUntil(4.0f);
    // With an empty sprite list the background keeps the sprite it was built with.
    EXPECT_EQ(background->sprite, "scene_background");
    EXPECT_TRUE(root->activeSelf());
    runUntil(5.2f);
    EXPECT_FALSE(root->activeSelf());
}

}  // namespace
