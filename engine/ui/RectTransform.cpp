/*
 * Turns anchors, pivot, offset and size into rectangles by recursing up the parent chain until a
 * root canvas ends it. No result is cached, so a change to an ancestor shows in the next call.
 * Screen hits travel the other way: a point is first brought into the root canvas's space, then
 * compared with the rectangle there.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {
glm::vec2 pivotPoint(const Rect& r, glm::vec2 pivot) {
    return r.min + r.size() * pivot;
}
}  // namespace

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    return gameObject().getComponentInParent<Canvas>(true);
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // The walk goes on to the top, so of several nested canvases the last one found, the
    // outermost, wins.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) found = c;
    return found;
}

Rect RectTransform::parentCanvasRect() const {
    if (auto* c = getComponent<Canvas>(); c && c->isRootCanvas()) {
        if (c->renderMode == RenderMode::WorldSpace) return Rect{};
        // Dividing by the scale gives canvas units: 1920 pixels at scale 2 are 960 units.
        return Rect{{0.0f, 0.0f}, c->screenSize() / c->scaleFactor()};
    }
    RectTransform* p = parentRect();
    // A direct parent without a RectTransform gives an empty rectangle at the origin, so the
    // anchors then add nothing.
    return p ? p->canvasRect() : Rect{};
}

Rect RectTransform::canvasRect() const {
    if (auto* c = getComponent<Canvas>(); c && c->isRootCanvas()) {
        if (c->renderMode != RenderMode::WorldSpace) return parentCanvasRect();
        return Rect{-sizeDelta * pivot, sizeDelta * (glm::vec2(1.0f) - pivot)};
    }
    Rect pr = parentCanvasRect();
    // Stretch example in x: parent 0 to 800, anchors 0 and 1, pivot 0.5, offset 0, sizeDelta -20.
    // The reference is 400 and the size 780, so the rectangle runs from 10 to 790.
    glm::vec2 anchorRef = pr.min + (anchorMin + (anchorMax - anchorMin) * pivot) * pr.size();
    glm::vec2 pivotPos = anchorRef + anchoredPosition;
    glm::vec2 size = (anchorMax - anchorMin) * pr.size() + sizeDelta;
    return Rect{pivotPos - size * pivot, pivotPos + size * (glm::vec2(1.0f) - pivot)};
}

Rect RectTransform::rect() const {
    glm::vec2 size = canvasRect().size();
    return Rect{-size * pivot, size * (glm::vec2(1.0f) - pivot)};
}

glm::vec3 RectTransform::localPosition() const {
    glm::vec2 own = pivotPoint(canvasRect(), pivot);
    RectTransform* p = parentRect();
    glm::vec2 base = p && !(getComponent<Canvas>() && getComponent<Canvas>()->isRootCanvas())
                         ? pivotPoint(p->canvasRect(), p->pivot)
                         : glm::vec2(0.0f);
    return {own - base, transform().localPosition().z};
}

void RectTransform::setLocalPosition(const glm::vec3& p) {
    glm::vec3 current = localPosition();
    // For an element below the root canvas the offset enters the pivot position with factor 1, so
    // adding the difference moves the pivot by exactly that much.
    anchoredPosition += glm::vec2(p) - glm::vec2(current);
    transform().setLocalPosition(p);
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float size) {
    if (axis < 0 || axis > 1) return;
    glm::vec2 ps = parentSize();
    // Solves the size formula of canvasRect() for sizeDelta: anchors 0 and 1 in an 800 wide parent
    // with size 300 give -500.
    sizeDelta[axis] = size - (anchorMax[axis] - anchorMin[axis]) * ps[axis];
}

void RectTransform::setInsetAndSizeFromParentEdge(int edge, float inset, float size) {
    if (edge < 0 || edge > 3) return;
    int axis = edge < 2 ? 0 : 1;
    bool farEdge = edge == 1 || edge == 2;  // right or top
    anchorMin[axis] = anchorMax[axis] = farEdge ? 1.0f : 0.0f;
    sizeDelta[axis] = size;
    // Right edge, inset 10, size 100, pivot 0.5: the offset is -60, which puts the right side 10
    // inside the parent's edge.
    anchoredPosition[axis] = farEdge ? -inset - size * (1.0f - pivot[axis]) : inset + size * pivot[axis];
}

std::optional<glm::vec2> RectTransform::screenPointToCanvas(glm::vec2 screenPoint,
                                                            const CameraView* camera) const {
    Canvas* rc = rootCanvas();
    if (!rc) return screenPoint;
    // Both screen-space modes skip the camera and only undo the scale.
    if (rc->renderMode != RenderMode::WorldSpace) return screenPoint / rc->scaleFactor();
    if (!camera) return std::nullopt;
    Ray ray = camera->screenPointToRay(screenPoint);
    const Transform& ct = rc->transform();
    Plane plane = Plane::fromNormalAndPoint(ct.forward(), ct.position());
    auto d = plane.raycast(ray);
    if (!d) {
        // The ray may face the canvas's back side; both sides take hits.
        Plane back = Plane::fromNormalAndPoint(-ct.forward(), ct.position());
        d = back.raycast(ray);
        if (!d) return std::nullopt;
    }
    glm::vec3 local = ct.inverseTransformPoint(ray.pointAt(*d));
    return glm::vec2(local);
}

std::optional<glm::vec2> RectTransform::screenPointToLocal(glm::vec2 screenPoint,
                                                           const CameraView* camera) const {
    auto cp = screenPointToCanvas(screenPoint, camera);
    if (!cp) return std::nullopt;
    return *cp - pivotPoint(canvasRect(), pivot);
}

bool RectTransform::containsScreenPoint(glm::vec2 screenPoint, const CameraView* camera) const {
    auto cp = screenPointToCanvas(screenPoint, camera);
    return cp && canvasRect().contains(*cp);
}

glm::vec3 RectTransform::canvasToWorld(glm::vec2 canvasPoint) const {
    Canvas* rc = rootCanvas();
    if (!rc) return {canvasPoint, 0.0f};
    if (rc->renderMode == RenderMode::WorldSpace) return rc->transform().transformPoint({canvasPoint, 0.0f});
    return {canvasPoint * rc->scaleFactor(), 0.0f};
}

}  // namespace engine::ui
