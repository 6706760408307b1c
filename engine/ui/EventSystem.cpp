/*
 * Turns mouse, touch and queued pointer input into handler calls on the UI objects under each
 * pointer. onInput() feeds these sources through press(), move() and release(), which share one
 * PointerEventData per pointer id. That record carries the hit object, the hover chain and the
 * press and drag targets from one frame to the next. raycastAll() supplies the hits by walking the
 * canvases in draw order and reversing the result. Handlers run in the middle of these steps and
 * may change the selection or the record, so the order of assignments and calls matters.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Camera.h"

#include <algorithm>

#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

UiSystem::UiSystem() : gui_(std::make_unique<Gui>()) {}
UiSystem::~UiSystem() = default;

UiSystem& uiSystem(World& world) {
    if (auto* s = world.system<UiSystem>()) return *s;
    inputSystem(world);
    UiSystem& s = world.addSystem<UiSystem>();
    s.attach(world);
    return s;
}

std::optional<glm::vec3> worldToScreen(World& world, const glm::vec3& position) {
    auto cam = uiSystem(world).mainCamera();
    if (!cam) return std::nullopt;
    return cam->worldToScreen(position);
}

std::optional<Ray> screenPointToRay(World& world, glm::vec2 screenPoint) {
    auto cam = uiSystem(world).mainCamera();
    if (!cam) return std::nullopt;
    return cam->screenPointToRay(screenPoint);
}

namespace {
std::optional<CameraView> viewOf(const Camera* cam) {
    if (!cam) return std::nullopt;
    const Device& d = cam->world().device();
    return CameraView{cam->worldToCameraMatrix(), cam->projectionMatrix(),
                      glm::vec2(static_cast<float>(d.screenWidth()), static_cast<float>(d.screenHeight()))};
}
}  // namespace

// Sources in falling priority: the provider asked with null, the stored mainCamera_, then the
// scene's main camera. A provider that returns nothing falls through to the next source.
std::optional<CameraView> UiSystem::mainCamera() const {
    if (cameraProvider_)
        if (auto v = cameraProvider_(nullptr)) return v;
    if (mainCamera_) return mainCamera_;
    return world_ ? viewOf(Camera::main(*world_)) : std::nullopt;
}

std::optional<CameraView> UiSystem::cameraFor(const Canvas& canvas) const {
    // For a screen canvas, no camera is the normal case; a world-space canvas left without a view
    // is skipped by raycastAll().
    if (canvas.renderMode != RenderMode::WorldSpace) return std::nullopt;
    if (GameObject* cam = canvas.worldCamera.get()) {
        if (cameraProvider_)
            if (auto v = cameraProvider_(cam)) return v;
        if (auto v = viewOf(cam->getComponent<Camera>())) return v;
    }
    return mainCamera();
}

namespace {
struct CanvasEntry {
    Canvas* canvas;
    int group;
    int order;
    float distance;
    size_t sceneOrder;
    std::optional<CameraView> camera;
};

// Appends hits in draw order, an object before its children. Returning early at an inactive object
// or a disabled canvas drops the whole subtree.
void collectHits(GameObject& go, const CanvasEntry& ce, glm::vec2 screenPoint,
                 std::vector<RaycastResult>& out) {
    if (!go.activeInHierarchy()) return;
    if (auto* c = go.getComponent<Canvas>(); c && !c->enabled()) return;
    for (auto& comp : go.components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
        auto* rt = go.getComponent<RectTransform>();
        if (!rt) continue;
        auto cp = rt->screenPointToCanvas(screenPoint, ce.camera ? &*ce.camera : nullptr);
        if (!cp || !rt->canvasRect().contains(*cp)) continue;
        if (!groupStateOf(go).blocksRaycasts || !insideMasks(go, *cp)) continue;
        out.push_back(
            RaycastResult{.object = go.ref(), .graphic = g, .canvasPoint = *cp, .camera = ce.camera});
        break;
    }
    for (Transform* child : go.transform().children()) collectHits(child->gameObject(), ce, screenPoint, out);
}
}  // namespace

std::vector<RaycastResult> UiSystem::raycastAll(glm::vec2 screenPoint) const {
    std::vector<RaycastResult> hits;
    if (!world_) return hits;
    std::vector<CanvasEntry> canvases;
    size_t order = 0;
    for (Canvas* c : canvasesOf(*world_)) {
        ++order;
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        CanvasEntry e{
            c, c->renderMode == RenderMode::WorldSpace ? 0 : 1, c->sortingOrder, 0.0f, order, cameraFor(*c)};
        if (e.group == 0) {
            if (!e.camera) continue;  // no camera sees it
            e.distance = glm::length(c->transform().position() - e.camera->position());
        }
        canvases.push_back(std::move(e));
    }
    // Sorts bottom to top: world-space canvases (group 0) before screen ones, then lower
    // sortingOrder, then the farther from its camera, then scene order. World canvases of equal
    // order at distances 10 and 4 are visited 10 first, so the nearer one ends up on top.
    std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.order != b.order) return a.order < b.order;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sceneOrder < b.sceneOrder;
    });
    for (const auto& ce : canvases) collectHits(ce.canvas->gameObject(), ce, screenPoint, hits);
    // Later draws cover earlier ones, so after the reversal front() is the topmost hit, which
    // raycast() and updateRaycast() rely on.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* UiSystem::raycast(glm::vec2 screenPoint) const {
    auto hits = raycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().object.get();
}

void UiSystem::queuePointerDown(int id, glm::vec2 p) {
    queued_.push_back({Queued::Down, id, p});
}
void UiSystem::queuePointerMove(int id, glm::vec2 p) {
    queued_.push_back({Queued::Move, id, p});
}
void UiSystem::queuePointerUp(int id, glm::vec2 p) {
    queued_.push_back({Queued::Up, id, p});
}

bool UiSystem::isPointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.currentRaycast.get() != nullptr;
}

const PointerEventData* UiSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

PointerEventData& UiSystem::pointerState(int id) {
    auto [it, fresh] = pointers_.try_emplace(id);
    if (fresh) {
        it->second.pointerId = id;
        it->second.system = this;
    }
    return it->second;
}

void UiSystem::setSelected(GameObject* object) {
    GameObject* old = selected_.get();
    if (old == object) return;
    // Stored before the callbacks, so onDeselect() already sees the new selection. If that handler
    // selects something else, the check below skips the outdated onSelect().
    selected_ = object;
    if (old) executeOn<ISelectHandler>(old, [](ISelectHandler& h) { h.onDeselect(); });
    if (object && selected_.get() == object)
        executeOn<ISelectHandler>(object, [](ISelectHandler& h) { h.onSelect(); });
}

void UiSystem::updateRaycast(PointerEventData& p) {
    auto hits = raycastAll(p.position);
    if (hits.empty()) {
        p.currentRaycast = nullptr;
        p.camera.reset();
    } else {
        p.currentRaycast = hits.front().object;
        p.camera = hits.front().camera;
    }
}

// Compares the parent chain of the new hit with the stored one and notifies only the differences.
// Moving from child B to child C of the same parent A exits B and enters C, while A gets no call.
// Exits run from the innermost object outwards, enters from the root inwards. The new chain is
// stored before the callbacks, so handlers read the current hover state.
void UiSystem::updateHover(PointerEventData& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        chain.push_back(t->gameObject().ref());
    auto inChain = [](const std::vector<Ref<GameObject>>& v, const Ref<GameObject>& r) {
        return std::find(v.begin(), v.end(), r) != v.end();
    };
    std::vector<Ref<GameObject>> old = p.hovered;
    p.hovered = chain;
    p.pointerEnter = hit;
    for (auto& r : old)
        if (!inChain(chain, r))
            executeOn<IPointerExitHandler>(r.get(), [&](IPointerExitHandler& h) { h.onPointerExit(p); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!inChain(old, *it))
            executeOn<IPointerEnterHandler>(it->get(), [&](IPointerEnterHandler& h) { h.onPointerEnter(p); });
}

void UiSystem::press(PointerEventData& p, glm::vec2 pos) {
    p.delta = pos - p.position;
    p.position = pos;
    p.pressPosition = pos;
    p.isDown = true;
    p.dragging = false;
    p.eligibleForClick = true;
    updateRaycast(p);
    GameObject* hit = p.currentRaycast.get();
    updateHover(p, hit);

    // Pressing outside the selection drops it.
    GameObject* selectable = handlerObject<ISelectHandler>(hit);
    // press() only clears a selection and never selects the hit object itself. A press that
    // resolves to the object already selected keeps it.
    if (selectable != selected_.get()) setSelected(nullptr);

    GameObject* downTarget = handlerObject<IPointerDownHandler>(hit);
    if (downTarget) {
        executeOn<IPointerDownHandler>(downTarget, [&](IPointerDownHandler& h) { h.onPointerDown(p); });
    } else {
        // An object with only a click handler still becomes pointerPress, which release() needs to
        // match the click.
        downTarget = handlerObject<IPointerClickHandler>(hit);
    }
    p.pointerPress = downTarget;
    p.rawPointerPress = hit;
    p.pointerDrag = handlerObject<IDragHandler>(hit);
    // Set before the call below so a handler can switch it off for this press, as FloatingJoystick
    // does to drag from the first move.
    p.useDragThreshold = true;
    if (GameObject* drag = p.pointerDrag.get())
        executeOn<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.onInitializePotentialDrag(p); });
}

void UiSystem::move(PointerEventData& p, glm::vec2 pos) {
    p.delta = pos - p.position;
    p.position = pos;
    updateRaycast(p);
    updateHover(p, p.currentRaycast.get());
    if (!p.isDown) return;
    GameObject* drag = p.pointerDrag.get();
    // Distance is measured from pressPosition: with a threshold of 10, two moves of 6 in the same
    // direction start the drag at the second.
    if (drag && !p.dragging && (!p.useDragThreshold || glm::length(pos - p.pressPosition) >= dragThreshold)) {
        executeOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.onBeginDrag(p); });
        p.dragging = true;
        p.eligibleForClick = false;
        // The drag takes over from a different pressed object, such as a button inside a scrolling
        // area. That object gets its up event now, and clearing pointerPress stops release() from
        // sending a second one.
        if (GameObject* pressed = p.pointerPress.get(); pressed && pressed != drag) {
            executeOn<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.onPointerUp(p); });
            p.pointerPress = nullptr;
        }
    }
    // Read again because the handlers above may have changed the target. The move that begins a
    // drag also delivers its first onDrag().
    if (p.dragging && (drag = p.pointerDrag.get()))
        executeOn<IDragHandler>(drag, [&](IDragHandler& h) { h.onDrag(p); });
}

void UiSystem::release(PointerEventData& p, glm::vec2 pos, bool forget) {
    // A release at a new position counts as a move first, so raycast, hover and drag are current
    // before the up event.
    if (pos != p.position) move(p, pos);
    p.delta = {0.0f, 0.0f};
    if (p.isDown) {
        p.isDown = false;
        GameObject* pressed = p.pointerPress.get();
        if (pressed) executeOn<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.onPointerUp(p); });
        GameObject* clickTarget = handlerObject<IPointerClickHandler>(p.currentRaycast.get());
        // A click needs the release to resolve to the pressed object with no drag in between,
        // since move() clears eligibleForClick when one begins.
        if (pressed && pressed == clickTarget && p.eligibleForClick)
            executeOn<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.onPointerClick(p); });
        if (p.dragging)
            if (GameObject* drag = p.pointerDrag.get())
                executeOn<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.onEndDrag(p); });
        p.dragging = false;
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
        p.pointerDrag = nullptr;
    }
    // Set for touches and queued pointers, whose entry the caller erases next; the mouse keeps its
    // hover.
    if (forget) {
        // A lifted finger leaves whatever it was over.
        updateHover(p, nullptr);
        p.currentRaycast = nullptr;
    }
}

void UiSystem::onInput(World& world) {
    world_ = &world;
    const Input& in = world.input();
    gui_->beginFrame(world);

    if (routeMouse) {
        // Checked before pointerState() creates the entry, so the first frame without a press runs
        // move() even if the mouse sits at the default position.
        bool known = pointers_.count(kMousePointer) > 0;
        PointerEventData& m = pointerState(kMousePointer);
        glm::vec2 pos = in.mousePosition();
        if (in.getMouseButtonDown(0))
            press(m, pos);
        else if (!known || pos != m.position)
            move(m, pos);
        // Not an else branch: a button pressed and released within one frame gets both calls.
        if (in.getMouseButtonUp(0)) release(m, pos, false);
        if (in.mouseScrollDelta() != glm::vec2(0.0f)) {
            m.scrollDelta = in.mouseScrollDelta();
            if (GameObject* t = handlerObject<IScrollHandler>(m.currentRaycast.get()))
                executeOn<IScrollHandler>(t, [&](IScrollHandler& h) { h.onScroll(m); });
        }
    }
    for (const Touch& t : in.touches()) {
        PointerEventData& p = pointerState(t.fingerId);
        switch (t.phase) {
            case TouchPhase::Began:
                press(p, t.position);
                break;
            case TouchPhase::Moved:
                // A finger that moves or rests without being down is taken as a press, so later
                // moves have press and drag targets.
                if (!p.isDown)
                    press(p, t.position);
                else
                    move(p, t.position);
                break;
            case TouchPhase::Stationary:
                if (!p.isDown) press(p, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                release(p, t.position, true);
                pointers_.erase(t.fingerId);
                break;
        }
    }
    auto queued = std::move(queued_);
    // The queue is taken out first, so events queued by handlers during the loop wait for the next
    // onInput() instead of growing the list being walked. clear() gives the moved-from vector a
    // known state.
    queued_.clear();
    for (const Queued& q : queued) {
        PointerEventData& p = pointerState(q.id);
        switch (q.kind) {
            case Queued::Down:
                press(p, q.position);
                break;
            case Queued::Move:
                move(p, q.position);
                break;
            case Queued::Up:
                release(p, q.position, true);
                pointers_.erase(q.id);
                break;
        }
    }

    if (GameObject* sel = selected_.get()) {
        // A deactivated object loses the selection here; an active one gets onUpdateSelected()
        // after this frame's pointer events.
        if (!sel->activeInHierarchy())
            setSelected(nullptr);
        else
            executeOn<ISelectHandler>(sel, [&](ISelectHandler& h) { h.onUpdateSelected(in); });
    }
}

void UiSystem::onAnimate(World& world, float) {
    world_ = &world;
    rebuildAllLayouts(world);
}

}  // namespace engine::ui
