#pragma once

// Frames between a relay peer and the relay server, on ENet. Channel 0 carries control frames
// (reliable); game channel c travels on ENet channel c + 1.
//
//   server -> peer  Challenge   [1][nonce 16]
//   peer -> server  Bind        [2][allocation id 16][mac(key, "bind" | id | nonce)]
//   after a bind, every frame in both directions is sealed with the peer's allocation key:
//   [type][peer u32][seq u64][payload][mac(key, direction | channel | header | payload)]
//     Bound (server -> peer, payload: own connection data), Refused (server -> peer, payload:
//     reason text; the server then disconnects), PeerJoined / PeerLeft (server -> host, peer =
//     the client's slot, payload: its connection data), Data (peer = the far end: the client's
//     slot on the host's side, 0 on a client's side).
// Sequence numbers rise strictly per direction, channel and delivery kind; a frame with an old
// number or a wrong mac is dropped.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "services/Crypto.h"

namespace services::relay {

enum FrameType : std::uint8_t {
    kChallenge = 1,
    kBind = 2,
    kBound = 3,
    kRefused = 4,
    kPeerJoined = 5,
    kPeerLeft = 6,
    kData = 7,
};
inline constexpr std::uint8_t kUnreliableBit = 0x80;
inline constexpr std::size_t kNonceBytes = 16;
inline constexpr std::size_t kIdBytes = 16;
inline constexpr std::size_t kHeaderBytes = 1 + 4 + 8;
inline constexpr std::size_t kMaxPayloadBytes = 64 * 1024;
inline constexpr std::size_t kGameChannels = 8;
inline constexpr std::size_t kEnetChannels = kGameChannels + 1;
inline constexpr std::uint8_t kToServer = 0x01, kToPeer = 0x02;

struct Frame {
    std::uint8_t type = 0;  // without kUnreliableBit
    bool unreliable = false;
    std::uint32_t peer = 0;
    std::uint64_t seq = 0;
    std::span<const std::uint8_t> payload;
};

inline Bytes seal(std::span<const std::uint8_t> key, std::uint8_t direction, std::uint8_t enetChannel,
                  std::uint8_t type, bool unreliable, std::uint32_t peer, std::uint64_t seq,
                  std::span<const std::uint8_t> payload) {
    Bytes out(kHeaderBytes);
    out[0] = static_cast<std::uint8_t>(type | (unreliable ? kUnreliableBit : 0));
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(peer >> (8 * i));
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<std::uint8_t>(seq >> (8 * i));
    out.insert(out.end(), payload.begin(), payload.end());
    const std::uint8_t ctx[2] = {direction, enetChannel};
    Mac m = mac(key, {std::span<const std::uint8_t>(ctx, 2), std::span<const std::uint8_t>(out)});
    out.insert(out.end(), m.begin(), m.end());
    return out;
}

// Checks the mac and splits a sealed frame; none when it is malformed or forged.
inline std::optional<Frame> open(std::span<const std::uint8_t> key, std::uint8_t direction,
                                 std::uint8_t enetChannel, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes + kMacBytes || bytes.size() > kHeaderBytes + kMaxPayloadBytes + kMacBytes)
        return std::nullopt;
    auto body = bytes.first(bytes.size() - kMacBytes);
    const std::uint8_t ctx[2] = {direction, enetChannel};
    Mac m = mac(key, {std::span<const std::uint8_t>(ctx, 2), body});
    if (!macEqual(m, bytes.last(kMacBytes))) return std::nullopt;
    Frame f;
    f.type = body[0] & static_cast<std::uint8_t>(~kUnreliableBit);
    f.unreliable = (body[0] & kUnreliableBit) != 0;
    for (int i = 0; i < 4; ++i) f.peer |= static_cast<std::uint32_t>(body[1 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) f.seq |= static_cast<std::uint64_t>(body[5 + i]) << (8 * i);
    f.payload = body.subspan(kHeaderBytes);
    return f;
}

inline Mac bindMac(std::span<const std::uint8_t> key, std::span<const std::uint8_t> id,
                   std::span<const std::uint8_t> nonce) {
    static constexpr std::uint8_t kLabel[] = {'b', 'i', 'n', 'd'};
    return mac(key, {std::span<const std::uint8_t>(kLabel), id, nonce});
}

// Strictly rising sequence numbers per ENet channel and delivery kind.
struct SeqWindow {
    std::uint64_t last[kEnetChannels][2] = {};
    bool accept(std::uint8_t channel, bool unreliable, std::uint64_t seq) {
        if (channel >= kEnetChannels) return false;
        auto& l = last[channel][unreliable ? 1 : 0];
        if (seq <= l) return false;
        l = seq;
        return true;
    }
};
struct SeqCounter {
    std::uint64_t next[kEnetChannels][2] = {};
    std::uint64_t take(std::uint8_t channel, bool unreliable) { return ++next[channel][unreliable ? 1 : 0]; }
};

}  // namespace services::relay
