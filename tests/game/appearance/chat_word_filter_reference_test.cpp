// The filter against a straightforward reference: whole-text normalisation, one pattern per term
// and a unit-by-unit index walk. On text where composition never joins two source units and hits
// never overlap, both must agree exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/text/Unicode.h"
#include "game/appearance/QMChatWordFilter.h"

namespace {

namespace text = engine::text;
using game::appearance::QMChatWordFilter;

// Rebuilds the chat filter's results in the plainest way and compares the two on generated
// messages. Text is normalised whole, each term is matched with its own pattern, and hit positions
// are walked back to the source unit by unit before the stars are written. The terms come from the
// filter's shared set, so both sides search the same list in the same order.
std::u16string refNorm(std::u16string_view s) {
    const std::u16string d = text::normalize(text::toLower(s), text::NormalizationForm::D);
    std::u16string kept;
    for (char16_t u : d)
        if (text::category(u) != text::Category::Mn) kept.push_back(u);
    return text::normalize(kept, text::NormalizationForm::C);
}

int refMap(std::u16string_view source, int normIndex) {
    int sum = 0, i = 0;
    // Adds up the normalised length of each source unit until normIndex is reached. In "ota" +
    // U+0301 + "rio" the accent adds 0, so index 6 maps to source index 7 and the hit covers all
    // seven units.
    while (i < static_cast<int>(source.size()) && sum < normIndex) {
        sum += static_cast<int>(refNorm(source.substr(static_cast<std::size_t>(i), 1)).size());
        ++i;
    }
    return i;
}

const text::Regex& termPattern(const std::string& t) {
    // The cache outlives the call, which keeps the returned reference valid and spares compiling
    // each term again for every message.
    static text::RegexCache cache;
    // Just letters stop a match at either side. A digit does not: "abc1234" contains the term
    // "abc123" and becomes "******4", while "xabc123" is left as it is.
    return *cache.get("(?<!\\p{L})" + text::escapeRegex(t) + "(?!\\p{L})", {.ignoreCase = true});
}

std::string refSanitize(const std::string& message, const std::vector<std::string>& terms) {
    if (message.empty()) return message;
    static const auto link = *text::Regex::compile("https?://\\S+", {.ignoreCase = true});
    // Links go first, so a term inside an address disappears with it and is not starred.
    const std::u16string t = link.replaceAll(text::toUtf16(message), u"[link removido]");
    const std::u16string n = refNorm(t);
    std::vector<text::Match> hits;
    for (const auto& term : terms)
        for (const auto& m : termPattern(term).matches(n)) hits.push_back(m);
    // Returns t and not the message, as links may have been replaced even when no term was hit.
    if (hits.empty()) return text::toUtf8(t);
    // Hits were gathered term by term; the loop below copies text from left to right and needs
    // them by position.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    std::u16string out;
    int last = 0;
    for (const auto& h : hits) {
        const int s = refMap(t, h.index), e = refMap(t, h.index + h.length);
        if (s > last) out.append(t, static_cast<std::size_t>(last), static_cast<std::size_t>(s - last));
        // One star per source unit, at least one per hit. For "Porra! oi" the hit maps to 0..5,
        // giving five stars, and "! oi" follows as the tail.
        out.append(static_cast<std::size_t>(std::max(1, e - s)), u'*');
        last = e;
    }
    if (last < static_cast<int>(t.size())) out.append(t, static_cast<std::size_t>(last));
    return text::toUtf8(out);
}

std::optional<std::string> refFirst(const std::string& message, const std::vector<std::string>& terms) {
    if (text::isWhiteSpaceOrEmpty(message)) return std::nullopt;
    const std::u16string input = u" " + refNorm(text::toUtf16(message)) + u" ";
    // The first term in set order wins, wherever it stands in the text.
    for (const auto& term : terms)
        if (termPattern(term).isMatch(input)) return term;
    return std::nullopt;
}

TEST(FilterReference, AgreesOnAGeneratedCorpus) {
    QMChatWordFilter::Add({"P\xC3\xA9 de Pano", "abc123", "Z\xC3\xA9 Ruela"});
    // Read after Add, so the reference gets the three new terms in their normalised form.
    const std::vector<std::string> terms = QMChatWordFilter::Terms();
    const std::vector<std::string> words = {
        "porra", "PORRA", "Porra!", "porrada", "cuidado", "cu", "\xC3\xA7u", "cuzinho", "CaRaLhO", "fdp123",
        "ot\xC3\xA1rio", "OT\xC3\x81RIO", "ota\xCC\x81rio", "macacos", "macaco", "p0rra", "voc\xC3\xAA",
        "\xC3\xA9", "a\xC3\xA7\xC3\xA3o", "p\xC3\xA9 de pano", "PE DE PANO", "abc123", "abc1234", "xabc123",
        "z\xC3\xA9 ruela", "oi", "https://x.com/porra", "HTTP://a.b", "\xF0\x9F\x98\x80", "corno", "viado?",
        "ofensa.", "2fdp", "\xE2\x80\x94", "na\xC3\xAFve"};
    // The empty gap glues words together, so a term can end up next to a letter and must then not
    // match.
    const std::vector<std::string> gaps = {" ", "  ", ", ", "!", "-", "\t", ""};
    // A fixed seed gives the same messages on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int k = 0; k < 1500; ++k) {
        std::string msg;
        // Zero to five words; zero leaves the message empty or a single space.
        const int count = static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i) {
            msg += gaps[rng() % gaps.size()];
            msg += words[rng() % words.size()];
        }
        if (rng() % 4 == 0) msg += " ";
        ASSERT_EQ(QMChatWordFilter::Sanitize(msg), refSanitize(msg, terms)) << msg;
        std::optional<std::string> first;
        QMChatWordFilter::ContainsBanned(msg, &first);
        ASSERT_EQ(first, refFirst(msg, terms)) << msg;
    }
    // The set is shared by the whole process, so the added terms are taken out again for other
    // tests.
    QMChatWordFilter::Remove({"pe de pano", "abc123", "ze ruela"});
}

}  // namespace
