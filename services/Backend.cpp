/*
 * Serves lobby, relay and sign-in requests given as an operation name and a JSON body. handle()
 * checks size, session and rate, dispatch() decodes the body and calls the matching method, and
 * thrown errors become JSON replies. Lobbies and allocations live in memory under mutex_, with
 * side tables for codes and for counts per player and address that have to change together with
 * them. Methods ending in Locked expect mutex_ to be held already. Expired records go when a later
 * call runs sweepLocked(); identities and sessions are kept by store_.
 */
#include "services/Backend.h"

#include <algorithm>
#include <chrono>

#include "services/Crypto.h"
#include "services/Wire.h"

namespace services {

using wire::json;

namespace {

constexpr std::string_view kIdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Being [[noreturn]], it lets callers carry on without an else or a return, as lobbyLocked() does
// after a failed find.
[[noreturn]] void lobbyFail(Reason r, const std::string& text) {
    throw LobbyServiceError(r, text);
}
[[noreturn]] void relayFail(Reason r, const std::string& text) {
    throw RelayServiceError(r, text);
}

// Lower-cases ASCII and the Latin-1 capitals (U+00C0..U+00DE except U+00D7) of UTF-8 text.
std::string foldCase(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < out.size()) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            // In UTF-8 these capitals are 0xC3 plus a second byte of 0x80 to 0x9E, and adding 0x20
            // to that byte gives the small letter: É, C3 89, becomes é, C3 A9. 0x97 is the
            // multiplication sign, which has no case. The length does not change, and valid UTF-8
            // stays valid.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

// Applied to lobby and join codes before lookup, so "ab3" is looked up as "AB3". This works only
// while kCodeAlphabet has no lower-case letters.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// Throws on the first broken rule. The length limit counts bytes, not characters, so a name of ten
// é uses 20 of them.
void checkName(const std::string& name) {
    if (name.empty()) lobbyFail(Reason::InvalidArgument, "lobby name is empty");
    if (name.size() > wire::kMaxNameBytes) lobbyFail(Reason::InvalidArgument, "lobby name is too long");
    if (!isDisplayText(name))
        lobbyFail(Reason::InvalidArgument, "lobby name has a control or format character or is not UTF-8");
    if (name.find_first_not_of(' ') == std::string::npos)
        lobbyFail(Reason::InvalidArgument, "lobby name is blank");
}

// `player` tells whether the entries belong to a player or to the lobby. Lobby data has no owner,
// and viewLocked() would show a private entry in it to nobody, so such entries are refused.
void checkData(const DataMap& m, bool player) {
    if (m.size() > wire::kMaxDataEntries) lobbyFail(Reason::InvalidArgument, "too many data entries");
    for (const auto& [k, v] : m) {
        if (k.empty() || k.size() > wire::kMaxDataKeyBytes)
            lobbyFail(Reason::InvalidArgument, "data key length out of range");
        if (v.value.size() > wire::kMaxDataValueBytes)
            lobbyFail(Reason::InvalidArgument, "data value too long");
        if (!isDisplayText(v.value))
            lobbyFail(Reason::InvalidArgument, "data value has a control or format character or is not UTF-8");
        if (!player && v.visibility == Visibility::Private)
            lobbyFail(Reason::InvalidArgument, "lobby data cannot be private");
    }
}

// Being a member does not open another player's private entries, not even to the host; those need
// `self`.
bool readable(Visibility v, bool member, bool self) {
    return v == Visibility::Public || (v == Visibility::Member && member) ||
           (v == Visibility::Private && self);
}

DataMap visibleData(const DataMap& m, bool member, bool self) {
    DataMap out;
    for (const auto& [k, v] : m)
        if (readable(v.visibility, member, self)) out.emplace(k, v);
    return out;
}

// Takes digits with an optional leading minus: "-12" gives -12, while "", "-", "+5" and " 5" are
// refused. `out` is written only on success.
bool parseInt(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 19) return false;
    std::size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

template <class T>
bool compare(const T& a, QueryOp op, const T& b) {
    switch (op) {
        case QueryOp::Eq:
            return a == b;
        case QueryOp::Ne:
            return a != b;
        case QueryOp::Lt:
            return a < b;
        case QueryOp::Le:
            return a <= b;
        case QueryOp::Gt:
            return a > b;
        case QueryOp::Ge:
            return a >= b;
        // queryLobbies() handles Contains on names itself and refuses it for numbers, so it has no
        // meaning here.
        case QueryOp::Contains:
            return false;
    }
    return false;
}

// Sort key of a lobby for ordering and continuation tokens.
struct SortKey {
    std::int64_t created = 0;
    std::string name;  // folded
    std::uint64_t seq = 0;
};

// Returns a negative number when `a` comes first. The first field that differs decides, turned
// round for descending order. seq differs between lobbies, so two of them cannot compare equal,
// which paging relies on. With equal names, seq 9 comes before seq 7 even in ascending order.
int cmpKeys(const SortKey& a, const SortKey& b, const std::vector<QueryOrder>& order) {
    for (const auto& o : order) {
        int c = 0;
        if (o.field == QueryField::Name)
            c = a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
        else
            c = a.created < b.created ? -1 : a.created > b.created ? 1 : 0;
        if (c != 0) return o.ascending ? c : -c;
    }
    // Ties: newest first.
    return a.seq > b.seq ? -1 : a.seq < b.seq ? 1 : 0;
}

// A token is the hex of a small JSON object holding the sort key of the last lobby sent, so paging
// can go on even if that lobby is gone. Order and filters are not in it; the next request has to
// repeat them to continue the same list.
std::string encodeToken(const SortKey& k) {
    json j = {{"c", k.created}, {"n", k.name}, {"s", k.seq}};
    std::string text = j.dump();
    return toHex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SortKey decodeToken(const std::string& token) {
    Bytes raw;
    auto badToken = [] { lobbyFail(Reason::InvalidArgument, "invalid continuation token"); };
    if (!fromHex(token, raw)) badToken();
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value and ends
    // in the same error as bad hex.
    json j = json::parse(raw.begin(), raw.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) badToken();
    auto c = j.find("c"), n = j.find("n"), s = j.find("s");
    // The types are checked before get(), since a wrong one would make it throw a JSON exception,
    // which handle() would answer with 500 instead of 400.
    if (c == j.end() || !c->is_number_integer() || n == j.end() || !n->is_string() || s == j.end() ||
        !s->is_number_unsigned())
        badToken();
    return {c->get<std::int64_t>(), n->get<std::string>(), s->get<std::uint64_t>()};
}

// Reasons without a case, such as NetworkError, answer 500, so a new reason needs one here to get
// another status.
int statusFor(Reason r) {
    switch (r) {
        case Reason::InvalidArgument:
            return 400;
        case Reason::Unauthorized:
        case Reason::NotSignedIn:
            return 401;
        case Reason::Forbidden:
            return 403;
        case Reason::LobbyNotFound:
        case Reason::PlayerNotFound:
        case Reason::AllocationNotFound:
        case Reason::JoinCodeNotFound:
            return 404;
        case Reason::LobbyFull:
        case Reason::LobbyConflict:
            return 409;
        case Reason::RequestTooLarge:
            return 413;
        case Reason::RateLimited:
            return 429;
        default:
            return 500;
    }
}

std::string errorBody(Reason r, const std::string& message, const char* type) {
    return json{{"error", {{"reason", reasonName(r)}, {"message", message}, {"type", type}}}}.dump();
}

}  // namespace

Backend::Backend(BackendDesc desc) : desc_(std::move(desc)) {
    // The default clock counts seconds since the Unix epoch. Timeouts and rates are in seconds
    // too, and nowMs() multiplies by 1000, so a replacement clock must use the same unit.
    if (!desc_.clock)
        desc_.clock = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    store_ = std::make_unique<IdentityStore>(IdentityStoreDesc{
        .file = desc_.dataDir.empty() ? std::filesystem::path() : desc_.dataDir / "identities.db",
        .maxSessionsPerPlayer = desc_.maxSessionsPerPlayer,
        .log = desc_.log});
}

Backend::~Backend() = default;

double Backend::now() const {
    return desc_.clock();
}
std::int64_t Backend::nowMs() const {
    return static_cast<std::int64_t>(now() * 1000.0);
}

// ---- identities and sessions -------------------------------------------------------------

SignInResult Backend::signInAnonymously(std::string_view installation) {
    if (installation.size() < 16 || installation.size() > 128)
        throw ServiceError(Reason::InvalidArgument, "installation id length out of range");
    // The cast is needed because std::isalnum is undefined for negative values, which a signed
    // char gives for bytes above 0x7F.
    for (char c : installation)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            throw ServiceError(Reason::InvalidArgument, "installation id has an invalid character");
    // 32 random bytes make 64 hex characters, within the 128 that authenticate() accepts. The
    // store is given only the hash; the plain token goes back to the caller and is not kept here,
    // so it cannot be looked up again.
    std::string token = toHex(randomBytes(32));
    double t = now();
    std::string player = store_->signIn(sha256Hex(installation), randomCode(24, kIdAlphabet), sha256Hex(token),
                                        t + desc_.sessionLifetime, desc_.maxIdentities);
    // Expired sessions are cleared as part of a sign-in, with at least 60 seconds from one sweep
    // to the next.
    if (t >= nextSessionSweep_) {
        nextSessionSweep_ = t + 60.0;
        store_->expireSessions(t);
    }
    return {player, token};
}

std::string Backend::authenticate(std::string_view sessionToken) {
    // The length is checked first, so an oversized token is refused before it is hashed.
    if (sessionToken.empty() || sessionToken.size() > 128)
        throw ServiceError(Reason::Unauthorized, "missing or invalid session token");
    auto player = store_->sessionPlayer(sha256Hex(sessionToken), now());
    if (!player) throw ServiceError(Reason::Unauthorized, "session expired or unknown; sign in again");
    return *player;
}

// Each key has a bucket that starts with `burst` tokens, refills at perSecond up to `burst` and
// pays one token for a call. With burst 5 and 2 per second, a bucket refused at 0.5 holds 2.5 one
// second later, lets the call through and keeps 1.5. The caller must hold mutex_.
bool Backend::Buckets::take(const std::string& key, double t, double burst, double perSecond) {
    auto full = [&](const Bucket& b) { return b.tokens + (t - b.at) * perSecond >= burst; };
    // A bucket that has refilled is no different from a new one, so dropping it changes no answer
    // and keeps the map small. This comes before try_emplace so that the entry used below cannot
    // be swept away.
    if (t - lastSweep >= 1.0) {
        lastSweep = t;
        std::erase_if(map, [&](const auto& p) { return full(p.second); });
    }
    auto [it, fresh] = map.try_emplace(key, Bucket{burst, t});
    Bucket& b = it->second;
    // max() keeps a clock that steps back from taking tokens away.
    if (!fresh) b.tokens = std::min(burst, b.tokens + std::max(0.0, t - b.at) * perSecond);
    // Moved on even when the call is refused: the tokens gained so far are already in b.tokens,
    // and the same time must not be credited twice.
    b.at = t;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

bool Backend::takeToken(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    return buckets_.take(playerId, now(), desc_.rateBurst, desc_.ratePerSecond);
}

// An empty key, as from a request without an address, is not counted. countDown() finds no entry
// for it either, so the two stay in step.
void Backend::countUp(Counts& c, const std::string& key) {
    if (!key.empty()) ++c[key];
}
void Backend::countDown(Counts& c, const std::string& key) {
    auto it = c.find(key);
    // Entries that reach zero are removed, so the table holds only keys still in use.
    if (it != c.end() && --it->second <= 0) c.erase(it);
}
int Backend::countOf(const Counts& c, const std::string& key) {
    auto it = c.find(key);
    return it == c.end() ? 0 : it->second;
}

// ---- expiry --------------------------------------------------------------------------------

void Backend::sweepLocked() {
    double t = now();
    // Ids are collected first because erasing inside the loop would invalidate its iterator. A
    // lobby whose last heartbeat is exactly lobbyTimeout ago survives, as the test is strictly
    // greater.
    std::vector<std::string> dead;
    for (const auto& [id, l] : lobbies_)
        if (t - l.lastHeartbeat > desc_.lobbyTimeout) dead.push_back(id);
    for (const auto& id : dead) eraseLobbyLocked(id);
    dead.clear();
    // Once bound, an allocation no longer times out; it stays until it is released or unbound.
    for (const auto& [id, a] : allocations_)
        if (!a.bound && t - a.created > desc_.allocationBindTimeout) dead.push_back(id);
    for (const auto& id : dead) eraseAllocationLocked(id);
}

void Backend::eraseLobbyLocked(const std::string& id) {
    // `id` may refer to the id inside the record itself, as in deleteLobby(), so it is used only
    // for this lookup and the record is erased last.
    auto it = lobbies_.find(id);
    if (it == lobbies_.end()) return;
    // Members leave one by one through eraseMemberLocked() so that the guests' joined counts drop
    // as well. The host is not in those counts; its hosted counts are lowered once, after the
    // loop.
    LobbyRecord& l = it->second;
    while (!l.members.empty()) eraseMemberLocked(l, l.members.end() - 1);
    countDown(hostedByPlayer_, l.hostId);
    countDown(hostedByAddress_, l.hostAddress);
    codes_.erase(l.code);
    lobbies_.erase(it);
}

void Backend::eraseAllocationLocked(const std::string& id) {
    // `id` may be the entry's own key, as in releaseAllocation(), so it must not be read after the
    // erase.
    auto it = allocations_.find(id);
    if (it == allocations_.end()) return;
    // The join code has to go with its allocation: joinAllocation() calls at() with the id stored
    // there, which would throw for a leftover code.
    if (!it->second.joinCode.empty()) joinCodes_.erase(it->second.joinCode);
    countDown(allocsByPlayer_, it->second.owner);
    countDown(allocsByAddress_, it->second.ownerAddress);
    allocations_.erase(it);
}

// Joining another player's lobby must stay within the per-player and per-address limits.
void Backend::checkMembershipLocked(const Caller& caller) {
    // Counts lobbies joined as a guest; with a limit of 3, a player already in 3 is refused.
    // Hosted lobbies have their own limit in createLobby().
    if (countOf(joinedByPlayer_, caller.id) >= desc_.maxJoinedLobbiesPerPlayer)
        lobbyFail(Reason::LobbyConflict, "this player is in too many lobbies");
    if (!caller.address.empty() && countOf(joinedByAddress_, caller.address) >= desc_.maxJoinedLobbiesPerAddress)
        lobbyFail(Reason::LobbyConflict, "too many lobby memberships from this address");
}

// For guests only. createLobby() adds the host to the members directly, because the host is in the
// hosted counts and eraseMemberLocked() leaves the joined counts alone for it.
void Backend::addMemberLocked(LobbyRecord& l, Member m) {
    countUp(joinedByPlayer_, m.id);
    countUp(joinedByAddress_, m.address);
    l.members.push_back(std::move(m));
}

void Backend::eraseMemberLocked(LobbyRecord& l, std::vector<Member>::iterator m) {
    if (m->id != l.hostId) {
        countDown(joinedByPlayer_, m->id);
        countDown(joinedByAddress_, m->address);
    }
    // Erasing shifts the later members and makes iterators from `m` on invalid, so the counts
    // above have to read `m` first.
    l.members.erase(m);
}

// ---- lobbies -------------------------------------------------------------------------------

Backend::LobbyRecord& Backend::lobbyLocked(std::string_view id) {
    // The reference returned is good only while mutex_ is held and the lobby has not been erased.
    auto it = lobbies_.find(std::string(id));
    if (it == lobbies_.end()) lobbyFail(Reason::LobbyNotFound, "lobby not found");
    return it->second;
}

// Builds a copy of the lobby as `viewer` may see it: data is filtered by membership, and private
// player data appears only in the viewer's own entry. The host takes a slot like the others, so
// maxPlayers 4 with 3 members leaves 1.
Lobby Backend::viewLocked(const LobbyRecord& l, const std::string& viewer) const {
    bool member =
        std::any_of(l.members.begin(), l.members.end(), [&](const Member& m) { return m.id == viewer; });
    Lobby out{.id = l.id,
              .lobbyCode = l.code,
              .name = l.name,
              .maxPlayers = l.maxPlayers,
              .availableSlots = l.maxPlayers - static_cast<int>(l.members.size()),
              .isPrivate = l.isPrivate,
              .hostId = l.hostId,
              .data = visibleData(l.data, member, false),
              .created = l.created,
              .lastUpdated = l.lastUpdated};
    for (const auto& m : l.members)
        out.players.push_back(
            {.id = m.id, .data = visibleData(m.data, member, m.id == viewer), .joined = m.joined});
    return out;
}

Lobby Backend::createLobby(const Caller& caller, const std::string& name, int maxPlayers,
                           const CreateLobbyOptions& options) {
    // Input is checked before the lock is taken, so a bad request does not hold up others.
    checkName(name);
    if (maxPlayers < 1 || maxPlayers > wire::kMaxPlayersLimit)
        lobbyFail(Reason::InvalidArgument, "max players out of range");
    checkData(options.data, false);
    checkData(options.playerData, true);
    std::lock_guard lock(mutex_);
    // Sweeping first keeps expired lobbies from counting against the limits below.
    sweepLocked();
    if (static_cast<int>(lobbies_.size()) >= desc_.maxLobbies)
        lobbyFail(Reason::RateLimited, "too many lobbies on this service");
    if (countOf(hostedByPlayer_, caller.id) >= desc_.maxHostedLobbiesPerPlayer)
        lobbyFail(Reason::LobbyConflict, "this player hosts too many lobbies");
    if (!caller.address.empty() && countOf(hostedByAddress_, caller.address) >= desc_.maxHostedLobbiesPerAddress)
        lobbyFail(Reason::LobbyConflict, "too many lobbies hosted from this address");
    LobbyRecord l;
    // Drawn again on a clash, so id and code are unique among live lobbies and codes_ can map a
    // code to a single id.
    do l.id = randomCode(20, kIdAlphabet);
    while (lobbies_.count(l.id));
    do l.code = randomCode(kLobbyCodeLength, kCodeAlphabet);
    while (codes_.count(l.code));
    l.name = name;
    l.hostId = caller.id;
    l.hostAddress = caller.address;
    l.maxPlayers = maxPlayers;
    l.isPrivate = options.isPrivate;
    l.data = options.data;
    l.created = l.lastUpdated = nowMs();
    l.seq = nextSeq_++;
    l.lastHeartbeat = now();
    // A second number from the same counter: seq orders lobbies in queries, while joinSeq orders a
    // player's memberships in joinedLobbies().
    std::uint64_t joinSeq = nextSeq_++;
    // Has to come before the move below, after which l.code and l.id can no longer be relied on.
    codes_[l.code] = l.id;
    auto& stored = lobbies_[l.id] = std::move(l);
    stored.members.push_back({caller.id, caller.address, options.playerData, stored.created, joinSeq});
    countUp(hostedByPlayer_, caller.id);
    countUp(hostedByAddress_, caller.address);
    return viewLocked(stored, caller);
}

Lobby Backend::joinLocked(const Caller& caller, LobbyRecord& l, const JoinLobbyOptions& options) {
    checkData(options.playerData, true);
    // Joining twice is not an error. This comes before the full check, so a member gets the
    // current view even of a full lobby; the player data sent along is not stored.
    for (const auto& m : l.members)
        if (m.id == caller.id) return viewLocked(l, caller);
    if (static_cast<int>(l.members.size()) >= l.maxPlayers) lobbyFail(Reason::LobbyFull, "lobby is full");
    checkMembershipLocked(caller);
    addMemberLocked(l, {caller.id, caller.address, options.playerData, nowMs(), nextSeq_++});
    l.lastUpdated = nowMs();
    return viewLocked(l, caller);
}

Lobby Backend::joinLobbyByCode(const Caller& caller, std::string_view code,
                               const JoinLobbyOptions& options) {
    if (code.size() != kLobbyCodeLength)
        lobbyFail(Reason::InvalidArgument, "lobby code must have 6 characters");
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto it = codes_.find(upperAscii(code));
    if (it == codes_.end()) lobbyFail(Reason::LobbyNotFound, "no lobby with that code");
    return joinLocked(caller, lobbyLocked(it->second), options);
}

Lobby Backend::joinLobbyById(const Caller& caller, std::string_view id,
                             const JoinLobbyOptions& options) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    return joinLocked(caller, lobbyLocked(id), options);
}

Lobby Backend::getLobby(const std::string& caller, std::string_view id) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto& l = lobbyLocked(id);
    bool member =
        std::any_of(l.members.begin(), l.members.end(), [&](const Member& m) { return m.id == caller; });
    if (l.isPrivate && !member) lobbyFail(Reason::Forbidden, "private lobby: members only");
    return viewLocked(l, caller);
}

Lobby Backend::updatePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId,
                            const UpdatePlayerOptions& options) {
    checkData(options.data, true);
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto& l = lobbyLocked(lobbyId);
    if (playerId != caller) lobbyFail(Reason::Forbidden, "a player may change only its own data");
    auto m =
        std::find_if(l.members.begin(), l.members.end(), [&](const Member& x) { return x.id == caller; });
    if (m == l.members.end()) lobbyFail(Reason::PlayerNotFound, "player is not a member of the lobby");
    // The merge works on a copy, so a refused update leaves the stored data as it was. Known keys
    // are replaced, new ones added, and keys not sent stay. The size is checked again because two
    // updates can each fit the limit and exceed it together.
    DataMap merged = m->data;
    for (const auto& [k, v] : options.data) merged[k] = v;
    if (merged.size() > wire::kMaxDataEntries) lobbyFail(Reason::InvalidArgument, "too many data entries");
    m->data = std::move(merged);
    l.lastUpdated = nowMs();
    // A change to the host's own data also counts as a heartbeat and keeps the lobby from
    // expiring.
    if (caller == l.hostId) l.lastHeartbeat = now();
    return viewLocked(l, caller);
}

void Backend::removePlayer(const std::string& caller, std::string_view lobbyId, std::string_view playerId) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto& l = lobbyLocked(lobbyId);
    if (playerId != caller && caller != l.hostId)
        lobbyFail(Reason::Forbidden, "only the host may remove another player");
    auto m =
        std::find_if(l.members.begin(), l.members.end(), [&](const Member& x) { return x.id == playerId; });
    if (m == l.members.end()) lobbyFail(Reason::PlayerNotFound, "player is not a member of the lobby");
    // The host role is not handed over, so the host's leaving ends the lobby for everyone. `l` and
    // `m` no longer exist after the erase, hence the return.
    if (playerId == l.hostId) {
        eraseLobbyLocked(l.id);
        return;
    }
    eraseMemberLocked(l, m);
    l.lastUpdated = nowMs();
}

void Backend::deleteLobby(const std::string& caller, std::string_view lobbyId) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto& l = lobbyLocked(lobbyId);
    if (l.hostId != caller) lobbyFail(Reason::Forbidden, "only the host may delete the lobby");
    eraseLobbyLocked(l.id);
}

std::vector<std::string> Backend::joinedLobbies(const std::string& caller) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    // joinSeq grows with each join, so sorting the pairs gives the order in which the caller
    // joined. Hosted lobbies are included, as the host is a member too.
    std::vector<std::pair<std::uint64_t, std::string>> found;
    for (const auto& [id, l] : lobbies_)
        for (const auto& m : l.members)
            if (m.id == caller) found.emplace_back(m.joinSeq, id);
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void Backend::heartbeat(const std::string& caller, std::string_view lobbyId) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto& l = lobbyLocked(lobbyId);
    if (l.hostId != caller) lobbyFail(Reason::Forbidden, "only the host sends heartbeats");
    // The sweep comes first, so a heartbeat that arrives after the timeout finds no lobby and
    // cannot revive it.
    l.lastHeartbeat = now();
}

QueryResponse Backend::queryLobbies(const std::string& caller, const QueryLobbiesOptions& options) {
    if (options.count < 1 || options.count > wire::kMaxQueryCount)
        lobbyFail(Reason::InvalidArgument, "count out of range");
    if (options.skip < 0 || options.skip > wire::kMaxQuerySkip)
        lobbyFail(Reason::InvalidArgument, "skip out of range");
    struct Filter {
        QueryField field;
        QueryOp op;
        long long number = 0;
        std::string text;
    };
    // Filters are checked and converted once, before the lock: names are folded and numbers
    // parsed, so the loop over the lobbies only has to compare.
    std::vector<Filter> filters;
    for (const auto& f : options.filters) {
        Filter g{f.field, f.op};
        if (f.field == QueryField::Name) {
            if (f.op != QueryOp::Contains && f.op != QueryOp::Eq && f.op != QueryOp::Ne)
                lobbyFail(Reason::InvalidArgument, "name filters: eq, ne or contains");
            g.text = foldCase(f.value);
        } else {
            if (f.op == QueryOp::Contains)
                lobbyFail(Reason::InvalidArgument, "contains applies to the name only");
            if (!parseInt(f.value, g.number))
                lobbyFail(Reason::InvalidArgument, "filter value must be an integer");
        }
        filters.push_back(std::move(g));
    }
    std::vector<QueryOrder> order = options.order;
    if (order.empty()) order.push_back({QueryField::Created, false});
    std::optional<SortKey> after;
    if (options.continuationToken) after = decodeToken(*options.continuationToken);

    std::lock_guard lock(mutex_);
    sweepLocked();
    // The pointers lead into lobbies_. They hold because mutex_ stays locked and no lobby is added
    // or erased before the results are built.
    std::vector<std::pair<SortKey, const LobbyRecord*>> hits;
    for (const auto& [id, l] : lobbies_) {
        if (l.isPrivate) continue;
        long long slots = l.maxPlayers - static_cast<long long>(l.members.size());
        std::string folded = foldCase(l.name);
        bool pass = true;
        // A lobby has to pass all filters; the first miss ends the loop.
        for (const auto& f : filters) {
            switch (f.field) {
                case QueryField::AvailableSlots:
                    pass = compare(slots, f.op, f.number);
                    break;
                case QueryField::MaxPlayers:
                    // The type is spelled out because an int and a long long would give the
                    // template two different answers for T.
                    pass = compare<long long>(l.maxPlayers, f.op, f.number);
                    break;
                case QueryField::Created:
                    pass = compare<long long>(l.created, f.op, f.number);
                    break;
                case QueryField::Name:
                    pass = f.op == QueryOp::Contains ? folded.find(f.text) != std::string::npos
                                                     : compare(folded, f.op, f.text);
                    break;
            }
            if (!pass) break;
        }
        if (!pass) continue;
        SortKey key{l.created, folded, l.seq};
        // Leaves out the token's own lobby and those sorted before it. Because the cut is made by
        // key and not by position, lobbies that came or went since the last page do not shift this
        // one.
        if (after && cmpKeys(key, *after, order) <= 0) continue;
        hits.emplace_back(std::move(key), &l);
    }
    std::sort(hits.begin(), hits.end(),
              [&](const auto& a, const auto& b) { return cmpKeys(a.first, b.first, order) < 0; });
    QueryResponse out;
    // With 7 hits, skip 2 and count 3, begin is 2 and end is 5: hits 2 to 4 go out and the token
    // comes from hit 4. With skip 9 both are 7, giving an empty page without a token. skip is
    // applied after the token has cut the list, so repeating it on a later page passes over
    // further lobbies.
    std::size_t begin = std::min<std::size_t>(hits.size(), static_cast<std::size_t>(options.skip));
    std::size_t end = std::min<std::size_t>(hits.size(), begin + static_cast<std::size_t>(options.count));
    for (std::size_t i = begin; i < end; ++i) out.results.push_back(viewLocked(*hits[i].second, caller));
    if (end < hits.size() && end > begin) out.continuationToken = encodeToken(hits[end - 1].first);
    return out;
}

// ---- relay allocations ---------------------------------------------------------------------

void Backend::setRelayEndpoint(RelayServerEndpoint endpoint) {
    // Allocations already returned carry the endpoint they were given; only later ones get the new
    // value.
    std::lock_guard lock(mutex_);
    relay_ = std::move(endpoint);
}

// A fresh allocation record of `caller`, after the per-player limit; the caller fills the rest.
Backend::AllocRecord Backend::newAllocationLocked(const Caller& caller) {
    // Nothing is counted or stored here. createAllocation() and joinAllocation() do both after
    // this returns, so a refusal leaves the tables as they were.
    if (countOf(allocsByPlayer_, caller.id) >= desc_.maxAllocationsPerPlayer)
        relayFail(Reason::RateLimited, "this player holds too many allocations");
    if (!caller.address.empty() && countOf(allocsByAddress_, caller.address) >= desc_.maxAllocationsPerAddress)
        relayFail(Reason::RateLimited, "too many allocations from this address");
    AllocRecord a;
    a.idBytes = randomBytes(16);
    // relayGrant() finds the record by turning raw bytes into hex again, so the id must stay the
    // hex form of idBytes.
    a.id = toHex(a.idBytes);
    a.key = randomBytes(32);
    a.connectionData = randomBytes(16);
    a.owner = caller.id;
    a.ownerAddress = caller.address;
    a.created = now();
    return a;
}

Allocation Backend::createAllocation(const Caller& caller, int maxConnections,
                                     const std::optional<std::string>& region) {
    if (maxConnections < 1 || maxConnections > wire::kMaxPlayersLimit)
        relayFail(Reason::InvalidArgument, "max connections out of range");
    std::lock_guard lock(mutex_);
    sweepLocked();
    // Port 0 stands for no relay endpoint, so setRelayEndpoint() has to supply a real port before
    // allocations can be made.
    if (relay_.port == 0) relayFail(Reason::NetworkError, "relay is not running");
    if (static_cast<int>(allocations_.size()) >= desc_.maxAllocations)
        relayFail(Reason::RateLimited, "too many allocations on this service");
    AllocRecord a = newAllocationLocked(caller);
    a.maxConnections = maxConnections;
    a.region = region.value_or(desc_.region);
    // Filled before `a` is moved into the table.
    Allocation out{a.id, a.idBytes, relay_, a.key, a.connectionData, a.region};
    countUp(allocsByPlayer_, a.owner);
    countUp(allocsByAddress_, a.ownerAddress);
    allocations_[a.id] = std::move(a);
    return out;
}

std::string Backend::joinCode(const std::string& caller, std::string_view allocationId) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto it = allocations_.find(std::string(allocationId));
    // An allocation made by joining cannot have a join code, so it is reported as not found even
    // to its owner.
    if (it == allocations_.end() || !it->second.host)
        relayFail(Reason::AllocationNotFound, "allocation not found");
    if (it->second.owner != caller) relayFail(Reason::Forbidden, "not the owner of the allocation");
    // The code is made on the first request and the same one is returned afterwards. It is stored
    // both ways: joinCodes_ serves the lookup, and the record's copy lets eraseAllocationLocked()
    // remove that entry.
    if (it->second.joinCode.empty()) {
        std::string code;
        do code = randomCode(kJoinCodeLength, kCodeAlphabet);
        while (joinCodes_.count(code));
        it->second.joinCode = code;
        joinCodes_[code] = it->first;
    }
    return it->second.joinCode;
}

void Backend::releaseAllocation(const std::string& caller, std::string_view allocationId) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto it = allocations_.find(std::string(allocationId));
    if (it == allocations_.end()) relayFail(Reason::AllocationNotFound, "allocation not found");
    if (it->second.owner != caller) relayFail(Reason::Forbidden, "not the owner of the allocation");
    eraseAllocationLocked(it->first);
}

JoinAllocation Backend::joinAllocation(const Caller& caller, std::string_view code) {
    if (code.empty() || code.size() > 12)
        relayFail(Reason::InvalidArgument, "join code must have 1 to 12 characters");
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto jc = joinCodes_.find(upperAscii(code));
    if (jc == joinCodes_.end()) relayFail(Reason::JoinCodeNotFound, "join code not found");
    const AllocRecord& host = allocations_.at(jc->second);
    // Counts the guests already attached to this host; the host itself uses up no connection. With
    // maxConnections 3, the fourth guest is refused.
    int clients =
        static_cast<int>(std::count_if(allocations_.begin(), allocations_.end(), [&](const auto& p) {
            return !p.second.host && p.second.hostId == host.id;
        }));
    if (clients >= host.maxConnections) relayFail(Reason::LobbyFull, "allocation is full");
    AllocRecord a = newAllocationLocked(caller);
    a.host = false;
    a.hostId = host.id;
    a.region = host.region;
    JoinAllocation out;
    // Assigns the base part of `out` in one go; hostConnectionData belongs to the derived type and
    // is set separately.
    static_cast<Allocation&>(out) = Allocation{a.id, a.idBytes, relay_, a.key, a.connectionData, a.region};
    out.hostConnectionData = host.connectionData;
    countUp(allocsByPlayer_, a.owner);
    countUp(allocsByAddress_, a.ownerAddress);
    allocations_[a.id] = std::move(a);
    return out;
}

std::optional<RelayGrant> Backend::relayGrant(const Bytes& allocationIdBytes) {
    std::lock_guard lock(mutex_);
    sweepLocked();
    auto it = allocations_.find(toHex(allocationIdBytes));
    if (it == allocations_.end()) return std::nullopt;
    const auto& a = it->second;
    return RelayGrant{a.id, a.key, a.connectionData, a.host, a.hostId, a.maxConnections};
}

void Backend::relayBound(const std::string& allocationId) {
    std::lock_guard lock(mutex_);
    // Exempts the allocation from the bind timeout in sweepLocked(). An unknown id is ignored,
    // since the allocation may have been released after its grant was read.
    if (auto it = allocations_.find(allocationId); it != allocations_.end()) it->second.bound = true;
}

void Backend::relayUnbound(const std::string& allocationId) {
    std::lock_guard lock(mutex_);
    // Unbinding does not return the allocation to the waiting state: the record and its join code
    // are erased, and connecting again takes a new allocation.
    eraseAllocationLocked(allocationId);
}

bool Backend::allocationAlive(const std::string& allocationId) {
    std::lock_guard lock(mutex_);
    // Does not sweep, so an unbound allocation past its time still counts as alive until another
    // call removes it.
    return allocations_.count(allocationId) > 0;
}

std::size_t Backend::lobbyCount() {
    std::lock_guard lock(mutex_);
    sweepLocked();
    return lobbies_.size();
}

std::size_t Backend::identityCount() {
    return store_->identityCount();
}

std::size_t Backend::sessionCount() {
    return store_->sessionCount();
}

std::size_t Backend::rateBucketCount() {
    std::lock_guard lock(mutex_);
    // Covers the per-player buckets, not the sign-in ones, and includes refilled buckets that have
    // not been swept yet.
    return buckets_.map.size();
}

// ---- request form --------------------------------------------------------------------------

std::string Backend::dispatch(std::string_view op, const Caller& caller, std::string_view body) {
    json j = wire::parseBody(body);
    using namespace wire;
    // A lambda, so that the field is read only for the operations that call it.
    auto lobbyId = [&] { return getString(j, "lobbyId", 64); };
    if (op == "lobby/create") {
        CreateLobbyOptions o{.isPrivate = getBool(j, "isPrivate", false),
                             .data = dataMapFrom(j, "data"),
                             .playerData = dataMapFrom(j, "playerData")};
        return toJson(createLobby(caller, getString(j, "name", kMaxNameBytes),
                                  getInt(j, "maxPlayers", 1, kMaxPlayersLimit), o))
            .dump();
    }
    if (op == "lobby/join-by-code")
        return toJson(joinLobbyByCode(caller, getString(j, "code", 16), {dataMapFrom(j, "playerData")}))
            .dump();
    if (op == "lobby/join-by-id")
        return toJson(joinLobbyById(caller, lobbyId(), {dataMapFrom(j, "playerData")})).dump();
    if (op == "lobby/get") return toJson(getLobby(caller, lobbyId())).dump();
    if (op == "lobby/update-player")
        return toJson(updatePlayer(caller, lobbyId(), getString(j, "playerId", 64), {dataMapFrom(j, "data")}))
            .dump();
    if (op == "lobby/remove-player") {
        removePlayer(caller, lobbyId(), getString(j, "playerId", 64));
        // Operations without a result answer an empty object, so the body still parses as JSON.
        return "{}";
    }
    if (op == "lobby/delete") {
        deleteLobby(caller, lobbyId());
        return "{}";
    }
    if (op == "lobby/joined") return json{{"lobbyIds", joinedLobbies(caller)}}.dump();
    if (op == "lobby/query") return toJson(queryLobbies(caller, queryFrom(j))).dump();
    if (op == "lobby/heartbeat") {
        heartbeat(caller, lobbyId());
        return "{}";
    }
    if (op == "relay/create-allocation")
        return toJson(createAllocation(caller, getInt(j, "maxConnections", 1, kMaxPlayersLimit),
                                       getOptString(j, "region", 32)))
            .dump();
    if (op == "relay/join-code")
        return json{{"joinCode", joinCode(caller, getString(j, "allocationId", 64))}}.dump();
    if (op == "relay/join") return toJson(joinAllocation(caller, getString(j, "joinCode", 12))).dump();
    if (op == "relay/release") {
        releaseAllocation(caller, getString(j, "allocationId", 64));
        return "{}";
    }
    throw ServiceError(Reason::InvalidArgument, "unknown operation");
}

Reply Backend::handle(std::string_view op, std::string_view bearerToken, std::string_view body,
                      std::string_view address) {
    // The type in an error reply follows the operation's prefix and not the exception: an expired
    // session on lobby/get is reported as LobbyServiceError.
    bool lobbyOp = op.starts_with("lobby/");
    bool relayOp = op.starts_with("relay/");
    const char* type = lobbyOp ? "LobbyServiceError" : relayOp ? "RelayServiceError" : "ServiceError";
    try {
        if (body.size() > wire::kMaxRequestBytes)
            throw ServiceError(Reason::RequestTooLarge, "request too large");
        if (op == "health") return {200, R"({"ok":true})"};
        if (op == "auth/anonymous") {
            json j = wire::parseBody(body);
            // There is no player id yet, so sign-ins are limited by address. The inner block
            // releases mutex_ before the sign-in itself runs.
            if (!address.empty()) {
                std::lock_guard lock(mutex_);
                if (!signInBuckets_.take(std::string(address), now(), desc_.signInBurst, desc_.signInPerSecond))
                    throw ServiceError(Reason::RateLimited, "too many sign-ins from this address; try again later");
            }
            SignInResult r = signInAnonymously(wire::getString(j, "installation", 128));
            return {200, json{{"playerId", r.playerId}, {"sessionToken", r.sessionToken}}.dump()};
        }
        // The session has to be checked before the rate, because the bucket is keyed by player id.
        Caller caller(authenticate(bearerToken), std::string(address));
        if (!takeToken(caller.id)) throw ServiceError(Reason::RateLimited, "too many requests; slow down");
        return {200, dispatch(op, caller, body)};
    } catch (const ServiceError& e) {
        return {statusFor(e.reason()), errorBody(e.reason(), e.what(), type)};
    } catch (const std::exception& e) {
        // The text of an unexpected exception is not passed on; the client gets a fixed message.
        return {500, errorBody(Reason::Unknown, "internal error", type)};
    }
}

}  // namespace services
