#pragma once

// Unicode text services on ICU. Strings are UTF-8 (std::string) or UTF-16 (std::u16string);
// every conversion replaces ill-formed input (lone surrogates, bad UTF-8) with U+FFFD, so no
// caller ever hands ICU ill-formed text. Case mapping is invariant and simple (one code point to
// one code point, so lengths are kept); comparisons are ordinal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// Conversions.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
std::u16string sanitize(std::u16string_view utf16);  // lone surrogates -> U+FFFD
// Length in UTF-16 units of a UTF-8 string.
size_t utf16Length(std::string_view utf8);
// The longest prefix of at most maxBytes bytes that ends on a whole code point.
std::string_view truncateUtf8(std::string_view utf8, size_t maxBytes);
// The longest prefix of at most maxUnits units that never splits a surrogate pair.
std::u16string_view truncateUtf16(std::u16string_view utf16, size_t maxUnits);

// Invariant simple case mapping.
char32_t toLower(char32_t c);
char32_t toUpper(char32_t c);
char16_t toLower(char16_t unit);  // surrogates map to themselves
char16_t toUpper(char16_t unit);
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);
std::u16string toLower(std::u16string_view utf16);
std::u16string toUpper(std::u16string_view utf16);
// Ordinal comparison of the upper-cased code points: <0, 0, >0.
int compareIgnoreCase(std::string_view a, std::string_view b);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Ordinal "contains" after lower-casing both.
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);

// Normalisation.
enum class NormalizationForm { C, D };
std::string normalize(std::string_view utf8, NormalizationForm form);
std::u16string normalize(std::u16string_view utf16, NormalizationForm form);
bool isNormalized(std::string_view utf8, NormalizationForm form);
// NFD with every non-spacing mark (Mn) removed: "ação" -> "acao".
std::string stripMarks(std::string_view utf8);

// General categories (the Unicode two-letter classes).
enum class Category {
    Lu,
    Ll,
    Lt,
    Lm,
    Lo,
    Mn,
    Mc,
    Me,
    Nd,
    Nl,
    No,
    Zs,
    Zl,
    Zp,
    Cc,
    Cf,
    Cs,
    Co,
    Cn,
    Pc,
    Pd,
    Ps,
    Pe,
    Pi,
    Pf,
    Po,
    Sm,
    Sc,
    Sk,
    So
};
Category category(char32_t c);
Category category(char16_t unit);      // a surrogate unit is Cs
const char* categoryName(Category c);  // "Mn"
bool isLetter(char32_t c);

// White space per the Unicode White_Space property.
bool isWhiteSpace(char32_t c);
bool isWhiteSpaceOrEmpty(std::string_view utf8);
std::string_view trim(std::string_view utf8);
std::string_view trimStart(std::string_view utf8);
std::string_view trimEnd(std::string_view utf8);

// Base-10 int32 with optional sign and surrounding white space; none on any other input or overflow.
std::optional<int32_t> parseInt32(std::string_view utf8);

// Number with a fixed count of decimals (half to even) in a locale's form: "en" / "" invariant
// "1234.50", "pt-BR" "1.234,50".
std::string formatNumber(double value, int decimals, std::string_view locale = {});

// A compiled ICU regular expression. Indices and lengths are in UTF-16 units of the searched text.
struct Match {
    int32_t index = 0;
    int32_t length = 0;
};

struct RegexOptions {
    bool ignoreCase = true;  // full Unicode case folding
    bool multiline = false;
};

class Regex {
public:
    // None (and a message in *error) when the pattern does not compile.
    static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {},
                                        std::string* error = nullptr);
    bool isMatch(std::u16string_view text) const;
    std::vector<Match> matches(std::u16string_view text) const;
    // Every match replaced by `replacement` taken literally (no group references).
    std::u16string replaceAll(std::u16string_view text, std::u16string_view replacement) const;
    std::string replaceAll(std::string_view utf8, std::string_view replacement) const;
    bool isMatch(std::string_view utf8) const { return isMatch(toUtf16(utf8)); }

    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

private:
    struct Impl;
    explicit Regex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Pattern text with every metacharacter escaped, matching `literal` itself.
std::string escapeRegex(std::string_view literal);

// Patterns compiled once and kept; one cache per owner (a world's chat filter, a test).
class RegexCache {
public:
    // Null when the pattern does not compile (the failure is cached too).
    const Regex* get(std::string_view pattern, RegexOptions options = {});
    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::unordered_map<std::string, std::optional<Regex>> entries_;
};

}  // namespace engine::text
