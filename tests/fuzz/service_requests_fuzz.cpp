// The services' request readers: requests from a signed-in host and guest (and an unknown
// caller) against a backend holding one lobby and one allocation, and the client's readers of
// the replies. A malformed request is refused with a client error, never a 500 or a crash; every
// reply is JSON; what a wire reader accepts writes and reads back the same.
//
// Input: requests separated by 0xFF (never in UTF-8): [operation u8][caller u8][body]. In a body,
// "@L", "@C", "@A" and "@J" stand for the lobby id and code, the allocation id and join code.

#include <cstdlib>
#include <string>
#include <string_view>

#include "services/Backend.h"
#include "services/Wire.h"

using namespace services;

namespace {

const char* const kOperations[] = {
    "health",          "auth/anonymous",     "lobby/create",          "lobby/join-by-code",
    "lobby/join-by-id", "lobby/get",         "lobby/update-player",   "lobby/remove-player",
    "lobby/delete",    "lobby/joined",       "lobby/query",           "lobby/heartbeat",
    "relay/create-allocation", "relay/join-code", "relay/join",       "lobby/unknown",
};
constexpr std::size_t kOperationCount = std::size(kOperations);

void replaceAll(std::string& s, std::string_view from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// A wire reader and writer pair: what reads writes back to what reads the same again.
template <typename Read>
void roundTrip(const wire::json& j, Read read) {
    try {
        const auto once = wire::toJson(read(j));
        if (wire::toJson(read(once)) != once) std::abort();
    } catch (const ServiceError&) {
    }
}

void readReply(std::size_t which, std::string_view body) {
    wire::json j;
    try {
        j = wire::parseBody(body);
    } catch (const ServiceError&) {
        return;
    }
    switch (which % 5) {
    case 0: roundTrip(j, [](const wire::json& x) { return wire::lobbyFrom(x); }); break;
    case 1: roundTrip(j, [](const wire::json& x) { return wire::queryFrom(x); }); break;
    case 2: roundTrip(j, [](const wire::json& x) { return wire::queryResponseFrom(x); }); break;
    case 3: roundTrip(j, [](const wire::json& x) { return wire::allocationFrom(x); }); break;
    default: roundTrip(j, [](const wire::json& x) { return wire::joinAllocationFrom(x); }); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Backend backend({.clock = [] { return 1000.0; }});
    backend.setRelayEndpoint({.ipv4 = "127.0.0.1", .port = 7777});
    const SignInResult host = backend.signInAnonymously("fuzz-installation-host");
    const SignInResult guest = backend.signInAnonymously("fuzz-installation-guest");
    const Lobby lobby = backend.createLobby(host.playerId, "Sala", 4, {});
    const Allocation alloc = backend.createAllocation(host.playerId, 4, std::nullopt);
    const std::string joinCode = backend.joinCode(host.playerId, alloc.allocationId);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t end = input.find('\xFF', at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view request = input.substr(at, end - at);
        at = end + 1;
        if (request.size() < 2) continue;
        const auto op = static_cast<std::uint8_t>(request[0]);
        const auto caller = static_cast<std::uint8_t>(request[1]) % 3;
        std::string body(request.substr(2));
        replaceAll(body, "@L", lobby.id);
        replaceAll(body, "@C", lobby.lobbyCode);
        replaceAll(body, "@A", alloc.allocationId);
        replaceAll(body, "@J", joinCode);
        if (op >= kOperationCount) {
            readReply(op - kOperationCount, body);
            continue;
        }
        const std::string token = caller == 0 ? host.sessionToken : caller == 1 ? guest.sessionToken : "forged";
        const Reply reply = backend.handle(kOperations[op], token, body);
        if (reply.status == 500) std::abort();
        if (wire::json::parse(reply.body, nullptr, false).is_discarded()) std::abort();
    }
    return 0;
}
