/*
 * Takes the stored hand-off record and turns it into a running network game. start launches
 * startRoutine, which prepares the services and then hosts, joins or plays alone. Hosting and
 * joining gather a relay allocation and a lobby step by step, noting each in Leftovers so a
 * failure can give them back. Once connected, disconnect events keep the lobby's player list in
 * line with the session. Coroutines hold the component through a Ref and test it after waiting,
 * because the scene may be left in the meantime.
 */
#include "game/menu/NetworkGameStart.h"

#include <map>

#include "engine/core/World.h"
#include "game/menu/GameNetwork.h"
#include "game/menu/MenuRules.h"
#include "services/GameServices.h"
#include "services/RelayTransport.h"

namespace game::menu {

namespace {
constexpr std::size_t kMaxPlayerIdBytes = 64;

net::NetworkManager* networkOf(engine::World& w) { return w.system<net::NetworkManager>(); }

// Throws instead of returning null, so a caller inside a try block handles missing services like
// any other failed step.
services::GameServices& servicesOf(engine::World& w) {
    auto* s = w.system<services::GameServices>();
    if (!s) throw engine::AsyncError("game services are not available");
    return *s;
}

// What a start made before it failed.
struct Leftovers {
    // Each id is set as soon as the service has returned it; an unset one means there is nothing
    // of that kind to give back.
    std::optional<std::string> allocationId;
    std::optional<std::string> lobbyId;
    bool host = false;
};

// Gives back what a failed start made. Holds only the world and its services: the component
// that started may be gone.
engine::Task<void> cleanUpFailedStart(engine::World& w, Leftovers left) {
    auto* s = w.system<services::GameServices>();
    if (!s) co_return;
    std::string failure;
    // Lobby and allocation have separate try blocks, so a failed lobby call does not stop the
    // allocation from being released.
    if (left.lobbyId) {
        try {
            // The host deletes the lobby for everyone, while a joiner takes only itself out.
            if (left.host) {
                auto del = s->deleteLobby(*left.lobbyId);
                co_await del;
                w.log().info("Deleted the lobby of the failed host start");
            } else {
                auto remove = s->removePlayer(*left.lobbyId, s->playerId());
                co_await remove;
                w.log().info("Left the lobby of the failed join");
            }
        } catch (const std::exception& e) {
            w.log().error(std::string("Could not clean up the lobby: ") + e.what());
        }
    }
    if (left.allocationId) {
        try {
            auto release = s->releaseAllocation(*left.allocationId);
            co_await release;
            w.log().info("Released the relay allocation of the failed start");
        } catch (const std::exception& e) {
            w.log().error(std::string("Could not release the relay allocation: ") + e.what());
        }
    }
}

// The ids are taken by value: a coroutine copies such parameters into its frame, so they outlive
// the caller's strings while it waits. The world is only referenced and has to outlive the task.
engine::Task<void> removeFromLobby(engine::World& w, std::string lobbyId, std::string playerId,
                                   net::ClientId client) {
    try {
        services::GameServices& s = servicesOf(w);
        auto remove = s.removePlayer(lobbyId, playerId);
        co_await remove;
        w.log().info("Removed the player of client {0} from the lobby", client);
    } catch (const std::exception& e) {
        w.log().error(std::string("Could not remove a disconnected player from the lobby: ") + e.what());
    }
}

// The by-value id matters here, as onClientDisconnected resets _lobby right after starting this
// task.
engine::Task<void> leaveLobbyOf(engine::World& w, std::string lobbyId) {
    try {
        services::GameServices& s = servicesOf(w);
        auto remove = s.removePlayer(lobbyId, s.playerId());
        co_await remove;
        w.log().info("Client left lobby.");
    } catch (const std::exception& e) {
        w.log().error(std::string("LeaveLobby failed: ") + e.what());
    }
}

// The lobby player id each connected client named in its connection request (host side).
struct LobbyClients {
    std::map<net::ClientId, std::string> players;
    const net::NetworkSession* hooked = nullptr;
};

void recordLobbyPlayers(engine::World& w, net::NetworkSession& session) {
    LobbyClients& clients = w.state<LobbyClients>();
    // The hook wraps whatever approval was there, so hooking one session twice would nest the
    // callback in itself.
    if (clients.hooked == &session) return;
    clients.hooked = &session;
    auto previous = std::move(session.approval);
    // `clients` is captured by reference and must stay in place in the world's state for as long
    // as the session can call this. The earlier callback is copied in and still makes the
    // decision.
    session.approval = [&clients, previous](net::ClientId id, std::span<const std::uint8_t> data) {
        net::ApprovalResult r = previous ? previous(id, data) : net::ApprovalResult{};
        // An empty or overlong payload is not recorded, but the approval result stands. Such a
        // client has no entry, so its disconnection removes nobody from the lobby.
        if (r.approved && !data.empty() && data.size() <= kMaxPlayerIdBytes)
            clients.players[id] = std::string(data.begin(), data.end());
        return r;
    };
}
}  // namespace

NetworkTransport* GameplayNetworkManager::findTransport() const {
    return world().findFirstObjectOfType<NetworkTransport>();
}

bool GameplayNetworkManager::IsValidLobbyCode(const std::string& code) const { return isValidLobbyCodeAnyCase(code); }

void GameplayNetworkManager::start() {
    engine::Ref<GameplayNetworkManager> self(this);
    // The handle and the routine are passed as parameters, not captured: a coroutine's parameters
    // live in its frame, while captures would go with the temporary lambda.
    world().runTask(
        [](engine::Ref<GameplayNetworkManager> me, engine::Task<void> routine) -> engine::Task<void> {
            struct Mark {
                engine::Ref<GameplayNetworkManager>& me;
                // The destructor runs on a normal return and on an exception alike, so
                // currentLobby does not report Pending forever after a failed start.
                ~Mark() {
                    if (auto* m = me.get()) m->startFinished_ = true;
                }
            } mark{me};
            co_await std::move(routine);
        }(self, startRoutine()),
        "GameplayNetworkManager start");
}

// Pending means the start is still running and the caller may ask again later; None means there is
// no manager, or no lobby once the start has finished. `id` is written only for Found.
GameplayNetworkManager::LobbyLookup GameplayNetworkManager::currentLobby(engine::World& world, std::string& id) {
    auto managers = world.findObjectsOfType<GameplayNetworkManager>();
    if (managers.empty()) return LobbyLookup::None;
    const GameplayNetworkManager& m = *managers.front();
    if (m._lobby) {
        id = m._lobby->id;
        return LobbyLookup::Found;
    }
    return m.startFinished_ ? LobbyLookup::None : LobbyLookup::Pending;
}

void GameplayNetworkManager::unsubscribe() {
    net::NetworkManager* nm = networkOf(world());
    // Tokens are cleared even if the manager is gone, so calling this again does nothing. The
    // approval hook stays in place.
    if (connectionFailedToken_ && nm) nm->session().onConnectionFailed.remove(*connectionFailedToken_);
    if (disconnectedToken_ && nm) nm->session().onClientDisconnected.remove(*disconnectedToken_);
    connectionFailedToken_.reset();
    disconnectedToken_.reset();
}

void GameplayNetworkManager::onDestroy() { unsubscribe(); }

void GameplayNetworkManager::followConnections(bool host) {
    net::NetworkManager* nm = networkOf(world());
    if (!nm) return;
    // Decides later which branch onClientDisconnected takes: the host prunes its lobby, a client
    // leaves it.
    hosting_ = host;
    if (host) recordLobbyPlayers(world(), nm->session());
    // The old handler goes first, or a second call would leave two and handle each disconnection
    // twice.
    if (disconnectedToken_) nm->session().onClientDisconnected.remove(*disconnectedToken_);
    engine::Ref<GameplayNetworkManager> self(this);
    disconnectedToken_ = nm->session().onClientDisconnected.add([self](net::ClientId client) {
        if (auto* m = self.get()) m->onClientDisconnected(client);
    });
}

void GameplayNetworkManager::onClientDisconnected(net::ClientId client) {
    if (!_lobby) return;
    engine::World& w = world();
    if (!hosting_) {
        // This client's connection to the host ended: it is no longer in that game.
        w.runTask(leaveLobbyOf(w, _lobby->id), "leave lobby");
        _lobby.reset();
        return;
    }
    LobbyClients& clients = w.state<LobbyClients>();
    auto it = clients.players.find(client);
    if (it == clients.players.end()) return;
    // Copied before the erase, which destroys the string that `it` refers to.
    const std::string playerId = it->second;
    clients.players.erase(it);
    if (playerId == _lobby->hostId) return;  // never the host itself
    // Runs after the erase, so only other connections are seen. If clients 3 and 5 both named
    // player "p", losing 3 keeps "p" in the lobby, and losing 5 then removes it.
    for (const auto& [other, id] : clients.players)
        if (id == playerId) return;  // another connection still claims this player
    w.runTask(removeFromLobby(w, _lobby->id, playerId, client), "remove player from lobby");
}

engine::Task<void> GameplayNetworkManager::startRoutine() {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    w.log().info("GameplayNetworkManager Start()");
    const HandOff h = readHandOff(w.prefs());
    w.log().info("Mode: {0}, LobbyName: {1}, LobbyCode: {2}, MaxPlayers: {3}, IsPrivate: {4}", h.mode, h.lobbyName,
                 h.id, h.maxPlayers, h.isPrivate);
    // Handled before the services are touched, so single player works without them.
    if (h.mode == static_cast<int>(Mode::SinglePlayer)) {
        StartSinglePlayer();
        co_return;
    }
    // Failures here are not caught: they reach the log as an unhandled task error.
    services::GameServices& s = servicesOf(w);
    // Either step is skipped when it has already been done.
    if (s.state() != services::InitState::Initialized) {
        auto init = s.initialize();
        co_await init;
    }
    if (!s.isSignedIn()) {
        auto signIn = s.signInAnonymously();
        co_await signIn;
    }
    // The component may have been destroyed during the waits above, and the calls below are made
    // on it.
    if (!self) co_return;
    // Both join modes take the same path: JoinLobby picks code or ID from the identifier itself,
    // not from the mode.
    if (h.mode == static_cast<int>(Mode::JoinByCode) || h.mode == static_cast<int>(Mode::JoinById)) {
        co_await JoinLobby(h.id);
    } else if (h.mode == static_cast<int>(Mode::Host)) {
        // Only a stored value of exactly 1 makes the lobby private.
        co_await HostLobby(h.lobbyName, h.maxPlayers, h.isPrivate == 1);
    } else {
        w.log().error("Invalid network mode!");
    }
}

// The order follows from what each step needs: the allocation gives the join code, the code goes
// into the lobby's data, and the host starts last, when the relay data and handlers are set.
engine::Task<void> GameplayNetworkManager::HostLobby(std::string lobbyName, int maxPlayers, bool isPrivate) {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    Leftovers left{.host = true};
    std::string failure;
    // Called after each wait and before members are used. The throw lands in the catch below, so
    // leaving the scene cleans up like any other failure.
    const auto stillHere = [&self] {
        if (!self) throw engine::AsyncError("the gameplay scene was left");
    };
    try {
        services::GameServices& s = servicesOf(w);
        auto allocF = s.createAllocation(maxPlayers);
        services::Allocation allocation = co_await allocF;
        // Noted before stillHere, which may throw; the other way round, an abandoned start would
        // keep its allocation.
        left.allocationId = allocation.allocationId;
        stillHere();
        auto codeF = s.getJoinCode(allocation.allocationId);
        std::string joinCode = co_await codeF;
        stillHere();
        services::CreateLobbyOptions options;
        options.isPrivate = isPrivate;
        // JoinLobby looks up this same key to reach the relay, so both places have to change
        // together.
        options.data["joinCode"] = services::DataObject{.visibility = services::Visibility::Member, .value = joinCode};
        auto lobbyF = s.createLobby(lobbyName, maxPlayers, options);
        services::Lobby lobby = co_await lobbyF;
        left.lobbyId = lobby.id;
        stillHere();
        _lobby = lobby;
        NetworkTransport* transport = findTransport();
        net::Endpoint at = transport ? transport->endpoint() : net::Endpoint{.address = "127.0.0.1", .port = 0};
        if (!transport || !transport->setHostRelayData(services::hostRelayData(allocation, false)))
            w.log().error("Relay-capable transport component (NetworkTransport) not found");
        net::NetworkManager* nm = networkOf(w);
        if (!nm) throw engine::AsyncError("NetworkManager not found");
        // Has to come before startHost, so that the approval hook is in place when the first
        // client asks to connect.
        followConnections(true);
        net::StartResult started = nm->startHost(at);
        if (!started.ok) throw engine::AsyncError("the host did not start: " + started.error);
        w.log().info("Started as Host. Lobby: " + lobby.lobbyCode);
        co_return;
    } catch (const std::exception& e) {
        // co_await is not allowed inside a catch handler, so the text is kept and the clean-up
        // waits below.
        failure = e.what();
    }
    w.log().error("HostLobby failed: " + failure);
    // When the component is gone, its onDestroy has already dropped the handlers, and
    // cleanUpFailedStart needs only the world.
    if (self) {
        _lobby.reset();
        unsubscribe();
    }
    co_await cleanUpFailedStart(w, std::move(left));
}

engine::Task<void> GameplayNetworkManager::JoinLobby(std::string identifier) {
    engine::Ref<GameplayNetworkManager> self(this);
    engine::World& w = world();
    Leftovers left{.host = false};
    std::string failure;
    const auto stillHere = [&self] {
        if (!self) throw engine::AsyncError("the gameplay scene was left");
    };
    try {
        services::GameServices& s = servicesOf(w);
        engine::Future<services::Lobby> joinF;
        // An identifier counts as a code only if it has the code's length and, upper-cased, uses
        // just the code alphabet. Anything else, such as a seven-character text, is treated as an
        // ID.
        if (utf16Units(identifier) == services::kLobbyCodeLength && isValidLobbyCodeAnyCase(identifier)) {
            w.log().info("Joining by lobby code: " + identifier);
            joinF = s.joinLobbyByCode(identifier);  // unchanged: the service compares codes upper-cased
        } else {
            w.log().info("Joining by lobby ID: " + identifier);
            joinF = s.joinLobbyById(identifier);
        }
        services::Lobby lobby = co_await joinF;
        left.lobbyId = lobby.id;
        stillHere();
        _lobby = lobby;
        auto code = lobby.data.find("joinCode");
        // By now the lobby is noted in `left`, so this throw also makes the player leave it.
        if (code == lobby.data.end()) throw engine::AsyncError("the lobby has no joinCode data");
        auto relayF = s.joinAllocation(code->second.value);
        services::JoinAllocation allocation = co_await relayF;
        left.allocationId = allocation.allocationId;
        stillHere();
        NetworkTransport* transport = findTransport();
        net::Endpoint at = transport ? transport->endpoint() : net::Endpoint{};
        if (transport) transport->setClientRelayData(services::clientRelayData(allocation, false));
        net::NetworkManager* nm = networkOf(w);
        if (!nm) throw engine::AsyncError("NetworkManager not found");
        // The host learns which lobby player this connection is.
        const std::string me = s.playerId();
        // Set before startClient, since this is the data the host's approval receives. The host
        // stores it to know which lobby player to remove when the connection ends.
        nm->session().setConnectionPayload(net::Bytes(me.begin(), me.end()));
        // A connection that fails later leaves the lobby and gives the allocation back as well.
        if (connectionFailedToken_) nm->session().onConnectionFailed.remove(*connectionFailedToken_);
        // startClient can succeed and the connection still fail after this coroutine has ended, so
        // the handler owns copies of both ids. It reaches the component through the Ref, but the
        // clean-up runs even when that is gone.
        connectionFailedToken_ = nm->session().onConnectionFailed.add(
            [self, &w, later = Leftovers{allocation.allocationId, lobby.id, false}](const std::string& why) {
                w.log().error("JoinLobby failed: " + why);
                if (auto* m = self.get()) m->_lobby.reset();
                w.runTask(cleanUpFailedStart(w, later), "clean up the failed join");
            });
        followConnections(false);
        net::StartResult started = nm->startClient(at);
        if (!started.ok) throw engine::AsyncError("the client did not start: " + started.error);
        w.log().info("Started as Client. Joined Lobby: " + lobby.name);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    w.log().error("JoinLobby failed: " + failure);
    if (self) {
        _lobby.reset();
        // Besides the disconnect handler this drops the connection-failed one, which could
        // otherwise start a second clean-up of the same ids.
        unsubscribe();
    }
    co_await cleanUpFailedStart(w, std::move(left));
}

// Runs without waiting, and its own catch logs failures, so none reach startRoutine. A missing
// manager is only a warning, since the mode can go on without a network.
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
    // Copied because _lobby may be reset, or the component destroyed, while the service call is
    // pending.
    const std::string id = _lobby->id;
    std::string failure;
    try {
        services::GameServices& s = servicesOf(w);
        net::NetworkManager* nm = networkOf(w);
        // The role is read from the session, not from hosting_. A host deletes the lobby; everyone
        // else removes only their own player.
        if (nm && nm->session().isHost()) {
            auto del = s.deleteLobby(id);
            co_await del;
            w.log().info("Host left and deleted lobby.");
        } else {
            auto remove = s.removePlayer(id, s.playerId());
            co_await remove;
            w.log().info("Client left lobby.");
        }
        // The handlers go before the shutdown, so a disconnection it raises does not make
        // onClientDisconnected leave the lobby a second time.
        if (self) {
            _lobby.reset();
            unsubscribe();
        }
        if (nm) nm->shutdown(true);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // When the service call throws, the lobby, the handlers and the network are all left as they
    // were, so leaving can be tried again.
    w.log().error("LeaveLobby failed: " + failure);
}

}  // namespace game::menu
