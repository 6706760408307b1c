/*
 * Writes the service records as JSON and reads them back with validation. Each writer uses the
 * keys that the matching reader looks up, so a renamed key has to change on both sides. The record
 * readers are assembled from small field readers such as getString() and getInt(), which find the
 * key, then check type and limits. A problem ends in an exception, so a caller gets either a
 * complete record or none.
 */
#include "services/Wire.h"

#include "services/Crypto.h"

namespace services::wire {

namespace {

// Being noreturn lets enumFrom() end in a call to it, and lets readers use an iterator right after
// a failed check without an else.
[[noreturn]] void bad(const std::string& text) {
    throw ServiceError(Reason::InvalidArgument, text);
}

// Tries each listed value and compares its name, so the writers' name functions also define what
// is accepted. With opName and kOps, "ge" gives QueryOp::Ge, while "GE" or a missing key throws.
template <class E, std::size_t N>
E enumFrom(const json& j, const char* key, const char* (*name)(E), const E (&values)[N]) {
    std::string text = getString(j, key, 32);
    for (E v : values)
        if (text == name(v)) return v;
    bad(std::string("unknown value of \"") + key + "\"");
}

// The values enumFrom() may return. An enumerator left out of its list can still be written, but
// is refused on reading.
constexpr Visibility kVisibilities[] = {Visibility::Public, Visibility::Member, Visibility::Private};
constexpr QueryField kFields[] = {QueryField::AvailableSlots, QueryField::MaxPlayers, QueryField::Name,
                                  QueryField::Created};
constexpr QueryOp kOps[] = {QueryOp::Eq, QueryOp::Ne, QueryOp::Lt,      QueryOp::Le,
                            QueryOp::Gt, QueryOp::Ge, QueryOp::Contains};

// Hex spends two characters on a byte, so a limit of 16 bytes admits 32 characters. The limit is a
// maximum, not an exact length.
Bytes bytesFrom(const json& j, const char* key, std::size_t maxBytes) {
    Bytes out;
    if (!fromHex(getString(j, key, maxBytes * 2), out)) bad(std::string("\"") + key + "\" is not hex");
    return out;
}

}  // namespace

// The size test runs first, so an oversized body never reaches the parser, and it reports
// RequestTooLarge instead of InvalidArgument.
json parseBody(std::string_view body) {
    if (body.size() > kMaxRequestBytes) throw ServiceError(Reason::RequestTooLarge, "request too large");
    // No body counts as an object without fields: operations without parameters work, and a
    // required field is later reported as missing.
    if (body.empty()) return json::object();
    // With exceptions turned off, broken JSON comes back as a discarded value, and the next line
    // turns it into a ServiceError. Valid JSON that is not an object, such as [1], fails there
    // too.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) bad("request is not a JSON object");
    return j;
}

// These strings are the wire form itself and are compared when reading, so changing one breaks
// peers that use the old spelling. The return after the switch serves values outside the enum.
const char* visibilityName(Visibility v) {
    switch (v) {
        case Visibility::Public:
            return "public";
        case Visibility::Member:
            return "member";
        case Visibility::Private:
            return "private";
    }
    return "public";
}
const char* fieldName(QueryField f) {
    switch (f) {
        case QueryField::AvailableSlots:
            return "availableSlots";
        case QueryField::MaxPlayers:
            return "maxPlayers";
        case QueryField::Name:
            return "name";
        case QueryField::Created:
            return "created";
    }
    return "created";
}
const char* opName(QueryOp o) {
    switch (o) {
        case QueryOp::Eq:
            return "eq";
        case QueryOp::Ne:
            return "ne";
        case QueryOp::Lt:
            return "lt";
        case QueryOp::Le:
            return "le";
        case QueryOp::Gt:
            return "gt";
        case QueryOp::Ge:
            return "ge";
        case QueryOp::Contains:
            return "contains";
    }
    return "eq";
}

// An absent key and a JSON null are treated alike: an error if required, otherwise an empty
// string. A present value of another type fails even when optional, and a present "" passes even
// when required. The limit is inclusive and counts bytes, so 64 holds only 32 two-byte letters.
std::string getString(const json& j, const char* key, std::size_t maxBytes, bool required) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) bad(std::string("\"") + key + "\" is missing");
        return {};
    }
    if (!it->is_string()) bad(std::string("\"") + key + "\" must be a string");
    // Borrowed, so an overlong or ill-formed value is refused before anything is copied.
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxBytes) bad(std::string("\"") + key + "\" is too long");
    if (!isStrictUtf8(s)) bad(std::string("\"") + key + "\" is not UTF-8");
    return s;
}

// Keeps absent apart from empty: a missing or null key gives no value, while "" gives a present,
// empty one.
std::optional<std::string> getOptString(const json& j, const char* key, std::size_t maxBytes) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return getString(j, key, maxBytes);
}

// Both bounds are inclusive and apply to a value that is present; the fallback is returned
// unchecked. With bounds 1 and 100 and fallback 10, a missing key gives 10 and a sent 0 throws.
int getInt(const json& j, const char* key, int lo, int hi, std::optional<int> fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (fallback) return *fallback;
        bad(std::string("\"") + key + "\" is missing");
    }
    // A number written as 1.0 is a float to the JSON library and is refused.
    if (!it->is_number_integer()) bad(std::string("\"") + key + "\" must be an integer");
    // Read in 64 bits so the range test sees the value before it is narrowed: 4294967297 cut to 32
    // bits would become 1 and pass.
    auto v = it->get<std::int64_t>();
    if (v < lo || v > hi) bad(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(v);
}

// No conversions: 0, 1 and "true" are errors, not booleans.
bool getBool(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) bad(std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

json toJson(const DataMap& m) {
    // Made an object up front, so an empty map is written as {} and not as null.
    json out = json::object();
    for (const auto& [k, v] : m) out[k] = {{"visibility", visibilityName(v.visibility)}, {"value", v.value}};
    return out;
}

// An absent or null key gives an empty map. The entry count is checked before the loop, and one
// bad entry refuses the entire map.
DataMap dataMapFrom(const json& j, const char* key) {
    DataMap out;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_object()) bad(std::string("\"") + key + "\" must be an object");
    if (it->size() > kMaxDataEntries) bad(std::string("\"") + key + "\" has too many entries");
    for (const auto& [k, v] : it->items()) {
        if (k.empty() || k.size() > kMaxDataKeyBytes) bad("data key length out of range");
        // The cast matters: passing a negative char to isalnum is undefined behaviour.
        for (char c : k)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
                bad("data key has a character outside [A-Za-z0-9_.-]");
        if (!v.is_object()) bad("data entry must be an object");
        DataObject d;
        // A missing value reads as empty text, so {"a": {}} yields entry "a", public and empty.
        d.value = getString(v, "value", kMaxDataValueBytes, false);
        if (!isDisplayText(d.value)) bad("data value has a control or format character");
        // Only a missing key means Public. A null counts as present here, and enumFrom() then
        // throws on it.
        d.visibility = v.contains("visibility") ? enumFrom(v, "visibility", visibilityName, kVisibilities)
                                                : Visibility::Public;
        out[k] = std::move(d);
    }
    return out;
}

// Writes every data entry it is given without acting on visibility, so entries the viewer may not
// read have to be removed beforehand.
json toJson(const Lobby& l) {
    json players = json::array();
    for (const auto& p : l.players)
        players.push_back({{"id", p.id}, {"data", toJson(p.data)}, {"joined", p.joined}});
    return {{"id", l.id},
            {"lobbyCode", l.lobbyCode},
            {"name", l.name},
            {"maxPlayers", l.maxPlayers},
            {"availableSlots", l.availableSlots},
            {"isPrivate", l.isPrivate},
            {"hostId", l.hostId},
            {"players", players},
            {"data", toJson(l.data)},
            {"created", l.created},
            {"lastUpdated", l.lastUpdated}};
}

// For millisecond times, which do not fit an int. There is no fallback and no range: absent or
// null throws, a negative number passes.
static std::int64_t getInt64(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) bad(std::string("\"") + key + "\" must be an integer");
    return it->get<std::int64_t>();
}

Lobby lobbyFrom(const json& j) {
    if (!j.is_object()) bad("lobby must be an object");
    Lobby l;
    l.id = getString(j, "id", 64);
    l.lobbyCode = getString(j, "lobbyCode", 16);
    l.name = getString(j, "name", kMaxNameBytes);
    if (!isDisplayText(l.name)) bad("lobby name has a control or format character");
    l.maxPlayers = getInt(j, "maxPlayers", 1, kMaxPlayersLimit);
    // Zero is valid here, unlike for maxPlayers: a full lobby has no free slot.
    l.availableSlots = getInt(j, "availableSlots", 0, kMaxPlayersLimit);
    l.isPrivate = getBool(j, "isPrivate", false);
    l.hostId = getString(j, "hostId", 64);
    l.data = dataMapFrom(j, "data");
    l.created = getInt64(j, "created");
    l.lastUpdated = getInt64(j, "lastUpdated");
    auto it = j.find("players");
    // Covers absent, wrong type and more than 100 players with one message, before any player is
    // read.
    if (it == j.end() || !it->is_array() || it->size() > kMaxPlayersLimit)
        bad("\"players\" must be an array");
    for (const auto& p : *it) {
        if (!p.is_object()) bad("player must be an object");
        // Appending keeps the order of the array, which carries the join order.
        l.players.push_back(
            {.id = getString(p, "id", 64), .data = dataMapFrom(p, "data"), .joined = getInt64(p, "joined")});
    }
    return l;
}

json toJson(const QueryLobbiesOptions& o) {
    json filters = json::array();
    for (const auto& f : o.filters)
        filters.push_back({{"field", fieldName(f.field)}, {"op", opName(f.op)}, {"value", f.value}});
    json order = json::array();
    for (const auto& s : o.order) order.push_back({{"field", fieldName(s.field)}, {"asc", s.ascending}});
    json out = {{"count", o.count},
                {"skip", o.skip},
                {"sampleResults", o.sampleResults},
                {"filters", filters},
                {"order", order}};
    // Left out when unset, so that queryFrom() reads it back as no token.
    if (o.continuationToken) out["continuationToken"] = *o.continuationToken;
    return out;
}

// Every top-level field is optional: {} gives count 10, skip 0, no filters and no order, the same
// as a default QueryLobbiesOptions. Inside a filter, though, field, op and value are all required.
QueryLobbiesOptions queryFrom(const json& j) {
    QueryLobbiesOptions o;
    o.count = getInt(j, "count", 1, kMaxQueryCount, 10);
    o.skip = getInt(j, "skip", 0, kMaxQuerySkip, 0);
    o.sampleResults = getBool(j, "sampleResults", false);
    o.continuationToken = getOptString(j, "continuationToken", 512);
    if (auto it = j.find("filters"); it != j.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > kMaxFilters) bad("\"filters\" must be an array of at most 8");
        for (const auto& f : *it) {
            if (!f.is_object()) bad("filter must be an object");
            // The value stays text even for a numeric field; whether it is a number is not checked
            // here.
            o.filters.push_back({.field = enumFrom(f, "field", fieldName, kFields),
                                 .op = enumFrom(f, "op", opName, kOps),
                                 .value = getString(f, "value", kMaxNameBytes)});
        }
    }
    if (auto it = j.find("order"); it != j.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > 2) bad("\"order\" must be an array of at most 2");
        for (const auto& s : *it) {
            if (!s.is_object()) bad("order must be an object");
            QueryOrder q{.field = enumFrom(s, "field", fieldName, kFields),
                         .ascending = getBool(s, "asc", false)};
            // enumFrom() accepts all four field names, so this second test narrows them to the two
            // allowed for sorting.
            if (q.field != QueryField::Created && q.field != QueryField::Name)
                bad("order by created or name only");
            o.order.push_back(q);
        }
    }
    return o;
}

json toJson(const QueryResponse& r) {
    json results = json::array();
    for (const auto& l : r.results) results.push_back(toJson(l));
    json out = {{"results", results}};
    if (r.continuationToken) out["continuationToken"] = *r.continuationToken;
    return out;
}

// One invalid lobby refuses the whole page, since the exception from lobbyFrom() leaves the loop.
// A missing or null token marks the last page.
QueryResponse queryResponseFrom(const json& j) {
    QueryResponse r;
    auto it = j.find("results");
    if (it == j.end() || !it->is_array()) bad("\"results\" must be an array");
    for (const auto& l : *it) r.results.push_back(lobbyFrom(l));
    r.continuationToken = getOptString(j, "continuationToken", 512);
    return r;
}

// The result contains the full relay key in hex, so it must not be logged as it is.
json toJson(const Allocation& a) {
    return {{"allocationId", a.allocationId},
            {"allocationIdBytes", toHex(a.allocationIdBytes)},
            {"relayServer", {{"ipv4", a.relayServer.ipv4}, {"port", a.relayServer.port}}},
            {"key", toHex(a.key)},
            {"connectionData", toHex(a.connectionData)},
            {"region", a.region}};
}

json toJson(const JoinAllocation& a) {
    // The cast selects the overload for the base; without it this function would call itself
    // forever.
    json out = toJson(static_cast<const Allocation&>(a));
    out["hostConnectionData"] = toHex(a.hostConnectionData);
    return out;
}

Allocation allocationFrom(const json& j) {
    Allocation a;
    a.allocationId = getString(j, "allocationId", 64);
    a.allocationIdBytes = bytesFrom(j, "allocationIdBytes", 16);
    auto it = j.find("relayServer");
    if (it == j.end() || !it->is_object()) bad("\"relayServer\" must be an object");
    // 15 characters fit the longest dotted address, 255.255.255.255. Only length and UTF-8 are
    // checked, not the address format.
    a.relayServer.ipv4 = getString(*it, "ipv4", 15);
    // The range makes the cast lossless, as 65535 is the largest 16-bit value; port 0 is refused.
    a.relayServer.port = static_cast<std::uint16_t>(getInt(*it, "port", 1, 65535));
    a.key = bytesFrom(j, "key", 64);
    a.connectionData = bytesFrom(j, "connectionData", 64);
    // The one optional field here: without it the region is empty.
    a.region = getString(j, "region", 32, false);
    return a;
}

JoinAllocation joinAllocationFrom(const json& j) {
    JoinAllocation a;
    // Fills only the base part, so a field added to Allocation needs reading in allocationFrom()
    // alone.
    static_cast<Allocation&>(a) = allocationFrom(j);
    a.hostConnectionData = bytesFrom(j, "hostConnectionData", 64);
    return a;
}

}  // namespace services::wire
