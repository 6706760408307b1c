#pragma once
// The local player's display name from the preference "PlayerName".
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game::appearance {

struct QMChatNameProvider {
    // "Player" when the key is absent.
    static std::string GetPlayerName(engine::World& world);
    // Stores a name that is not blank and saves the store at once.
    static void SetPlayerName(engine::World& world, std::string_view name);
};

}  // namespace game::appearance
