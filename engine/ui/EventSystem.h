#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;
class Graphic;
class Gui;
class UiSystem;

// Pointer ids: the mouse is kMousePointer, touches use their finger id, script-driven pointers
// start at kDriverPointerBase.
inline constexpr int kMousePointer = -1;
inline constexpr int kDriverPointerBase = 1000;

// One pointer's state as handlers see it. Objects are handles: they read as none once destroyed.
struct PointerEventData {
    int pointerId = kMousePointer;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};
    bool isDown = false;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;    // a potential-drag handler may turn it off for this press
    Ref<GameObject> currentRaycast;  // topmost raycast target under the pointer
    Ref<GameObject> pointerEnter;    // deepest hovered object
    Ref<GameObject> pointerPress;    // object whose down handler took the press
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    std::vector<Ref<GameObject>> hovered;  // pointerEnter and its ancestors
    // Camera that sees the canvas under the pointer (null for screen canvases).
    std::optional<CameraView> camera;
    UiSystem* system = nullptr;
};

// Handler interfaces, implemented by components alongside Component. An event goes to the
// nearest object, from the hit one upward, that has an enabled component implementing it, and
// then to every such component of that object.
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData&) = 0;
};
// Enter and exit go to every object in the hovered chain that implements them.
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void onPointerExit(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData&) = 0;
};
// Called on the drag target at press time (before any drag), e.g. to drop the threshold.
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void onInitializePotentialDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void onDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void onEndDrag(PointerEventData&) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void onScroll(PointerEventData&) = 0;
};
// Selection (keyboard focus): the selected object gets onUpdateSelected once per frame.
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void onSelect() {}
    virtual void onDeselect() {}
    virtual void onUpdateSelected(const Input&) {}
};

struct RaycastResult {
    Ref<GameObject> object;
    Graphic* graphic = nullptr;
    glm::vec2 canvasPoint{0.0f};
    std::optional<CameraView> camera;
};

// Per-world UI service: routes pointers (mouse, touches, script pointers) to UI elements by
// hit-testing raycast-target graphics in draw order, keeps the selected object, rebuilds layouts
// each frame, and hosts the immediate-mode panel.
//
// Frame: onInput (after the world's Input is sampled): pointer events are dispatched and the
// selected object gets its keyboard update; onAnimate (after update, before lateUpdate):
// layouts rebuild; components' onGui: the immediate-mode pass.
class UiSystem : public WorldSystem {
public:
    UiSystem();
    ~UiSystem() override;

    void onInput(World& world) override;
    void onAnimate(World& world, float dt) override;

    // Camera lookup for world-space canvases: the camera object named by a canvas, or the main
    // camera for null. Until a camera service is plugged in, setMainCamera serves.
    void setCameraProvider(std::function<std::optional<CameraView>(const GameObject*)> provider) {
        cameraProvider_ = std::move(provider);
    }
    void setMainCamera(std::optional<CameraView> view) { mainCamera_ = view; }
    std::optional<CameraView> mainCamera() const;
    std::optional<CameraView> cameraFor(const Canvas& canvas) const;

    // Hits at a screen point, topmost first.
    std::vector<RaycastResult> raycastAll(glm::vec2 screenPoint) const;
    GameObject* raycast(glm::vec2 screenPoint) const;

    // Script and test pointers, dispatched at the next frame's input phase in order.
    void queuePointerDown(int pointerId, glm::vec2 screenPoint);
    void queuePointerMove(int pointerId, glm::vec2 screenPoint);
    void queuePointerUp(int pointerId, glm::vec2 screenPoint);

    // Whether the pointer (mouse by default, or a touch's finger id) is over a raycast target.
    bool isPointerOverUi(int pointerId = kMousePointer) const;
    const PointerEventData* pointer(int pointerId) const;

    GameObject* selected() const { return selected_.get(); }
    // Pointers held by the script driver, by element name.
    std::map<std::string, int, std::less<>> driverPointers;
    int nextDriverPointer = kDriverPointerBase;
    void setSelected(GameObject* object);

    // Pixels a pressed pointer must move before a drag begins (and a click is off).
    float dragThreshold = 10.0f;
    // Whether the mouse is routed (touch-only devices turn it off).
    bool routeMouse = true;

    Gui& gui() { return *gui_; }
    World* world() const { return world_; }
    void attach(World& world) { world_ = &world; }

private:
    struct Queued {
        enum Kind { Down, Move, Up } kind;
        int id;
        glm::vec2 position;
    };
    PointerEventData& pointerState(int id);
    void press(PointerEventData& p, glm::vec2 pos);
    void move(PointerEventData& p, glm::vec2 pos);
    void release(PointerEventData& p, glm::vec2 pos, bool forget);
    void updateHover(PointerEventData& p, GameObject* hit);
    void updateRaycast(PointerEventData& p);

    World* world_ = nullptr;
    std::map<int, PointerEventData> pointers_;
    std::vector<Queued> queued_;
    Ref<GameObject> selected_;
    std::function<std::optional<CameraView>(const GameObject*)> cameraProvider_;
    std::optional<CameraView> mainCamera_;
    std::unique_ptr<Gui> gui_;
};

// The world's UiSystem (adding the InputSystem first), created on first use.
UiSystem& uiSystem(World& world);

// Through the main camera (name plates, prompts, markers): x, y in pixels from the bottom-left,
// z the distance in front (negative behind); none without a camera.
std::optional<glm::vec3> worldToScreen(World& world, const glm::vec3& position);
std::optional<Ray> screenPointToRay(World& world, glm::vec2 screenPoint);

// Calls fn(H&) on every live component of `object` that implements H; false when none does.
template <class H, class F>
bool executeOn(GameObject* object, F&& fn) {
    if (!object) return false;
    std::vector<Ref<Component>> targets;
    for (auto& c : object->components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) targets.push_back(c->ref());
    for (auto& r : targets)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) fn(*dynamic_cast<H*>(c));
    return !targets.empty();
}

// The nearest object from `start` upward with a live component implementing H.
template <class H>
GameObject* handlerObject(GameObject* start) {
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject().components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return &t->gameObject();
    }
    return nullptr;
}

}  // namespace engine::ui
