#pragma once

// Draws a World's UI as screen quads: the retained canvases (screen space, and world space
// projected through the main camera's view) with images, fills, masks, canvas-group alpha and
// text in DejaVu, then the immediate-mode developer panel on top.
//
// Lifecycle: create after the Renderer (it uploads the font atlases) and destroy before it.
// Per frame: build() after the scene has been drawn, then Renderer::drawScreenQuads.
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "platform/Font.h"
#include "platform/RenderTypes.h"
#include "platform/Renderer.h"
#include "platform/SceneDraw.h"

namespace engine {
class World;
class GameObject;
namespace ui {
class Text;
class Image;
}  // namespace ui
}  // namespace engine

namespace platform {

class UiRenderer {
public:
    // Without a font file text is left out and `error` says why.
    UiRenderer(Renderer& renderer, TextureLibrary& textures, std::string& error);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool hasFont() const { return regular_ != nullptr; }
    std::vector<ScreenQuad> build(engine::World& world, glm::ivec2 drawable,
                                  const std::optional<CameraView>& mainView);

    // Quads of one string with its baseline at `baseline` (pixels); returns the end x.
    float drawString(std::string_view utf8, glm::vec2 baseline, float size, engine::Color color, bool bold,
                     std::vector<ScreenQuad>& out) const;

private:
    struct Mapping;
    void drawTree(engine::GameObject& object, Mapping& map, std::vector<ScreenQuad>& out);
    void drawImage(const engine::ui::Image& image, const Mapping& map, std::vector<ScreenQuad>& out);
    void drawText(const engine::ui::Text& text, const Mapping& map, std::vector<ScreenQuad>& out);
    void drawGui(engine::World& world, glm::ivec2 drawable, std::vector<ScreenQuad>& out);
    TextureHandle spriteTexture(const std::string& sprite);

    Renderer& renderer_;
    TextureLibrary& textures_;
    std::unique_ptr<Font> regular_, bold_;
    TextureHandle regularTex_, boldTex_;
};

}  // namespace platform
