#include "game/menu/NetworkGameStart.h"

#include "engine/core/World.h"
#include "game/menu/GameNetwork.h"
#include "game/menu/MenuRules.h"
#include "services/GameServices.h"
#include "services/RelayTransport.h"

namespace game::menu {

namespace {
net::NetworkManager* networkOf(engine::World& w) { return w.system<net::NetworkManager>(); }

services::GameServices& servicesOf(engine::World& w) {
    auto* s = w.system<services::GameServices>();
    if (!s) throw engine::AsyncError("game services are not available");
    return *s;
}
}  // namespace

NetworkTransport* GameplayNetworkManager::findTransport() const {
    return world().findFirstObjectOfType<NetworkTransport>();
}

bool GameplayNetworkManager::IsValidLobbyCode(const std::string& code) const { return isValidLobbyCodeAnyCase(code); }

void GameplayNetworkManager::start() { world().runTask(startRoutine(), "GameplayNetworkManager start"); }

void GameplayNetworkManager::onDestroy() {
    if (connectionFailedToken_)
        if (auto* nm = networkOf(world())) nm->session().onConnectionFailed.remove(*connectionFailedToken_);
}

engine::Task<void> GameplayNetworkManager::startRoutine() {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    w.log().info("GameplayNetworkManager Start()");
    const HandOff h = readHandOff(w.prefs());
    w.log().info("Mode: {0}, LobbyName: {1}, LobbyCode: {2}, MaxPlayers: {3}, IsPrivate: {4}", h.mode, h.lobbyName,
                 h.id, h.maxPlayers, h.isPrivate);
    if (h.mode == static_cast<int>(Mode::SinglePlayer)) {
        StartSinglePlayer();
        co_return;
    }
    // Failures here are not caught: they reach the log as an unhandled task error.
    services::GameServices& s = servicesOf(w);
    if (s.state() != services::InitState::Initialized) {
        auto init = s.initialize();
        co_await init;
    }
    if (!s.isSignedIn()) {
        auto signIn = s.signInAnonymously();
        co_await signIn;
    }
    if (!self) co_return;
    if (h.mode == static_cast<int>(Mode::JoinByCode) || h.mode == static_cast<int>(Mode::JoinById)) {
        co_await JoinLobby(h.id);
    } else if (h.mode == static_cast<int>(Mode::Host)) {
        co_await HostLobby(h.lobbyName, h.maxPlayers, h.isPrivate == 1);
    } else {
        w.log().error("Invalid network mode!");
    }
}

engine::Task<void> GameplayNetworkManager::HostLobby(std::string lobbyName, int maxPlayers, bool isPrivate) {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    std::optional<std::string> createdId;
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        auto allocF = s.createAllocation(maxPlayers);
        services::Allocation allocation = co_await allocF;
        auto codeF = s.getJoinCode(allocation.allocationId);
        std::string joinCode = co_await codeF;
        services::CreateLobbyOptions options;
        options.isPrivate = isPrivate;
        options.data["joinCode"] = services::DataObject{.visibility = services::Visibility::Member, .value = joinCode};
        auto lobbyF = s.createLobby(lobbyName, maxPlayers, options);
        services::Lobby lobby = co_await lobbyF;
        createdId = lobby.id;
        if (!self) throw engine::AsyncError("the gameplay scene was left");
        _lobby = lobby;
        NetworkTransport* transport = findTransport();
        net::Endpoint at = transport ? transport->endpoint() : net::Endpoint{.address = "127.0.0.1", .port = 0};
        if (!transport || !transport->setHostRelayData(services::hostRelayData(allocation, false)))
            w.log().error("Relay-capable transport component (NetworkTransport) not found");
        net::NetworkManager* nm = networkOf(w);
        if (!nm) throw engine::AsyncError("NetworkManager not found");
        net::StartResult started = nm->startHost(at);
        if (!started.ok) throw engine::AsyncError("the host did not start: " + started.error);
        w.log().info("Started as Host. Lobby: " + lobby.lobbyCode);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("HostLobby failed: " + failure);
    if (createdId) co_await abandonLobby(*createdId, true);
    if (self) _lobby.reset();
}

engine::Task<void> GameplayNetworkManager::JoinLobby(std::string identifier) {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    std::optional<std::string> joinedId;
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        engine::Future<services::Lobby> joinF;
        if (utf16Units(identifier) == services::kLobbyCodeLength && isValidLobbyCodeAnyCase(identifier)) {
            w.log().info("Joining by lobby code: " + identifier);
            joinF = s.joinLobbyByCode(identifier);  // unchanged: the service compares codes upper-cased
        } else {
            w.log().info("Joining by lobby ID: " + identifier);
            joinF = s.joinLobbyById(identifier);
        }
        services::Lobby lobby = co_await joinF;
        joinedId = lobby.id;
        if (!self) throw engine::AsyncError("the gameplay scene was left");
        _lobby = lobby;
        auto code = lobby.data.find("joinCode");
        if (code == lobby.data.end()) throw engine::AsyncError("the lobby has no joinCode data");
        auto relayF = s.joinAllocation(code->second.value);
        services::JoinAllocation allocation = co_await relayF;
        if (!self) throw engine::AsyncError("the gameplay scene was left");
        NetworkTransport* transport = findTransport();
        net::Endpoint at = transport ? transport->endpoint() : net::Endpoint{};
        if (transport) transport->setClientRelayData(services::clientRelayData(allocation, false));
        net::NetworkManager* nm = networkOf(w);
        if (!nm) throw engine::AsyncError("NetworkManager not found");
        // A connection that fails later leaves the lobby as well.
        if (connectionFailedToken_) nm->session().onConnectionFailed.remove(*connectionFailedToken_);
        connectionFailedToken_ = nm->session().onConnectionFailed.add([self, id = lobby.id](const std::string& why) {
            auto* m = self.get();
            if (!m) return;
            m->world().log().error("JoinLobby failed: " + why);
            m->world().runTask(m->abandonLobby(id, false), "leave lobby");
            m->_lobby.reset();
        });
        net::StartResult started = nm->startClient(at);
        if (!started.ok) throw engine::AsyncError("the client did not start: " + started.error);
        w.log().info("Started as Client. Joined Lobby: " + lobby.name);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("JoinLobby failed: " + failure);
    if (joinedId) co_await abandonLobby(*joinedId, false);
    if (self) _lobby.reset();
}

engine::Task<void> GameplayNetworkManager::abandonLobby(std::string lobbyId, bool host) {
    engine::World& w = world();
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        if (host) {
            auto del = s.deleteLobby(lobbyId);
            co_await del;
            w.log().info("Deleted the lobby of the failed host start");
        } else {
            auto remove = s.removePlayer(lobbyId, s.playerId());
            co_await remove;
            w.log().info("Left the lobby of the failed join");
        }
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("Could not clean up the lobby: " + failure);
}

void GameplayNetworkManager::StartSinglePlayer() {
    engine::Log& log = world().log();
    try {
        log.info("Starting Single Player mode");
        if (net::NetworkManager* nm = networkOf(world())) {
            NetworkTransport* transport = findTransport();
            net::Endpoint at = transport ? transport->endpoint() : net::Endpoint{.address = "127.0.0.1", .port = 0};
            net::StartResult started = nm->startHost(at);
            if (!started.ok) throw engine::AsyncError("the local host did not start: " + started.error);
            log.info("Single player mode started with a local host");
        } else {
            log.warning("NetworkManager not found - running single player without networking");
        }
        log.info("Single Player mode started successfully");
    } catch (const std::exception& e) {
        log.error(std::string("StartSinglePlayer failed: ") + e.what());
    }
}

engine::Task<void> GameplayNetworkManager::LeaveLobby() {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    if (!_lobby) co_return;
    const std::string id = _lobby->id;
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        net::NetworkManager* nm = networkOf(w);
        if (nm && nm->session().isHost()) {
            auto del = s.deleteLobby(id);
            co_await del;
            w.log().info("Host left and deleted lobby.");
        } else {
            auto remove = s.removePlayer(id, s.playerId());
            co_await remove;
            w.log().info("Client left lobby.");
        }
        if (self) _lobby.reset();
        if (nm) nm->shutdown(true);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("LeaveLobby failed: " + failure);
}

}  // namespace game::menu
