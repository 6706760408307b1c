/*
 * Keeps the kit's shared state in one KitStatics, reached through static functions that take the
 * world. A waking KQGameManager becomes the instance and copies its own switch into that state, so
 * a manager that wakes later overwrites both. The pause flag is only stored here; code that should
 * stop while paused has to ask for it.
 */
#include "game/character/KQGameManager.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterController.h"

namespace game::character {

namespace {

struct KitStatics {
    engine::Ref<KQCharacterController> player;
    bool mobileControls = false;
    bool paused = false;
};

KitStatics& statics(engine::World& w) { return w.state<KitStatics>(); }

}  // namespace

KQCharacterController* KQGameManager::PlayerController(engine::World& world) { return statics(world).player.get(); }
void KQGameManager::SetPlayerController(engine::World& world, KQCharacterController* player) {
    statics(world).player = player;
}
KQGameManager* KQGameManager::Instance(engine::World& world) { return world.instance<KQGameManager>(); }
bool KQGameManager::IsMobileControls(engine::World& world) { return statics(world).mobileControls; }
void KQGameManager::SetMobileControls(engine::World& world, bool on) { statics(world).mobileControls = on; }

KQCharacterController* KQGameManager::GetPlayer(engine::World& world) {
    // A stored player wins over the tag search. What the search finds is not stored, so it runs
    // again on the next call, and a tagged object without a controller gives null.
    if (KQCharacterController* p = PlayerController(world)) return p;
    engine::GameObject* go = world.findWithTag("Player");
    return go ? go->getComponent<KQCharacterController>() : nullptr;
}

void KQGameManager::awake() {
    world().setInstance(this);
    SetMobileControls(world(), MobileControls);
}

bool KQPauseGame::IsPaused(engine::World& world) { return statics(world).paused; }
void KQPauseGame::SetPaused(engine::World& world, bool paused) { statics(world).paused = paused; }

float KQGameSettings::AudioVolume(engine::World& world) {
    return world.prefs().getFloat("SETTINGS_AUDIO_VOLUME", 1.0f);
}

bool KQCharacterArtificialInteligenceBrain::TagMatches(std::string_view tag, const std::vector<std::string>& tags) {
    // Without this test an empty tag would match an empty entry in the list.
    if (tag.empty()) return false;
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void registerKitTypes(engine::TypeRegistry& reg) {
    reg.add<KQGameManager>("KQGameManager", "KQTPS.KQGameManager").field("MobileControls", &KQGameManager::MobileControls);
    reg.add<KQPauseGame>("KQPauseGame", "KQTPS.KQPauseGame");
}

}  // namespace game::character
