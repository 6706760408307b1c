#pragma once

// The game's view of the game services: initialisation, anonymous sign-in, lobbies and relay.
// One GameServices is a per-world system (world.addSystem, found with world.system<>()).
// Every asynchronous call returns a Future that completes on the main thread, at the async
// continuation point of a later frame; failures are ServiceError (lobby calls:
// LobbyServiceError, relay calls: RelayServiceError) with a reason and a message.
//
// Lifecycle: initialize() moves Uninitialized -> Initializing -> Initialized (a call while one
// runs joins it; a call after success completes at once; a failure returns to Uninitialized).
// signInAnonymously() joins a running sign-in the same way; the player id is stable per
// installation (an installation secret kept in the world's preferences). While signed in, the
// service sends a heartbeat every heartbeatInterval for each lobby this player hosts.
// Calls other than initialize() fail with NotInitialized before initialisation and the lobby
// and relay calls with NotSignedIn before sign-in.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/World.h"
#include "services/Types.h"

namespace services {

class LocalService;

class GameServices : public engine::WorldSystem {
public:
    using Unit = engine::Unit;
    template <class T>
    using Future = engine::Future<T>;

    // Core and authentication.
    virtual InitState state() const = 0;
    virtual Future<Unit> initialize() = 0;
    virtual bool isSignedIn() const = 0;
    virtual Future<SignInResult> signInAnonymously() = 0;
    virtual std::string playerId() const = 0;  // empty until signed in
    virtual void signOut() = 0;

    // Lobbies.
    virtual Future<Lobby> createLobby(const std::string& name, int maxPlayers,
                                      const CreateLobbyOptions& options = {}) = 0;
    virtual Future<Lobby> joinLobbyByCode(const std::string& code, const JoinLobbyOptions& options = {}) = 0;
    virtual Future<Lobby> joinLobbyById(const std::string& lobbyId, const JoinLobbyOptions& options = {}) = 0;
    virtual Future<Lobby> getLobby(const std::string& lobbyId) = 0;
    virtual Future<Lobby> updatePlayer(const std::string& lobbyId, const std::string& playerId,
                                       const UpdatePlayerOptions& options) = 0;
    virtual Future<Unit> removePlayer(const std::string& lobbyId, const std::string& playerId) = 0;
    virtual Future<Unit> deleteLobby(const std::string& lobbyId) = 0;
    virtual Future<std::vector<std::string>> getJoinedLobbies() = 0;
    virtual Future<QueryResponse> queryLobbies(const QueryLobbiesOptions& options = {}) = 0;

    // Relay.
    virtual Future<Allocation> createAllocation(int maxConnections,
                                                std::optional<std::string> region = {}) = 0;
    virtual Future<std::string> getJoinCode(const std::string& allocationId) = 0;
    virtual Future<JoinAllocation> joinAllocation(const std::string& joinCode) = 0;
    // Gives back an allocation of this player (host or join) that will not be used.
    virtual Future<Unit> releaseAllocation(const std::string& allocationId) = 0;

    // Lobbies this player hosts and keeps alive with heartbeats.
    virtual std::vector<std::string> hostedLobbies() const = 0;
};

// Carries one request to the service logic and its reply back. complete() is called on any
// thread; the client hands it to the main thread.
class ServiceChannel {
public:
    virtual ~ServiceChannel() = default;
    struct Response {
        int status = 0;  // 0: the service could not be reached
        std::string body;
    };
    virtual void call(std::string op, std::string token, std::string body,
                      std::function<void(Response)> complete) = 0;
};

struct ServicesDesc {
    double heartbeatInterval = 10.0;                       // real-time seconds
    std::string installationKey = "ServicesInstallation";  // preference holding the installation secret
};

struct EmbeddedDesc {
    ServicesDesc services{};
    // Shared service logic (several worlds of one process on one service); null: a private one.
    std::shared_ptr<LocalService> service;
};

// The in-process service (default): the same logic as the daemon, with an in-process relay
// started at the first allocation.
GameServices& addEmbeddedServices(engine::World& world, EmbeddedDesc desc = {});

// A client of a garupa-services daemon at `baseUrl` ("http://HOST:PORT"); false with `error`
// for a malformed URL.
GameServices* addHttpServices(engine::World& world, const std::string& baseUrl, std::string& error,
                              ServicesDesc desc = {});

// The game's choice: the daemon when `servicesUrl` (the --services option) is given, else the
// embedded service.
GameServices* addGameServices(engine::World& world, const std::string& servicesUrl, std::string& error);

}  // namespace services
