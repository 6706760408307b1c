#pragma once

// Records and failures of the game services: sign-in, lobbies and relay allocations. The same
// types are used by the service logic, its JSON wire form and the game-facing interface.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace services {

using Bytes = std::vector<std::uint8_t>;

enum class InitState : int { Uninitialized = 0, Initializing = 1, Initialized = 2 };

struct SignInResult {
    std::string playerId;
    std::string sessionToken;  // secret: never log it in full (see redact())
};

// Who may read a data entry. Public entries go to everyone, queries included; Member entries
// only to members of the lobby; Private player entries only to that player.
enum class Visibility : std::uint8_t { Public, Member, Private };

struct DataObject {
    Visibility visibility = Visibility::Public;
    std::string value;
};
using DataMap = std::map<std::string, DataObject>;

struct LobbyPlayer {
    std::string id;
    DataMap data;             // only the entries the viewer may read
    std::int64_t joined = 0;  // ms on the service clock
};

struct Lobby {
    std::string id;
    std::string lobbyCode;  // 6 characters of kCodeAlphabet
    std::string name;
    int maxPlayers = 0;
    int availableSlots = 0;
    bool isPrivate = false;
    std::string hostId;
    std::vector<LobbyPlayer> players;  // join order
    DataMap data;                      // only the entries the viewer may read
    std::int64_t created = 0;          // ms on the service clock
    std::int64_t lastUpdated = 0;
};

struct CreateLobbyOptions {
    bool isPrivate = false;
    DataMap data;
    DataMap playerData;  // the host's own player data
};

struct JoinLobbyOptions {
    DataMap playerData;
};

struct UpdatePlayerOptions {
    DataMap data;  // entries replace the player's entries of the same key
};

enum class QueryField : std::uint8_t { AvailableSlots, MaxPlayers, Name, Created };
enum class QueryOp : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge, Contains };

// A numeric field compares its value as an integer; Name compares case-insensitively.
struct QueryFilter {
    QueryField field = QueryField::AvailableSlots;
    QueryOp op = QueryOp::Gt;
    std::string value;
};

struct QueryOrder {
    QueryField field = QueryField::Created;  // Created or Name
    bool ascending = false;
};

struct QueryLobbiesOptions {
    int count = 10;
    int skip = 0;
    bool sampleResults = false;  // accepted; results are never sampled
    std::vector<QueryFilter> filters;
    std::vector<QueryOrder> order;  // empty: newest first
    std::optional<std::string> continuationToken;
};

struct QueryResponse {
    std::vector<Lobby> results;
    std::optional<std::string> continuationToken;  // absent on the last page
};

struct RelayServerEndpoint {
    std::string ipv4;
    std::uint16_t port = 0;
};

struct Allocation {
    std::string allocationId;  // text form of allocationIdBytes
    Bytes allocationIdBytes;   // 16 bytes
    RelayServerEndpoint relayServer;
    Bytes key;             // 32 bytes, authenticates this peer's relay traffic
    Bytes connectionData;  // 16 bytes naming this peer on the relay
    std::string region;
};

struct JoinAllocation : Allocation {
    Bytes hostConnectionData;
};

// Why a call failed; names are stable (wire form and logs).
enum class Reason : std::uint8_t {
    Unknown,
    NetworkError,
    NotInitialized,
    NotSignedIn,
    Unauthorized,
    Forbidden,
    InvalidArgument,
    RateLimited,
    LobbyNotFound,
    PlayerNotFound,
    LobbyFull,
    LobbyConflict,  // already a member, or a limit reached
    AllocationNotFound,
    JoinCodeNotFound,
    RequestTooLarge,
};
const char* reasonName(Reason r);
Reason reasonFromName(std::string_view name);

// A failure of a game-service call. message() is the short text, fullText() adds the type and
// reason ("ServiceError (NotSignedIn): ...").
class ServiceError : public engine::AsyncError {
public:
    ServiceError(Reason reason, const std::string& message) : AsyncError(message), reason_(reason) {}
    Reason reason() const { return reason_; }
    std::string message() const { return what(); }
    virtual const char* typeName() const { return "ServiceError"; }
    std::string fullText() const;

private:
    Reason reason_;
};

// Failures of the lobby calls.
class LobbyServiceError : public ServiceError {
public:
    using ServiceError::ServiceError;
    const char* typeName() const override { return "LobbyServiceError"; }
};

// Failures of the relay calls.
class RelayServiceError : public ServiceError {
public:
    using ServiceError::ServiceError;
    const char* typeName() const override { return "RelayServiceError"; }
};

// fullText() of a service failure, else "<what>" of any other exception.
std::string fullText(const std::exception& e);

inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRTUVWXYZ0123456789";
inline constexpr std::size_t kLobbyCodeLength = 6;
inline constexpr std::size_t kJoinCodeLength = 6;

// First 4 characters of a secret followed by "…"; for logs.
std::string redact(std::string_view secret);

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8(std::string_view text);
// Text other players see (lobby names, player and lobby data values): strict UTF-8 without
// control characters (Cc), format characters (Cf: zero-width spaces, direction overrides) or
// line and paragraph separators. Empty text passes; the caller checks lengths.
bool isDisplayText(std::string_view text);
// Outside text made safe for one log line: control, format and separator characters and bytes
// that are not UTF-8 become \u{XXXX} or \xNN, and a backslash becomes two.
std::string printable(std::string_view outsideText);

}  // namespace services
