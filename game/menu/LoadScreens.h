#pragma once
// Presentation pieces of the loading screens: an overlay with a random background, a cycle of
// fading icons and a progress bar (LoadScreen), and a two-picture splash that cross-fades through
// black with the listener switched off (LoadingScreenUI_FadeBlack). All timings are game time.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
class AudioListener;
}  // namespace engine

namespace engine::ui {
class Image;
class Slider;
}  // namespace engine::ui

namespace game::menu {

// Loading overlay.
//
// Lifecycle: start() (once) hides the icons, picks the background, resets the bar, plays the
// icon sound once and starts the icon cycle, the bar and the self-disable side by side. After
// LoadTime seconds the object deactivates itself, which stops all three; reactivating it does
// not start them again. With no icon set the cycle ends at once.
class LoadScreen : public engine::Component {
public:
    engine::Ref<engine::ui::Image> Icone1;
    engine::Ref<engine::ui::Image> Icone2;
    engine::Ref<engine::ui::Image> Icone3;
    engine::Ref<engine::ui::Image> Fundo;
    std::vector<std::string> Sprites;  // candidate backgrounds
    engine::Ref<engine::ui::Slider> SliderXPB;
    float FadeDuration = 0.5f;
    float Interval = 0.3f;
    float IconActiveTime = 4.0f;
    float LoadTime = 5.0f;
    engine::Ref<engine::AudioSource> IconAudioSource;  // the one on this object when not set
    std::string IconAudioClip;                         // clip name

    void start() override;

    // Hides an icon and makes it transparent; a missing icon is skipped.
    void SetupIcon(engine::ui::Image* icon);

    engine::Routine AnimateIcons();
    engine::Routine PlayIconSequence(engine::Ref<engine::ui::Image> current,
                                     std::vector<engine::Ref<engine::ui::Image>> icons);
    engine::Routine FadeIcon(engine::Ref<engine::ui::Image> icon, bool fadeIn);
    engine::Routine ProgressBar();
    engine::Routine DisableAfterTime();
};

// Two-picture splash: the first picture, black, the second picture, black, then everything
// hides. With the defaults it lasts 6.5 s.
//
// Lifecycle: start() checks the three images (warns and does nothing when one is missing),
// shows the first picture, switches the listener off when muteAllAudio is set and runs the
// sequence once; the sequence ends with the images inactive and the listener enabled.
class LoadingScreenUI_FadeBlack : public engine::Component {
public:
    engine::Ref<engine::ui::Image> image1;
    engine::Ref<engine::ui::Image> image2;
    engine::Ref<engine::ui::Image> blackOverlay;
    float duration = 6.0f;
    float fadeDuration = 1.0f;  // one full black transition, half out and half in
    bool muteAllAudio = true;
    engine::Ref<engine::AudioListener> mainListener;  // found by type when not set

    void start() override;

    engine::Routine PlaySequence();
    engine::Routine FadeToBlack(float seconds);
    engine::Routine FadeFromBlack(float seconds);
    // Keeps the image's colour and sets its alpha; a missing image is ignored.
    void SetAlpha(engine::ui::Image* image, float alpha);
    // Enables the listener when state is false, disables it when true; no listener, no effect.
    void MuteAudio(bool state);
};

}  // namespace game::menu
