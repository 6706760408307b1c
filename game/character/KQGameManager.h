#pragma once
// The kit's statics, kept per world: the current player character, the manager instance, the
// mobile-controls switch (KQGameManager); the pause flag (KQPauseGame); the audio volume
// setting (KQGameSettings); and the tag filter of the kit's AI brain.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game::character {

class KQCharacterController;

class KQGameManager : public engine::Component {
public:
    bool MobileControls = false;  // copied into IsMobileControls when the manager wakes

    static KQCharacterController* PlayerController(engine::World& world);
    static void SetPlayerController(engine::World& world, KQCharacterController* player);
    static KQGameManager* Instance(engine::World& world);
    static bool IsMobileControls(engine::World& world);
    static void SetMobileControls(engine::World& world, bool on);
    // The stored player; else the KQCharacterController on the first "Player"-tagged object.
    static KQCharacterController* GetPlayer(engine::World& world);

    void awake() override;
};

class KQPauseGame : public engine::Component {
public:
    static bool IsPaused(engine::World& world);
    static void SetPaused(engine::World& world, bool paused);
};

struct KQGameSettings {
    // Preference "SETTINGS_AUDIO_VOLUME", 1 when absent.
    static float AudioVolume(engine::World& world);
};

struct KQCharacterArtificialInteligenceBrain {
    // True when `tag` equals an entry of `tags`; false for an empty tag or list.
    static bool TagMatches(std::string_view tag, const std::vector<std::string>& tags);
};

void registerKitTypes(engine::TypeRegistry& reg);

}  // namespace game::character
