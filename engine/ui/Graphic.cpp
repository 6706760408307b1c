/*
 * Measures and splits UI text, and works out the effective colour of graphics and the fill of
 * images. Text is first reduced to its displayed form by parseMarkup, then a font size is chosen,
 * then forEachLine breaks the result into lines. wrap and wrapFit both run on that one walker, so
 * the lines drawn and the lines counted for sizing cannot disagree. Nothing is cached: every Text
 * query recomputes from the current fields and rectangle.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

RectTransform* Graphic::rectTransform() const {
    return getComponent<RectTransform>();
}

// Scales only the returned copy, so the stored colour stays as set: alpha 0.5 inside groups
// totalling 0.5 gives 0.25.
Color Graphic::drawColor() const {
    Color c = color;
    c.a *= groupStateOf(gameObject()).alpha;
    return c;
}

float Image::clampedFill() const {
    // NaN would pass through std::clamp unchanged, so non-finite values are caught first. Positive
    // infinity therefore gives 0, not 1.
    return std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
}

namespace text {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once. The input is not validated.
size_t codePointCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

size_t prefixBytes(std::string_view s, size_t codePoints) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the next code point, so the prefix keeps all the bytes of
            // its last one: for "éa" and 1 this returns 2. If the text is shorter than asked, the
            // whole length is returned.
            if (seen == codePoints) return i;
            ++seen;
        }
    }
    return s.size();
}

void popCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Continuation bytes are popped until the lead byte has gone too, so no partial sequence
        // is left at the end.
        if ((c & 0xC0) != 0x80) break;
    }
}

namespace {
std::optional<Color> parseHexColor(std::string_view v) {
    if (!v.empty() && v.front() == '"') v.remove_prefix(1);
    if (!v.empty() && v.back() == '"') v.remove_suffix(1);
    // The length check also guarantees that the fixed digit positions read below are in range.
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
    // Reads two hex digits as 0..255, or -1 if either is not a hex digit; "80" gives 8 * 16 + 0 =
    // 128.
    auto hex = [&](size_t i) -> int {
        int out = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = v[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return -1;
            out = out * 16 + d;
        }
        return out;
    };
    int r = hex(1), g = hex(3), b = hex(5), a = v.size() == 9 ? hex(7) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0) return std::nullopt;
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
}  // namespace

// Scans once, gathering characters in current and closing a run at each recognised tag.
// "a<b>c</b>" gives a plain "a" and a bold "c". Empty input gives no runs.
std::vector<TextRun> parseMarkup(std::string_view s) {
    std::vector<TextRun> runs;
    // Depth counters rather than flags, so an inner closing tag does not end an outer bold or
    // italic. Unmatched closing tags stop at 0.
    int bold = 0, italic = 0;
    std::vector<Color> colors;
    std::string current;
    // Must run before a tag changes the style, because the pending text takes whatever style is in
    // force at this moment.
    auto flush = [&] {
        if (current.empty()) return;
        TextRun r{.text = std::move(current), .bold = bold > 0, .italic = italic > 0};
        if (!colors.empty()) r.color = colors.back();
        runs.push_back(std::move(r));
        current.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            size_t close = s.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag == "b") {
                    flush();
                    ++bold;
                } else if (tag == "/b") {
                    flush();
                    bold = std::max(0, bold - 1);
                } else if (tag == "i") {
                    flush();
                    ++italic;
                } else if (tag == "/i") {
                    flush();
                    italic = std::max(0, italic - 1);
                } else if (tag.rfind("color=", 0) == 0) {
                    auto c = parseHexColor(tag.substr(6));
                    if (c) {
                        flush();
                        colors.push_back(*c);
                    } else
                        known = false;
                } else if (tag == "/color") {
                    flush();
                    if (!colors.empty()) colors.pop_back();
                } else if (tag.rfind("size=", 0) == 0 || tag == "/size") {
                    // The tag is hidden and splits the run, but its value is not kept, as TextRun
                    // has no size.
                    flush();
                } else
                    known = false;
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For an unrecognised tag only the "<" is taken here, and scanning resumes right after it.
        // The tag thus shows as typed, and a valid tag starting later is still found.
        current += s[i++];
    }
    flush();
    return runs;
}

float advance(float fontSize) {
    return 0.5f * fontSize;
}
float lineHeight(float fontSize, float lineSpacing) {
    return fontSize * (1.2f + lineSpacing * 0.01f);
}

namespace {

// Walks the wrapped lines of `plain`, calling emit(line, codePoints) for each. Words split at
// single spaces; a line is the words that fit joined by their spaces, so every line is a
// substring of `plain` and nothing is copied. Counts are kept per line and per word, so each
// byte is counted once.
template <class Emit>
void forEachLine(std::string_view plain, float fontSize, float width, bool wordWrap, Emit&& emit) {
    const float adv = advance(fontSize);
    // The small addition keeps a width that is an exact multiple of the advance from rounding down
    // a character: width 100 at size 20 gives 10. A result of 0 turns wrapping off below, which
    // also ensures that the word-breaking loop always makes progress.
    const size_t maxChars = adv > 0.0f && width > 0.0f ? static_cast<size_t>(std::floor(width / adv + 1e-4f)) : 0;
    size_t start = 0;
    while (true) {
        const size_t nl = plain.find('\n', start);
        const std::string_view para =
            plain.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        const size_t paraChars = codePointCount(para);
        if (!wordWrap || maxChars == 0 || paraChars <= maxChars) {
            emit(para, paraChars);
        } else {
            size_t lineStart = 0, lineEnd = 0, lineChars = 0;  // the line is para[lineStart, lineEnd)
            size_t pos = 0;
            while (pos < para.size()) {
                const size_t sp = para.find(' ', pos);
                const size_t wordEnd = sp == std::string_view::npos ? para.size() : sp;
                const std::string_view word = para.substr(pos, wordEnd - pos);
                const size_t wordChars = codePointCount(word);
                const bool lineEmpty = lineEnd == lineStart;
                // The 1 is the space joining the word to the line. With a limit of 7, "aaa bbb cc"
                // reaches 3 + 1 + 3 = 7, then 10 fails, so "aaa bbb" is emitted and "cc" starts
                // the next line.
                const size_t candidateChars = lineEmpty ? wordChars : lineChars + 1 + wordChars;
                if (candidateChars <= maxChars) {
                    if (lineEmpty) lineStart = pos;
                    lineEnd = wordEnd;
                    lineChars = candidateChars;
                } else {
                    if (!lineEmpty) emit(para.substr(lineStart, lineEnd - lineStart), lineChars);
                    std::string_view rest = word;
                    size_t restChars = wordChars;
                    while (restChars > maxChars) {  // a word longer than a line breaks
                        const size_t cut = prefixBytes(rest, maxChars);
                        emit(rest.substr(0, cut), maxChars);
                        rest.remove_prefix(cut);
                        restChars -= maxChars;
                    }
                    // What remains of the word is its tail, so the open line starts that many
                    // bytes before the word's end. With a limit of 3, "abcdefgh" emits "abc" and
                    // "def" and leaves "gh" open for following words.
                    lineStart = wordEnd - rest.size();
                    lineEnd = wordEnd;
                    lineChars = restChars;
                }
                if (sp == std::string_view::npos) break;
                pos = sp + 1;
            }
            emit(para.substr(lineStart, lineEnd - lineStart), lineChars);
        }
        // Tested after emitting, so empty text still yields one empty line, and text ending in a
        // line break yields a final empty one.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

}  // namespace

std::vector<std::string> wrap(std::string_view plain, float fontSize, float width, bool wordWrap) {
    std::vector<std::string> lines;
    forEachLine(plain, fontSize, width, wordWrap, [&](std::string_view line, size_t) { lines.emplace_back(line); });
    return lines;
}

WrapFit wrapFit(std::string_view plain, float fontSize, float width, bool wordWrap) {
    WrapFit fit;
    const float adv = advance(fontSize);
    forEachLine(plain, fontSize, width, wordWrap, [&](std::string_view, size_t chars) {
        ++fit.lines;
        // The tolerance absorbs float rounding when a line exactly fills the width.
        if (static_cast<float>(chars) * adv > width + 1e-3f) fit.fitsWidth = false;
    });
    return fit;
}

}  // namespace text

std::vector<TextRun> Text::runs() const {
    // Without markup there is always exactly one run, even for empty text.
    if (!richText) return {TextRun{.text = text}};
    return text::parseMarkup(text);
}

std::string Text::displayText() const {
    if (!richText) return text;
    std::string out;
    for (auto& r : text::parseMarkup(text)) out += r.text;
    return out;
}

namespace {
// Paragraph spacing is added per line break in the text, not per wrapped line. Three lines with
// one break at size 20, line spacing 0 and paragraph spacing 50 give 3 * 24 + 10 = 82.
float blockHeight(size_t lines, std::string_view plain, float size, float lineSpacing, float paragraphSpacing) {
    size_t breaks = static_cast<size_t>(std::count(plain.begin(), plain.end(), '\n'));
    return static_cast<float>(lines) * text::lineHeight(size, lineSpacing) +
           static_cast<float>(breaks) * paragraphSpacing * 0.01f * size;
}
}  // namespace

float Text::fontSizeUsed() const { return fontSizeFor(displayText()); }

// Expects text already stripped of markup, which lets callers holding it avoid a second parse.
float Text::fontSizeFor(std::string_view plain) const {
    if (!enableAutoSizing) return fontSize;
    RectTransform* rt = rectTransform();
    if (!rt) return fontSizeMax;
    Rect r = rt->canvasRect();
    float w = r.width() - margin.x - margin.z, h = r.height() - margin.y - margin.w;
    float lo = std::min(fontSizeMin, fontSizeMax), hi = std::max(fontSizeMin, fontSizeMax);
    // Tries sizes from the largest down in steps of 1 and takes the first that fits. With limits
    // 18 and 20 it tests 20 and 19, then returns 18 untested, so text at the lower limit may still
    // overflow.
    for (float s = hi; s > lo; s -= 1.0f) {
        const text::WrapFit fit = text::wrapFit(plain, s, w, enableWordWrapping);
        if (fit.fitsWidth && blockHeight(fit.lines, plain, s, lineSpacing, paragraphSpacing) <= h + 1e-3f) return s;
    }
    return lo;
}

std::vector<std::string> Text::lines() const {
    RectTransform* rt = rectTransform();
    float w = rt ? rt->canvasRect().width() - margin.x - margin.z : 0.0f;
    const std::string plain = displayText();
    // Without a RectTransform there is no width to wrap to, so the text splits only at line
    // breaks.
    return text::wrap(plain, fontSizeFor(plain), w, enableWordWrapping && rt);
}

float Text::preferredWidth() const {
    size_t widest = 0;
    // With wrapping off, each line is a whole paragraph. Under auto-sizing the font size still
    // depends on the current rectangle, and so does the result.
    for (auto& l : text::wrap(displayText(), fontSizeUsed(), 0.0f, false))
        widest = std::max(widest, text::codePointCount(l));
    return static_cast<float>(widest) * text::advance(fontSizeUsed()) + margin.x + margin.z;
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    const float w = rt ? rt->canvasRect().width() - margin.x - margin.z : 0.0f;
    const std::string plain = displayText();
    const float size = fontSizeFor(plain);
    // Only the count is needed, so wrapFit is used and no line strings are built.
    const size_t lines = text::wrapFit(plain, size, w, enableWordWrapping && rt).lines;
    return blockHeight(lines, plain, size, lineSpacing, paragraphSpacing) + margin.y + margin.w;
}

}  // namespace engine::ui
