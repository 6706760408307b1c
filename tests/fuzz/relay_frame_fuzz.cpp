// Relay frame opening: forged or cut frames are refused; a frame sealed with the key opens to
// exactly what was sealed, and to nothing under another direction, channel or a changed byte.

#include <cstdlib>

#include "services/RelayProtocol.h"

using namespace services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const Bytes key(32, 0x5A);
    const std::uint8_t direction = (data[0] & 1) ? relay::kToServer : relay::kToPeer;
    const std::uint8_t channel = data[1] % relay::kEnetChannels;
    const std::uint8_t flip = data[2];
    const std::span<const std::uint8_t> rest(data + 3, size - 3);

    // As received: a valid mac by chance is out of reach, so only the checks before it run.
    (void)relay::open(key, direction, channel, rest);

    if (rest.size() < relay::kHeaderBytes) return 0;
    const std::uint8_t type = rest[0] & static_cast<std::uint8_t>(~relay::kUnreliableBit);
    const bool unreliable = (rest[0] & relay::kUnreliableBit) != 0;
    std::uint32_t peer = 0;
    std::uint64_t seq = 0;
    for (int i = 0; i < 4; ++i) peer |= static_cast<std::uint32_t>(rest[1 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) seq |= static_cast<std::uint64_t>(rest[5 + i]) << (8 * i);
    const auto payload = rest.subspan(relay::kHeaderBytes);
    const Bytes sealed = relay::seal(key, direction, channel, type, unreliable, peer, seq, payload);

    const auto f = relay::open(key, direction, channel, sealed);
    if (payload.size() > relay::kMaxPayloadBytes) {
        if (f) std::abort();
        return 0;
    }
    if (!f || f->type != type || f->unreliable != unreliable || f->peer != peer || f->seq != seq ||
        !std::equal(f->payload.begin(), f->payload.end(), payload.begin(), payload.end()))
        std::abort();
    if (relay::open(key, direction ^ 3, channel, sealed)) std::abort();
    if (relay::open(key, direction, static_cast<std::uint8_t>(channel + 1), sealed)) std::abort();
    Bytes changed = sealed;
    changed[flip % changed.size()] ^= static_cast<std::uint8_t>(1u << (flip >> 5));
    if (relay::open(key, direction, channel, changed)) std::abort();
    Bytes cut(sealed.begin(), sealed.end() - 1);
    if (relay::open(key, direction, channel, cut)) std::abort();

    // Sequence numbers: a number is taken once, and never one at or below the latest.
    relay::SeqWindow window;
    const bool first = window.accept(channel, unreliable, seq);
    if (first != (seq != 0)) std::abort();
    if (window.accept(channel, unreliable, seq)) std::abort();
    return 0;
}
