#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;

// The rectangle of a UI element, placed inside its parent's rectangle. Anchors (0..1 of the
// parent) pick a reference box; `anchoredPosition` is the pivot's offset from the anchors'
// reference point and `sizeDelta` is the size beyond the anchor box. Rectangles are computed on
// demand from the chain up to the root canvas, in that canvas's units (an overlay canvas: from
// the bottom-left of the screen, y up; a world-space canvas: its local plane, origin at its
// pivot). Rotation and scale of elements below a canvas are not applied to their rectangles.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};

    // The rectangle relative to the pivot (as the element's own local space).
    Rect rect() const;
    float width() const { return rect().width(); }
    float height() const { return rect().height(); }
    // The rectangle in the root canvas's space.
    Rect canvasRect() const;
    // The parent rectangle in the root canvas's space (the screen for a root overlay canvas).
    Rect parentCanvasRect() const;
    glm::vec2 parentSize() const { return parentCanvasRect().size(); }
    // The pivot relative to the parent's pivot; setting it moves anchoredPosition.
    glm::vec3 localPosition() const;
    void setLocalPosition(const glm::vec3& p);
    // Sets the size along one axis so it holds whatever the anchors are (0 x, 1 y).
    void setSizeWithCurrentAnchors(int axis, float size);
    // Places the element at `inset` from the parent's edge (0 left, 1 right, 2 top, 3 bottom).
    void setInsetAndSizeFromParentEdge(int edge, float inset, float size);

    RectTransform* parentRect() const;
    // The nearest canvas at or above this element, and the root one.
    Canvas* canvas() const;
    Canvas* rootCanvas() const;

    // Screen-point test with the camera that sees the canvas (null for overlay canvases).
    bool containsScreenPoint(glm::vec2 screenPoint, const CameraView* camera) const;
    // Screen point into the element's local space (relative to its pivot); none when the ray
    // misses a world-space canvas's plane.
    std::optional<glm::vec2> screenPointToLocal(glm::vec2 screenPoint, const CameraView* camera) const;
    // Screen point into the root canvas's space.
    std::optional<glm::vec2> screenPointToCanvas(glm::vec2 screenPoint, const CameraView* camera) const;
    // World position of a point of the root canvas's space.
    glm::vec3 canvasToWorld(glm::vec2 canvasPoint) const;
};

}  // namespace engine::ui
