/*
 * Turns a composite format string and its arguments into text. formatChecked walks the format
 * string, parses each item and calls FormatArg::appendTo, which writes text-like arguments at once
 * and copies numbers into a Num. appendNumber then picks the route: an empty spec gives the
 * shortest text, a letter with optional digits goes to appendStandard, and anything else goes to
 * appendCustom. The routes append to one shared output string and work on decimal digits of the
 * magnitude, so the sign is decided apart, once the rounded digits are known. Problems travel back
 * as false returns and end up as a marked copy of the item plus the first error message.
 */
#include "engine/util/Format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace engine {

namespace {

// Largest precision a standard spec may ask for: "F100" is accepted and "F101" is refused. It also
// bounds the length of the digit strings built for those specs.
constexpr int kMaxPrecision = 100;
constexpr int kMaxAlignment = 10000;
// Like kMaxAlignment, this also stops digit parsing early, so the int accumulators in
// formatChecked can't overflow.
constexpr int kMaxIndex = 1000000;
constexpr std::string_view kFaultMark = "{?}";

// Folds ASCII letters only and does not consult the C locale, so spec letters and locale names
// compare the same everywhere.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- number model ---------------------------------------------------------------------

// A number to format: an exact integer or a binary floating value.
struct Num {
    enum class Type { Signed, Unsigned, Floating } type;
    // Only the member that matches type carries the value; the others stay zero. Floats are
    // widened into d, with isFloat32 recording where they came from.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    bool isFloat32 = false;
    // Width of the original integer argument, needed by hex output to cut a sign-extended value
    // back to its own size.
    int bits = 64;

    bool finite() const { return type != Type::Floating || std::isfinite(d); }
    bool negative() const {
        switch (type) {
            case Type::Signed:
                return i < 0;
            case Type::Unsigned:
                return false;
            case Type::Floating:
                // True for -0.0 and for values that will round to zero, so callers must also look
                // at the printed digits before writing a sign.
                return std::signbit(d);
        }
        return false;
    }
    // Magnitude as decimal digits of an integer (integer kinds only).
    std::string integerDigits() const {
        // Subtracting in unsigned arithmetic gives the magnitude even of the smallest int64, whose
        // negation does not fit the signed type: it yields 9223372036854775808.
        std::uint64_t m = type == Type::Unsigned ? u
                          : i < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(i)
                                  : static_cast<std::uint64_t>(i);
        std::array<char, 24> buf{};
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), m);
        return std::string(buf.data(), r.ptr);
    }
};

// |value| split into integer digits (no leading zeros, "" for zero) and exactly `decimals`
// fraction digits, after multiplying by 10^shift (shift may be negative).
struct Digits {
    std::string intPart;
    std::string fracPart;
    // Tests the digits after rounding. -0.001 with two decimals counts as zero here, -0.006 does
    // not because it became 0.01.
    bool allZero() const {
        return intPart.find_first_not_of('0') == std::string::npos &&
               fracPart.find_first_not_of('0') == std::string::npos;
    }
};

// Non-finite values must be filtered out first, which callers do through appendNonFinite. The
// result has no sign, and zero comes back with an empty intPart.
Digits fixedDigits(const Num& n, int decimals, int shift = 0) {
    Digits out;
    // Integers scaled by zero or more places never touch floating point: 42 with shift 2 becomes
    // "4200", so even 64-bit values keep every digit.
    if (n.type != Num::Type::Floating && shift >= 0) {
        out.intPart = n.integerDigits();
        out.intPart.append(static_cast<std::size_t>(shift), '0');
        out.fracPart.assign(static_cast<std::size_t>(decimals), '0');
    } else {
        double v = n.type == Num::Type::Floating ? std::fabs(n.d)
                   : n.type == Num::Type::Signed ? std::fabs(static_cast<double>(n.i))
                                                 : static_cast<double>(n.u);
        // Scaling up moves the point in the exact digits; scaling down divides.
        int prec = decimals + std::max(shift, 0);
        // Scaling down happens before rounding: 1234567 with shift -6 and no decimals becomes
        // 1.234567 and prints as "1".
        if (shift < 0) v /= std::pow(10.0, -shift);
        // The largest double has 309 integer digits in fixed notation, so 330 plus the requested
        // precision leaves room for them, the point and the fraction.
        std::string buf(static_cast<std::size_t>(330 + prec), '\0');
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, prec);
        std::string s(buf.data(), r.ptr);
        // Move the decimal point right by `shift` places.
        std::string all;
        // With precision 0 to_chars writes no point, and the whole string is then the integer
        // part.
        std::size_t dot = s.find('.');
        std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
        std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
        // Example for a percentage: 0.125 with 2 decimals and shift 2 is printed as "0.1250"; "12"
        // moves over to give "012" and "50" stays as the fraction, which reads 12.50 once the
        // leading zero is stripped. Printing the extra places first means rounding happens once,
        // at the final digit.
        int move = std::max(shift, 0);
        std::string moved =
            fp.substr(0, static_cast<std::size_t>(std::min<int>(move, static_cast<int>(fp.size()))));
        moved.resize(static_cast<std::size_t>(move), '0');
        ip += moved;
        fp = fp.size() > static_cast<std::size_t>(move) ? fp.substr(static_cast<std::size_t>(move)) : "";
        // Keeps the promise of exactly `decimals` fraction digits, which appendFixed prints
        // without checking.
        fp.resize(static_cast<std::size_t>(decimals), '0');
        out.intPart = ip;
        out.fracPart = fp;
    }
    // An empty integer part lets '#' placeholders print nothing for zero; appendFixed puts a "0"
    // back where one is wanted.
    std::size_t nz = out.intPart.find_first_not_of('0');
    out.intPart = nz == std::string::npos ? "" : out.intPart.substr(nz);
    return out;
}

// A separator follows a digit when a non-zero multiple of three digits remains. For "1234567" that
// is after the 1 (6 left) and the 4 (3 left), giving 1,234,567.
void appendGrouped(std::string& out, std::string_view digits, std::string_view sep) {
    for (std::size_t k = 0; k < digits.size(); ++k) {
        out += digits[k];
        std::size_t left = digits.size() - 1 - k;
        if (left > 0 && left % 3 == 0) out += sep;
    }
}

// Returns true when it has written the symbol and the caller must stop; the digit code that
// follows assumes a finite value.
bool appendNonFinite(std::string& out, const Num& n, const NumberFormat& nf) {
    if (n.finite()) return false;
    if (std::isnan(n.d))
        out += nf.nanSymbol;
    else
        out += n.d < 0 ? nf.negativeInfinity : nf.positiveInfinity;
    return true;
}

// Shortest round-trip digits and decimal exponent of a finite non-zero |v|.
struct Sci {
    std::string digits;  // no leading/trailing zeros
    int exp = 0;         // value = 0.d1d2... * 10^(exp+1), i.e. d1.d2... * 10^exp
};

// A negative precision asks for the fewest digits that read back to the same F, so the type
// matters: 0.1f gives "1" as a float but a long digit string if it is passed as a double.
// Otherwise precision is the number of digits after the first one. Trailing zeros are dropped in
// both cases, so 1500 yields digits "15" and exp 3.
template <class F>
Sci shortestSci(F v, int precision = -1) {
    std::array<char, 64> buf{};
    std::to_chars_result r =
        precision < 0
            ? std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific)
            : std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, precision);
    std::string_view s(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    Sci out;
    std::size_t e = s.find('e');
    // Collects the mantissa digits and skips the point between them.
    for (char c : s.substr(0, e))
        if (c >= '0' && c <= '9') out.digits += c;
    // from_chars accepts a leading '-' but not a '+', so the plus has to be stepped over or the
    // exponent would stay 0.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), out.exp);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}

// The plus sign is always written, and minDigits pads with zeros: exp -5 with 2 digits gives
// "-05", exp 3 with 3 digits gives "+003".
void appendExponent(std::string& out, int exp, char e, int minDigits, const NumberFormat& nf) {
    out += e;
    if (exp < 0)
        out += nf.negativeSign;
    else
        out += '+';
    std::string d = std::to_string(exp < 0 ? -exp : exp);
    if (static_cast<int>(d.size()) < minDigits)
        out.append(static_cast<std::size_t>(minDigits) - d.size(), '0');
    out += d;
}

// General layout of significant digits: fixed unless the exponent is out of range.
void appendGeneral(std::string& out, bool neg, const Sci& s, int precisionDigits, char e,
                   const NumberFormat& nf) {
    if (neg && s.digits != "0") out += nf.negativeSign;
    if (s.digits == "0") {
        out += '0';
        return;
    }
    // digPos is the number of digits before the decimal point: 3 for 123.4, 0 for 0.5 and -3 for
    // 0.0001.
    int digPos = s.exp + 1;
    // A value with more significant digits than the limit raises the limit, so an integer whose
    // digits are all significant is still written out in full.
    int maxDigits = std::max(static_cast<int>(s.digits.size()), precisionDigits);
    // For a double with limit 15, 1e15 has digPos 16 and becomes "1E+15", while 0.0001 has digPos
    // -3 and stays fixed. 0.00001 has digPos -4 and becomes "1E-05".
    if (digPos > maxDigits || digPos < -3) {
        out += s.digits[0];
        if (s.digits.size() > 1) {
            out += nf.decimalSeparator;
            out.append(s.digits, 1);
        }
        appendExponent(out, s.exp, e, 2, nf);
        return;
    }
    if (digPos <= 0) {
        out += '0';
        out += nf.decimalSeparator;
        // Restores the zeros between the point and the first significant digit: 0.001 has digPos
        // -2, so two zeros precede the "1".
        out.append(static_cast<std::size_t>(-digPos), '0');
        out += s.digits;
        return;
    }
    std::size_t ip = static_cast<std::size_t>(digPos);
    // The digits ran out before the point, so zeros fill the remaining places: "15" with digPos 4
    // becomes "1500".
    if (s.digits.size() <= ip) {
        out += s.digits;
        out.append(ip - s.digits.size(), '0');
    } else {
        out.append(s.digits, 0, ip);
        out += nf.decimalSeparator;
        out.append(s.digits, ip);
    }
}

void appendShortest(std::string& out, const Num& n, const NumberFormat& nf) {
    if (appendNonFinite(out, n, nf)) return;
    // Integers print all their digits and never switch to exponent form.
    if (n.type != Num::Type::Floating) {
        if (n.negative()) out += nf.negativeSign;
        out += n.integerDigits();
        return;
    }
    // Also catches -0.0, which compares equal to 0 and therefore prints without a sign.
    if (n.d == 0) {
        out += '0';
        return;
    }
    // Narrowing back to float is exact because d was widened from one. Formatting the double
    // instead would expose digits beyond float precision.
    Sci s = n.isFloat32 ? shortestSci(std::fabs(static_cast<float>(n.d))) : shortestSci(std::fabs(n.d));
    appendGeneral(out, n.negative(), s, n.isFloat32 ? 7 : 15, 'E', nf);
}

// ---- standard specs -------------------------------------------------------------------

void appendFixed(std::string& out, const Num& n, int decimals, bool grouped, int shift,
                 const NumberFormat& nf) {
    Digits d = fixedDigits(n, decimals, shift);
    // The test looks at the rounded digits, so a small negative value shown as 0.00 carries no
    // minus.
    if (n.negative() && !d.allZero()) out += nf.negativeSign;
    std::string ip = d.intPart.empty() ? "0" : d.intPart;
    if (grouped)
        appendGrouped(out, ip, nf.groupSeparator);
    else
        out += ip;
    if (decimals > 0) {
        out += nf.decimalSeparator;
        out += d.fracPart;
    }
}

// Returns false when the format specifier is not a standard one; `bad` is set when it is standard but
// does not apply.
bool appendStandard(std::string& out, const Num& n, std::string_view spec, const NumberFormat& nf,
                    bool& bad) {
    bad = false;
    if (spec.empty()) return false;
    char c = spec[0];
    // Specs that start with a digit, '#', a quote or another symbol are left to the custom
    // formatter.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    int prec = -1;
    if (spec.size() > 1) {
        std::string_view p = spec.substr(1);
        // At most 9 digits are accepted so that the atoi result fits an int; a longer run makes
        // the spec custom text instead of a precision.
        if (p.size() > 9 || !std::all_of(p.begin(), p.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return false;  // like "#0" customs: a letter then anything else is custom text
        prec = std::atoi(std::string(p).c_str());
        if (prec > kMaxPrecision) {
            // Returning true together with bad tells appendNumber that the spec was recognised and
            // refused, so it is not tried again as a custom one.
            bad = true;
            return true;
        }
    }
    char lc = lower(c);
    bool integral = n.type != Num::Type::Floating;
    if (lc != 'f' && lc != 'n' && lc != 'p' && lc != 'd' && lc != 'x' && lc != 'e' && lc != 'g' &&
        lc != 'r') {
        bad = true;  // a lone letter that names no format
        return true;
    }
    // D and X exist for integers only. This stands before the non-finite check, so NaN with "D" is
    // a fault and does not print the symbol.
    if ((lc == 'd' || lc == 'x') && !integral) {
        bad = true;
        return true;
    }
    if (appendNonFinite(out, n, nf)) return true;
    switch (lc) {
        case 'f':
            appendFixed(out, n, prec < 0 ? 2 : prec, false, 0, nf);
            break;
        case 'n':
            appendFixed(out, n, prec < 0 ? 2 : prec, true, 0, nf);
            break;
        case 'p':
            // Shift 2 multiplies by 100 by moving the point in the digits, so no floating-point
            // multiplication can disturb them.
            appendFixed(out, n, prec < 0 ? 2 : prec, true, 2, nf);
            if (nf.percentSpaced) out += ' ';
            out += nf.percentSymbol;
            break;
        case 'd': {
            std::string digits = n.integerDigits();
            if (n.negative()) out += nf.negativeSign;
            // The precision counts digits and not the sign: -5 with "D3" gives "-005".
            if (prec > static_cast<int>(digits.size()))
                out.append(static_cast<std::size_t>(prec) - digits.size(), '0');
            out += digits;
            break;
        }
        case 'x': {
            std::uint64_t v = n.type == Num::Type::Unsigned ? n.u : static_cast<std::uint64_t>(n.i);
            // Negative values were sign-extended to 64 bits; the mask cuts them back, so an 8-bit
            // -1 prints as "FF". The guard is needed because shifting a 64-bit value by 64 is
            // undefined.
            if (n.bits < 64) v &= (std::uint64_t{1} << n.bits) - 1;
            std::array<char, 24> buf{};
            auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, 16);
            std::string h(buf.data(), r.ptr);
            if (c == 'X')
                for (char& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // Padding is always with '0', for negative values too: a 16-bit -1 with "X6" gives
            // "00FFFF".
            if (prec > static_cast<int>(h.size())) out.append(static_cast<std::size_t>(prec) - h.size(), '0');
            out += h;
            break;
        }
        case 'e': {
            int p = prec < 0 ? 6 : prec;
            double v = n.type == Num::Type::Floating ? n.d
                       : n.type == Num::Type::Signed ? static_cast<double>(n.i)
                                                     : static_cast<double>(n.u);
            Sci s;
            if (v == 0) {
                s.digits = "0";
            } else {
                // Precision is at most 100 here, so one digit, the point, the decimals and an
                // exponent such as e-308 take 107 characters at the longest.
                std::array<char, 160> buf{};
                auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                       std::chars_format::scientific, p);
                std::string_view t(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
                std::size_t e = t.find('e');
                for (char ch : t.substr(0, e))
                    if (ch >= '0' && ch <= '9') s.digits += ch;
                std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), s.exp);
            }
            // Supplies the zeros for the zero case, which skipped to_chars: with "E2" the digits
            // become "000" and the text "0.00E+000".
            s.digits.resize(static_cast<std::size_t>(p) + 1, '0');
            // The digit test keeps -0.0 from printing a minus.
            if (n.negative() && s.digits.find_first_not_of('0') != std::string::npos) out += nf.negativeSign;
            out += s.digits[0];
            if (p > 0) {
                out += nf.decimalSeparator;
                out.append(s.digits, 1);
            }
            appendExponent(out, s.exp, c == 'E' ? 'E' : 'e', 3, nf);
            break;
        }
        case 'g':
        case 'r':
            // R ignores its precision, and "G0" means the same as plain "G".
            if (lc == 'r' || prec <= 0) {
                appendShortest(out, n, nf);
            } else if (integral && static_cast<int>(n.integerDigits().size()) <= prec) {
                // An integer that fits the precision prints exactly. One that doesn't is rounded
                // below: 12345 with "G3" becomes 1.23E+04.
                appendShortest(out, n, nf);
            } else {
                double v = n.type == Num::Type::Floating ? n.d
                           : n.type == Num::Type::Signed ? static_cast<double>(n.i)
                                                         : static_cast<double>(n.u);
                if (v == 0) {
                    out += '0';
                    break;
                }
                // One significant digit stands before the point, hence prec - 1 decimals.
                Sci s = shortestSci(std::fabs(v), prec - 1);
                appendGeneral(out, n.negative(), s, prec, c == 'g' ? 'e' : 'E', nf);
            }
            break;
    }
    return true;
}

// ---- custom specs ---------------------------------------------------------------------

// Splits a custom spec into its ';' sections, honouring quotes and backslashes.
std::array<std::string_view, 3> splitSections(std::string_view spec, int& count) {
    std::array<std::string_view, 3> parts{};
    count = 0;
    std::size_t start = 0;
    // Quotes and backslashes must be read the same way here, in scanSection and in
    // appendCustomSection; if one of them changes alone, sections, placeholder counts and output
    // no longer agree.
    char quote = 0;
    // The extra pass at k == spec.size() acts as a final ';' and closes the last section, even
    // when a quote is still open.
    for (std::size_t k = 0; k <= spec.size(); ++k) {
        if (k < spec.size()) {
            char c = spec[k];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\\') {
                ++k;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (c != ';') continue;
        }
        // Sections past the third are dropped and count stays at 3. The parts are views into spec,
        // so "0.0;(0.0);zero" is split without copying.
        if (count < 3)
            parts[static_cast<std::size_t>(count++)] = spec.substr(start, std::min(k, spec.size()) - start);
        start = k + 1;
    }
    return parts;
}

// Layout of one section, gathered before any digit is produced. For "#,##0.0#" it holds intPlaces
// 4, firstZero 3, fracPlaces 2, minFrac 1, grouping true and shift 0.
struct SectionInfo {
    int intPlaces = 0;   // digit placeholders before the point
    int firstZero = -1;  // index (among integer placeholders) of the first '0'
    int fracPlaces = 0;  // digit placeholders after the point
    int minFrac = 0;     // up to and including the last '0' after the point
    bool grouping = false;
    int shift = 0;  // powers of ten applied (% +2, trailing ',' -3)
    bool hasPoint = false;
};

// A pass that writes nothing: fixedDigits needs the number of decimals and the scale before it can
// round, and both may depend on characters at the very end of the section.
SectionInfo scanSection(std::string_view s) {
    SectionInfo info;
    char quote = 0;
    bool afterPoint = false;
    int pendingCommas = 0;  // commas seen right after the last integer placeholder
    bool seenDigit = false;
    for (std::size_t k = 0; k < s.size(); ++k) {
        char c = s[k];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
            case '\\':
                ++k;
                break;
            case '\'':
            case '"':
                quote = c;
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    ++info.fracPlaces;
                    if (c == '0') info.minFrac = info.fracPlaces;
                } else {
                    // A further digit placeholder after the comma proves it was a grouping comma,
                    // so it no longer counts as a division by 1000.
                    if (pendingCommas > 0 && seenDigit) info.grouping = true;
                    pendingCommas = 0;
                    if (c == '0' && info.firstZero < 0) info.firstZero = info.intPlaces;
                    ++info.intPlaces;
                    seenDigit = true;
                }
                break;
            case '.':
                // Only the first point counts; later ones are ignored here and print nothing in
                // appendCustomSection.
                if (!afterPoint) {
                    afterPoint = true;
                    info.hasPoint = true;
                    // Commas still pending at the point scale the number: "0,.0" has shift -3 and
                    // shows 1500 as "1.5".
                    info.shift -= 3 * pendingCommas;
                    pendingCommas = 0;
                }
                break;
            case ',':
                // A comma before the first placeholder or after the point has no effect.
                if (!afterPoint && seenDigit) ++pendingCommas;
                break;
            case '%':
                info.shift += 2;
                break;
            default:
                break;
        }
    }
    // Without a point, the end of the section settles the pending commas: "0,," has shift -6.
    if (!afterPoint) info.shift -= 3 * pendingCommas;
    return info;
}

void appendCustomSection(std::string& out, std::string_view s, const SectionInfo& info, const Digits& d,
                         bool sign, const NumberFormat& nf) {
    // Takes a copy to trim zeros that only '#' places would show: 2.5 under "0.0##" arrives as
    // "500" and is cut to "5", as minFrac is 1.
    std::string frac = d.fracPart;
    while (static_cast<int>(frac.size()) > info.minFrac && frac.back() == '0') frac.pop_back();
    const std::string& ip = d.intPart;
    int nInt = info.intPlaces;
    // From the first '0' on, every integer place must print something, so "#00" asks for at least
    // two digits.
    int minInt = info.firstZero < 0 ? 0 : nInt - info.firstZero;
    std::string grouped;
    // Grouped text is built whole, since separators don't line up with placeholders. 12 under
    // "0,000" is padded to "0012" and becomes "0,012".
    if (info.grouping) {
        std::string padded = ip;
        if (static_cast<int>(padded.size()) < minInt)
            padded.insert(0, static_cast<std::size_t>(minInt) - padded.size(), '0');
        appendGrouped(grouped, padded, nf.groupSeparator);
    }
    if (sign) out += nf.negativeSign;
    char quote = 0;
    bool afterPoint = false;
    int intIndex = 0;
    int fracIndex = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        char c = s[k];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        switch (c) {
            case '\\':
                if (k + 1 < s.size()) out += s[++k];
                break;
            case '\'':
            case '"':
                quote = c;
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    // Places beyond the trimmed fraction print nothing, while literals around them
                    // still appear.
                    if (fracIndex < static_cast<int>(frac.size()))
                        out += frac[static_cast<std::size_t>(fracIndex)];
                    ++fracIndex;
                    break;
                }
                if (info.grouping) {
                    // The first integer placeholder emits the entire grouped number and the rest
                    // emit nothing.
                    if (intIndex == 0) out += grouped;
                } else {
                    int pos = nInt - 1 - intIndex;  // place value of this placeholder
                    // Digits that exceed the placeholders go out with the first one, so nothing is
                    // lost: 1234 under "00-00" gives "12-34", and 51234 gives "512-34".
                    if (intIndex == 0 && static_cast<int>(ip.size()) > nInt)
                        out.append(ip, 0, ip.size() - static_cast<std::size_t>(nInt));
                    // Placeholders are matched from the right. With 42 under "000" the places are
                    // 2, 1 and 0: the first has no digit and prints '0', the others print 4 and 2.
                    if (pos < static_cast<int>(ip.size()))
                        out += ip[ip.size() - 1 - static_cast<std::size_t>(pos)];
                    else if (intIndex >= info.firstZero && info.firstZero >= 0)
                        out += '0';
                }
                ++intIndex;
                break;
            case '.':
                if (!afterPoint) {
                    afterPoint = true;
                    if (nInt == 0 && !ip.empty()) out += ip;  // ".00" still shows the integer part
                    // The separator depends on remaining fraction digits, so 3 under "0.##" prints
                    // "3" without a dangling point.
                    if (!frac.empty()) out += nf.decimalSeparator;
                }
                break;
            case ',':
                break;  // grouping or scaling, never literal
            case '%':
                out += nf.percentSymbol;
                break;
            default:
                out += c;
                break;
        }
    }
}

bool appendCustom(std::string& out, const Num& n, std::string_view spec, const NumberFormat& nf) {
    if (appendNonFinite(out, n, nf)) return true;
    int count = 0;
    auto sections = splitSections(spec, count);
    bool neg = n.negative();
    std::string_view sec = sections[0];
    bool ownSign = false;  // the negative section supplies its own sign
    // An empty negative section falls back to the first one, and the minus is then added
    // automatically.
    if (neg && count >= 2 && !sections[1].empty()) {
        sec = sections[1];
        ownSign = true;
    }
    SectionInfo info = scanSection(sec);
    // The digits depend on the chosen section's decimals and scale, so the scan has to come first.
    Digits d = fixedDigits(n, info.fracPlaces, info.shift);
    // Zero is judged after rounding for the section chosen so far: 0.001 under "0.0;(0.0);zero"
    // rounds to 0.0 and prints "zero".
    if (d.allZero() && count >= 3 && !sections[2].empty()) {
        sec = sections[2];
        info = scanSection(sec);
        // The zero section may have other decimals or scaling, so the digits are computed again to
        // match the new info.
        d = fixedDigits(n, info.fracPlaces, info.shift);
        ownSign = true;
    }
    // Digits carry only the magnitude, so -1.5 gives "(1.5)" under "0.0;(0.0)" and "-1.5" under
    // "0.0".
    appendCustomSection(out, sec, info, d, neg && !ownSign && !d.allZero(), nf);
    return true;
}

bool appendNumber(std::string& out, const Num& n, std::string_view spec, const NumberFormat& nf) {
    if (spec.empty()) {
        appendShortest(out, n, nf);
        return true;
    }
    bool bad = false;
    // bad matters only when the spec was recognised as standard; a custom spec is accepted
    // whatever it contains.
    if (appendStandard(out, n, spec, nf, bad)) return !bad;
    return appendCustom(out, n, spec, nf);
}

void setFault(FormatResult& r, std::size_t at, std::string_view what) {
    // Must run before ok is cleared, because ok is what marks this fault as the first.
    if (r.ok) r.error = std::string(what) + " at offset " + std::to_string(at);
    r.ok = false;
}

}  // namespace

// ---- NumberFormat ---------------------------------------------------------------------

namespace {
// Languages that write a decimal comma and group with '.'.
constexpr std::array<std::string_view, 12> kCommaDot = {"pt", "es", "de", "it", "nl", "id",
                                                        "tr", "da", "el", "ro", "hr", "sl"};
// Languages that write a decimal comma and group with a no-break space.
constexpr std::array<std::string_view, 8> kCommaSpace = {"fr", "ru", "pl", "cs", "sv", "fi", "uk", "nb"};
}  // namespace

NumberFormat NumberFormat::forLocale(std::string_view locale) {
    std::string lang;
    // Keeps only the language part, so "pt_BR.UTF-8" and "pt-PT" both become "pt" and region
    // differences have no effect.
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        lang += lower(c);
    }
    NumberFormat nf;
    if (lang.empty() || lang == "c" || lang == "posix") return invariant();
    // Set for each language that gets this far, listed below or not: "en" keeps the default
    // separators but differs from invariant() in its infinity symbols and the unspaced percent
    // sign.
    nf.positiveInfinity = "∞";
    nf.negativeInfinity = "-∞";
    nf.percentSpaced = false;
    if (std::find(kCommaDot.begin(), kCommaDot.end(), lang) != kCommaDot.end()) {
        nf.decimalSeparator = ",";
        nf.groupSeparator = ".";
    } else if (std::find(kCommaSpace.begin(), kCommaSpace.end(), lang) != kCommaSpace.end()) {
        nf.decimalSeparator = ",";
        nf.groupSeparator = "\u00a0";
        nf.percentSpaced = true;
    }
    return nf;
}

// ---- FormatArg ------------------------------------------------------------------------

bool FormatArg::appendTo(std::string& out, std::string_view spec, const NumberFormat& nf) const {
    Num n{};
    // Text-like kinds finish inside the switch; the numeric ones only fill n and go on to the
    // shared code below.
    switch (kind_) {
        case Kind::Bool:
            out += b_ ? "True" : "False";
            return true;
        case Kind::Char:
            out += c_;
            return true;
        case Kind::Text:
            out += text_;
            return true;
        case Kind::Custom:
            // The type's own formatter gets the spec and has no way to report failure, so this
            // kind always counts as success.
            fn_(out, obj_, spec, nf);
            return true;
        case Kind::Signed:
            n.type = Num::Type::Signed;
            n.i = i_;
            break;
        case Kind::Unsigned:
            n.type = Num::Type::Unsigned;
            n.u = u_;
            break;
        case Kind::Float:
            n.type = Num::Type::Floating;
            n.d = f_;
            n.isFloat32 = true;
            break;
        case Kind::Double:
            n.type = Num::Type::Floating;
            n.d = d_;
            break;
    }
    n.bits = bits_;
    // Remembers the end of the existing text so that a refused spec leaves out exactly as it was
    // before the call.
    std::size_t mark = out.size();
    bool ok = appendNumber(out, n, spec, nf);
    if (!ok) out.resize(mark);
    return ok;
}

// ---- composite formatting -------------------------------------------------------------

FormatResult formatChecked(const NumberFormat& nf, std::string_view fmt, std::span<const FormatArg> args) {
    FormatResult r;
    std::string& out = r.text;
    out.reserve(fmt.size() + 16 * args.size());
    std::size_t k = 0;
    while (k < fmt.size()) {
        char c = fmt[k];
        // Braces inside items are consumed by the item code, so a '}' met here is either doubled
        // or alone.
        if (c == '}') {
            if (k + 1 < fmt.size() && fmt[k + 1] == '}') {
                out += '}';
                k += 2;
            } else {
                setFault(r, k, "lone '}'");
                out += kFaultMark;
                out += '}';
                ++k;
            }
            continue;
        }
        // Copying byte by byte keeps UTF-8 intact, as the bytes of a multi-byte character never
        // equal an ASCII brace.
        if (c != '{') {
            out += c;
            ++k;
            continue;
        }
        // Has to be tested before parsing an item, so that "{{0}}" yields the literal "{0}".
        if (k + 1 < fmt.size() && fmt[k + 1] == '{') {
            out += '{';
            k += 2;
            continue;
        }
        // A format item: {index[,alignment][:spec]}
        std::size_t start = k;
        // The first '}' ends the item, even inside quotes in a custom spec, so a spec can't
        // contain one.
        std::size_t close = fmt.find('}', k + 1);
        if (close == std::string_view::npos) {
            setFault(r, start, "unterminated format item");
            out += kFaultMark;
            out.append(fmt.substr(start));
            // With no closing brace there is nowhere to resume, so the remainder is copied
            // verbatim and the loop ends.
            break;
        }
        std::string_view item = fmt.substr(start + 1, close - start - 1);
        std::string_view raw = fmt.substr(start, close - start + 1);
        // Advanced before parsing, so every `continue` after a fault resumes right behind this
        // item.
        k = close + 1;
        auto fault = [&](std::string_view what) {
            setFault(r, start, what);
            out += kFaultMark;
            out += raw;
        };
        std::size_t p = 0;
        auto skipSpaces = [&] {
            while (p < item.size() && item[p] == ' ') ++p;
        };
        int index = 0;
        std::size_t digitsStart = p;
        // Parsing stops once the limit is passed, which keeps index at 10000009 or less. Spaces
        // before the index aren't skipped, so "{ 0}" is a fault.
        while (p < item.size() && item[p] >= '0' && item[p] <= '9' && index <= kMaxIndex) {
            index = index * 10 + (item[p] - '0');
            ++p;
        }
        if (p == digitsStart || index > kMaxIndex) {
            fault("bad argument index");
            continue;
        }
        skipSpaces();
        int align = 0;
        if (p < item.size() && item[p] == ',') {
            ++p;
            skipSpaces();
            bool left = p < item.size() && item[p] == '-';
            if (left) ++p;
            std::size_t as = p;
            while (p < item.size() && item[p] >= '0' && item[p] <= '9' && align <= kMaxAlignment) {
                align = align * 10 + (item[p] - '0');
                ++p;
            }
            if (p == as || align > kMaxAlignment) {
                fault("bad alignment");
                continue;
            }
            // A negative alignment means padding on the right; 0, written as "0" or "-0", means no
            // padding.
            if (left) align = -align;
            skipSpaces();
        }
        std::string_view spec;
        if (p < item.size()) {
            if (item[p] != ':') {
                fault("unexpected character in format item");
                continue;
            }
            // Everything after the first colon belongs to the spec, including spaces and further
            // colons.
            spec = item.substr(p + 1);
        }
        // Catches a nested item such as "{0:{1}}", whose text up to the first '}' would otherwise
        // be taken as a spec.
        if (spec.find('{') != std::string_view::npos) {
            fault("'{' inside format spec");
            continue;
        }
        // Comes after the syntax checks, so a malformed item is reported as such even if its index
        // is also too large.
        if (static_cast<std::size_t>(index) >= args.size()) {
            fault("argument index out of range");
            continue;
        }
        // Start of this argument's text, needed both to measure it and to insert padding in front
        // of it.
        std::size_t at = out.size();
        if (!args[static_cast<std::size_t>(index)].appendTo(out, spec, nf)) {
            fault("format spec does not apply to the argument");
            continue;
        }
        if (align != 0) {
            // Width counts code points, so UTF-8 text pads like the platform's strings.
            std::size_t cps = 0;
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "é" is
            // two bytes but one column.
            for (std::size_t q = at; q < out.size(); ++q)
                if ((static_cast<unsigned char>(out[q]) & 0xC0) != 0x80) ++cps;
            std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
            // Width is a minimum; longer text is never cut.
            if (cps < width) {
                if (align > 0)
                    out.insert(at, width - cps, ' ');
                else
                    out.append(width - cps, ' ');
            }
        }
    }
    return r;
}

std::string formatArgs(const NumberFormat& nf, std::string_view fmt, std::span<const FormatArg> args) {
    // The error message is dropped here, but the marks stay visible in the text.
    return formatChecked(nf, fmt, args).text;
}

std::string formatValue(const FormatArg& value, std::string_view spec, const NumberFormat& nf) {
    std::string out;
    if (!value.appendTo(out, spec, nf)) {
        // Any earlier content is replaced, so a refused "Q2" gives "{?}Q2".
        out = kFaultMark;
        out += spec;
    }
    return out;
}

std::string toText(float v, const NumberFormat& nf) {
    // The float overload keeps the value a Float argument, so 0.1f prints as "0.1"; going through
    // double would print its widened digits.
    return formatValue(FormatArg(v), {}, nf);
}
std::string toText(double v, const NumberFormat& nf) {
    return formatValue(FormatArg(v), {}, nf);
}

}  // namespace engine
