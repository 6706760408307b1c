/*
 * Finds objects by name and acts on them along two paths. Pointer calls turn an element into a
 * screen point and queue events under ids drawn from one counter in UiSystem, while the widget
 * setters call the component at once. UiSystem::driverPointers remembers which id a name holds
 * between calls, which ties press() to a later release() and one joystick() call to the next.
 */
#include "engine/ui/UiDriver.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

namespace {
GameObject* element(World& world, std::string_view name) {
    return world.find(name);
}

template <class T>
T* widget(World& world, std::string_view name) {
    GameObject* go = element(world, name);
    return go ? go->getComponent<T>() : nullptr;
}
}  // namespace

std::optional<glm::vec2> screenPointOf(World& world, const GameObject& go) {
    auto* rt = go.getComponent<RectTransform>();
    if (!rt) return std::nullopt;
    glm::vec2 c = rt->canvasRect().center();
    Canvas* rc = rt->rootCanvas();
    // Canvas units times the scale give pixels: centre (480, 270) at scale 2 is (960, 540).
    // Without a canvas the units already count as pixels.
    if (!rc || rc->renderMode != RenderMode::WorldSpace) return c * (rc ? rc->scaleFactor() : 1.0f);
    auto cam = uiSystem(world).cameraFor(*rc);
    if (!cam) return std::nullopt;
    glm::vec3 s = cam->worldToScreen(rt->canvasToWorld(c));
    // A point level with the camera or behind it has no usable screen position.
    if (s.z <= 0.0f) return std::nullopt;
    return glm::vec2(s);
}

bool press(World& world, std::string_view name) {
    GameObject* go = element(world, name);
    if (!go) return false;
    auto p = screenPointOf(world, *go);
    if (!p) return false;
    UiSystem& ui = uiSystem(world);
    // The key is the name as passed, so release() needs the same spelling, not another path to the
    // same object.
    auto it = ui.driverPointers.find(name);
    if (it != ui.driverPointers.end()) return true;  // already held
    int id = ui.nextDriverPointer++;
    ui.driverPointers.emplace(std::string(name), id);
    ui.queuePointerDown(id, *p);
    return true;
}

bool release(World& world, std::string_view name) {
    UiSystem& ui = uiSystem(world);
    auto it = ui.driverPointers.find(name);
    if (it == ui.driverPointers.end()) return false;
    const PointerEventData* p = ui.pointer(it->second);
    // The pointer's own position is preferred. With no pointer data the element's current centre
    // is used, or (0, 0) if that fails too, so the up event is queued even when the object is
    // gone.
    glm::vec2 at = p ? p->position : glm::vec2(0.0f);
    if (!p)
        if (GameObject* go = element(world, name))
            if (auto sp = screenPointOf(world, *go)) at = *sp;
    ui.queuePointerUp(it->second, at);
    ui.driverPointers.erase(it);
    return true;
}

bool click(World& world, std::string_view name) {
    GameObject* go = element(world, name);
    if (!go) return false;
    auto p = screenPointOf(world, *go);
    if (!p) return false;
    UiSystem& ui = uiSystem(world);
    // This id is not stored in driverPointers, so a click leaves a held press on the same name
    // alone.
    int id = ui.nextDriverPointer++;
    ui.queuePointerDown(id, *p);
    ui.queuePointerUp(id, *p);
    return true;
}

bool typeText(World& world, std::string_view name, std::string_view text, bool submit) {
    auto* field = widget<InputField>(world, name);
    if (!field || !field->isActiveAndEnabled() || !field->isInteractable() || field->readOnly) return false;
    ScopedWorld scope(world);
    field->activateInputField();
    field->setText(std::string(text));
    if (submit) {
        field->submit();
    } else {
        UiSystem& ui = uiSystem(world);
        // A selected field ends editing through the selection, so it does not stay selected;
        // otherwise it is deactivated directly.
        if (ui.selected() == &field->gameObject())
            ui.setSelected(nullptr);
        else
            field->deactivateInputField();
    }
    return true;
}

bool chooseOption(World& world, std::string_view name, int index) {
    auto* d = widget<Dropdown>(world, name);
    if (!d || !d->isActiveAndEnabled() || !d->isInteractable()) return false;
    ScopedWorld scope(world);
    d->choose(index);
    return true;
}

bool setToggle(World& world, std::string_view name, bool on) {
    auto* t = widget<Toggle>(world, name);
    if (!t || !t->isActiveAndEnabled() || !t->isInteractable()) return false;
    ScopedWorld scope(world);
    // The true that follows means the call was made, not that the value changed.
    t->setIsOn(on);
    return true;
}

bool setSlider(World& world, std::string_view name, float value) {
    auto* s = widget<Slider>(world, name);
    if (!s || !s->isActiveAndEnabled() || !s->isInteractable()) return false;
    ScopedWorld scope(world);
    s->setValue(value);
    return true;
}

bool joystick(World& world, std::string_view name, glm::vec2 value) {
    GameObject* go = element(world, name);
    auto* stick = go ? go->getComponent<FloatingJoystick>() : nullptr;
    if (!stick) return false;
    UiSystem& ui = uiSystem(world);
    // The suffix keeps the stick's pointer apart from one held by press() on the same name.
    std::string key = std::string(name) + "#stick";
    auto it = ui.driverPointers.find(key);
    // Handled before the centre is looked up, so a stick with no screen point can still be let go.
    // Zero with nothing held counts as success.
    if (value == glm::vec2(0.0f)) {
        if (it == ui.driverPointers.end()) return true;
        const PointerEventData* p = ui.pointer(it->second);
        ui.queuePointerUp(it->second, p ? p->position : glm::vec2(0.0f));
        ui.driverPointers.erase(it);
        return true;
    }
    auto centre = screenPointOf(world, *go);
    if (!centre) return false;
    glm::vec2 origin = *centre;
    if (it == ui.driverPointers.end()) {
        int id = ui.nextDriverPointer++;
        it = ui.driverPointers.emplace(key, id).first;
        ui.queuePointerDown(id, origin);
    } else if (const PointerEventData* p = ui.pointer(it->second)) {
        // Later moves are measured from the press point, so the offset does not shift if the
        // element has moved since.
        origin = p->pressPosition;
    }
    // Radius in pixels of the background (or the zone) at the canvas scale.
    auto* bg = stick->background.get();
    auto* rt = bg ? bg : go->getComponent<RectTransform>();
    Canvas* rc = rt ? rt->rootCanvas() : nullptr;
    float scale = rc ? rc->scaleFactor() : 1.0f;
    // Background 200 units wide, scale 2, handleRange 1: the radius is 200 pixels, and a value of
    // 0.5 puts the pointer 100 pixels from the origin.
    glm::vec2 radius = rt ? rt->canvasRect().size() * 0.5f * scale * stick->handleRange : glm::vec2(50.0f);
    // Each axis is clamped by itself, so (1, 1) keeps both full offsets.
    ui.queuePointerMove(it->second, origin + glm::clamp(value, -1.0f, 1.0f) * radius);
    return true;
}

bool key(World& world, std::string_view keyName, bool down) {
    auto k = keyFromName(keyName);
    if (!k) return false;
    if (down)
        world.input().pressKey(*k);
    else
        world.input().releaseKey(*k);
    return true;
}

void setAxis(World& world, std::string_view axis, float value) {
    world.input().setAxis(axis, value);
}
void touchDown(World& world, int fingerId, glm::vec2 p) {
    world.input().touchDown(fingerId, p);
}
void touchMove(World& world, int fingerId, glm::vec2 p) {
    world.input().touchMove(fingerId, p);
}
void touchUp(World& world, int fingerId) {
    world.input().touchUp(fingerId);
}
void guiClick(World& world, std::string_view text) {
    uiSystem(world).gui().clickButton(std::string(text));
}
void guiText(World& world, std::string_view name, std::string_view text) {
    uiSystem(world).gui().setTextField(std::string(name), std::string(text));
}

}  // namespace engine::ui
