#pragma once

// Remote-call ids: fixed unsigned 32-bit numbers. Calls without an assigned id take the FNV-1a
// 32-bit hash of the UTF-8 full name "Class.Method".

#include <cstdint>
#include <string_view>

namespace net {

using RpcId = std::uint32_t;

constexpr RpcId fnv1a32(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

constexpr std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

static_assert(fnv1a32("") == 2166136261u);
static_assert(fnv1a64("a") == 0xAF63DC4C8601EC8Cull);
static_assert(fnv1a32("a") == 0xE40C292Cu);

}  // namespace net
