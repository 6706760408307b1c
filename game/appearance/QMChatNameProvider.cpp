/*
 * Reads and writes the display name in the world's preference store; a blank name is dropped
 * before it reaches the store, so the earlier one stays.
 */
#include "game/appearance/QMChatNameProvider.h"

#include "engine/core/World.h"
#include "engine/text/Unicode.h"

namespace game::appearance {

std::string QMChatNameProvider::GetPlayerName(engine::World& world) {
    auto& prefs = world.prefs();
    return prefs.hasKey("PlayerName") ? prefs.getString("PlayerName") : std::string("Player");
}

void QMChatNameProvider::SetPlayerName(engine::World& world, std::string_view name) {
    if (engine::text::isWhiteSpaceOrEmpty(name)) return;
    world.prefs().setString("PlayerName", name);
    world.prefs().save();
}

}  // namespace game::appearance
