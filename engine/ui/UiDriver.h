#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string_view>

namespace engine {
class World;
class GameObject;
}  // namespace engine

// Drives the UI and input of a world by object name, for scripts and tests. Names are active
// object names or "parent/child" paths (World::find). Pointer actions go through the real
// routing: they are queued and dispatched at the next frame's input phase, at the centre of the
// element's rectangle, so an element covered by another or blocked by a canvas group does not
// receive them. Functions return false when the element (or the needed component) is missing.
namespace engine::ui {

// Screen point (pixels, bottom-left origin) of the centre of the element's rectangle.
std::optional<glm::vec2> screenPointOf(World& world, const GameObject& element);

bool press(World& world, std::string_view name);    // pointer down, held until release()
bool release(World& world, std::string_view name);  // pointer up where it was pressed
bool click(World& world, std::string_view name);    // down and up in the next frame
// Focuses the input field, replaces its text (filters and limit apply, value-changed fires)
// and ends editing (end-edit fires), now. submit also raises the submit event first.
bool typeText(World& world, std::string_view name, std::string_view text, bool submit = false);
bool chooseOption(World& world, std::string_view name, int index);  // dropdown, notifies
bool setToggle(World& world, std::string_view name, bool on);       // notifies on change
bool setSlider(World& world, std::string_view name, float value);   // notifies on change
// Holds the floating joystick at `value` (each in -1..1) with a driver pointer; zero releases.
bool joystick(World& world, std::string_view name, glm::vec2 value);

// Raw input, effective from the next frame.
bool key(World& world, std::string_view keyName, bool down);
void setAxis(World& world, std::string_view axis, float value);
void touchDown(World& world, int fingerId, glm::vec2 screenPoint);
void touchMove(World& world, int fingerId, glm::vec2 screenPoint);
void touchUp(World& world, int fingerId);
// Immediate-mode panel: clicks the next pass's button with that text / fills a named field.
void guiClick(World& world, std::string_view buttonText);
void guiText(World& world, std::string_view fieldName, std::string_view text);

}  // namespace engine::ui
