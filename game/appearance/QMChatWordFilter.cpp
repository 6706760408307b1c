/*
 * Matches on a normalised UTF-16 copy of the text but masks the source, and Normalised keeps the
 * map between the two. The terms sit in one process-wide Tables object, whose automaton is rebuilt
 * on the next scan after Add or Remove has clear `built`. ContainsBanned and Sanitize both run
 * that scan and share its scratch vectors, so their calls must not overlap. The first needs only
 * the term index of a hit, while the second maps each hit back to source characters and covers
 * them.
 */
#include "game/appearance/QMChatWordFilter.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/text/Unicode.h"

namespace game::appearance {

namespace text = engine::text;

namespace {

// Every term at once: an Aho-Corasick automaton over the normalised UTF-16 units.
class TermMatcher {
public:
    // `term` indexes the list given to build; [start, end) counts units of the scanned text.
    struct Hit {
        std::int32_t term, start, end;
    };

    // Lays the terms out as a trie with the root at node 0, then links it. "cu" and "cuzinho"
    // share their first two nodes, and the node for "cu" carries a term although the path goes on.
    void build(const std::vector<std::string>& terms) {
        nodes_.assign(1, Node{});
        lengths_.clear();
        for (std::size_t k = 0; k < terms.size(); ++k) {
            const std::u16string t = text::toUtf16(terms[k]);
            // Pushed even for an empty term, so lengths_[k] keeps belonging to terms[k].
            lengths_.push_back(static_cast<std::int32_t>(t.size()));
            if (t.empty()) continue;
            std::int32_t at = 0;
            for (char16_t u : t) at = child(at, u, true);
            // A repeated term keeps the index of its first occurrence.
            if (nodes_[static_cast<std::size_t>(at)].term < 0) nodes_[static_cast<std::size_t>(at)].term = static_cast<std::int32_t>(k);
        }
        // Breadth first: fail links and the nearest term on each fail chain.
        std::vector<std::int32_t> queue;
        // The root's children keep fail 0, as a single unit has no shorter suffix but the empty
        // one.
        for (const auto& [u, c] : nodes_[0].next) queue.push_back(c);
        for (std::size_t qi = 0; qi < queue.size(); ++qi) {
            const std::int32_t v = queue[qi];
            for (const auto& [u, c] : std::vector(nodes_[static_cast<std::size_t>(v)].next)) {
                std::int32_t f = nodes_[static_cast<std::size_t>(v)].fail;
                std::int32_t to = -1;
                // Climbs the parent's fail chain to the first node that can also continue with u;
                // the root is the last one tried.
                while (true) {
                    to = child(f, u, false);
                    if (to >= 0 || f == 0) break;
                    f = nodes_[static_cast<std::size_t>(f)].fail;
                }
                Node& n = nodes_[static_cast<std::size_t>(c)];
                n.fail = to >= 0 && to != c ? to : 0;
                const Node& fn = nodes_[static_cast<std::size_t>(n.fail)];
                // The fail node is shallower, so breadth-first order has already settled its dict.
                // With terms "cu" and "xcuy", node "xcu" fails to "cu", which ends a term, so dict
                // points there.
                n.dict = fn.term >= 0 ? n.fail : fn.dict;
                queue.push_back(c);
            }
        }
    }

    // Whole-word hits; per term, a hit starts at or after the end of that term's previous hit.
    void scan(std::u16string_view s, std::vector<Hit>& hits, std::vector<std::int32_t>& lastEnd) const {
        // One entry per term, so hits of different terms may overlap each other while hits of the
        // same term may not.
        lastEnd.assign(lengths_.size(), 0);
        std::int32_t state = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char16_t u = s[i];
            std::int32_t to = child(state, u);
            // On a mismatch only the state falls back, to ever shorter suffixes; the text position
            // never does, which keeps the walk over the text linear.
            while (to < 0 && state != 0) {
                state = nodes_[static_cast<std::size_t>(state)].fail;
                to = child(state, u);
            }
            state = to < 0 ? 0 : to;
            const Node& n = nodes_[static_cast<std::size_t>(state)];
            // Visits the terms that end at this unit, longest first. The root ends none, so 0
            // stops the walk.
            for (std::int32_t o = n.term >= 0 ? state : n.dict; o > 0; o = nodes_[static_cast<std::size_t>(o)].dict) {
                const std::int32_t k = nodes_[static_cast<std::size_t>(o)].term;
                const auto end = static_cast<std::int32_t>(i + 1);
                const std::int32_t start = end - lengths_[static_cast<std::size_t>(k)];
                // "cu" is refused inside "cuzinho" because a letter follows, and accepted in
                // "cu.". For a term "a a", the text "a a a" gives the hit [0, 3); the one at 2
                // starts before that end and is skipped.
                if (start < lastEnd[static_cast<std::size_t>(k)] || letterBefore(s, start) || letterAt(s, end)) continue;
                lastEnd[static_cast<std::size_t>(k)] = end;
                hits.push_back({k, start, end});
            }
        }
    }

private:
    struct Node {
        std::vector<std::pair<char16_t, std::int32_t>> next;  // sorted by unit
        // Node for the longest proper suffix of this node's path that is also a path from the
        // root.
        std::int32_t fail = 0;
        std::int32_t dict = 0;  // nearest node on the fail chain that ends a term (0: none)
        // Index of the term that ends here, or -1.
        std::int32_t term = -1;
    };

    // Returns -1 when there is no such child; 0 would be the root, which is nobody's child.
    std::int32_t child(std::int32_t at, char16_t u) const {
        const auto& next = nodes_[static_cast<std::size_t>(at)].next;
        auto it = std::lower_bound(next.begin(), next.end(), u, [](const auto& p, char16_t x) { return p.first < x; });
        return it != next.end() && it->first == u ? it->second : -1;
    }
    std::int32_t child(std::int32_t at, char16_t u, bool create) {
        if (!create) return std::as_const(*this).child(at, u);
        if (std::int32_t c = std::as_const(*this).child(at, u); c >= 0) return c;
        const auto id = static_cast<std::int32_t>(nodes_.size());
        nodes_.emplace_back();
        // Taken only after emplace_back, which may move all nodes and would leave an earlier
        // reference dangling.
        auto& next = nodes_[static_cast<std::size_t>(at)].next;
        auto it = std::lower_bound(next.begin(), next.end(), u, [](const auto& p, char16_t x) { return p.first < x; });
        // Inserting at the lower bound keeps the units sorted, as the binary search in the lookup
        // requires.
        next.insert(it, {u, id});
        return id;
    }
    // Joins a surrogate pair before asking whether it is a letter, since half a pair says nothing:
    // D835 DC00 gives 0x10000 + (0x35 << 10) + 0 = 0x1D400. The start of the text counts as a word
    // boundary.
    static bool letterBefore(std::u16string_view s, std::int32_t at) {
        if (at <= 0) return false;
        char32_t c = s[static_cast<std::size_t>(at - 1)];
        if (c >= 0xDC00 && c <= 0xDFFF && at >= 2) {
            const char16_t hi = s[static_cast<std::size_t>(at - 2)];
            if (hi >= 0xD800 && hi <= 0xDBFF) c = 0x10000 + ((hi - 0xD800) << 10) + (c - 0xDC00);
        }
        return text::isLetter(c);
    }
    // Mirror of letterBefore: `at` is the first unit after the hit, and the end of the text is a
    // boundary.
    static bool letterAt(std::u16string_view s, std::int32_t at) {
        if (static_cast<std::size_t>(at) >= s.size()) return false;
        char32_t c = s[static_cast<std::size_t>(at)];
        if (c >= 0xD800 && c <= 0xDBFF && static_cast<std::size_t>(at) + 1 < s.size()) {
            const char16_t lo = s[static_cast<std::size_t>(at) + 1];
            if (lo >= 0xDC00 && lo <= 0xDFFF) c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        }
        return text::isLetter(c);
    }

    std::vector<Node> nodes_;
    std::vector<std::int32_t> lengths_;
};

struct Tables {
    std::vector<std::string> banned{"palavra1", "palavra2", "xingamento", "ofensa", "racismo",
                                    "viado",    "fdp",      "corno",      "buceta", "caralho",
                                    "porra",    "otario",   "macaco",     "cu",     "cuzinho"};
    TermMatcher matcher;  // rebuilt only when the set changes
    bool built = false;
    text::Regex link = *text::Regex::compile("https?://\\S+", {.ignoreCase = true});
    // Scratch, reused between calls.
    std::vector<TermMatcher::Hit> hits;
    std::vector<std::int32_t> lastEnd;

    // Reach the matcher through this call, not through the member, or a changed term set would go
    // unnoticed.
    const TermMatcher& terms() {
        if (!built) {
            matcher.build(banned);
            built = true;
        }
        return matcher;
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

// True for characters that must stay in one chunk with the character before them.
bool isCodePointContinuation(char32_t c) {
    const auto cat = text::category(c);
    return cat == text::Category::Mn || cat == text::Category::Mc || cat == text::Category::Me ||
           (c >= 0x1160 && c <= 0x11FF);  // Hangul vowel and trailing jamo compose with what precedes
}

// Plain ASCII needs only the case change; the rest is lowered, stripped of marks and recomposed,
// so "Á" gives "a".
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

// Characters repeat a lot in chat; each distinct chunk is normalised once.
const std::u16string& cachedNorm(std::u16string_view chunk) {
    static std::unordered_map<std::u16string, std::u16string> cache;
    auto it = cache.find(std::u16string(chunk));
    if (it != cache.end()) return it->second;
    // Bounds the memory by dropping everything once there are more than 4096 entries. A returned
    // reference is therefore good only until the next call.
    if (cache.size() > 4096) cache.clear();
    return cache.emplace(std::u16string(chunk), normChunk(chunk)).first->second;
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
    // Yields the code point at `at` and its length in units; a lone surrogate comes back as itself
    // with length 1.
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
        // Extends the chunk over the marks that follow. "C" plus a combining cedilla is one chunk
        // [0, 2), so its single normalised "c" maps back to both source units.
        while (end < src.size()) {
            std::size_t l2 = 0;
            const char32_t c = nextCodePoint(end, l2);
            if (!isCodePointContinuation(c)) break;
            end += l2;
        }
        const auto start32 = static_cast<std::int32_t>(i), end32 = static_cast<std::int32_t>(end);
        // A lone ASCII character skips the cache lookup; the same letter with a mark behind it has
        // a longer chunk and goes the other way.
        if (end == i + 1 && src[i] < 0x80) {
            const char16_t u = src[i];
            n.text.push_back(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u);
            n.chunkStart.push_back(start32);
            n.chunkEnd.push_back(end32);
        } else {
            const std::u16string& piece = cachedNorm(src.substr(i, end - i));
            // The piece may hold no unit, one or several; each one points at the whole chunk,
            // which keeps the three arrays equally long.
            for (char16_t u : piece) {
                n.text.push_back(u);
                n.chunkStart.push_back(start32);
                n.chunkEnd.push_back(end32);
            }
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
    // Offsets are not needed here, so only the normalised text is kept.
    const std::u16string input = normalise(text::toUtf16(message)).text;
    auto& t = tables();
    t.hits.clear();
    t.terms().scan(input, t.hits, t.lastEnd);
    if (t.hits.empty()) return false;
    std::int32_t first = t.hits.front().term;
    // Hits come in text order, not set order. With the starting terms, "ofensa xingamento" hits
    // indexes 3 and 2, and the answer is index 2, "xingamento".
    for (const auto& h : t.hits) first = std::min(first, h.term);
    if (firstMatch) *firstMatch = t.banned[static_cast<std::size_t>(first)];
    return true;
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
    std::u16string src = text::toUtf16(message);
    // The cheap search for "://" spares most texts the regex, which cannot match without it. Links
    // go first, so that the offsets below refer to the text after replacement.
    if (message.find("://") != std::string_view::npos) src = t.link.replaceAll(src, u"[link removido]");
    const Normalised n = normalise(src);

    struct Span {
        std::int32_t start, end;
    };
    std::vector<Span> hits;
    t.hits.clear();
    t.terms().scan(n.text, t.hits, t.lastEnd);
    // The first and last units of a hit give the source range, so a masked character is covered
    // together with its marks.
    for (const auto& h : t.hits)
        hits.push_back({n.chunkStart[static_cast<std::size_t>(h.start)], n.chunkEnd[static_cast<std::size_t>(h.end - 1)]});
    if (hits.empty()) return text::toUtf8(src);
    // The scan reports hits by where they end, while the merge below needs them by start: a long
    // term may end after a shorter one that lies inside it.
    std::stable_sort(hits.begin(), hits.end(), [](const Span& x, const Span& y) { return x.start < y.start; });

    std::u16string out;
    out.reserve(src.size());
    std::int32_t last = 0;
    for (const Span& h : hits) {
        // For spans [0, 5) and [3, 8) the first writes 5 asterisks and sets last to 5; the second
        // copies nothing, writes 8 - 5 = 3 more and sets last to 8.
        const std::int32_t s = std::max(h.start, last);  // overlapping hits merge
        // A span that lies wholly inside what is already covered adds nothing.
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

// Terms are stored in Norm form because the scanned text is normalised too; "Ofensa" would never
// match as written. New terms go to the end, which also makes them last in the choice of
// firstMatch.
void QMChatWordFilter::Add(const std::vector<std::optional<std::string>>& words) {
    auto& t = tables();
    for (const auto& w : words) {
        if (!w || text::isWhiteSpaceOrEmpty(*w)) continue;
        std::string term = Norm(*w);
        if (term.empty()) continue;  // only marks
        if (std::find(t.banned.begin(), t.banned.end(), term) != t.banned.end()) continue;
        t.banned.push_back(std::move(term));
        t.built = false;
    }
}

// The word is normalised first, so any spelling that Add would treat as equal removes the term.
// Words not in the set are ignored.
void QMChatWordFilter::Remove(const std::vector<std::optional<std::string>>& words) {
    auto& t = tables();
    for (const auto& w : words) {
        if (!w) continue;
        auto it = std::find(t.banned.begin(), t.banned.end(), Norm(*w));
        if (it == t.banned.end()) continue;
        t.banned.erase(it);
        // Erasing shifts the later indexes, so the old automaton would report wrong terms until it
        // is rebuilt.
        t.built = false;
    }
}

// Returns the live list, not a copy: Add and Remove change what the caller sees.
const std::vector<std::string>& QMChatWordFilter::Terms() { return tables().banned; }

}  // namespace game::appearance
