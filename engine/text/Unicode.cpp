/*
 * Converts between UTF-8 and UTF-16 and offers case mapping, normalization, categories, trimming,
 * number text and regular expressions on top of ICU. Malformed input is replaced rather than
 * rejected: UTF-8 helpers walk text through forEachCodePoint, and UTF-16 helpers that need whole
 * code points run sanitize first. Most UTF-8 overloads either map code points directly or convert
 * to UTF-16, call the UTF-16 version and convert back. Regex matching works on UTF-16 units, and
 * RegexCache keeps compiled patterns by pattern and options.
 */
#include "engine/text/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <charconv>
#include <climits>

namespace engine::text {

namespace {

icu::UnicodeString toIcu(std::u16string_view s) {
    return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}
std::u16string fromIcu(const icu::UnicodeString& s) {
    return std::u16string(s.getBuffer(), s.length());
}

// Calls fn(codePoint, byteOffset, byteLength) per code point; bad sequences come as U+FFFD.
template <class F>
void forEachCodePoint(std::string_view s, F&& fn) {
    // U8_NEXT needs unsigned bytes; with a signed char, lead bytes would be negative. Offsets are
    // int32_t, so the text must be shorter than 2 GiB.
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < n) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) c = kReplacement;
        // Returning false from fn ends the walk early, which truncateUtf8 and trimStart rely on.
        if (!fn(static_cast<char32_t>(c), start, i - start)) return;
    }
}

// U8_APPEND reports an error for surrogates and values above 0x10FFFF. The replacement character
// is written instead, so 0xD800 comes out as the bytes EF BF BD.
void appendUtf8(std::string& out, char32_t c) {
    uint8_t buf[4];
    int32_t len = 0;
    UBool err = false;
    U8_APPEND(buf, len, 4, static_cast<UChar32>(c), err);
    if (err) {
        len = 0;
        U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(kReplacement));
    }
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
}

// The byte length may change, since a mapping can cross a UTF-8 size boundary: the Kelvin sign
// U+212A takes three bytes and its lower case k takes one.
template <class Map>
std::string mapCodePoints(std::string_view s, Map&& map) {
    std::string out;
    out.reserve(s.size());
    forEachCodePoint(s, [&](char32_t c, int32_t, int32_t) {
        appendUtf8(out, map(c));
        return true;
    });
    return out;
}

// The result has as many units as the input, so an index into one is valid in the other.
// Sanitizing first means U16_NEXT never yields a lone surrogate here.
template <class Map>
std::u16string mapUnits(std::u16string_view in, Map&& map) {
    const std::u16string s = sanitize(in);
    std::u16string out;
    out.reserve(s.size());
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        const UChar32 m = static_cast<UChar32>(map(static_cast<char32_t>(c)));
        if (U16_LENGTH(m) == U16_LENGTH(c)) {
            if (U_IS_BMP(m))
                out.push_back(static_cast<char16_t>(m));
            else {
                out.push_back(U16_LEAD(m));
                out.push_back(U16_TRAIL(m));
            }
        } else {
            // Keeps unit lengths: a mapping that would change the length is not applied.
            if (U_IS_BMP(c))
                out.push_back(static_cast<char16_t>(c));
            else {
                out.push_back(U16_LEAD(c));
                out.push_back(U16_TRAIL(c));
            }
        }
    }
    return out;
}

// The instances are singletons owned by ICU and must not be deleted. A null return means ICU could
// not load its data, and callers handle it.
const icu::Normalizer2* normalizer(NormalizationForm form) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = form == NormalizationForm::C ? icu::Normalizer2::getNFCInstance(status)
                                                             : icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    // This first call only measures: with no buffer it sets len and reports an overflow error.
    // That is why status is reset before the second call, which would otherwise return at once.
    u_strFromUTF8WithSub(nullptr, 0, &len, utf8.data(), static_cast<int32_t>(utf8.size()), kReplacement,
                         nullptr, &status);
    std::u16string out(static_cast<size_t>(len), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), len, &len, utf8.data(), static_cast<int32_t>(utf8.size()), kReplacement,
                         nullptr, &status);
    // An exactly filled buffer yields only a "not terminated" warning, which U_FAILURE does not
    // count as an error.
    if (U_FAILURE(status)) return {};
    return out;
}

// Same measure-then-fill pattern as toUtf16. Unpaired surrogates are written as the replacement
// character.
std::string toUtf8(std::u16string_view utf16) {
    if (utf16.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8WithSub(nullptr, 0, &len, utf16.data(), static_cast<int32_t>(utf16.size()), kReplacement,
                       nullptr, &status);
    std::string out(static_cast<size_t>(len), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), len, &len, utf16.data(), static_cast<int32_t>(utf16.size()), kReplacement,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

// Replaces unpaired surrogates one for one, so length and indices are preserved. Regex offsets
// found in sanitized text therefore hold for the caller's text too.
std::u16string sanitize(std::u16string_view s) {
    std::u16string out(s);
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = out[i];
        if (U16_IS_LEAD(u) && i + 1 < n && U16_IS_TRAIL(out[i + 1])) {
            // Steps over the trail unit of a valid pair, which would otherwise be taken for a lone
            // surrogate on the next round.
            ++i;
        } else if (U16_IS_SURROGATE(u)) {
            out[i] = static_cast<char16_t>(kReplacement);
        }
    }
    return out;
}

// Counts without building the string. Code points above 0xFFFF need a surrogate pair, and a bad
// sequence counts as one unit because its replacement does.
size_t utf16Length(std::string_view utf8) {
    size_t n = 0;
    forEachCodePoint(utf8, [&](char32_t c, int32_t, int32_t) {
        n += c > 0xFFFF ? 2 : 1;
        return true;
    });
    return n;
}

// Cuts only between code points, so the result may be shorter than maxBytes. For "aé", three
// bytes, a limit of 2 gives "a". The view points into the caller's storage.
std::string_view truncateUtf8(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t end = 0;
    forEachCodePoint(s, [&](char32_t, int32_t start, int32_t len) {
        if (static_cast<size_t>(start + len) > maxBytes) return false;
        end = static_cast<size_t>(start + len);
        return true;
    });
    return s.substr(0, end);
}

std::u16string_view truncateUtf16(std::u16string_view s, size_t maxUnits) {
    if (s.size() <= maxUnits) return s;
    size_t end = maxUnits;
    // A cut between the halves of a pair moves back one unit. Reading s[end] is in range because s
    // is longer than maxUnits at this point.
    if (end > 0 && U16_IS_LEAD(s[end - 1]) && U16_IS_TRAIL(s[end])) --end;
    return s.substr(0, end);
}

// ICU's simple mapping gives one code point for one and ignores locale and context. Upper-casing ß
// therefore leaves it as ß, not SS.
char32_t toLower(char32_t c) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}
char32_t toUpper(char32_t c) {
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}
// Half of a surrogate pair has no case of its own and is returned as is. A mapping that leaves the
// BMP would not fit in one unit, so it is not applied either.
char16_t toLower(char16_t u) {
    if (U16_IS_SURROGATE(u)) return u;
    const UChar32 m = u_tolower(u);
    return U_IS_BMP(m) ? static_cast<char16_t>(m) : u;
}
char16_t toUpper(char16_t u) {
    if (U16_IS_SURROGATE(u)) return u;
    const UChar32 m = u_toupper(u);
    return U_IS_BMP(m) ? static_cast<char16_t>(m) : u;
}
std::string toLower(std::string_view s) {
    return mapCodePoints(s, [](char32_t c) { return toLower(c); });
}
std::string toUpper(std::string_view s) {
    return mapCodePoints(s, [](char32_t c) { return toUpper(c); });
}
std::u16string toLower(std::u16string_view s) {
    return mapUnits(s, [](char32_t c) { return toLower(c); });
}
std::u16string toUpper(std::u16string_view s) {
    return mapUnits(s, [](char32_t c) { return toUpper(c); });
}

// Upper-cases both sides and compares UTF-16 units, so the order is by unit value, not
// alphabetical for a language. The result is reduced to -1, 0 or 1.
int compareIgnoreCase(std::string_view a, std::string_view b) {
    const std::u16string ua = toUpper(toUtf16(a));
    const std::u16string ub = toUpper(toUtf16(b));
    const int c = ua.compare(ub);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return compareIgnoreCase(a, b) == 0;
}
// An empty needle is found at position 0, so the answer is true for any haystack.
bool containsIgnoreCase(std::string_view haystack, std::string_view needle) {
    return toLower(haystack).find(toLower(needle)) != std::string::npos;
}

// On an ICU failure the input comes back unchanged, lone surrogates included; on success they have
// been replaced.
std::u16string normalize(std::u16string_view s, NormalizationForm form) {
    const icu::Normalizer2* n = normalizer(form);
    if (!n) return std::u16string(s);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(toIcu(sanitize(s)), status);
    return U_SUCCESS(status) ? fromIcu(out) : std::u16string(s);
}
std::string normalize(std::string_view s, NormalizationForm form) {
    return toUtf8(normalize(toUtf16(s), form));
}
// Malformed bytes are replaced before the check, so the answer describes the repaired text. Any
// ICU error gives false.
bool isNormalized(std::string_view s, NormalizationForm form) {
    const icu::Normalizer2* n = normalizer(form);
    if (!n) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool ok = n->isNormalized(toIcu(toUtf16(s)), status);
    return U_SUCCESS(status) && ok;
}

// Form D splits é into e and U+0301, and the mark is then dropped. Only Mn is removed, and the
// result is not recomposed, so a Hangul syllable stays split into its jamo.
std::string stripMarks(std::string_view s) {
    std::string out;
    forEachCodePoint(normalize(s, NormalizationForm::D), [&](char32_t c, int32_t, int32_t) {
        if (category(c) != Category::Mn) appendUtf8(out, c);
        return true;
    });
    return out;
}

// Translates ICU's numbering into this enum, so neither depends on the other's order. Unassigned
// code points and values beyond Unicode reach the default.
Category category(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
            return Category::Lu;
        case U_LOWERCASE_LETTER:
            return Category::Ll;
        case U_TITLECASE_LETTER:
            return Category::Lt;
        case U_MODIFIER_LETTER:
            return Category::Lm;
        case U_OTHER_LETTER:
            return Category::Lo;
        case U_NON_SPACING_MARK:
            return Category::Mn;
        case U_COMBINING_SPACING_MARK:
            return Category::Mc;
        case U_ENCLOSING_MARK:
            return Category::Me;
        case U_DECIMAL_DIGIT_NUMBER:
            return Category::Nd;
        case U_LETTER_NUMBER:
            return Category::Nl;
        case U_OTHER_NUMBER:
            return Category::No;
        case U_SPACE_SEPARATOR:
            return Category::Zs;
        case U_LINE_SEPARATOR:
            return Category::Zl;
        case U_PARAGRAPH_SEPARATOR:
            return Category::Zp;
        case U_CONTROL_CHAR:
            return Category::Cc;
        case U_FORMAT_CHAR:
            return Category::Cf;
        case U_SURROGATE:
            return Category::Cs;
        case U_PRIVATE_USE_CHAR:
            return Category::Co;
        case U_CONNECTOR_PUNCTUATION:
            return Category::Pc;
        case U_DASH_PUNCTUATION:
            return Category::Pd;
        case U_START_PUNCTUATION:
            return Category::Ps;
        case U_END_PUNCTUATION:
            return Category::Pe;
        case U_INITIAL_PUNCTUATION:
            return Category::Pi;
        case U_FINAL_PUNCTUATION:
            return Category::Pf;
        case U_OTHER_PUNCTUATION:
            return Category::Po;
        case U_MATH_SYMBOL:
            return Category::Sm;
        case U_CURRENCY_SYMBOL:
            return Category::Sc;
        case U_MODIFIER_SYMBOL:
            return Category::Sk;
        case U_OTHER_SYMBOL:
            return Category::So;
        default:
            return Category::Cn;
    }
}
// Sees a single unit, so either half of a surrogate pair reports Cs rather than the category of
// the full character.
Category category(char16_t u) {
    return category(static_cast<char32_t>(u));
}

const char* categoryName(Category c) {
    // Names are looked up by enum value, so they must follow the enum's order. The assertion below
    // compares only the count, and a swapped pair would still compile.
    static constexpr const char* kNames[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                             "No", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn", "Pc",
                                             "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Category::So) + 1);
    return kNames[static_cast<size_t>(c)];
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

// Uses the Unicode White_Space property, which includes the no-break space U+00A0 but not the
// zero-width space U+200B.
bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool isWhiteSpaceOrEmpty(std::string_view s) {
    return trim(s).empty();
}

std::string_view trimStart(std::string_view s) {
    // Starting at the end makes text of nothing but white space trim to an empty view.
    size_t start = s.size();
    forEachCodePoint(s, [&](char32_t c, int32_t off, int32_t) {
        if (isWhiteSpace(c)) return true;
        start = static_cast<size_t>(off);
        return false;
    });
    return s.substr(start);
}

// Walks forward and remembers the end of the last non-space code point, so UTF-8 never has to be
// decoded backwards.
std::string_view trimEnd(std::string_view s) {
    size_t end = 0;
    forEachCodePoint(s, [&](char32_t c, int32_t off, int32_t len) {
        if (!isWhiteSpace(c)) end = static_cast<size_t>(off + len);
        return true;
    });
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
    return trimEnd(trimStart(s));
}

// Accepts surrounding white space, one optional sign and ASCII digits. Anything else, including a
// second sign, a lone sign or an out-of-range value, gives nullopt.
std::optional<int32_t> parseInt32(std::string_view s) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
        // One more than INT32_MAX is let through because "-2147483648" reaches 2147483648 before
        // its sign is applied; the range check after the loop rejects the positive form. Stopping
        // here also keeps v far from overflowing on long digit runs.
        if (v > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(v);
}

// Rounds halves to the even digit, so 0.125 with two decimals gives "0.12". The invariant form has
// no grouping: 1234.5 gives "1234.50", where locale "en" gives "1,234.50". An ICU error gives an
// empty string.
std::string formatNumber(double value, int decimals, std::string_view locale) {
    decimals = std::max(0, std::min(decimals, 15));
    UErrorCode status = U_ZERO_ERROR;
    const bool invariant = locale.empty() || locale == "invariant";
    const icu::Locale loc = invariant ? icu::Locale::getRoot() : icu::Locale(std::string(locale).c_str());
    auto fmt = icu::number::NumberFormatter::withLocale(loc)
                   .precision(icu::number::Precision::fixedFraction(decimals))
                   .roundingMode(UNUM_ROUND_HALFEVEN)
                   .grouping(invariant ? UNUM_GROUPING_OFF : UNUM_GROUPING_AUTO);
    icu::UnicodeString out = fmt.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

// Regex.

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because destroying a unique_ptr<Impl> requires the complete type, which only this
// source file defines.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A bad pattern gives nullopt, and error, when not null, receives ICU's error name and the offset
// it reports, counted in the UTF-16 pattern rather than the UTF-8 bytes.
std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options, std::string* error) {
    uint32_t flags = 0;
    if (options.ignoreCase) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    UParseError parse{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(toIcu(toUtf16(pattern)), flags, parse, status));
    if (U_FAILURE(status) || !p) {
        if (error) *error = std::string(u_errorName(status)) + " at offset " + std::to_string(parse.offset);
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::move(p);
    return Regex(std::move(impl));
}

std::vector<Match> Regex::matches(std::u16string_view text) const {
    std::vector<Match> out;
    // The matcher refers to this string instead of copying it, so it must be a named local
    // declared before the matcher and outlive it.
    const icu::UnicodeString input = toIcu(sanitize(text));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return out;
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t s = m->start(status);
        const int32_t e = m->end(status);
        if (U_FAILURE(status)) break;
        // Index and length are in UTF-16 units. Empty matches are listed too; after one, ICU's
        // find moves on, so the loop ends.
        out.push_back({s, e - s});
    }
    return out;
}

// Looks for a match anywhere in the text and stops at the first; the pattern needs its own anchors
// to cover the whole string.
bool Regex::isMatch(std::u16string_view text) const {
    const icu::UnicodeString input = toIcu(sanitize(text));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(input, status));
    return U_SUCCESS(status) && m->find(status) && U_SUCCESS(status);
}

// The replacement is inserted literally, so "$1" is not expanded. Empty matches insert it as well:
// x* on "ab" with "-" gives "-a-b-".
std::u16string Regex::replaceAll(std::u16string_view text, std::u16string_view replacement) const {
    const std::u16string clean = sanitize(text);
    std::u16string out;
    size_t at = 0;
    for (const Match& m : matches(clean)) {
        out.append(clean, at, static_cast<size_t>(m.index) - at);
        out.append(replacement);
        at = static_cast<size_t>(m.index + m.length);
    }
    // Copies the tail after the last match, or the whole text when nothing matched.
    out.append(clean, at, std::u16string::npos);
    return out;
}

std::string Regex::replaceAll(std::string_view utf8, std::string_view replacement) const {
    return toUtf8(replaceAll(toUtf16(utf8), toUtf16(replacement)));
}

// Works byte by byte, which suits UTF-8 because bytes of multi-byte characters are never in kMeta.
// For example, "a.b" becomes "a\.b". Control characters are written as letter escapes.
std::string escapeRegex(std::string_view literal) {
    static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}-/#&~ \t\n\r\f";
    std::string out;
    out.reserve(literal.size() * 2);
    for (char ch : literal) {
        if (kMeta.find(ch) != std::string_view::npos) {
            if (ch == '\t')
                out += "\\t";
            else if (ch == '\n')
                out += "\\n";
            else if (ch == '\r')
                out += "\\r";
            else if (ch == '\f')
                out += "\\f";
            else {
                out += '\\';
                out += ch;
            }
        } else {
            out += ch;
        }
    }
    return out;
}

const Regex* RegexCache::get(std::string_view pattern, RegexOptions options) {
    std::string key;
    key.reserve(pattern.size() + 2);
    // Two fixed-width option characters come before the pattern, so the same pattern with
    // different options gets separate entries and no two combinations share a key.
    key += options.ignoreCase ? 'i' : '-';
    key += options.multiline ? 'm' : '-';
    key.append(pattern);
    auto it = entries_.find(key);
    // A failed compile is stored as an empty optional, so a bad pattern is compiled once and later
    // calls return null straight from the cache.
    if (it == entries_.end()) it = entries_.emplace(std::move(key), Regex::compile(pattern, options)).first;
    return it->second ? &*it->second : nullptr;
}

}  // namespace engine::text
