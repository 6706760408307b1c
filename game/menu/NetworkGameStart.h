#pragma once
// Starts the network game of the gameplay scene from the hand-off record, once, when the
// component starts: mode 0 hosts behind the relay with a lobby that carries the relay join code,
// modes 1 and 3 join a lobby (by its code when the identifier is a valid code, else by id) and its
// relay, mode 2 starts a local host without any service.
//
// A start that fails, or whose scene is left while a service call is in flight, cleans up after
// itself: the relay allocation it made is released and the lobby it created is deleted (host) or
// left (client). The clean-up holds only the world and its services, so it also runs after this
// component is gone.
//
// Lobby membership follows the network game: a client sends its player id with its connection
// request; when a client disconnects the host removes that player from the lobby, and a client
// whose connection to the host ends leaves the lobby.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "net/NetworkTypes.h"
#include "services/Types.h"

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

    // The lobby of the scene's network game: Pending while the start runs, None when there is no
    // manager or the game runs without a lobby, Found with `id` set.
    enum class LobbyLookup { Pending, None, Found };
    static LobbyLookup currentLobby(engine::World& world, std::string& id);

private:
    engine::Task<void> startRoutine();
    NetworkTransport* findTransport() const;
    // Keeps the lobby's membership in step with the connections of the running game.
    void followConnections(bool host);
    void onClientDisconnected(net::ClientId client);
    void unsubscribe();

    std::optional<int> connectionFailedToken_;
    std::optional<int> disconnectedToken_;
    bool hosting_ = false;
    bool startFinished_ = false;
};

}  // namespace game::menu
