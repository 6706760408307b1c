#pragma once
// The boot scene: the build's version and verified flag, game-service sign-in, the fake loading
// bar that opens the menus, and two small helpers (no-network warning, self-hiding object).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "game/menu/MenuRules.h"

namespace engine::ui {
class Text;
class Slider;
}  // namespace engine::ui

namespace game::menu {

// The build's version and verified flag, per world (the game treats them as process-wide):
// written at boot, read by the lobby rows.
struct VerifiedState {
    bool isVerified = false;
    std::string version = "1.0.0";
};
VerifiedState& verifiedState(engine::World& world);

// The verified badge.
class Verified : public engine::Component {
public:
    engine::Ref<engine::ui::Text> playerText;
    engine::Ref<engine::GameObject> image;
    // Shows the badge and colours the name amber.
    void SetVerified();
};

// Boot routine, started once when the component starts: copies the build's flag and version,
// then initialises the game services and signs in; failures go to the log unhandled.
class Initialize : public engine::Component {
public:
    bool VerifiedBuild = false;
    std::string version = "1.0.0";
    void start() override;

private:
    engine::Task<void> boot();
};

// Fake loading bar: every 0.02 s of game time one step; on the step that fills the bar it stops
// and loads build index 1 asynchronously.
class Loading : public engine::Component {
public:
    float loadingDelay = 3.0f;
    engine::Ref<engine::ui::Slider> loadingSlider;
    float timer = 0.0f;

    void start() override;
    void UpdateFakeLoading();
    void StartGame();
    int calls() const { return counter_.calls(); }

private:
    FakeLoadingCounter counter_;
};

// Shows NetworkWarning once at start when the device has no network at all.
class CheckForInternetConnection : public engine::Component {
public:
    engine::Ref<engine::GameObject> NetworkWarning;
    void start() override;
};

// Hides its object timeToDisable seconds of real time after each activation.
class DisableAfterTime : public engine::Component {
public:
    float timeToDisable = 1.0f;
    void onEnable() override;

private:
    engine::Routine Disable();
};

}  // namespace game::menu
