/*
 * Polls for the scene's lobby each frame and, when the answer is no longer pending, either sends
 * the stored player name once or gives up because the game has no lobby.
 */
#include "game/menu/PlayerNameToLobby.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/menu/NetworkGameStart.h"
#include "services/GameServices.h"

namespace game::menu {

void PlayerNameToLobby::update() {
    if (done_) return;
    std::string id;
    const auto found = GameplayNetworkManager::currentLobby(world(), id);
    if (found == GameplayNetworkManager::LobbyLookup::Pending) return;
    // Set for both outcomes and before the task runs, so there is a single attempt: a failed write
    // is logged, not repeated.
    done_ = true;
    if (found == GameplayNetworkManager::LobbyLookup::Found) world().runTask(EnviarNome(world(), id), "PlayerNameToLobby");
}

// Takes the world and a copy of the id, so it does not depend on the component outliving the call.
engine::Task<void> PlayerNameToLobby::EnviarNome(engine::World& w, std::string lobbyId) {
    const std::string name = w.prefs().getString("PlayerName", "Jogador");
    std::string failure;
    try {
        auto* s = w.system<services::GameServices>();
        if (!s) throw engine::AsyncError("game services are not available");
        services::UpdatePlayerOptions options;
        options.data["PlayerName"] = services::DataObject{services::Visibility::Member, name};
        auto update = s->updatePlayer(lobbyId, s->playerId(), options);
        co_await update;
        w.log().info("Nome enviado pro Lobby: " + name);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("Erro ao enviar nome para Lobby: " + failure);
}

void registerPlayerNameToLobbyTypes(engine::TypeRegistry& reg) { reg.add<PlayerNameToLobby>("PlayerNameToLobby"); }

}  // namespace game::menu
