// Text wrapping: a table of the rules, and the wrapper against a plain re-count of every
// candidate line on generated texts (spaces in runs, long words, multi-byte letters, breaks).
#include <gtest/gtest.h>

#include <random>

#include "engine/ui/Graphic.h"

namespace {

namespace text = engine::ui::text;

// The rules restated directly: each candidate line is built and counted again.
std::vector<std::string> referenceWrap(std::string_view plain, float fontSize, float width, bool wordWrap) {
    std::vector<std::string> lines;
    const float adv = text::advance(fontSize);
    // The added 1e-4 keeps a quotient that lands just under a whole number, such as 4.99999, from
    // losing a character: it still gives 5. A zero or negative advance or width gives 0, which is
    // taken below as no limit.
    const size_t maxChars = adv > 0.0f && width > 0.0f ? static_cast<size_t>(std::floor(width / adv + 1e-4f)) : 0;
    size_t start = 0;
    while (true) {
        const size_t nl = plain.find('\n', start);
        std::string_view para = plain.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!wordWrap || maxChars == 0 || text::codePointCount(para) <= maxChars) {
            lines.emplace_back(para);
        } else {
            std::string line;
            size_t pos = 0;
            while (pos < para.size()) {
                const size_t sp = para.find(' ', pos);
                std::string_view word = para.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
                // An empty word comes from a second space in a row and still adds its separator,
                // so "a  b" at 2 gives "a " and then "b". On an empty line the word goes in
                // without a separator, so a wrapped paragraph loses its leading spaces.
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                if (text::codePointCount(candidate) <= maxChars) {
                    line = std::move(candidate);
                } else {
                    if (!line.empty()) lines.push_back(std::move(line));
                    line.clear();
                    std::string_view rest = word;
                    // Strictly greater, so a word of exactly maxChars stays whole in the open
                    // line. At 5, "pessoal" gives the line "pesso", and "al" stays open for the
                    // next word to join.
                    while (text::codePointCount(rest) > maxChars) {
                        const size_t cut = text::prefixBytes(rest, maxChars);
                        lines.emplace_back(rest.substr(0, cut));
                        rest.remove_prefix(cut);
                    }
                    line = std::string(rest);
                }
                if (sp == std::string_view::npos) break;
                pos = sp + 1;
            }
            lines.push_back(std::move(line));
        }
        if (nl == std::string_view::npos) break;
        // A newline at the very end leaves start equal to the size, where substr is still valid
        // and yields one last empty line.
        start = nl + 1;
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TextWrap, Rules) {
    struct Case {
        const char* text;
        float width;  // at font size 2: one character per unit
        Lines lines;
    };
    const Case cases[] = {
        {"oi pessoal", 10, {"oi pessoal"}},
        {"oi pessoal", 5, {"oi", "pesso", "al"}},
        {"aaaaaaaaaaaa", 5, {"aaaaa", "aaaaa", "aa"}},
        {"a  b", 2, {"a ", "b"}},
        {"ação é", 4, {"ação", "é"}},
        {"um\ndois tres", 4, {"um", "dois", "tres"}},
        {"oi", 0, {"oi"}},
        {"", 3, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(text::wrap(c.text, 2.0f, c.width, true), c.lines) << c.text << " " << c.width;
    EXPECT_EQ(text::wrap("oi pessoal", 2.0f, 3, false), (Lines{"oi pessoal"}));
}

TEST(TextWrap, MatchesTheReferenceOnGeneratedTexts) {
    // The fixed seed and plain remainders, with no library distribution, give the same texts on
    // every run.
    std::mt19937 rng(7);
    const std::string pieces[] = {"a", "b", " ", " ", "  ", "ç", "é", "\xF0\x9F\x98\x80", "\n", "palavra", "x"};
    for (int n = 0; n < 3000; ++n) {
        std::string s;
        const int len = static_cast<int>(rng() % 120);
        for (int i = 0; i < len; ++i) s += pieces[rng() % std::size(pieces)];
        if (rng() % 10 == 0) s.insert(0, "\x80");  // a stray continuation byte
        // Width 0 comes up too and covers the unlimited case, while widths 1 to 6 force "palavra"
        // to be cut when wrapping is on.
        const float width = static_cast<float>(rng() % 40);
        const bool wordWrap = rng() % 8 != 0;
        ASSERT_EQ(text::wrap(s, 2.0f, width, wordWrap), referenceWrap(s, 2.0f, width, wordWrap)) << s << " " << width;
    }
}

}  // namespace
