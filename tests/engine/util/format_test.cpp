/*
 * Pins down the text formatter, whose placeholders, alignment and numeric specifiers follow the
 * .NET style. Most tests build a table of already formatted strings and hand it to expectAll,
 * which compares each with the wanted text and names the failing row. They move from argument
 * kinds through default, standard and custom number formats to alignment, malformed input and
 * locales. A fault in a format string never throws here: it is marked inside the output, and
 * formatChecked also reports it.
 */
#include "engine/util/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using engine::format;
using engine::formatValue;
using engine::NumberFormat;

// Stands for types that offer only toString(). That method takes no specifier, so {0:F2} has
// nothing to act on and still gives "labelled".
struct Labelled {
    std::string toString() const { return "labelled"; }
};

}  // namespace

// Spec-sensitive types get the format specifier; toString() types ignore it.
struct Meters {
    double v;
};
// The specialization has to sit outside the unnamed namespace, since a template may be specialized
// only from a namespace that encloses it. It must also come before the first format call that
// takes a Meters.
template <>
struct engine::FormatTraits<Meters> {
    // Appends to out and leaves what is already there alone. An empty specifier falls back to F1,
    // so 2.25 gives "2.2 m": the value is an exact tie and goes to the even digit.
    static void append(std::string& out, const Meters& m, std::string_view spec, const NumberFormat& nf) {
        out += engine::formatValue(m.v, spec.empty() ? "F1" : spec, nf);
        out += " m";
    }
};

namespace {

// The got member owns its string because format returns a temporary; want points at a literal that
// lives for the whole run.
struct Case {
    const char* name;
    std::string got;
    const char* want;
};

void expectAll(std::initializer_list<Case> cases) {
    // Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Small integer types print as numbers (std::uint8_t{200} is "200") while char prints as a
// character. A null C string prints as nothing. With no arguments, {0} is already out of range and
// gets the fault mark.
TEST(Format, PlaceholdersAndArgumentKinds) {
    std::string owned = "owned";
    expectAll({
        {"order", format("{1} {0} {1}", "a", "b"), "b a b"},
        {"no args", format("plain {0}"), "plain {?}{0}"},
        {"bool", format("{0}/{1}", true, false), "True/False"},
        {"ints", format("{0} {1} {2} {3}", -7, 42u, std::int64_t{-9000000000}, std::uint8_t{200}),
         "-7 42 -9000000000 200"},
        {"char", format("[{0}]", 'x'), "[x]"},
        {"strings", format("{0}|{1}|{2}", owned, std::string_view("view"), static_cast<const char*>(nullptr)),
         "owned|view|"},
        {"utf8", format("✅ {0} ⚠ {1} ❌", "Jogador", "NÃO"), "✅ Jogador ⚠ NÃO ❌"},
        {"toString", format("{0:F2}", Labelled{}), "labelled"},
        {"traits default", format("{0}", Meters{2.25}), "2.2 m"},
        {"traits spec", format("{0:F3}", Meters{2.25}), "2.250 m"},
        {"log line", format("[RagdollManager] Registered ragdoll activator for client {0}", 3ull),
         "[RagdollManager] Registered ragdoll activator for client 3"},
    });
}

// The default prints the fewest digits that read back to the same value of the same type, so 1/3
// takes 8 digits as a float and 16 as a double. The switch to an exponent depends on the type too:
// floats change at 1e7, doubles at 1e15. On the small side 0.0001 stays plain and 0.00001 becomes
// 1E-05. Negative zero loses its sign.
TEST(Format, ShortestRoundTripDefault) {
    expectAll({
        {"1.5f", format("{0}", 1.5f), "1.5"},
        {"0.1f", format("{0}", 0.1f), "0.1"},
        {"3f", format("{0}", 3.0f), "3"},
        {"0.1", format("{0}", 0.1), "0.1"},
        {"1/3f", format("{0}", 1.0f / 3.0f), "0.33333334"},
        {"1/3", format("{0}", 1.0 / 3.0), "0.3333333333333333"},
        {"negative", format("{0}", -12.75f), "-12.75"},
        {"negative zero", format("{0}", -0.0f), "0"},
        {"big float", format("{0}", 123456789.0f), "1.2345679E+08"},
        {"1e6 float", format("{0}", 1e6f), "1000000"},
        {"1e7 float", format("{0}", 1e7f), "1E+07"},
        {"1e8 float", format("{0}", 1e8f), "1E+08"},
        {"1e14 double", format("{0}", 1e14), "100000000000000"},
        {"1e15 double", format("{0}", 1e15), "1E+15"},
        {"1e-4", format("{0}", 0.0001), "0.0001"},
        {"1e-5", format("{0}", 0.00001f), "1E-05"},
        {"nan", format("{0}", std::numeric_limits<float>::quiet_NaN()), "NaN"},
        {"inf",
         format("{0} {1}", std::numeric_limits<double>::infinity(), -std::numeric_limits<float>::infinity()),
         "Infinity -Infinity"},
    });
}

// Rounding works on the exact stored binary value, and only a true tie goes to the even digit. So
// 0.125 gives 0.12, while 2.345, stored slightly above the tie, gives 2.35. A result that rounds
// to zero drops its minus sign. X uses the width of the argument's own type: -1 as an int gives
// eight digits, -2 as an int8 gives two. E writes at least three exponent digits, G at least two.
TEST(Format, StandardNumericSpecs) {
    expectAll({
        {"F2", format("{0:F2}", 3.14159f), "3.14"},
        {"F default", format("{0:F}", 2.0), "2.00"},
        {"F0 tie to even", format("{0:F0} {1:F0} {2:F0}", 0.5, 1.5, 2.5), "0 2 2"},
        {"F2 exact tie", format("{0:F2}", 0.125), "0.12"},
        {"F2 above tie", format("{0:F2}", 2.345), "2.35"},  // 2.345 is stored as 2.34500000000000019...
        {"F1 int", format("{0:F1}", 7), "7.0"},
        {"F2 rounds to -0", format("{0:F2}", -0.001), "0.00"},
        {"F2 negative", format("{0:F2}", -1.005f), "-1.00"},  // float 1.005f is 1.00499999...
        {"N0", format("{0:N0}", 1234567), "1,234,567"},
        {"N2", format("{0:N2}", -1234.5), "-1,234.50"},
        {"N small", format("{0:N1}", 999.96), "1,000.0"},
        {"D3", format("{0:D3}", 7), "007"},
        {"D neg", format("{0:D4}", -42), "-0042"},
        {"D wider", format("{0:D2}", 12345), "12345"},
        {"P0", format("{0:P0}", 0.5), "50 %"},
        {"P1", format("{0:P1}", 0.1234f), "12.3 %"},
        {"X", format("{0:X}", 255), "FF"},
        {"x4", format("{0:x4}", 255), "00ff"},
        {"X negative int", format("{0:X}", -1), "FFFFFFFF"},
        {"X int8", format("{0:X}", std::int8_t{-2}), "FE"},
        {"E", format("{0:E}", 1234.5678), "1.234568E+003"},
        {"e2", format("{0:e2}", -0.000123), "-1.23e-004"},
        {"G3", format("{0:G3}", 1234.5678), "1.23E+03"},
        {"G4", format("{0:G4}", 3.14159), "3.142"},
        {"R", format("{0:R}", 0.1f), "0.1"},
    });
}

// A 0 forces a digit and a # shows one only if it is significant, so zero under #.## prints
// nothing at all. A comma right before the point divides by a thousand: 1234567 becomes 1234.567,
// then 1234.6. A percent sign multiplies by a hundred unless it is escaped. With sections, the
// negative one receives the magnitude and supplies its own marking, here parentheses. Literals
// keep their place among the digits, so 1234 under ##-## is 12-34.
TEST(Format, CustomNumericSpecs) {
    expectAll({
        {"0.00", format("{0:0.00}", 2.5f), "2.50"},
        {"0.00 int", format("R$ {0:0.00}", 150), "R$ 150.00"},
        {"0.00 zero", format("R$ {0:0.00}", 0), "R$ 0.00"},
        {"0.#", format("{0:0.#} {1:0.#}", 2.0, 2.25), "2 2.2"},
        {"0.##", format("{0:0.##}", 1.5f), "1.5"},
        {"#,##0.00", format("{0:#,##0.00}", 1234567.891), "1,234,567.89"},
        {"#,##0.00 small", format("{0:#,##0.00}", 5.0), "5.00"},
        {"00", format("{0:00}", 5), "05"},
        {"000 over", format("{0:000}/{1}", 85, 100), "085/100"},
        {"00 wider", format("{0:00}", 12345), "12345"},
        {"#.## zero", format("[{0:#.##}]", 0.0), "[]"},
        {".00", format("{0:.00}", 1.5), "1.50"},
        {"rounded to zero", format("{0:0.0}", -0.04), "0.0"},
        {"negative", format("{0:0.0}", -2.25), "-2.2"},
        {"thousands scale", format("{0:0,.0}", 1234567), "1234.6"},
        {"percent", format("{0:0%}", 0.256), "26%"},
        {"sections", format("{0:0.00;(0.00);zero} {1:0.00;(0.00);zero} {2:0.00;(0.00);zero}", 3.0, -3.0, 0.0),
         "3.00 (3.00) zero"},
        {"literals", format("{0:#'#'0} {0:0\\%}", 7), "#7 7%"},
        {"interleaved", format("{0:##-##}", 1234), "12-34"},
    });
}

// A positive width pads on the left, a negative one on the right, and longer text is never cut.
// Width counts characters, not bytes: "ã" takes two bytes in UTF-8 yet still gets three spaces to
// fill four columns.
TEST(Format, AlignmentAndEscapes) {
    expectAll({
        {"right", format("[{0,5}]", 42), "[   42]"},
        {"left", format("[{0,-5}]", 42), "[42   ]"},
        {"with spec", format("[{0,8:F2}]", 3.14159), "[    3.14]"},
        {"narrower", format("[{0,2}]", "long"), "[long]"},
        {"utf8 width", format("[{0,4}]", "ã"), "[   ã]"},
        {"spaces", format("[{0 , 4}]", 1), "[   1]"},
        {"escapes", format("{{{0}}}", 1), "{1}"},
        {"only escapes", format("}}{{"), "}{"},
    });
}

// Each faulty item is copied unchanged behind a {?} mark, and the rest of the string is still
// rendered. Index, alignment and precision have upper bounds, so huge numbers become faults, not
// overflow or endless padding. In the nested case the item ends at the first closing brace; the
// second brace is then a lone one and earns its own mark.
TEST(Format, MalformedStringsRenderTheRestAndMarkTheFault) {
    expectAll({
        {"index out of range", format("a {1} b", 1), "a {?}{1} b"},
        {"unterminated", format("x {0", 1), "x {?}{0"},
        {"lone close", format("a } b {0}", 1), "a {?}} b 1"},
        {"not a number", format("{x} {0}", 1), "{?}{x} 1"},
        {"empty item", format("{} {0}", 1), "{?}{} 1"},
        {"negative index", format("{-1}", 1), "{?}{-1}"},
        {"huge index", format("{99999999999}", 1), "{?}{99999999999}"},
        {"bad alignment", format("{0,x}", 1), "{?}{0,x}"},
        {"huge alignment", format("{0,999999999}", 1), "{?}{0,999999999}"},
        {"junk after index", format("{0 x}", 1), "{?}{0 x}"},
        {"D on float", format("{0:D2}", 1.5), "{?}{0:D2}"},
        {"X on float", format("{0:X}", 1.5f), "{?}{0:X}"},
        {"unknown letter", format("{0:Q}", 1), "{?}{0:Q}"},
        {"precision too big", format("{0:F1000}", 1.0), "{?}{0:F1000}"},
        {"nested brace", format("{0:{1}} ok", 1, 2), "{?}{0:{1}{?}} ok"},
    });
    // The argument list is empty, so both items are out of range and both are marked, but the
    // error text names only the first, at offset 3, just after "ok ".
    auto r = engine::formatChecked(NumberFormat::invariant(), "ok {0} {3}", {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "ok {?}{0} {?}{3}");
    EXPECT_NE(r.error.find("offset 3"), std::string::npos) << r.error;  // the first fault
    EXPECT_TRUE(engine::formatChecked(NumberFormat::invariant(), "{{fine}}", {}).ok);
}

TEST(Format, NumberFormatOfTheDeviceLocale) {
    const NumberFormat pt = NumberFormat::forLocale("pt_BR.UTF-8");
    expectAll({
        {"default float", format(pt, "{0}", 1.5f), "1,5"},
        {"N2", format(pt, "{0:N2}", 1234.5), "1.234,50"},
        {"custom", format(pt, "{0:#,##0.00}", 1234567.891), "1.234.567,89"},
        {"P1", format(pt, "{0:P1}", 0.1234), "12,3%"},
        {"int unaffected", format(pt, "{0}", 1234), "1234"},
        {"tag form", format(NumberFormat::forLocale("pt-BR"), "{0:F1}", 0.25), "0,2"},
        {"english", format(NumberFormat::forLocale("en_US.UTF-8"), "{0:N1}", 1234.5), "1,234.5"},
        {"C locale", format(NumberFormat::forLocale("C"), "{0:P0}", 0.5), "50 %"},
        {"value helper", formatValue(2.5f, "0.00", pt), "2,50"},
        {"value helper fault", formatValue(2.5f, "D2"), "{?}D2"},
    });
}

}  // namespace
