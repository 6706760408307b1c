/*
 * Converts failure reasons to names and back, builds failure texts, and checks or escapes text by
 * code point. The text functions share decode(), which steps an index through the bytes, and
 * hidden(), which judges the decoded code point. isStrictUtf8() needs only the first,
 * isDisplayText() refuses text that fails either, and printable() escapes what they object to.
 */
#include "services/Types.h"

#include <cstdio>

#include "engine/text/Unicode.h"

namespace services {

namespace {
// Searched by reasonFromName(): a Reason missing here still has a name but reads back as Unknown.
constexpr Reason kReasons[] = {
    Reason::Unknown,
    Reason::NetworkError,
    Reason::NotInitialized,
    Reason::NotSignedIn,
    Reason::Unauthorized,
    Reason::Forbidden,
    Reason::InvalidArgument,
    Reason::RateLimited,
    Reason::LobbyNotFound,
    Reason::PlayerNotFound,
    Reason::LobbyFull,
    Reason::LobbyConflict,
    Reason::AllocationNotFound,
    Reason::JoinCodeNotFound,
    Reason::RequestTooLarge,
};
}

const char* reasonName(Reason r) {
    switch (r) {
        case Reason::Unknown:
            return "Unknown";
        case Reason::NetworkError:
            return "NetworkError";
        case Reason::NotInitialized:
            return "NotInitialized";
        case Reason::NotSignedIn:
            return "NotSignedIn";
        case Reason::Unauthorized:
            return "Unauthorized";
        case Reason::Forbidden:
            return "Forbidden";
        case Reason::InvalidArgument:
            return "InvalidArgument";
        case Reason::RateLimited:
            return "RateLimited";
        case Reason::LobbyNotFound:
            return "LobbyNotFound";
        case Reason::PlayerNotFound:
            return "PlayerNotFound";
        case Reason::LobbyFull:
            return "LobbyFull";
        case Reason::LobbyConflict:
            return "LobbyConflict";
        case Reason::AllocationNotFound:
            return "AllocationNotFound";
        case Reason::JoinCodeNotFound:
            return "JoinCodeNotFound";
        case Reason::RequestTooLarge:
            return "RequestTooLarge";
    }
    return "Unknown";
}

// Compares with reasonName() itself, so both directions share one set of names. The match is
// exact: "LobbyFull" is found, "lobbyfull" and "" give Unknown.
Reason reasonFromName(std::string_view name) {
    for (Reason r : kReasons)
        if (name == reasonName(r)) return r;
    return Reason::Unknown;
}

// typeName() is virtual, so a LobbyServiceError prints its own type: "LobbyServiceError
// (LobbyFull): no slot left".
std::string ServiceError::fullText() const {
    return std::string(typeName()) + " (" + reasonName(reason_) + "): " + what();
}

// The cast depends on the dynamic type, so callers have to catch by reference; a copy sliced to
// std::exception would lose the reason.
std::string fullText(const std::exception& e) {
    if (auto* s = dynamic_cast<const ServiceError*>(&e)) return s->fullText();
    return e.what();
}

// Up to 4 bytes nothing is shown, since the prefix would be the entire secret; "abcdef" gives
// "abcd…".
std::string redact(std::string_view secret) {
    if (secret.size() <= 4) return "…";
    return std::string(secret.substr(0, 4)) + "…";
}

namespace {

// Decodes the code point at `i` of well-formed UTF-8 and advances `i`; none (and `i` unchanged)
// when the bytes there are ill-formed.
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
    // Where char is signed, bytes from 0x80 up would be negative and miss every range below.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    if (c < 0x80) return static_cast<char32_t>(s[i++]);
    std::size_t n;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // 80 to BF are continuation bytes, and C0 and C1 could only begin overlong forms, so none of
    // them matches a branch. Example: E2 80 8B has n = 3 and cp = 2, which grows to 0x80 and then
    // to 0x200B.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return std::nullopt;
    }
    // Has to come before the loop, which would otherwise read past the end of a sequence cut
    // short.
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = at(i + k);
        if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n;
    return cp;
}

// Cf includes the zero-width joiner U+200D, so emoji sequences built with it count as hidden too.
bool hidden(char32_t cp) {
    using engine::text::Category;
    Category c = engine::text::category(cp);
    return c == Category::Cc || c == Category::Cf || c == Category::Zl || c == Category::Zp;
}

}  // namespace

bool isStrictUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!decode(text, i)) return false;
    return true;
}

bool isDisplayText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto cp = decode(text, i);
        if (!cp || hidden(*cp)) return false;
    }
    return true;
}

std::string printable(std::string_view outsideText) {
    std::string out;
    out.reserve(outsideText.size());
    char buf[16];
    for (std::size_t i = 0; i < outsideText.size();) {
        std::size_t start = i;
        auto cp = decode(outsideText, i);
        if (!cp) {
            // decode() left `i` in place, so the step past the bad byte happens here; without it
            // the loop would never end. Only one byte is consumed: C3 28 becomes "\xC3(".
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(outsideText[i++]));
            out += buf;
        } else if (*cp == U'\\') {
            // Keeps the output unambiguous: a backslash typed in the input cannot pass for the
            // start of an escape.
            out += "\\\\";
        } else if (hidden(*cp)) {
            std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(*cp));
            out += buf;
        } else {
            out.append(outsideText.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace services
