/*
 * Flattens the UI canvases and the immediate-mode controls of a world into a list of window quads,
 * ordered back to front. build() sorts the root canvases, sets up a Mapping for each and walks its
 * object tree; images and text then pass through Mapping::emit(), which applies masks, trims uv
 * and converts to pixels. Immediate-mode controls are added last, directly in window coordinates.
 * World-space canvases need the main camera's view, so the scene has to be gathered before build()
 * is called.
 */
#include "platform/UiDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RectTransform.h"
#include "platform/RenderMath.h"

namespace platform {

namespace ui = engine::ui;

namespace {
constexpr float kPi = 3.14159265358979f;

// The search is for substrings and only the text is lowered, so the words themselves must be given
// in lower case.
bool containsAny(const std::string& s, std::initializer_list<const char*> words) {
    std::string lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* w : words)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}
}  // namespace

// Canvas units to window pixels, and the masks in force.
struct UiRenderer::Mapping {
    bool worldSpace = false;
    float scale = 1.0f;
    const ui::RectTransform* root = nullptr;
    glm::mat4 viewProj{1.0f};
    PixelRect viewport;
    std::vector<ui::Rect> masks;

    // Overlay canvases just scale. World-space ones go from canvas to world to clip space, and
    // points at or behind the camera give no result, since dividing by such a w would mirror them.
    std::optional<glm::vec2> toScreen(glm::vec2 p) const {
        if (!worldSpace) return p * scale;
        glm::vec4 clip = viewProj * glm::vec4(root->canvasToWorld(p), 1.0f);
        if (clip.w <= 1e-4f) return std::nullopt;
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Moves the -1 to 1 range into the viewport: ndc 0 in a viewport at x 100 and 800 wide
        // lands on pixel 500.
        return glm::vec2(viewport.x, viewport.y) +
               (ndc * 0.5f + 0.5f) * glm::vec2(viewport.width, viewport.height);
    }

    // A rectangle in canvas units, clipped by the masks, as a window quad.
    void emit(ui::Rect r, glm::vec2 uvMin, glm::vec2 uvMax, engine::Color color, TextureHandle texture,
              std::vector<ScreenQuad>& out) const {
        // Besides skipping invisible work, this guarantees a positive size for the uv division
        // below.
        if (color.a <= 0.001f || r.width() <= 0.0f || r.height() <= 0.0f) return;
        ui::Rect c = r;
        // Nested masks combine by intersection, all in the same canvas units as the rectangle.
        for (const ui::Rect& m : masks) {
            c.min = glm::max(c.min, m.min);
            c.max = glm::min(c.max, m.max);
        }
        if (c.width() <= 0.0f || c.height() <= 0.0f) return;
        glm::vec2 span = uvMax - uvMin;
        // The texture is cut along with the rectangle instead of being squeezed. For a width of
        // 100 with 25 clipped from the left, uv starts at 0.25.
        glm::vec2 uv0 = uvMin + (c.min - r.min) / r.size() * span;
        glm::vec2 uv1 = uvMin + (c.max - r.min) / r.size() * span;
        auto a = toScreen(c.min), b = toScreen(c.max);
        // One corner without a screen position drops the whole quad.
        if (!a || !b) return;
        out.push_back({.min = glm::min(*a, *b),
                       .max = glm::max(*a, *b),
                       .color = color,
                       .texture = texture,
                       .uvMin = uv0,
                       .uvMax = uv1});
    }
};

// Loads the regular face, then the bold one. A problem with the regular face is reported through
// error, while a missing bold face is silent because regular text can replace it.
UiRenderer::UiRenderer(Renderer& renderer, TextureLibrary& textures, std::string& error)
    : renderer_(renderer), textures_(textures) {
    for (bool bold : {false, true}) {
        std::string path = findDejaVu(bold);
        if (path.empty()) {
            if (!bold) error = "no DejaVu font found (install fonts-dejavu-core)";
            continue;
        }
        std::string err;
        auto font = Font::load({.path = path}, err);
        if (!font) {
            if (!bold) error = err;
            continue;
        }
        TextureHandle tex = renderer_.createTexture(font->atlas(), false, true);
        (bold ? bold_ : regular_) = std::move(font);
        (bold ? boldTex_ : regularTex_) = tex;
    }
    // The move leaves bold_ null, so both styles resolve to regular_. Clearing boldTex_ matters
    // too, as the destructor would otherwise destroy the same texture twice.
    if (!regular_ && bold_) {  // one face serves both
        regular_ = std::move(bold_);
        regularTex_ = boldTex_;
        boldTex_ = {};
    }
}

UiRenderer::~UiRenderer() {
    renderer_.destroyTexture(regularTex_);
    renderer_.destroyTexture(boldTex_);
}

TextureHandle UiRenderer::spriteTexture(const std::string& sprite) {
    if (sprite.empty()) return {};
    // A generated texture of that exact name comes first, so a sprite called "grass" shows the
    // grass surface. Otherwise "PlayButton" matches "button" and becomes a disc, while "Panel"
    // gets the rounded box.
    if (TextureHandle t = textures_.get(sprite); t.valid()) return t;
    // Placeholder icons until there is art: round things are discs, the rest rounded boxes.
    if (containsAny(sprite, {"circle", "round", "knob", "joystick", "dot", "ring", "handle", "button"}))
        return textures_.get("disc");
    return textures_.get("rounded");
}

// Appends one quad per laid-out glyph, in window pixels and without masks. Returns the pen
// position after the last glyph, or the starting x when no font is loaded.
float UiRenderer::drawString(std::string_view utf8, glm::vec2 baseline, float size, engine::Color color,
                             bool bold, std::vector<ScreenQuad>& out) const {
    const Font* font = bold && bold_ ? bold_.get() : regular_.get();
    if (!font) return baseline.x;
    // Each face has its own atlas, so the texture must follow the face actually chosen, not the
    // bold flag.
    TextureHandle tex = font == bold_.get() ? boldTex_ : regularTex_;
    std::vector<GlyphQuad> glyphs;
    float end = font->layout(utf8, baseline, size, glyphs);
    for (const GlyphQuad& g : glyphs)
        out.push_back(
            {.min = g.min, .max = g.max, .color = color, .texture = tex, .uvMin = g.uvMin, .uvMax = g.uvMax});
    return end;
}

std::vector<ScreenQuad> UiRenderer::build(engine::World& world, glm::ivec2 drawable,
                                          const std::optional<CameraView>& mainView) {
    std::vector<ScreenQuad> out;
    std::vector<ui::Canvas*> roots;
    for (ui::Canvas* c : ui::canvasesOf(world))
        if (c->enabled() && c->isRootCanvas()) roots.push_back(c);
    auto key = [](const ui::Canvas* c) {
        // Pairs compare by their first member, so world-space canvases come before overlays
        // whatever their sorting order: (0, 50) precedes (1, -5).
        return std::pair(c->renderMode == ui::RenderMode::WorldSpace ? 0 : 1, c->sortingOrder);
    };
    std::stable_sort(roots.begin(), roots.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
    for (ui::Canvas* c : roots) {
        Mapping map;
        map.root = c->getComponent<ui::RectTransform>();
        // Without a RectTransform there is no coordinate system to map from, so the canvas is
        // skipped.
        if (!map.root) continue;
        if (c->renderMode == ui::RenderMode::WorldSpace) {
            if (!mainView) continue;
            map.worldSpace = true;
            map.viewProj = mainView->projection * mainView->view;
            map.viewport = pixelViewport(mainView->viewport, drawable.x, drawable.y);
        } else {
            map.scale = c->scaleFactor();
        }
        drawTree(c->gameObject(), map, out);
    }
    // Comes after the canvases so that these controls lie on top of them.
    drawGui(world, drawable, out);
    return out;
}

// Draws an object's own graphics before its children, so children appear above their parent and
// later siblings above earlier ones. Each early return hides the whole subtree, not just this
// object.
void UiRenderer::drawTree(engine::GameObject& object, Mapping& map, std::vector<ScreenQuad>& out) {
    if (!object.activeInHierarchy()) return;
    if (auto* nested = object.getComponent<ui::Canvas>(); nested && !nested->enabled()) return;
    if (ui::groupStateOf(object).alpha <= 0.001f) return;
    for (ui::Graphic* g : object.getComponents<ui::Graphic>()) {
        if (!g->enabled()) continue;
        // Graphics that are neither image nor text become plain rectangles in their draw colour,
        // without a texture.
        if (auto* img = dynamic_cast<ui::Image*>(g))
            drawImage(*img, map, out);
        else if (auto* txt = dynamic_cast<ui::Text*>(g))
            drawText(*txt, map, out);
        else if (auto* rt = g->rectTransform())
            map.emit(rt->canvasRect(), {0, 0}, {1, 1}, g->drawColor(), {}, out);
    }
    // The mask is pushed after the object's own graphics, so it clips the children and not the
    // object itself. The Mapping is shared by the whole canvas, so each push needs its pop or the
    // mask would leak onto siblings.
    bool masked = false;
    if (auto* mask = object.getComponent<ui::RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = object.getComponent<ui::RectTransform>()) {
            map.masks.push_back(rt->canvasRect());
            masked = true;
        }
    }
    for (engine::Transform* child : object.transform().children()) drawTree(child->gameObject(), map, out);
    if (masked) map.masks.pop_back();
}

void UiRenderer::drawImage(const ui::Image& image, const Mapping& map, std::vector<ScreenQuad>& out) {
    ui::RectTransform* rt = image.rectTransform();
    if (!rt) return;
    ui::Rect r = rt->canvasRect();
    TextureHandle tex = spriteTexture(image.sprite);
    engine::Color color = image.drawColor();
    // Uses the largest centred square: a 200 by 100 rectangle becomes 100 by 100 with 50 free on
    // either side.
    if (image.preserveAspect && !image.sprite.empty()) {  // generated sprites are square
        float side = std::min(r.width(), r.height());
        glm::vec2 c = r.center();
        r = {c - side * 0.5f, c + side * 0.5f};
    }
    // A full or non-filled image needs a single quad, which also spares nearly full radial images
    // the grid below.
    if (image.type != ui::ImageType::Filled || image.clampedFill() >= 0.9999f) {
        map.emit(r, {0, 0}, {1, 1}, color, tex, out);
        return;
    }
    const float fill = image.clampedFill();
    if (fill <= 0.0f) return;
    if (image.fillMethod == ui::FillMethod::Horizontal || image.fillMethod == ui::FillMethod::Vertical) {
        const int axis = image.fillMethod == ui::FillMethod::Horizontal ? 0 : 1;
        ui::Rect part = r;
        glm::vec2 uv0{0, 0}, uv1{1, 1};
        // Rectangle and uv shrink together, so the image is uncovered instead of squashed. A
        // horizontal fill of 0.25 from origin 0 shows the left quarter with uv 0 to 0.25; another
        // origin shows the right quarter with uv 0.75 to 1.
        if (image.fillOrigin == 0) {
            part.max[axis] = r.min[axis] + r.size()[axis] * fill;
            uv1[axis] = fill;
        } else {
            part.min[axis] = r.max[axis] - r.size()[axis] * fill;
            uv0[axis] = 1.0f - fill;
        }
        map.emit(part, uv0, uv1, color, tex, out);
        return;
    }
    // Radial fills: cells of a grid whose centres fall inside the swept angle.
    glm::vec2 centre, start;  // normalised centre in the rect and the sweep's start direction
    float span = 2.0f * kPi;
    // Masking with 3 keeps the index inside the four-entry tables below, so an origin of 5 acts as
    // 1.
    const int o = image.fillOrigin & 3;
    if (image.fillMethod == ui::FillMethod::Radial360) {
        centre = {0.5f, 0.5f};
        const glm::vec2 dirs[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // bottom, right, top, left
        start = dirs[o];
    } else if (image.fillMethod == ui::FillMethod::Radial180) {
        // The pivot is the middle of an edge and the start direction runs along that edge. From
        // the bottom, a clockwise half turn goes left, up, right and so crosses the whole
        // rectangle (y points up).
        span = kPi;
        const glm::vec2 centres[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        const glm::vec2 starts[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        centre = centres[o];
        start = starts[o];
    } else {
        // The pivot is a corner and the start direction follows one of its edges. From the
        // bottom-left corner, the clockwise quarter turn goes from up to right.
        span = 0.5f * kPi;
        const glm::vec2 corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bottom-left, top-left, ...
        const glm::vec2 starts[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        centre = corners[o];
        start = starts[o];
    }
    if (!image.fillClockwise) start = -start;  // the mirrored sweep starts on the other side
    // At most 24 by 24 cells, or 576 quads per image. A higher number smooths the stepped edge of
    // the sweep but raises the quad count with its square.
    const int n = 24;
    const float limit = span * fill;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            glm::vec2 uv0{static_cast<float>(x) / n, static_cast<float>(y) / n};
            glm::vec2 uv1 = uv0 + glm::vec2(1.0f / n);
            glm::vec2 d = (uv0 + uv1) * 0.5f - centre;
            float cross = start.x * d.y - start.y * d.x, dot = glm::dot(start, d);
            // The angle from the start direction, positive along the sweep. Clockwise with start
            // (0, 1), a cell to the right (1, 0) has cross -1 and dot 0, which gives a quarter
            // turn.
            float a = std::atan2(image.fillClockwise ? -cross : cross, dot);
            // atan2 ends at half a turn and continues with negative values, so a full circle needs
            // them wrapped: -90 degrees becomes 270. The half and quarter sweeps leave them
            // negative, and the next line rejects those cells.
            if (image.fillMethod == ui::FillMethod::Radial360 && a < 0.0f) a += 2.0f * kPi;
            if (a < 0.0f || a > limit) continue;
            // Each cell carries its own part of the uv range, so the visible cells together show
            // an undistorted piece of the sprite.
            map.emit({r.min + uv0 * r.size(), r.min + uv1 * r.size()}, uv0, uv1, color, tex, out);
        }
}

// Places the wrapped lines inside the margins and draws them one code point at a time, because
// colour and face can change at each one. Positions are in canvas units until emit() converts
// them.
void UiRenderer::drawText(const ui::Text& text, const Mapping& map, std::vector<ScreenQuad>& out) {
    ui::RectTransform* rt = text.rectTransform();
    if (!rt || !regular_) return;
    const ui::Rect r = rt->canvasRect();
    const float size = text.fontSizeUsed();
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(size > 0.0f)) return;
    // Run colours are used directly instead of through drawColor(), so the group's alpha is
    // multiplied in by hand below.
    const float alpha = ui::groupStateOf(text.gameObject()).alpha;
    // Per code point style from the runs, matched against the wrapped lines in order.
    struct Styled {
        char32_t cp;
        engine::Color color;
        bool bold;
    };
    // Flattens the runs into one entry per code point. A run without a colour of its own takes the
    // text's.
    std::vector<Styled> styled;
    for (const ui::TextRun& run : text.runs())
        for (char32_t cp : decodeUtf8(run.text))
            styled.push_back({cp, run.color.value_or(text.color), run.bold});
    const std::vector<std::string> lines = text.lines();
    const float lineH = ui::text::lineHeight(size, text.lineSpacing);
    const glm::vec4 m = text.margin;  // left, top, right, bottom
    // Reads the alignment as a 3 by 3 grid counted row by row from the top left: value 5 gives
    // column 2 and row 1, which is right and middle. The enumerators must keep that order.
    const int a = static_cast<int>(text.alignment);
    const int col = a % 3, row = a / 3;
    const float total = lineH * static_cast<float>(lines.size());
    // The upper edge of the first line, with y pointing up. Middle row example: a box from 0 to
    // 100 without margins and 40 of text gives 70, so the lines fill 70 down to 30.
    float top = row == 0   ? r.max.y - m.y
                : row == 1 ? (r.min.y + m.w + r.max.y - m.y + total) * 0.5f
                           : r.min.y + m.w + total;
    // The next unused style entry. It carries over from line to line, so it must not be reset
    // inside the loop.
    size_t k = 0;
    const float boxH = (regular_->ascent(size) - regular_->descent(size));
    for (size_t i = 0; i < lines.size(); ++i) {
        const float lineTop = top - lineH * static_cast<float>(i);
        // Centres the glyph box in the line, then goes down by the ascent. With line top 100, line
        // height 20, ascent 12 and descent -4, the box is 16 high and the baseline lies at 86.
        const float baseline = lineTop - (lineH - boxH) * 0.5f - regular_->ascent(size);
        std::u32string cps = decodeUtf8(lines[i]);
        struct Piece {
            char32_t cp;
            engine::Color color;
            bool bold;
        };
        std::vector<Piece> pieces;
        float width = 0.0f;
        for (char32_t cp : cps) {
            // Characters that wrapping removed are skipped by searching forward from k. A code
            // point that is not found keeps the default style and leaves k alone, so one inserted
            // character does not use up the styles of those after it.
            size_t j = k;
            while (j < styled.size() && styled[j].cp != cp) ++j;
            Piece p{cp, text.color, false};
            if (j < styled.size()) {
                p.color = styled[j].color;
                p.bold = styled[j].bold;
                k = j + 1;
            }
            // Measures with the same face that draws the piece below; otherwise centred and
            // right-aligned lines would be off.
            const Font& f = p.bold && bold_ ? *bold_ : *regular_;
            width += f.advance(cp, size);
            pieces.push_back(p);
        }
        float x = col == 0   ? r.min.x + m.x
                  : col == 1 ? (r.min.x + m.x + r.max.x - m.z - width) * 0.5f
                             : r.max.x - m.z - width;
        for (const Piece& p : pieces) {
            const Font& f = p.bold && bold_ ? *bold_ : *regular_;
            TextureHandle tex = &f == bold_.get() ? boldTex_ : regularTex_;
            std::vector<GlyphQuad> glyphs;
            // Lays out a single code point and takes the returned pen position as the start of the
            // next one.
            float next = f.layout(std::u32string_view(&p.cp, 1), {x, baseline}, size, glyphs);
            engine::Color color = p.color;
            color.a *= alpha;
            for (const GlyphQuad& g : glyphs) map.emit({g.min, g.max}, g.uvMin, g.uvMax, color, tex, out);
            x = next;
        }
    }
}

// Draws the controls recorded in the last immediate-mode pass, in their recorded order. A world
// without a UiSystem adds nothing.
void UiRenderer::drawGui(engine::World& world, glm::ivec2 drawable, std::vector<ScreenQuad>& out) {
    auto* system = world.system<ui::UiSystem>();
    if (!system) return;
    const float h = static_cast<float>(drawable.y);
    auto box = [&](const ui::Rect& r, engine::Color c) {  // r: top-left origin, y down
        // Flips y, since the controls count down from the top while quads count up from the
        // bottom. In a window 600 high, a control from 10 to 30 covers 570 to 590.
        out.push_back({.min = {r.min.x, h - r.max.y}, .max = {r.max.x, h - r.min.y}, .color = c});
    };
    const float size = 14.0f;
    auto label = [&](const ui::Gui::Control& c, bool centred, engine::Color color) {
        const Font* f = regular_.get();
        if (!f) return;
        float w = f->width(c.text, size);
        float x = centred ? (c.rect.min.x + c.rect.max.x - w) * 0.5f : c.rect.min.x + 4.0f;
        float midY = h - (c.rect.min.y + c.rect.max.y) * 0.5f;
        // Puts the middle of the glyph box at the control's middle. With ascent 11 and descent -3,
        // the baseline lies 4 below it.
        drawString(c.text, {x, midY - (f->ascent(size) + f->descent(size)) * 0.5f}, size, color, false, out);
    };
    for (const ui::Gui::Control& c : system->gui().lastPass()) {
        // Disabled controls are drawn at half alpha.
        const float dim = c.enabled ? 1.0f : 0.5f;
        switch (c.kind) {
            case ui::Gui::Control::Area:
                break;
            case ui::Gui::Control::Box:
                box(c.rect, {0.0f, 0.0f, 0.0f, 0.55f});
                label(c, true, {1, 1, 1, dim});
                break;
            case ui::Gui::Control::Label:
                label(c, false, {1, 1, 1, dim});
                break;
            case ui::Gui::Control::Button:
                box(c.rect, {0.28f, 0.32f, 0.40f, 0.9f * dim});
                label(c, true, {1, 1, 1, dim});
                break;
            case ui::Gui::Control::Toggle: {
                ui::Rect mark{c.rect.min + glm::vec2(2.0f, 3.0f), c.rect.min + glm::vec2(16.0f, 17.0f)};
                box(mark, {0.85f, 0.85f, 0.85f, dim});
                // The label works on a copy whose left edge moves by 16. With the 4 of padding,
                // the text starts 20 from the control's edge, clear of the mark that ends at 16.
                ui::Gui::Control shifted = c;
                shifted.rect.min.x += 16.0f;
                label(shifted, false, {1, 1, 1, dim});
                break;
            }
            case ui::Gui::Control::TextField:
                box(c.rect, {0.08f, 0.08f, 0.1f, 0.9f * dim});
                label(c, false, {1, 1, 1, dim});
                break;
        }
    }
}

}  // namespace platform
