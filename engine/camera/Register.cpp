#include "engine/camera/Register.h"

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"

namespace engine {

void registerMediaTypes(TypeRegistry& reg) {
    if (reg.find<Camera>()) return;  // already registered
    if (!reg.find<Rect>()) {
        reg.record<Rect>("Rect")
            .field("x", &Rect::x)
            .field("y", &Rect::y)
            .field("width", &Rect::width)
            .field("height", &Rect::height);
    }
    reg.add<Camera>("Camera", "Engine.Camera")
        .field("fieldOfView", &Camera::fieldOfView, {.min = 0.001f, .max = 179.0f, .unit = "deg"})
        .field("nearClipPlane", &Camera::nearClipPlane, {.unit = "m"})
        .field("farClipPlane", &Camera::farClipPlane, {.unit = "m"})
        .field("rect", &Camera::rect)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth);
}

}  // namespace engine
