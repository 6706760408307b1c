/*
 * Checks the Unicode text functions against fixed inputs: normalisation, repair of broken
 * encoding, truncation, case mapping, trimming, number parsing and formatting, and regular
 * expressions. Most of the work is table driven: a row holds an input and its expected result, and
 * SCOPED_TRACE puts the row's text into a failure message. Strings pass in as UTF-8 or UTF-16, so
 * the expected numbers are bytes in some checks and UTF-16 units in others. The regex test shares
 * one cache across its steps, and its later checks rely on the pattern compiled at the start.
 */
#include "engine/text/Unicode.h"

#include <gtest/gtest.h>

using namespace engine::text;

TEST(Unicode, NormalisationRoundTripsAndMarkStripping) {
    struct Case {
        const char* composed;
        // Length in UTF-16 units after form D splits letters from their marks. "ação" goes from 4
        // units to 6, because ç and ã each become a base letter plus one combining mark.
        size_t decomposedUnits;
        const char* stripped;
    } cases[] = {
        {"ação", 6, "acao"},   {"Über", 5, "Uber"}, {"pão de açúcar", 16, "pao de acucar"},
        {"ﬁ", 1, "ﬁ"},  // compatibility ligature: canonical forms leave it
        {"plain", 5, "plain"}, {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.composed);
        const std::string nfd = normalize(c.composed, NormalizationForm::D);
        EXPECT_EQ(utf16Length(nfd), c.decomposedUnits);
        EXPECT_EQ(normalize(nfd, NormalizationForm::C), c.composed);
        EXPECT_TRUE(isNormalized(c.composed, NormalizationForm::C));
        EXPECT_EQ(stripMarks(c.composed), c.stripped);
    }
    EXPECT_FALSE(isNormalized("a\xCC\x81", NormalizationForm::C));  // a + combining acute
    EXPECT_EQ(category(char16_t(0x0301)), Category::Mn);
    EXPECT_STREQ(categoryName(category(U'é')), "Ll");
    EXPECT_EQ(category(char16_t(0xD800)), Category::Cs);
}

TEST(Unicode, SurrogatesAndCuts) {
    // A high surrogate followed by a letter and a low surrogate with nothing before it: both are
    // unpaired, and each must turn into one U+FFFD.
    const std::u16string lone = {u'a', char16_t(0xD83D), u'b', char16_t(0xDE00)};
    // The expected literal is split after \xBD because a hex escape takes as many hex digits as
    // follow, and the letter b is one.
    EXPECT_EQ(toUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(sanitize(lone), (std::u16string{u'a', char16_t(0xFFFD), u'b', char16_t(0xFFFD)}));
    const std::u16string pair = u"x😀";
    EXPECT_EQ(sanitize(pair), pair);
    EXPECT_EQ(toUtf16(toUtf8(pair)), pair);
    EXPECT_EQ(toUtf16("\xFF"
                      "a"),
              u"\uFFFDa");  // bad UTF-8 byte

    // The limit counts bytes, and a character that does not fit whole is dropped. "ação" starts
    // with one byte for a and two for ç, so a limit of 2 gives "a" and 3 gives "aç".
    struct Cut {
        const char* text;
        size_t maxBytes;
        const char* expected;
    } cuts[] = {
        {"abc", 5, "abc"}, {"ação", 2, "a"}, {"ação", 3, "aç"}, {"😀x", 3, ""}, {"😀x", 4, "😀"}, {"", 0, ""},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(truncateUtf8(c.text, c.maxBytes), c.expected);
    }
    EXPECT_EQ(truncateUtf16(u"a😀", 2), u"a");  // never splits the pair
    EXPECT_EQ(utf16Length("a😀é"), 4u);
}

TEST(Unicode, CaseTrimAndParse) {
    EXPECT_EQ(toUpper("ação ß"), "AÇÃO ß");  // simple mapping keeps the length
    // One unit in, one unit out: the full Unicode mapping of İ is i plus a combining dot, which
    // would make the size 9.
    EXPECT_EQ(toLower(u"İSTANBUL").size(), 8u);
    EXPECT_EQ(toLower(char16_t(u'Ç')), u'ç');
    EXPECT_TRUE(equalsIgnoreCase("Olá", "OLÁ"));
    // Case has to be ignored before ordering: by raw code, 'a' (0x61) sorts after 'A' (0x41) and
    // the result would be positive.
    EXPECT_LT(compareIgnoreCase("abc", "ABD"), 0);
    EXPECT_TRUE(containsIgnoreCase("Bem-vindo ao SERVIDOR", "servidor"));
    EXPECT_EQ(trim("\u00A0 \t oi \u3000\n"), "oi");
    EXPECT_TRUE(isWhiteSpaceOrEmpty(" \u2003 "));
    EXPECT_FALSE(isWhiteSpaceOrEmpty(" . "));

    struct P {
        const char* text;
        // An empty optional means the text is refused. Outer spaces and a sign are accepted, but
        // the rest must be digits within the int32 range, so 2147483647 parses and 2147483648 does
        // not.
        std::optional<int32_t> value;
    } parses[] = {{"42", 42},
                  {" -17 ", -17},
                  {"+8", 8},
                  {"2147483647", 2147483647},
                  {"-2147483648", INT32_MIN},
                  {"2147483648", std::nullopt},
                  {"4x", std::nullopt},
                  {"", std::nullopt},
                  {"-", std::nullopt},
                  {"1.5", std::nullopt}};
    for (const auto& p : parses) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(parseInt32(p.text), p.value);
    }
}

TEST(Unicode, NumberFormattingInvariantAndLocale) {
    EXPECT_EQ(formatNumber(1234.5, 2), "1234.50");
    // 0.125 is exact in binary, so this is a true tie and the even digit 2 wins over 3.
    EXPECT_EQ(formatNumber(0.125, 2), "0.12");  // half to even
    EXPECT_EQ(formatNumber(2.5, 0), "2");
    EXPECT_EQ(formatNumber(1234.5, 2, "pt-BR"), "1.234,50");
}

TEST(Unicode, RegexWholeWordsWithAccentsAndLookaround) {
    RegexCache cache;
    // A banned word as a whole word: not preceded or followed by a letter.
    const Regex* word = cache.get(R"((?<!\p{L})p[ãa]o(?!\p{L}))");
    ASSERT_NE(word, nullptr);
    struct Case {
        const char16_t* text;
        // Pairs of start index and length. "PÃO e pao" expects two, so matching ignores case
        // without an option being passed; "papão" has none because the letter a stands before its
        // "pão".
        std::vector<std::pair<int, int>> hits;
    } cases[] = {
        {u"pão", {{0, 3}}},
        {u"PÃO e pao", {{0, 3}, {6, 3}}},
        {u"papão", {}},
        {u"pãozinho", {}},
        {u"😀pão!", {{2, 3}}},  // index in UTF-16 units after a surrogate pair
        {u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        std::vector<std::pair<int, int>> got;
        for (Match m : word->matches(c.text)) got.emplace_back(m.index, m.length);
        EXPECT_EQ(got, c.hits);
    }
    EXPECT_EQ(word->replaceAll("o pão e o PAO", "***"), "o *** e o ***");
    EXPECT_EQ(cache.get(R"((?<!\p{L})p[ãa]o(?!\p{L}))"), word);  // compiled once
    EXPECT_EQ(cache.size(), 1u);

    // Escaped metacharacters match literally; the replacement is literal too.
    const Regex* lit = cache.get(escapeRegex("a+b (c)? $1"));
    ASSERT_NE(lit, nullptr);
    // In ICU's own replacement syntax $0 would insert the match and a backslash would escape; here
    // both must come out as typed.
    EXPECT_EQ(lit->replaceAll("x a+b (c)? $1 y", "$0\\"), "x $0\\ y");
    EXPECT_FALSE(lit->isMatch("aab c"));

    std::string error;
    EXPECT_FALSE(Regex::compile("(unclosed", {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(cache.get("(unclosed"), nullptr);
    // Ill-formed input never reaches ICU.
    const std::u16string bad = {char16_t(0xDC00), u'p', u'a', u'o'};
    ASSERT_EQ(word->matches(bad).size(), 1u);
    // The lone surrogate takes up one unit and is not a letter, so the lookbehind lets the word
    // match at index 1.
    EXPECT_EQ(word->matches(bad)[0].index, 1);
}
