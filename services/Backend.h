#pragma once

// The service logic shared by the embedded service and the garupa-services daemon: anonymous
// identities and sessions, lobbies and relay allocations. Thread-safe (one lock); time comes
// from the injected clock, and expiry is swept at the start of every call.
//
// Two entry points: typed calls for a caller whose session was already checked, and handle(),
// the request form used by both transports (operation name, bearer token, JSON body), which
// checks the session and the rate limit, validates the body and returns a status and JSON.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "services/Types.h"

namespace services {

struct BackendDesc {
    std::function<double()> clock;  // seconds; empty: the system clock
    std::filesystem::path dataDir;  // identities.json lives here; empty: kept in memory
    double lobbyTimeout = 30.0;     // seconds after the last heartbeat
    double sessionLifetime = 24 * 3600.0;
    double allocationBindTimeout = 60.0;  // an allocation nobody binds to is dropped after this
    int maxHostedLobbiesPerPlayer = 16;
    int maxLobbies = 4096;
    int maxAllocationsPerPlayer = 16;
    int maxAllocations = 4096;
    std::size_t maxIdentities = 100000;
    double rateBurst = 120.0;  // requests per player, token bucket
    double ratePerSecond = 30.0;
    std::string region = "local";
};

struct Reply {
    int status = 200;
    std::string body;  // JSON
};

// What the relay needs to admit a peer bound with an allocation id.
struct RelayGrant {
    std::string allocationId;
    Bytes key;
    Bytes connectionData;
    bool host = false;
    std::string hostAllocationId;  // for a client: the host it talks to
    int maxConnections = 0;
};

class Backend {
public:
    explicit Backend(BackendDesc desc = {});

    // Sessions. `installation` is the caller's installation secret: the same secret always
    // yields the same player id (persisted under dataDir).
    SignInResult signInAnonymously(std::string_view installation);
    // Player id of a live session; throws Unauthorized.
    std::string authenticate(std::string_view sessionToken);

    Lobby createLobby(const std::string& caller, const std::string& name, int maxPlayers,
                      const CreateLobbyOptions& options);
    Lobby joinLobbyByCode(const std::string& caller, std::string_view code, const JoinLobbyOptions& options);
    Lobby joinLobbyById(const std::string& caller, std::string_view id, const JoinLobbyOptions& options);
    Lobby getLobby(const std::string& caller, std::string_view id);
    Lobby updatePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId,
                       const UpdatePlayerOptions& options);
    // The player itself or the host may remove a player; removing the host deletes the lobby.
    void removePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId);
    void deleteLobby(const std::string& caller, std::string_view lobbyId);  // host only
    std::vector<std::string> joinedLobbies(const std::string& caller);      // join order
    QueryResponse queryLobbies(const std::string& caller, const QueryLobbiesOptions& options);
    void heartbeat(const std::string& caller, std::string_view lobbyId);  // host only

    Allocation createAllocation(const std::string& caller, int maxConnections,
                                const std::optional<std::string>& region);
    std::string joinCode(const std::string& caller, std::string_view allocationId);
    JoinAllocation joinAllocation(const std::string& caller, std::string_view joinCode);
    // Owner only; a host allocation takes its join code with it.
    void releaseAllocation(const std::string& caller, std::string_view allocationId);

    // Relay side. The relay reports binds and unbinds; an allocation whose peer leaves is gone.
    void setRelayEndpoint(RelayServerEndpoint endpoint);
    std::optional<RelayGrant> relayGrant(const Bytes& allocationIdBytes);
    void relayBound(const std::string& allocationId);
    void relayUnbound(const std::string& allocationId);
    bool allocationAlive(const std::string& allocationId);

    Reply handle(std::string_view op, std::string_view bearerToken, std::string_view body);

    std::size_t lobbyCount();
    std::size_t identityCount();

private:
    struct Member {
        std::string id;
        DataMap data;
        std::int64_t joined = 0;
        std::uint64_t joinSeq = 0;
    };
    struct LobbyRecord {
        std::string id, code, name, hostId;
        int maxPlayers = 0;
        bool isPrivate = false;
        DataMap data;
        std::vector<Member> members;
        std::int64_t created = 0, lastUpdated = 0;
        std::uint64_t seq = 0;
        double lastHeartbeat = 0;
    };
    struct Session {
        std::string playerId;
        double expires = 0;
    };
    struct AllocRecord {
        std::string id;
        Bytes idBytes, key, connectionData;
        std::string owner;
        bool host = true;
        std::string hostId;  // clients: host allocation id
        std::string joinCode;
        int maxConnections = 0;
        double created = 0;
        bool bound = false;
        std::string region;
    };
    struct Bucket {
        double tokens = 0, at = 0;
    };

    double now() const;
    std::int64_t nowMs() const;
    void sweepLocked();
    AllocRecord newAllocationLocked(const std::string& caller);
    LobbyRecord& lobbyLocked(std::string_view id);
    Lobby viewLocked(const LobbyRecord& l, const std::string& viewer) const;
    Lobby joinLocked(const std::string& caller, LobbyRecord& l, const JoinLobbyOptions& options);
    void eraseLobbyLocked(const std::string& id);
    void eraseAllocationLocked(const std::string& id);
    void loadIdentities();
    void saveIdentitiesLocked();
    bool takeToken(const std::string& playerId);
    std::string dispatch(std::string_view op, const std::string& caller, std::string_view body);

    BackendDesc desc_;
    std::mutex mutex_;
    std::map<std::string, std::string> identities_;  // sha256(installation) -> player id
    std::map<std::string, Session> sessions_;        // sha256(token) -> session
    std::map<std::string, LobbyRecord> lobbies_;
    std::map<std::string, std::string> codes_;  // lobby code -> lobby id
    std::map<std::string, AllocRecord> allocations_;
    std::map<std::string, std::string> joinCodes_;  // join code -> host allocation id
    std::map<std::string, Bucket> buckets_;
    RelayServerEndpoint relay_{"127.0.0.1", 0};
    std::uint64_t nextSeq_ = 1;
};

}  // namespace services
