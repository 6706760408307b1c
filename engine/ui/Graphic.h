#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class RectTransform;

// Something drawn on a canvas. raycastTarget graphics take pointer hits inside their rectangle.
class Graphic : public Component {
public:
    Color color = Color::white;
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // Colour with the alpha of the enclosing canvas groups applied.
    Color drawColor() const;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    std::string sprite;  // sprite name in content; empty draws a plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;  // 0..1, used by Filled
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float clampedFill() const;
};

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A run of text with one style, after markup.
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    std::optional<Color> color;
};

// UTF-8 text. With richText set, the tags <b>, <i>, <color=#RRGGBB[AA]>, <size=n> and their
// closing forms style the text and are not shown; without it every character shows as typed
// (use that for any text fed from players or the network). Headless metrics: each code point
// advances 0.5 em, a line is 1.2 em high plus lineSpacing/100 em.
class Text : public Graphic {
public:
    std::string text;
    std::string font;
    float fontSize = 36.0f;
    bool enableAutoSizing = false;
    float fontSizeMin = 18.0f;
    float fontSizeMax = 72.0f;
    TextAlignment alignment = TextAlignment::TopLeft;
    bool enableWordWrapping = true;
    float lineSpacing = 0.0f;       // in hundredths of an em
    float paragraphSpacing = 0.0f;  // in hundredths of an em, after each line break in the text
    glm::vec4 margin{0.0f};         // left, top, right, bottom
    bool richText = true;

    void setText(const std::string& s) { text = s; }
    // Markup-free text as shown.
    std::string displayText() const;
    std::vector<TextRun> runs() const;
    // The size used after auto-sizing inside the current rectangle.
    float fontSizeUsed() const;
    float fontSizeFor(std::string_view plain) const;  // fontSizeUsed for this display text
    // Lines after wrapping inside the current rectangle at fontSizeUsed.
    std::vector<std::string> lines() const;
    float preferredWidth() const;   // widest paragraph unwrapped, plus margins
    float preferredHeight() const;  // wrapped at the current width, plus margins
    // Recomputes the layout now (kept for callers that rebuild before reading sizes; the
    // layout is always computed on demand).
    void forceMeshUpdate() {}
};

// Layout helpers shared with the immediate-mode panel.
namespace text {
size_t codePointCount(std::string_view utf8);
// Byte length of the first n code points.
size_t prefixBytes(std::string_view utf8, size_t codePoints);
// Removes the last code point.
void popCodePoint(std::string& utf8);
std::vector<TextRun> parseMarkup(std::string_view s);
std::vector<std::string> wrap(std::string_view plain, float fontSize, float width, bool wordWrap);
// The number of wrapped lines and whether every one fits `width`, without building them.
struct WrapFit {
    size_t lines = 0;
    bool fitsWidth = true;
};
WrapFit wrapFit(std::string_view plain, float fontSize, float width, bool wordWrap);
float lineHeight(float fontSize, float lineSpacing);
float advance(float fontSize);
}  // namespace text

}  // namespace engine::ui
