/*
 * Wraps OpenSSL for random bytes, random codes, SHA-256 digests and truncated HMACs, and converts
 * bytes to and from hex. randomCode draws through randomBytes, so a failing random source throws
 * from both. sha256Hex prints its digest through toHex, while fromHex reports bad text by
 * returning false.
 */
#include "services/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace services {

Bytes randomBytes(std::size_t n) {
    Bytes out(n);
    // An empty request skips OpenSSL; a failing source throws rather than hand back the
    // zero-filled buffer.
    if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1)
        throw std::runtime_error("random source failed");
    return out;
}

std::string randomCode(std::size_t n, std::string_view alphabet) {
    std::string out;
    // Bytes at or above the largest multiple of the alphabet size are dropped. With 62 characters
    // that is 256 - 8 = 248, so each character matches four byte values. The alphabet must hold 1
    // to 256 characters.
    const unsigned limit = 256u - (256u % alphabet.size());
    while (out.size() < n) {
        for (std::uint8_t b : randomBytes(n * 2)) {
            if (b >= limit) continue;
            out.push_back(alphabet[b % alphabet.size()]);
            if (out.size() == n) break;
        }
    }
    return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool fromHex(std::string_view hex, Bytes& out) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An odd length fails before out is touched, but a bad digit later leaves the bytes decoded so
    // far in it.
    if (hex.size() % 2) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    return toHex(std::span<const std::uint8_t>(digest, len));
}

Mac mac(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts) {
    Mac out{};
    Bytes joined;
    for (auto p : parts) joined.insert(joined.end(), p.begin(), p.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), joined.data(), joined.size(), digest, &len);
    std::copy(digest, digest + kMacBytes, out.begin());
    return out;
}

bool macEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace services
