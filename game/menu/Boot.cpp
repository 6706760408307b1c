/*
 * Publishes the build flag and version, signs in to the game services and runs the loading bar
 * that ends in scene 1. Sign-in runs as a world task and the bar as a repeating call; neither
 * waits for the other, so the scene load can begin before sign-in has finished.
 */
#include "game/menu/Boot.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "services/GameServices.h"

namespace game::menu {

VerifiedState& verifiedState(engine::World& world) { return world.state<VerifiedState>(); }

void Verified::SetVerified() {
    if (engine::GameObject* go = image.get()) go->setActive(true);
    if (auto* t = playerText.get()) t->color = engine::Color{1.0f, 0.75390625f, 0.16796875f, 1.0f};
}

void Initialize::start() {
    VerifiedState& v = verifiedState(world());
    // Copied before the task starts, so the values are readable even when sign-in is slow or
    // fails.
    v.isVerified = VerifiedBuild;
    v.version = version;
    world().runTask(boot(), "Initialize");
}

engine::Task<void> Initialize::boot() {
    // Only the world is used after the first await: this component may be gone by then.
    engine::World& w = world();
    auto* services = w.system<services::GameServices>();
    if (!services) throw engine::AsyncError("game services are not available");
    auto init = services->initialize();
    co_await init;
    auto signIn = services->signInAnonymously();
    co_await signIn;
}

void Loading::start() {
    counter_ = FakeLoadingCounter(loadingDelay);
    timer = 0.0f;
    if (auto* s = loadingSlider.get()) s->setValue(0.0f);
    invokeRepeating("UpdateFakeLoading", 0.0f, 0.02f);
}

void Loading::UpdateFakeLoading() {
    // A call arriving after the bar is full must not step again or load the scene a second time.
    if (counter_.full()) return;
    float value = counter_.step();
    timer = counter_.elapsed();
    if (auto* s = loadingSlider.get()) s->setValue(value);
    if (counter_.full()) {
        // Cancelled before the load is requested, so no tick runs during it.
        cancelInvoke("UpdateFakeLoading");
        StartGame();
    }
}

void Loading::StartGame() { world().scenes().loadSceneAsync(1); }

void CheckForInternetConnection::start() {
    if (world().device().reachability() == engine::NetworkReachability::None)
        if (engine::GameObject* go = NetworkWarning.get()) go->setActive(true);
}

void DisableAfterTime::onEnable() { startRoutine(Disable()); }

engine::Routine DisableAfterTime::Disable() {
    // Real seconds keep counting when game time is slowed or paused.
    co_await engine::WaitRealSeconds{timeToDisable};
    gameObject().setActive(false);
}

}  // namespace game::menu
