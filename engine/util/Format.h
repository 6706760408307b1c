#pragma once
// Composite formatting with numbered placeholders: "{index[,alignment][:spec]}".
//
//   format("Speed {0:F1} km/h, {1} left", 12.345, 3)  -> "Speed 12.3 km/h, 3 left"
//   format("{0,5}|{0,-5}|", 42)                        -> "   42|42   |"
//   format("{{literal}} {0:0.00}", 2.5)                -> "{literal} 2.50"
//   format(NumberFormat::forLocale("pt-BR"), "{0:N2}", 1234.5) -> "1.234,50"
//
// Specs for numbers:
//   standard  F/f[n] fixed (n = 2), N/n[n] grouped fixed (n = 2), P/p[n] percent (n = 2),
//             D/d[n] integer with at least n digits, X/x[n] hex (two's complement at the
//             argument's width), E/e[n] scientific (n = 6), G/g[n] general, R/r round trip;
//   custom    '0' digit or zero, '#' digit if significant, '.' decimal point, ',' grouping
//             (between digit placeholders) or divide by 1000 (right before the point / end),
//             '%' percent, ';' sections (positive;negative;zero), '\x' and "..."/'...' literals.
// Strings, bools ("True"/"False") and chars ignore the format specifier.
//
// Rounding: fixed-point output is rounded to nearest from the exact binary value, ties to
// even (std::to_chars), so 0.125 -> "0.12" and 2.5 -> "2" with F0. The sign is printed only
// when some printed digit is non-zero (-0.001 with F2 -> "0.00", -0.0 -> "0").
// Default text of a float or double ("{0}") is the shortest text that reads back to the same
// value ("0.1", "1.5", "3"), switching to exponent form ("1E+08", "1E-05") past 7 (float) or
// 15 (double) integer digits or below 1e-4.
//
// Faults never throw: a malformed item (unknown spec, index without an argument, missing
// brace, lone '}') is copied as it stands, preceded by the mark "{?}", and the rest is
// rendered. formatChecked() reports the first fault.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Separators and symbols of one locale. Members view string literals (or other storage
// that outlives the value); the presets below only use literals.
struct NumberFormat {
    std::string_view decimalSeparator = ".";
    std::string_view groupSeparator = ",";
    std::string_view negativeSign = "-";
    std::string_view percentSymbol = "%";
    bool percentSpaced = true;  // "50 %" (invariant) or "50%"
    std::string_view nanSymbol = "NaN";
    std::string_view positiveInfinity = "Infinity";
    std::string_view negativeInfinity = "-Infinity";

    static constexpr NumberFormat invariant() { return {}; }
    // Locale names as in the environment or as tags: "pt_BR.UTF-8", "pt-BR", "de", "C".
    // Unknown languages get invariant separators.
    static NumberFormat forLocale(std::string_view locale);
};

// Opt-in formatting for a type that has no toString(): specialise with
//   static void append(std::string& out, const T& v, std::string_view spec, const NumberFormat& nf);
template <class T>
struct FormatTraits;

namespace detail {
template <class T>
concept HasFormatTraits = requires(std::string& out, const T& v, std::string_view s, const NumberFormat& nf) {
    FormatTraits<T>::append(out, v, s, nf);
};
template <class T>
concept HasToString = requires(const T& v) {
    { v.toString() } -> std::convertible_to<std::string_view>;
};
template <class T>
concept CharType = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t>;
template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !CharType<T>;
}  // namespace detail

// One argument of a format call. It borrows strings and objects: keep the values alive
// while the FormatArg is used (format() does this for you).
class FormatArg {
public:
    enum class Kind : std::uint8_t { Signed, Unsigned, Float, Double, Bool, Char, Text, Custom };
    using AppendFn = void (*)(std::string& out, const void* obj, std::string_view spec,
                              const NumberFormat& nf);

    FormatArg(bool v) : kind_(Kind::Bool) { b_ = v; }
    FormatArg(char v) : kind_(Kind::Char) { c_ = v; }
    template <detail::Integer T>
    FormatArg(T v) : bits_(static_cast<std::uint8_t>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            i_ = v;
        } else {
            kind_ = Kind::Unsigned;
            u_ = v;
        }
    }
    FormatArg(float v) : kind_(Kind::Float) { f_ = v; }
    FormatArg(double v) : kind_(Kind::Double) { d_ = v; }
    FormatArg(long double v) : kind_(Kind::Double) { d_ = static_cast<double>(v); }
    FormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    template <class T>
    requires(!std::is_arithmetic_v<T> && (detail::HasFormatTraits<T> || detail::HasToString<T>))
        FormatArg(const T& v)
        : kind_(Kind::Custom), obj_(&v) {
        if constexpr (detail::HasFormatTraits<T>) {
            fn_ = [](std::string& out, const void* p, std::string_view spec, const NumberFormat& nf) {
                FormatTraits<T>::append(out, *static_cast<const T*>(p), spec, nf);
            };
        } else {
            fn_ = [](std::string& out, const void* p, std::string_view, const NumberFormat&) {
                out += std::string_view(static_cast<const T*>(p)->toString());
            };
        }
    }

    Kind kind() const { return kind_; }

    // Appends the value formatted with spec ("" = default). False when the format specifier does not
    // apply to the value (the output then holds nothing for it).
    bool appendTo(std::string& out, std::string_view spec, const NumberFormat& nf) const;

private:
    Kind kind_ = Kind::Text;
    std::uint8_t bits_ = 64;
    union {
        std::int64_t i_;
        std::uint64_t u_;
        float f_;
        double d_;
        bool b_;
        char c_;
    };
    std::string_view text_;
    const void* obj_ = nullptr;
    AppendFn fn_ = nullptr;
};

struct FormatResult {
    std::string text;
    bool ok = true;
    std::string error;  // first fault, with its byte offset in the format string
};

FormatResult formatChecked(const NumberFormat& nf, std::string_view fmt, std::span<const FormatArg> args);
std::string formatArgs(const NumberFormat& nf, std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string format(const NumberFormat& nf, std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return formatArgs(nf, fmt, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return formatArgs(nf, fmt, list);
    }
}

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return format(NumberFormat::invariant(), fmt, args...);
}

// One value with a spec, as value.ToString(spec) would give: formatValue(150, "0.00") -> "150.00".
// A spec that does not apply renders as "{?}" followed by the format specifier.
std::string formatValue(const FormatArg& value, std::string_view spec = {},
                        const NumberFormat& nf = NumberFormat::invariant());

// Default text of a float or double (shortest round trip, see above).
std::string toText(float v, const NumberFormat& nf = NumberFormat::invariant());
std::string toText(double v, const NumberFormat& nf = NumberFormat::invariant());

}  // namespace engine
