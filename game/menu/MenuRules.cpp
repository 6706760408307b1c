/*
 * Checks and converts what the menus take in, and keeps the small state machines behind the lobby
 * list and the loading bar. Text rules first reduce UTF-8 to code points, then test length and
 * characters. A validated form or a join choice is written to the preferences under fixed keys,
 * and readHandOff reads the same keys back. LobbyPager expects beginRefresh, then beginPage, then
 * accept or endPage with the generation it handed out.
 */
#include "game/menu/MenuRules.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/text/Unicode.h"
#include "engine/util/Preferences.h"

namespace game::menu {

namespace {

// Code points of a UTF-8 string (through UTF-16, which replaces malformed input).
std::u32string codePoints(std::string_view utf8) {
    std::u16string u = engine::text::toUtf16(utf8);
    std::u32string out;
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        // A lead surrogate followed by a trail is joined into one code point: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600. The extra increment skips the trail, which would
        // otherwise be counted as a second character.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

bool isNameChar(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string utf8Of(char32_t c) {
    std::u16string u;
    // Splits a code point above the 16-bit range back into a surrogate pair: U+1F600 less 0x10000
    // is 0xF600, whose top bits give D83D and low ten bits DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        u.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        u.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        u.push_back(static_cast<char16_t>(c));
    }
    return engine::text::toUtf8(u);
}

}  // namespace

std::string stripZeroWidthSpace(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    // The loop head has no increment because a step is either the marker's full length or one
    // byte. Near the end substr returns a shorter piece, which cannot equal the marker, so nothing
    // is read past the label.
    for (std::size_t i = 0; i < label.size();) {
        if (label.substr(i, kZeroWidthSpace.size()) == kZeroWidthSpace) {
            i += kZeroWidthSpace.size();
            continue;
        }
        out.push_back(label[i++]);
    }
    return out;
}

std::size_t utf16Units(std::string_view utf8) { return engine::text::toUtf16(utf8).size(); }

bool isValidLobbyName(std::string_view label) {
    std::u32string cps = codePoints(stripZeroWidthSpace(label));
    // Measured after stripping, so a label holding only the marker counts as empty.
    if (cps.empty() || cps.size() > 11) return false;
    for (char32_t c : cps)
        if (!isNameChar(c)) return false;
    return true;
}

CodeCheck checkLobbyCode(std::string_view code) {
    std::u32string cps = codePoints(code);
    // Both lengths are tested because a character outside the 16-bit range is one code point but
    // two UTF-16 units. A wrong length returns no badCharacter, which lets the caller tell it from
    // a wrong character.
    if (cps.size() != services::kLobbyCodeLength || utf16Units(code) != services::kLobbyCodeLength) return {};
    for (char32_t c : cps) {
        // The range test has to come before the cast: narrowed to a char, U+0141 would become 0x41
        // and be looked up as 'A'.
        if (c > 0x7F || services::kCodeAlphabet.find(static_cast<char>(c)) == std::string_view::npos)
            return {.ok = false, .badCharacter = utf8Of(c)};
    }
    return {.ok = true};
}

std::string upperCaseCode(std::string_view code) { return engine::text::toUpper(code); }

bool isValidLobbyCodeAnyCase(std::string_view code) { return checkLobbyCode(upperCaseCode(code)).ok; }

// Dots are not checked for position, so "1..2" and ".5" pass, while "..." and the empty string
// fail for want of a digit.
bool isValidVersionFormat(std::string_view version) {
    bool digit = false;
    for (char c : version) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.') return false;
    }
    return digit;
}

int compareVersions(std::string_view a, std::string_view b) {
    auto parts = [](std::string_view v) {
        std::vector<std::uint64_t> out;
        std::size_t start = 0;
        // Using <= lets a trailing dot produce one more, empty part: "1." gives {1, 0}, and an
        // empty string gives {0}.
        while (start <= v.size()) {
            std::size_t dot = v.find('.', start);
            std::string_view part = v.substr(start, dot == std::string_view::npos ? v.npos : dot - start);
            std::uint64_t n = 0;
            if (!part.empty()) {
                auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
                // from_chars stops at the first non-digit without an error, so the end pointer is
                // compared as well; "1a" throws too.
                if (ec != std::errc() || p != part.data() + part.size())
                    throw std::out_of_range("Version part out of range: " + std::string(part));
            }
            out.push_back(n);
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        return out;
    };
    std::vector<std::uint64_t> pa = parts(a), pb = parts(b);
    std::size_t n = std::max(pa.size(), pb.size());
    // Padding with zeros makes "1.2" equal to "1.2.0". Parts compare as numbers, so "1.10" is
    // above "1.9".
    pa.resize(n, 0);
    pb.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool isDevVersion(std::string_view version) { return engine::text::equalsIgnoreCase(version, "dev"); }

bool areVersionsCompatible(std::string_view lobbyVersion, std::string_view localVersion) {
    // Tested first, so two empty versions are refused although the strings are equal.
    if (localVersion.empty()) return false;
    if (lobbyVersion.empty()) return true;
    // This is a text comparison: "1.0" and "1.0.0" do not match here, though compareVersions
    // returns 0 for them.
    return lobbyVersion == localVersion || isDevVersion(lobbyVersion) || isDevVersion(localVersion);
}

bool isNewerThanLocal(std::string_view lobbyVersion, std::string_view localVersion) {
    if (lobbyVersion.empty() || localVersion.empty() || isDevVersion(lobbyVersion) || isDevVersion(localVersion))
        return false;
    // Has to precede compareVersions, which throws on parts that are not numeric.
    if (!isValidVersionFormat(lobbyVersion) || !isValidVersionFormat(localVersion)) return false;
    return compareVersions(localVersion, lobbyVersion) < 0;
}

// The mode stays a plain int, so an unknown stored value reaches the caller, who must reject it.
HandOff readHandOff(const engine::Preferences& prefs) {
    return HandOff{.mode = prefs.getInt("Mode", -1),
                   .lobbyName = prefs.getString("LobbyName", ""),
                   .id = prefs.getString("ID", ""),
                   .maxPlayers = prefs.getInt("LobbyMaxPlayers", 4),
                   .isPrivate = prefs.getInt("IsPrivate", 0)};
}

HostFormError validateHostForm(std::string_view nameLabel, std::string_view playerCountText, bool isPrivate,
                               HostForm& out) {
    if (!isValidLobbyName(nameLabel)) return HostFormError::Name;
    std::string count = stripZeroWidthSpace(playerCountText);
    int n = 0;
    auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // The whole text must be consumed: "4x" and "4 " fail. "-2" parses but falls to the n < 1
    // test. `out` is left untouched on every error.
    if (count.empty() || ec != std::errc() || p != count.data() + count.size() || n < 1)
        return HostFormError::PlayerCount;
    out = HostForm{.lobbyName = stripZeroWidthSpace(nameLabel), .maxPlayers = n, .isPrivate = isPrivate};
    return HostFormError::None;
}

// "ID" is not cleared here, and writeJoin leaves the host keys alone, so a record can carry values
// from an earlier choice. Mode decides which of them count.
void writeHost(engine::Preferences& prefs, const HostForm& form) {
    prefs.setInt("IsPrivate", form.isPrivate ? 1 : 0);
    prefs.setInt("Mode", static_cast<int>(Mode::Host));
    prefs.setString("LobbyName", form.lobbyName);
    prefs.setInt("LobbyMaxPlayers", form.maxPlayers);
}

void writeJoin(engine::Preferences& prefs, Mode mode, std::string_view id) {
    prefs.setInt("Mode", static_cast<int>(mode));
    prefs.setString("ID", id);
}

void writeSinglePlayer(engine::Preferences& prefs) { prefs.setInt("Mode", static_cast<int>(Mode::SinglePlayer)); }

std::uint64_t LobbyPager::beginRefresh() {
    // The new number makes accept and endPage ignore replies to older requests. Until a first page
    // is accepted, listExists_ keeps canLoadMore false.
    ++generation_;
    token_.reset();
    seen_.clear();
    listExists_ = false;
    inFlight_ = false;
    return generation_;
}

bool LobbyPager::canLoadMore() const { return listExists_ && token_.has_value() && !inFlight_; }

LobbyPager::PageRequest LobbyPager::beginPage() {
    // Does not ask canLoadMore; that is up to the caller. Right after a refresh the token is
    // empty.
    inFlight_ = true;
    return {.generation = generation_, .token = token_};
}

std::vector<services::Lobby> LobbyPager::accept(std::uint64_t generation, const services::QueryResponse& response) {
    // Checked before any change, or a late reply would clear the in-flight mark and replace the
    // token of the newer list.
    if (generation != generation_) return {};
    inFlight_ = false;
    listExists_ = true;
    token_ = response.continuationToken;
    std::vector<services::Lobby> fresh;
    // insert reports false for a known id, which also drops repeats within one response. An empty
    // result therefore does not mean the list has ended; hasMore tells that.
    for (const services::Lobby& l : response.results)
        if (seen_.insert(l.id).second) fresh.push_back(l);
    return fresh;
}

void LobbyPager::endPage(std::uint64_t generation) {
    // The token is kept, so the same page can be asked for again.
    if (generation == generation_) inFlight_ = false;
}

FakeLoadingCounter::FakeLoadingCounter(float delaySeconds, float stepSeconds)
    : step_(stepSeconds > 0.0f && std::isfinite(stepSeconds) ? stepSeconds : 0.02f) {
    // A zero, negative or non-finite delay gives ratio 0, and the minimum of 1 then fills the bar
    // on the first call.
    double ratio = std::isfinite(delaySeconds) && delaySeconds > 0.0f ? double(delaySeconds) / double(step_) : 0.0;
    // A tolerance keeps 3 / 0.02 at 150 whatever the float rounding of the inputs.
    total_ = std::max(1, static_cast<int>(std::ceil(ratio - 1e-4)));
}

float FakeLoadingCounter::step() {
    // The count goes on past total_, so elapsed keeps growing while the bar value stays at 1.
    ++calls_;
    if (calls_ >= total_) return 1.0f;
    return static_cast<float>(calls_) / static_cast<float>(total_);
}

float FakeLoadingCounter::elapsed() const { return static_cast<float>(calls_) * step_; }

namespace {

std::string withoutInvisible(std::string_view s) {
    namespace text = engine::text;
    std::u16string out;
    for (char16_t u : text::toUtf16(s)) {
        const auto cat = text::category(u);
        // U+200B is tested by value as well, so its removal does not depend on the category the
        // table gives it.
        if (cat == text::Category::Cc || cat == text::Category::Cf || cat == text::Category::Zl ||
            cat == text::Category::Zp || u == 0x200B)
            continue;
        out.push_back(u);
    }
    return text::toUtf8(out);
}

bool takenIgnoringCase(const std::string& name, const std::vector<std::string>& taken) {
    for (const auto& t : taken)
        if (engine::text::equalsIgnoreCase(t, name)) return true;
    return false;
}

}  // namespace

std::string cleanPlayerName(std::string_view submitted, const std::vector<std::string>& taken,
                            std::string_view whenBlank) {
    namespace text = engine::text;
    // Trimming comes after the removal, since taking out an invisible character can leave a space
    // at either end.
    const std::string base(text::trim(withoutInvisible(submitted)));
    if (base.empty()) return std::string(whenBlank);
    std::string name(text::truncateUtf8(base, kPlayerNameBytes));
    // Each try starts from `base`, not from the last `name`, so suffixes do not pile up: "Ana",
    // "Ana (2)", "Ana (3)". A four-byte suffix leaves 57 bytes for the base. Every number gives a
    // different name, so the loop ends once the finite list is passed.
    for (int n = 2; takenIgnoringCase(name, taken); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        name = std::string(text::trimEnd(text::truncateUtf8(base, kPlayerNameBytes - suffix.size()))) + suffix;
    }
    return name;
}

}  // namespace game::menu
