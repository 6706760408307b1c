#pragma once

// JSON wire form of the service records. Readers take untrusted input: they check every type,
// length and range and throw ServiceError(InvalidArgument) on the first problem.

#include <nlohmann/json.hpp>

#include "services/Types.h"

namespace services::wire {

using nlohmann::json;

inline constexpr std::size_t kMaxRequestBytes = 16 * 1024;
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxDataEntries = 16;
inline constexpr std::size_t kMaxDataKeyBytes = 32;
inline constexpr std::size_t kMaxDataValueBytes = 1024;
inline constexpr int kMaxPlayersLimit = 100;
inline constexpr int kMaxQueryCount = 100;
inline constexpr int kMaxQuerySkip = 1000;
inline constexpr std::size_t kMaxFilters = 8;

// Parses a request body: an object, at most kMaxRequestBytes.
json parseBody(std::string_view body);

json toJson(const DataMap& m);
json toJson(const Lobby& l);
json toJson(const QueryLobbiesOptions& o);
json toJson(const QueryResponse& r);
json toJson(const Allocation& a);
json toJson(const JoinAllocation& a);

// Field readers; `what` names the field in the failure text.
std::string getString(const json& j, const char* key, std::size_t maxBytes, bool required = true);
std::optional<std::string> getOptString(const json& j, const char* key, std::size_t maxBytes);
int getInt(const json& j, const char* key, int lo, int hi, std::optional<int> fallback = {});
bool getBool(const json& j, const char* key, bool fallback);

DataMap dataMapFrom(const json& j, const char* key);
Lobby lobbyFrom(const json& j);
QueryLobbiesOptions queryFrom(const json& j);
QueryResponse queryResponseFrom(const json& j);
Allocation allocationFrom(const json& j);
JoinAllocation joinAllocationFrom(const json& j);

const char* visibilityName(Visibility v);
const char* fieldName(QueryField f);
const char* opName(QueryOp o);

}  // namespace services::wire
