#pragma once

// Randomness and authentication used by sign-in and the relay (OpenSSL). All functions are
// thread-safe.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/Types.h"

namespace services {

Bytes randomBytes(std::size_t n);
// n characters drawn uniformly from `alphabet` (rejection sampling, no modulo bias).
std::string randomCode(std::size_t n, std::string_view alphabet);
std::string toHex(std::span<const std::uint8_t> bytes);
bool fromHex(std::string_view hex, Bytes& out);
std::string sha256Hex(std::string_view text);

inline constexpr std::size_t kMacBytes = 16;
using Mac = std::array<std::uint8_t, kMacBytes>;
// HMAC-SHA-256 of `parts` in order, truncated to kMacBytes.
Mac mac(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts);
// Constant-time comparison.
bool macEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace services
