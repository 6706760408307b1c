#pragma once

// The service logic shared by the embedded service and the garupa-services daemon: anonymous
// identities and sessions (in an IdentityStore, with its own lock), lobbies and relay
// allocations (one lock). Time comes from the injected clock; lobbies and allocations expire in
// a sweep at the start of every call, sessions in a sweep once a minute.
//
// Limits hold per player and, for requests that carry the caller's network address, per
// address: sign-ins, hosted lobbies, lobby memberships and allocations. The service-wide caps
// only bound memory.
//
// Two entry points: typed calls for a caller whose session was already checked, and handle(),
// the request form used by both transports (operation name, bearer token, JSON body), which
// checks the session and the rate limit, validates the body and returns a status and JSON.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/IdentityStore.h"
#include "services/Types.h"

namespace services {

struct BackendDesc {
    std::function<double()> clock;  // seconds; empty: the system clock
    std::filesystem::path dataDir;  // identities.db lives here; empty: an in-memory store
    double lobbyTimeout = 30.0;     // seconds after the last heartbeat
    double sessionLifetime = 24 * 3600.0;
    std::size_t maxSessionsPerPlayer = 5;  // the newest; older sessions end
    double allocationBindTimeout = 60.0;   // an allocation nobody binds to is dropped after this
    int maxHostedLobbiesPerPlayer = 16;
    int maxHostedLobbiesPerAddress = 64;
    int maxJoinedLobbiesPerPlayer = 32;  // lobbies of other hosts
    int maxJoinedLobbiesPerAddress = 128;
    int maxLobbies = 4096;
    int maxAllocationsPerPlayer = 16;
    int maxAllocationsPerAddress = 64;
    int maxAllocations = 4096;
    std::size_t maxIdentities = 100000;
    double rateBurst = 120.0;  // requests per player, token bucket
    double ratePerSecond = 30.0;
    double signInBurst = 20.0;  // sign-ins per address, token bucket
    double signInPerSecond = 0.5;
    std::string region = "local";
    std::function<void(const std::string&)> log;  // service events (a damaged store, an import)
};

// Who makes a call: a player id and, when the request came over the network, its address.
struct Caller {
    std::string id;
    std::string address;  // empty: in-process, no per-address limits
    Caller(std::string playerId, std::string from = {}) : id(std::move(playerId)), address(std::move(from)) {}
    Caller(const char* playerId) : id(playerId) {}
    operator const std::string&() const { return id; }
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
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Sessions. `installation` is the caller's installation secret: the same secret always
    // yields the same player id (persisted under dataDir).
    SignInResult signInAnonymously(std::string_view installation);  // no per-address limit
    // Player id of a live session; throws Unauthorized.
    std::string authenticate(std::string_view sessionToken);

    Lobby createLobby(const Caller& caller, const std::string& name, int maxPlayers,
                      const CreateLobbyOptions& options);
    Lobby joinLobbyByCode(const Caller& caller, std::string_view code, const JoinLobbyOptions& options);
    Lobby joinLobbyById(const Caller& caller, std::string_view id, const JoinLobbyOptions& options);
    Lobby getLobby(const std::string& caller, std::string_view id);
    Lobby updatePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId,
                       const UpdatePlayerOptions& options);
    // The player itself or the host may remove a player; removing the host deletes the lobby.
    void removePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId);
    void deleteLobby(const std::string& caller, std::string_view lobbyId);  // host only
    std::vector<std::string> joinedLobbies(const std::string& caller);      // join order
    QueryResponse queryLobbies(const std::string& caller, const QueryLobbiesOptions& options);
    void heartbeat(const std::string& caller, std::string_view lobbyId);  // host only

    Allocation createAllocation(const Caller& caller, int maxConnections,
                                const std::optional<std::string>& region);
    std::string joinCode(const std::string& caller, std::string_view allocationId);
    JoinAllocation joinAllocation(const Caller& caller, std::string_view joinCode);
    // Owner only; a host allocation takes its join code with it.
    void releaseAllocation(const std::string& caller, std::string_view allocationId);

    // Relay side. The relay reports binds and unbinds; an allocation whose peer leaves is gone.
    void setRelayEndpoint(RelayServerEndpoint endpoint);
    std::optional<RelayGrant> relayGrant(const Bytes& allocationIdBytes);
    void relayBound(const std::string& allocationId);
    void relayUnbound(const std::string& allocationId);
    bool allocationAlive(const std::string& allocationId);

    // `address` is the caller's network address (the daemon's peer); empty in-process.
    Reply handle(std::string_view op, std::string_view bearerToken, std::string_view body,
                 std::string_view address = {});

    std::size_t lobbyCount();
    std::size_t identityCount();
    std::size_t sessionCount();
    std::size_t rateBucketCount();
    double now() const;

private:
    struct Member {
        std::string id;
        std::string address;
        DataMap data;
        std::int64_t joined = 0;
        std::uint64_t joinSeq = 0;
    };
    struct LobbyRecord {
        std::string id, code, name, hostId, hostAddress;
        int maxPlayers = 0;
        bool isPrivate = false;
        DataMap data;
        std::vector<Member> members;
        std::int64_t created = 0, lastUpdated = 0;
        std::uint64_t seq = 0;
        double lastHeartbeat = 0;
    };
    struct AllocRecord {
        std::string id;
        Bytes idBytes, key, connectionData;
        std::string owner, ownerAddress;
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

    // Token buckets by key; a bucket that has filled up again is dropped (the same as a new one).
    struct Buckets {
        std::unordered_map<std::string, Bucket> map;
        double lastSweep = 0;
        bool take(const std::string& key, double t, double burst, double perSecond);
    };
    // Counts of what a player or an address holds.
    using Counts = std::unordered_map<std::string, int>;
    static void countUp(Counts& c, const std::string& key);
    static void countDown(Counts& c, const std::string& key);
    static int countOf(const Counts& c, const std::string& key);

    std::int64_t nowMs() const;
    void sweepLocked();
    AllocRecord newAllocationLocked(const Caller& caller);
    LobbyRecord& lobbyLocked(std::string_view id);
    Lobby viewLocked(const LobbyRecord& l, const std::string& viewer) const;
    Lobby joinLocked(const Caller& caller, LobbyRecord& l, const JoinLobbyOptions& options);
    void checkMembershipLocked(const Caller& caller);
    void addMemberLocked(LobbyRecord& l, Member m);
    void eraseMemberLocked(LobbyRecord& l, std::vector<Member>::iterator m);
    void eraseLobbyLocked(const std::string& id);
    void eraseAllocationLocked(const std::string& id);
    bool takeToken(const std::string& playerId);
    std::string dispatch(std::string_view op, const Caller& caller, std::string_view body);

    BackendDesc desc_;
    std::unique_ptr<IdentityStore> store_;
    std::mutex mutex_;
    double nextSessionSweep_ = 0;
    std::map<std::string, LobbyRecord> lobbies_;
    std::map<std::string, std::string> codes_;  // lobby code -> lobby id
    std::map<std::string, AllocRecord> allocations_;
    std::map<std::string, std::string> joinCodes_;  // join code -> host allocation id
    Buckets buckets_;        // per player
    Buckets signInBuckets_;  // per address
    Counts hostedByPlayer_, hostedByAddress_, joinedByPlayer_, joinedByAddress_, allocsByPlayer_,
        allocsByAddress_;
    RelayServerEndpoint relay_{"127.0.0.1", 0};
    std::uint64_t nextSeq_ = 1;
};

}  // namespace services
