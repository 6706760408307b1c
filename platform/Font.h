#pragma once

// A TrueType font baked into one atlas with stb_truetype: Latin and Latin-1 (Portuguese
// accents), general punctuation and a few symbols. CPU only; the UI drawer uploads atlas().
// Code points missing from the atlas draw as '?'.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Renderer.h"

namespace platform {

struct FontDesc {
    std::string path;          // a .ttf file
    float bakePixels = 48.0f;  // glyph height in the atlas; other sizes scale from it
    int atlasSize = 2048;      // square atlas
};

struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};  // pixels, y up
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

// The DejaVu font files of the system (fonts-dejavu-core), bold or regular; empty when absent.
std::string findDejaVu(bool bold);

class Font {
public:
    static std::unique_ptr<Font> load(const FontDesc& desc, std::string& error);

    const Image& atlas() const { return atlas_; }
    float ascent(float size) const { return ascent_ * size; }
    float descent(float size) const { return descent_ * size; }  // negative, below the baseline
    float advance(char32_t cp, float size) const;
    float width(std::string_view utf8, float size) const;
    // Quads of a line starting at `baseline` (pixels, y up); returns the pen's end x.
    float layout(std::string_view utf8, glm::vec2 baseline, float size, std::vector<GlyphQuad>& out) const;
    float layout(std::u32string_view text, glm::vec2 baseline, float size, std::vector<GlyphQuad>& out) const;
    bool has(char32_t cp) const;

private:
    struct Glyph {
        char32_t cp = 0;
        glm::vec2 offMin{0.0f}, offMax{0.0f};  // em units, y up, from the pen
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
        float advance = 0.0f;  // em
    };
    const Glyph* glyph(char32_t cp) const;
    std::vector<Glyph> glyphs_;  // sorted by code point
    Image atlas_;
    float ascent_ = 0.8f, descent_ = -0.2f;
};

}  // namespace platform
