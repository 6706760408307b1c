/*
 * Drives two timed screens with coroutines that resume frame by frame and add up the world's delta
 * time. LoadScreen runs its icon cycle, progress bar and shutdown timer as separate routines; the
 * last two both use LoadTime, so the bar fills as the overlay goes away. LoadingScreenUI_FadeBlack
 * runs a single routine whose steps depend on their order, since the pictures are swapped behind
 * the opaque overlay. Images are looked up again through their Ref after a wait, so one destroyed
 * meanwhile is skipped.
 */
#include "game/menu/LoadScreens.h"

#include <algorithm>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace game::menu {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

void setActive(engine::ui::Image* image, bool active) {
    if (image) image->gameObject().setActive(active);
}
}  // namespace

// ---- LoadScreen ----

void LoadScreen::SetupIcon(engine::ui::Image* icon) {
    if (!icon) return;
    icon->gameObject().setActive(false);
    icon->color.a = 0.0f;
}

void LoadScreen::start() {
    SetupIcon(Icone1.get());
    SetupIcon(Icone2.get());
    SetupIcon(Icone3.get());
    // With no candidates the background keeps the sprite it already has.
    if (auto* background = Fundo.get(); background && !Sprites.empty())
        background->sprite = Sprites[world().random().index(Sprites.size())];
    if (auto* bar = SliderXPB.get()) {
        bar->minValue = 0.0f;
        bar->maxValue = 1.0f;
        bar->setValue(0.0f);
    }
    if (!IconAudioSource) IconAudioSource = getComponent<engine::AudioSource>();
    if (auto* source = IconAudioSource.get(); source && !IconAudioClip.empty()) {
        source->setClip(IconAudioClip);
        source->play();
    }
    startRoutine(AnimateIcons());
    startRoutine(ProgressBar());
    startRoutine(DisableAfterTime());
}

engine::Routine LoadScreen::AnimateIcons() {
    // The shuffle works on this local list, so the component's icon fields keep their order.
    std::vector<engine::Ref<engine::ui::Image>> icons{Icone1, Icone2, Icone3};
    engine::Random& random = world().random();
    while (true) {
        // Nothing to show: end instead of spinning within one frame.
        if (std::none_of(icons.begin(), icons.end(), [](const auto& i) { return static_cast<bool>(i); }))
            co_return;
        const int count = static_cast<int>(icons.size());
        // Each slot swaps with a random one from itself to the end, so every icon gets one turn
        // per round. The last icon of a round may also open the next.
        for (int i = 0; i < count - 1; ++i) std::swap(icons[i], icons[random.range(i, count)]);
        for (std::size_t k = 0; k < icons.size(); ++k) {
            if (!icons[k]) continue;
            co_await PlayIconSequence(icons[k], icons);
        }
    }
}

// One turn takes both fades, the hold and the pause: about 0.5 + 4 + 0.5 + 0.3 = 5.3 seconds with
// the defaults. That is longer than the default LoadTime of 5, so the overlay closes before a
// second icon starts.
engine::Routine LoadScreen::PlayIconSequence(engine::Ref<engine::ui::Image> current,
                                             std::vector<engine::Ref<engine::ui::Image>> icons) {
    // Hiding all the icons first keeps a single one visible at a time.
    for (const auto& icon : icons) setActive(icon.get(), false);
    if (auto* c = current.get()) {
        c->gameObject().setActive(true);
        c->color.a = 0.0f;
    }
    co_await FadeIcon(current, true);
    for (float held = 0.0f; held < IconActiveTime;) {
        held += world().time().deltaTime;
        co_await engine::NextFrame{};
    }
    co_await FadeIcon(current, false);
    setActive(current.get(), false);
    if (Interval > 0.0f) co_await engine::WaitSeconds{Interval};
}

engine::Routine LoadScreen::FadeIcon(engine::Ref<engine::ui::Image> icon, bool fadeIn) {
    const float from = fadeIn ? 0.0f : 1.0f;
    const float to = fadeIn ? 1.0f : 0.0f;
    engine::Color color = icon ? icon->color : engine::Color::white;
    for (float elapsed = 0.0f; elapsed < FadeDuration;) {
        // Fading out with 0.125 of 0.5 seconds elapsed gives 1 + 0.25 * (0 - 1) = 0.75.
        color.a = from + clamp01(elapsed / FadeDuration) * (to - from);
        if (auto* i = icon.get()) i->color = color;
        elapsed += world().time().deltaTime;
        co_await engine::NextFrame{};
    }
    // The loop writes alpha before it advances the time, so its last value falls short of the
    // target. This sets the exact end value, also when FadeDuration is 0 and the loop never runs.
    color.a = to;
    if (auto* i = icon.get()) i->color = color;
}

engine::Routine LoadScreen::ProgressBar() {
    for (float timer = 0.0f; timer < LoadTime;) {
        timer += world().time().deltaTime;
        // The last step can carry timer past LoadTime, so the value passed may be slightly above
        // 1.
        if (auto* bar = SliderXPB.get()) bar->setValue(timer / LoadTime);
        co_await engine::NextFrame{};
    }
}

engine::Routine LoadScreen::DisableAfterTime() {
    co_await engine::WaitSeconds{LoadTime};
    gameObject().setActive(false);
}

// ---- LoadingScreenUI_FadeBlack ----

void LoadingScreenUI_FadeBlack::SetAlpha(engine::ui::Image* image, float alpha) {
    if (image) image->color.a = alpha;
}

void LoadingScreenUI_FadeBlack::MuteAudio(bool state) {
    // The listener found is kept, so the later unmute reaches the one that was muted.
    if (!mainListener) mainListener = world().findFirstObjectOfType<engine::AudioListener>();
    if (auto* listener = mainListener.get()) listener->setEnabled(!state);
}

void LoadingScreenUI_FadeBlack::start() {
    auto* first = image1.get();
    auto* second = image2.get();
    auto* black = blackOverlay.get();
    if (!first || !second || !black) {
        world().log().warning("?? Precisa atribuir as duas imagens e o overlay preto no Inspector!");
        return;
    }
    for (auto* image : {first, second, black}) image->gameObject().setActive(true);
    SetAlpha(first, 1.0f);
    SetAlpha(second, 0.0f);
    SetAlpha(black, 0.0f);
    if (muteAllAudio) MuteAudio(true);
    startRoutine(PlaySequence());
}

engine::Routine LoadingScreenUI_FadeBlack::PlaySequence() {
    // With duration 6 and fadeDuration 1, half is 3 and fade is 0.5, so each picture stands clear
    // for 2.5 seconds. The waits are positive only while fadeDuration is below duration.
    const float half = duration * 0.5f;
    const float fade = fadeDuration * 0.5f;
    co_await engine::WaitSeconds{half - fade};
    co_await FadeToBlack(fade);
    // The overlay is opaque at this point, which hides the switch between pictures.
    SetAlpha(image1.get(), 0.0f);
    SetAlpha(image2.get(), 1.0f);
    co_await FadeFromBlack(fade);
    co_await engine::WaitSeconds{half - fade};
    co_await FadeToBlack(fade);
    setActive(image1.get(), false);
    setActive(image2.get(), false);
    setActive(blackOverlay.get(), false);
    if (muteAllAudio) MuteAudio(false);
}

engine::Routine LoadingScreenUI_FadeBlack::FadeToBlack(float seconds) {
    for (float elapsed = 0.0f; elapsed < seconds;) {
        // Time advances before alpha is written, so the last pass reaches exactly 1 and needs no
        // final write. With seconds at 0 there is no pass and the overlay keeps its alpha.
        elapsed += world().time().deltaTime;
        SetAlpha(blackOverlay.get(), clamp01(elapsed / seconds));
        co_await engine::NextFrame{};
    }
}

engine::Routine LoadingScreenUI_FadeBlack::FadeFromBlack(float seconds) {
    for (float elapsed = 0.0f; elapsed < seconds;) {
        elapsed += world().time().deltaTime;
        SetAlpha(blackOverlay.get(), 1.0f - clamp01(elapsed / seconds));
        co_await engine::NextFrame{};
    }
}

}  // namespace game::menu
