#pragma once
// Pure rules of the menus and the network game start: input labels, lobby names and codes,
// versions, the hand-off record and lobby paging. No engine state; table-tested.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/Types.h"

namespace engine {
class Preferences;
}

namespace game::menu {

// The zero-width space that input display labels carry after the typed text (UTF-8).
inline constexpr std::string_view kZeroWidthSpace = "\u200B";

// `label` without any U+200B: what is stored and filtered.
std::string stripZeroWidthSpace(std::string_view label);
std::size_t utf16Units(std::string_view utf8);

// The server's rule for a player's display name: Cc, Cf (U+200B too), Zl and Zp removed, then
// trimmed; blank gives `whenBlank` (returned as it is); otherwise unique among `taken` ignoring
// case (" (2)", " (3)", ...) and cut to 61 bytes of UTF-8, keeping the suffix.
inline constexpr std::size_t kPlayerNameBytes = 61;
std::string cleanPlayerName(std::string_view submitted, const std::vector<std::string>& taken,
                            std::string_view whenBlank);

// Lobby name typed in the host form (label text, U+200B already ignored): 1 to 11 code points,
// each an ASCII letter, digit or underscore.
bool isValidLobbyName(std::string_view label);

// Lobby code: exactly 6 characters of services::kCodeAlphabet. The browser's rule is
// case-sensitive and reports the first bad character; upperCaseCode prepares a typed code.
struct CodeCheck {
    bool ok = false;
    std::optional<std::string> badCharacter;  // UTF-8 of the first character outside the alphabet
};
CodeCheck checkLobbyCode(std::string_view code);
// The gameplay scene's rule: upper-cases first, logs nothing.
bool isValidLobbyCodeAnyCase(std::string_view code);
std::string upperCaseCode(std::string_view code);

// Versions: digits and dots, at least one digit.
bool isValidVersionFormat(std::string_view version);
// Compares dot-separated parts numerically (missing parts count as 0): <0, 0, >0.
// Both must pass isValidVersionFormat; a part too large to hold throws std::out_of_range.
int compareVersions(std::string_view a, std::string_view b);
bool isDevVersion(std::string_view version);  // "dev" in any case
// A lobby may be joined: equal strings or either side "dev"; an empty lobby version is allowed
// (the caller warns), an empty local version is not.
bool areVersionsCompatible(std::string_view lobbyVersion, std::string_view localVersion);
// Whether the outdated-version notice is due: both valid, neither "dev", local older.
bool isNewerThanLocal(std::string_view lobbyVersion, std::string_view localVersion);

// The hand-off record from the lobby browser to the gameplay scene.
enum class Mode : int { None = -1, Host = 0, JoinById = 1, SinglePlayer = 2, JoinByCode = 3 };
struct HandOff {
    int mode = -1;
    std::string lobbyName;
    std::string id;
    int maxPlayers = 4;
    int isPrivate = 0;
};
HandOff readHandOff(const engine::Preferences& prefs);

struct HostForm {
    std::string lobbyName;  // U+200B removed
    int maxPlayers = 0;
    bool isPrivate = false;
};
enum class HostFormError { None, Name, PlayerCount };
// Validates the whole form first; nothing is written for an invalid one.
HostFormError validateHostForm(std::string_view nameLabel, std::string_view playerCountText, bool isPrivate,
                               HostForm& out);
void writeHost(engine::Preferences& prefs, const HostForm& form);
void writeJoin(engine::Preferences& prefs, Mode mode, std::string_view id);
void writeSinglePlayer(engine::Preferences& prefs);

// Paging of the lobby list. A refresh starts a new generation; a page that arrives for an older
// generation is dropped, so an in-flight page never mixes into a newer list. After a page without
// continuation token no further page is asked for. Lobbies already listed are not listed twice.
class LobbyPager {
public:
    // Starts a new list; returns its generation.
    std::uint64_t beginRefresh();
    // Whether a further page may be requested now (a list exists, more pages, none in flight).
    bool canLoadMore() const;
    // Marks a further page in flight and returns the token and generation to ask with.
    struct PageRequest {
        std::uint64_t generation = 0;
        std::optional<std::string> token;
    };
    PageRequest beginPage();
    // Accepts a response; returns the lobbies to append (empty for a stale generation).
    std::vector<services::Lobby> accept(std::uint64_t generation, const services::QueryResponse& response);
    // A page request failed or was abandoned.
    void endPage(std::uint64_t generation);
    bool pageInFlight() const { return inFlight_; }
    bool hasMore() const { return token_.has_value(); }
    std::uint64_t generation() const { return generation_; }
    std::size_t listed() const { return seen_.size(); }

private:
    std::uint64_t generation_ = 0;
    std::optional<std::string> token_;
    std::set<std::string> seen_;
    bool listExists_ = false;
    bool inFlight_ = false;
};

// The fake loading bar: counts calls of a fixed step, so it fills on exactly the
// ceil(delay / step)-th call (150 for 3 s at 0.02 s) without float drift.
class FakeLoadingCounter {
public:
    explicit FakeLoadingCounter(float delaySeconds = 3.0f, float stepSeconds = 0.02f);
    // One call; returns the bar value 0..1.
    float step();
    bool full() const { return calls_ >= total_; }
    int calls() const { return calls_; }
    int total() const { return total_; }
    float elapsed() const;

private:
    float step_;
    int total_ = 0;
    int calls_ = 0;
};

}  // namespace game::menu
