#include "platform/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 0x2)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3Fu);
        }
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        out.push_back(ok ? cp : U'\uFFFD');
        i += ok ? static_cast<size_t>(len) : 1;
    }
    return out;
}

std::string findDejaVu(bool bold) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                          "/usr/share/fonts/TTF"};
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    for (const char* d : dirs) {
        std::filesystem::path p = std::filesystem::path(d) / file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

std::unique_ptr<Font> Font::load(const FontDesc& desc, std::string& error) {
    std::ifstream in(desc.path, std::ios::binary);
    if (!in) {
        error = "cannot open font " + desc.path;
        return nullptr;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "not a TrueType font: " + desc.path;
        return nullptr;
    }
    const int n = std::clamp(desc.atlasSize, 64, 4096);
    const float px = std::clamp(desc.bakePixels, 8.0f, 128.0f);
    struct Range {
        int first, count;
    };
    // ASCII, Latin-1, Latin Extended-A, general punctuation, the euro sign, arrows, replacement.
    const Range ranges[] = {{32, 95},    {160, 96},   {256, 128}, {0x2010, 0x30},
                            {0x20AC, 1}, {0x2190, 4}, {0xFFFD, 1}};
    std::vector<unsigned char> alpha(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, alpha.data(), n, n, 0, 1, nullptr)) {
        error = "cannot pack the font atlas";
        return nullptr;
    }
    stbtt_PackSetOversampling(&pc, 2, 2);
    std::vector<std::vector<stbtt_packedchar>> packed;
    std::vector<stbtt_pack_range> pr;
    for (const Range& r : ranges) packed.emplace_back(static_cast<size_t>(r.count));
    for (size_t i = 0; i < std::size(ranges); ++i)
        pr.push_back({px, ranges[i].first, nullptr, ranges[i].count, packed[i].data(), 0, 0});
    const int packedOk = stbtt_PackFontRanges(&pc, ttf.data(), 0, pr.data(), static_cast<int>(pr.size()));
    stbtt_PackEnd(&pc);
    if (!packedOk) {
        error = "the font atlas is too small for " + desc.path;
        return nullptr;
    }

    auto font = std::unique_ptr<Font>(new Font());
    int asc = 0, desc_ = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc_, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, px);
    font->ascent_ = static_cast<float>(asc) * scale / px;
    font->descent_ = static_cast<float>(desc_) * scale / px;
    for (size_t i = 0; i < std::size(ranges); ++i) {
        for (int k = 0; k < ranges[i].count; ++k) {
            const char32_t cp = static_cast<char32_t>(ranges[i].first + k);
            const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
            if (index == 0 && cp != U' ') continue;
            float x = 0.0f, y = 0.0f;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(packed[i].data(), n, n, k, &x, &y, &q, 0);
            Glyph g;
            g.cp = cp;
            g.offMin = glm::vec2(q.x0, -q.y1) / px;  // stb's y runs down
            g.offMax = glm::vec2(q.x1, -q.y0) / px;
            g.uvMin = {q.s0, 1.0f - q.t1};  // the renderer's uv origin is the image's bottom-left
            g.uvMax = {q.s1, 1.0f - q.t0};
            g.advance = x / px;
            if (stbtt_IsGlyphEmpty(&info, index))
                g.offMin = g.offMax = glm::vec2(0.0f);  // spaces draw nothing
            font->glyphs_.push_back(g);
        }
    }
    std::sort(font->glyphs_.begin(), font->glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.cp < b.cp; });
    // White with coverage alpha; rows top to bottom like every Image.
    font->atlas_ = Image{.width = n, .height = n};
    font->atlas_.rgba.assign(alpha.size() * 4, 255);
    for (size_t i = 0; i < alpha.size(); ++i) font->atlas_.rgba[i * 4 + 3] = alpha[i];
    return font;
}

const Font::Glyph* Font::glyph(char32_t cp) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const Glyph& g, char32_t c) { return g.cp < c; });
    return it != glyphs_.end() && it->cp == cp ? &*it : nullptr;
}

bool Font::has(char32_t cp) const {
    return glyph(cp) != nullptr;
}

namespace {
// Zero-width and format characters (U+200B..U+200F, U+2060, U+FEFF) take no glyph and no space.
bool invisible(char32_t cp) { return (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF; }
}  // namespace

float Font::advance(char32_t cp, float size) const {
    if (invisible(cp)) return 0.0f;
    const Glyph* g = glyph(cp);
    if (!g) g = glyph(U'?');
    return g ? g->advance * size : 0.5f * size;
}

float Font::width(std::string_view utf8, float size) const {
    float w = 0.0f;
    for (char32_t cp : decodeUtf8(utf8)) w += advance(cp, size);
    return w;
}

float Font::layout(std::string_view utf8, glm::vec2 baseline, float size, std::vector<GlyphQuad>& out) const {
    return layout(std::u32string_view(decodeUtf8(utf8)), baseline, size, out);
}

float Font::layout(std::u32string_view text, glm::vec2 baseline, float size,
                   std::vector<GlyphQuad>& out) const {
    float x = baseline.x;
    for (char32_t cp : text) {
        if (invisible(cp)) continue;
        const Glyph* g = glyph(cp);
        if (!g) g = glyph(U'?');
        if (!g) continue;
        if (g->offMax.x > g->offMin.x && g->offMax.y > g->offMin.y)
            out.push_back({.min = glm::vec2(x, baseline.y) + g->offMin * size,
                           .max = glm::vec2(x, baseline.y) + g->offMax * size,
                           .uvMin = g->uvMin,
                           .uvMax = g->uvMax});
        x += g->advance * size;
    }
    return x;
}

}  // namespace platform
