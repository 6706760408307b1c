#pragma once
// The chat word filter: whole-word banned terms, matched without regard to case or accents, and
// links. Process-wide tables; main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::appearance {

class QMChatWordFilter {
public:
    // True when a banned term occurs as a whole word; *firstMatch is then the first such term in
    // set order (normalised form), else cleared.
    static bool ContainsBanned(std::string_view message, std::optional<std::string>* firstMatch = nullptr);
    static bool ContainsBanned(const std::optional<std::string>& message,
                               std::optional<std::string>* firstMatch = nullptr);
    static bool ContainsBanned(const std::string& message, std::optional<std::string>* firstMatch = nullptr) {
        return ContainsBanned(std::string_view(message), firstMatch);
    }
    static bool ContainsBanned(const char* message, std::optional<std::string>* firstMatch = nullptr) {
        return ContainsBanned(std::string_view(message), firstMatch);
    }
    // Links replaced by "[link removido]", every banned term's characters covered one asterisk
    // per UTF-16 unit; everything else kept as it was.
    static std::string Sanitize(std::string_view message);
    static std::optional<std::string> Sanitize(const std::optional<std::string>& message);
    static std::string Sanitize(const std::string& message) { return Sanitize(std::string_view(message)); }
    static std::string Sanitize(const char* message) { return Sanitize(std::string_view(message)); }

    static void Add(const std::vector<std::optional<std::string>>& words);
    static void Remove(const std::vector<std::optional<std::string>>& words);
    // The terms in set order (normalised).
    static const std::vector<std::string>& Terms();

    // Lower-cased, decomposed, non-spacing marks dropped, composed again.
    static std::string Norm(std::string_view s);
};

}  // namespace game::appearance
