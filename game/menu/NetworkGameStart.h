#pragma once
// Starts the network game of the gameplay scene from the hand-off record, once, when the
// component starts: mode 0 hosts behind the relay with a lobby that carries the relay join code,
// modes 1 and 3 join a lobby (by its code when the identifier is a valid code, else by id) and its
// relay, mode 2 starts a local host without any service. A start that fails after a lobby was
// created deletes it (host) or leaves it (client), so no ghost lobby or stale membership stays.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "services/Types.h"

namespace services {
class GameServices;
}

namespace game::menu {

class NetworkTransport;

class GameplayNetworkManager : public engine::Component {
public:
    std::optional<services::Lobby> _lobby;

    void start() override;
    void onDestroy() override;

    engine::Task<void> HostLobby(std::string lobbyName, int maxPlayers, bool isPrivate);
    engine::Task<void> JoinLobby(std::string identifier);
    void StartSinglePlayer();
    bool IsValidLobbyCode(const std::string& code) const;
    engine::Task<void> LeaveLobby();

private:
    engine::Task<void> startRoutine();
    engine::Task<void> abandonLobby(std::string lobbyId, bool host);
    NetworkTransport* findTransport() const;
    std::optional<int> connectionFailedToken_;
};

}  // namespace game::menu
