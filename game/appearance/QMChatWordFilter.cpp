#include "game/appearance/QMChatWordFilter.h"

#include <algorithm>
#include <memory>

#include "engine/text/Unicode.h"

namespace game::appearance {

namespace text = engine::text;

namespace {

struct Tables {
    std::vector<std::string> banned{"palavra1", "palavra2", "xingamento", "ofensa", "racismo",
                                    "viado",    "fdp",      "corno",      "buceta", "caralho",
                                    "porra",    "otario",   "macaco",     "cu",     "cuzinho"};
    // One compiled whole-word pattern per term, rebuilt only when the set changes.
    std::vector<text::Regex> patterns;
    bool built = false;
    text::Regex link = *text::Regex::compile("https?://\\S+", {.ignoreCase = true});

    const std::vector<text::Regex>& termPatterns() {
        if (!built) {
            patterns.clear();
            patterns.reserve(banned.size());
            for (const auto& t : banned) {
                auto re = text::Regex::compile("(?<!\\p{L})" + text::escapeRegex(t) + "(?!\\p{L})",
                                               {.ignoreCase = true});
                if (re) patterns.push_back(std::move(*re));
            }
            built = true;
        }
        return patterns;
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

bool isCodePointContinuation(char32_t c) {
    const auto cat = text::category(c);
    return cat == text::Category::Mn || cat == text::Category::Mc || cat == text::Category::Me ||
           (c >= 0x1160 && c <= 0x11FF);  // Hangul vowel and trailing jamo compose with what precedes
}

std::u16string normChunk(std::u16string_view chunk) {
    bool ascii = true;
    for (char16_t u : chunk) ascii = ascii && u < 0x80;
    if (ascii) {
        std::u16string out(chunk);
        for (auto& u : out)
            if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
        return out;
    }
    const std::string stripped = text::stripMarks(text::toUtf8(text::toLower(chunk)));
    return text::normalize(text::toUtf16(stripped), text::NormalizationForm::C);
}

// The normalised text and, for each of its units, the source chunk [start, end) it came from.
// Chunks are a character with the marks that follow it, so composition never crosses one and
// every hit maps to whole source characters.
struct Normalised {
    std::u16string text;
    std::vector<std::int32_t> chunkStart, chunkEnd;  // per normalised unit
};

Normalised normalise(std::u16string_view src) {
    Normalised n;
    n.text.reserve(src.size());
    n.chunkStart.reserve(src.size());
    n.chunkEnd.reserve(src.size());
    std::size_t i = 0;
    auto nextCodePoint = [&](std::size_t at, std::size_t& len) {
        char32_t c = src[at];
        len = 1;
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < src.size() && src[at + 1] >= 0xDC00 && src[at + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (src[at + 1] - 0xDC00);
            len = 2;
        }
        return c;
    };
    while (i < src.size()) {
        std::size_t len = 0;
        nextCodePoint(i, len);
        std::size_t end = i + len;
        while (end < src.size()) {
            std::size_t l2 = 0;
            const char32_t c = nextCodePoint(end, l2);
            if (!isCodePointContinuation(c)) break;
            end += l2;
        }
        const std::u16string piece = normChunk(src.substr(i, end - i));
        for (char16_t u : piece) {
            n.text.push_back(u);
            n.chunkStart.push_back(static_cast<std::int32_t>(i));
            n.chunkEnd.push_back(static_cast<std::int32_t>(end));
        }
        i = end;
    }
    return n;
}

}  // namespace

std::string QMChatWordFilter::Norm(std::string_view s) {
    return text::toUtf8(normalise(text::toUtf16(s)).text);
}

bool QMChatWordFilter::ContainsBanned(std::string_view message, std::optional<std::string>* firstMatch) {
    if (firstMatch) firstMatch->reset();
    if (text::isWhiteSpaceOrEmpty(message)) return false;
    const std::u16string input = u" " + normalise(text::toUtf16(message)).text + u" ";
    auto& t = tables();
    const auto& patterns = t.termPatterns();
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        if (patterns[k].isMatch(input)) {
            if (firstMatch) *firstMatch = t.banned[k];
            return true;
        }
    }
    return false;
}

bool QMChatWordFilter::ContainsBanned(const std::optional<std::string>& message,
                                      std::optional<std::string>* firstMatch) {
    if (!message) {
        if (firstMatch) firstMatch->reset();
        return false;
    }
    return ContainsBanned(std::string_view(*message), firstMatch);
}

std::string QMChatWordFilter::Sanitize(std::string_view message) {
    if (message.empty()) return std::string(message);
    auto& t = tables();
    const std::u16string src = t.link.replaceAll(text::toUtf16(message), u"[link removido]");
    const Normalised n = normalise(src);

    struct Span {
        std::int32_t start, end;
    };
    std::vector<Span> hits;
    for (const auto& re : t.termPatterns()) {
        for (const auto& m : re.matches(n.text)) {
            if (m.length <= 0) continue;
            const auto a = static_cast<std::size_t>(m.index);
            const auto b = static_cast<std::size_t>(m.index + m.length - 1);
            hits.push_back({n.chunkStart[a], n.chunkEnd[b]});
        }
    }
    if (hits.empty()) return text::toUtf8(src);
    std::stable_sort(hits.begin(), hits.end(), [](const Span& x, const Span& y) { return x.start < y.start; });

    std::u16string out;
    out.reserve(src.size());
    std::int32_t last = 0;
    for (const Span& h : hits) {
        const std::int32_t s = std::max(h.start, last);  // overlapping hits merge
        if (h.end <= s) continue;
        out.append(src, static_cast<std::size_t>(last), static_cast<std::size_t>(h.start > last ? h.start - last : 0));
        out.append(static_cast<std::size_t>(h.end - s), u'*');
        last = h.end;
    }
    if (static_cast<std::size_t>(last) < src.size()) out.append(src, static_cast<std::size_t>(last));
    return text::toUtf8(out);
}

std::optional<std::string> QMChatWordFilter::Sanitize(const std::optional<std::string>& message) {
    if (!message) return std::nullopt;
    return Sanitize(std::string_view(*message));
}

void QMChatWordFilter::Add(const std::vector<std::optional<std::string>>& words) {
    auto& t = tables();
    for (const auto& w : words) {
        if (!w || text::isWhiteSpaceOrEmpty(*w)) continue;
        std::string term = Norm(*w);
        if (std::find(t.banned.begin(), t.banned.end(), term) != t.banned.end()) continue;
        t.banned.push_back(std::move(term));
        t.built = false;
    }
}

void QMChatWordFilter::Remove(const std::vector<std::optional<std::string>>& words) {
    auto& t = tables();
    for (const auto& w : words) {
        if (!w) continue;
        auto it = std::find(t.banned.begin(), t.banned.end(), Norm(*w));
        if (it == t.banned.end()) continue;
        t.banned.erase(it);
        t.built = false;
    }
}

const std::vector<std::string>& QMChatWordFilter::Terms() { return tables().banned; }

}  // namespace game::appearance
