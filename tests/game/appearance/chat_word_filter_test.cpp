// The chat word filter: banned terms as whole words, without regard to case or accents, and links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/appearance/QMChatWordFilter.h"

namespace {

using game::appearance::QMChatWordFilter;

// Checks the word filter through its static calls: a table of inputs and outputs for Sanitize,
// then single tests for missing values, for the term ContainsBanned reports and for changing the
// set. The set of terms is shared state, so the test that adds terms removes them again. Star
// counts follow the UTF-16 units of the source text, not its bytes or its normalised form.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SanitizeCases : public testing::TestWithParam<Case> {};

TEST_P(SanitizeCases, CoversTermsAndLinks) { EXPECT_EQ(QMChatWordFilter::Sanitize(GetParam().in), GetParam().out); }

// "otário" with a single accented letter gives six stars, with a separate combining accent seven.
// U+1D400 is a letter stored as two units and still guards "cu" from either side, while the emoji
// is a symbol and does not. The three ill-formed bytes become three U+FFFD. The literal before
// "cu" is split because the c would otherwise be read as part of the hex escape. The last argument
// turns each case name into the test's name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Filter, SanitizeCases,
    testing::Values(Case{"upper_case", "PORRA!", "*****!"}, Case{"longer_word", "porrada", "porrada"},
                    Case{"cu_inside_word", "cuidado", "cuidado"}, Case{"plural", "macacos", "macacos"},
                    Case{"no_leetspeak", "p0rra", "p0rra"}, Case{"longer_term_wins", "cuzinho", "*******"},
                    Case{"digits_are_boundaries", "fdp123", "***123"}, Case{"mixed_case", "CaRaLhO", "*******"},
                    Case{"cedilla", "\xC3\xA7u", "**"}, Case{"accented", "ot\xC3\xA1rio", "******"},
                    Case{"combining_accent", "ota\xCC\x81rio", "*******"},
                    Case{"in_sentence", "Voc\xC3\xAA \xC3\xA9 um OT\xC3\x81RIO!", "Voc\xC3\xAA \xC3\xA9 um ******!"},
                    Case{"two_terms", "porra fdp", "***** ***"},
                    Case{"link", "veja https://x.com/a?b=1 agora", "veja [link removido] agora"},
                    Case{"link_capital_scheme_at_end", "olha HTTP://exemplo.com.br", "olha [link removido]"},
                    Case{"empty", "", ""}, Case{"spaces_kept", "  oi  ", "  oi  "},
                    Case{"line_in_link_text", "porra https://porra.com", "***** [link removido]"},
                    Case{"letter_outside_the_bmp_after", "cu\xF0\x9D\x90\x80", "cu\xF0\x9D\x90\x80"},
                    Case{"letter_outside_the_bmp_before", "\xF0\x9D\x90\x80" "cu", "\xF0\x9D\x90\x80" "cu"},
                    Case{"symbol_outside_the_bmp", "cu\xF0\x9F\x98\x80", "**\xF0\x9F\x98\x80"},
                    Case{"ill_formed_bytes_replaced", "\xED\xA0\x80 cu", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD **"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Filter, SanitizeOfNoneIsNone) {
    // A missing message stays missing; the table's "empty" case shows that an empty one stays an
    // empty string.
    EXPECT_EQ(QMChatWordFilter::Sanitize(std::optional<std::string>()), std::nullopt);
}

TEST(Filter, ContainsBannedNamesTheFirstTermInSetOrder) {
    // Starts with a value to show that a call without a hit clears it.
    std::optional<std::string> term = "stale";
    EXPECT_FALSE(QMChatWordFilter::ContainsBanned("  ", &term));
    EXPECT_EQ(term, std::nullopt);
    EXPECT_FALSE(QMChatWordFilter::ContainsBanned(std::optional<std::string>(), &term));
    EXPECT_TRUE(QMChatWordFilter::ContainsBanned("seu corno", &term));
    EXPECT_EQ(term, "corno");
    // "fdp" comes before "porra" in the set, whatever the text order.
    EXPECT_TRUE(QMChatWordFilter::ContainsBanned("porra fdp", &term));
    EXPECT_EQ(term, "fdp");
    EXPECT_TRUE(QMChatWordFilter::ContainsBanned("OT\xC3\x81RIO", &term));
    // The term is reported as the set stores it, lower case and without accents, not as it was
    // typed.
    EXPECT_EQ(term, "otario");
    EXPECT_FALSE(QMChatWordFilter::ContainsBanned("cuidado porrada", &term));
}

TEST(Filter, AddedTermsAreNormalisedAndOverlapsMerge) {
    QMChatWordFilter::Add({std::nullopt, "  ", "P\xC3\xA9 de Pano", "pano fdp2"});
    // The null and the blank entry are skipped: 15 terms plus 2 make 17. New terms go to the end,
    // so index 15 is the first added one.
    EXPECT_EQ(QMChatWordFilter::Terms().size(), 17u);
    EXPECT_EQ(QMChatWordFilter::Terms()[15], "pe de pano");
    // "pe de pano" (10) and "pano fdp2" (9) share "pano" (4), so the merged hit is 10 + 9 - 4 = 15
    // stars.
    EXPECT_EQ(QMChatWordFilter::Sanitize("um p\xC3\xA9 de pano fdp2!"), "um ***************!");
    // Remove normalises as Add does, so another case still finds the term; the count is back at 15
    // for the other tests.
    QMChatWordFilter::Remove({std::nullopt, "PE DE PANO", "pano fdp2"});
    EXPECT_EQ(QMChatWordFilter::Terms().size(), 15u);
    EXPECT_EQ(QMChatWordFilter::Sanitize("p\xC3\xA9 de pano"), "p\xC3\xA9 de pano");
}

}  // namespace
