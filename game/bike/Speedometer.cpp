/*
 * Shows the speed of a rigidbody on needles and text labels. start puts a pivot object above each
 * needle, which lets fixedUpdate set the needle's rotation outright from the current speed without
 * losing its original placement. Needles and labels use the same speed in km/h.
 */
#include "game/bike/Speedometer.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Graphic.h"
#include "physics/Components.h"

namespace game::bike {

// Linear and not clamped: with 240° at 120 km/h, 60 km/h gives 120° and 150 km/h gives 300°. A
// maxSpeed of 0 would divide by zero, so it gives 0.
float needleAngle(const SpeedometerPointer& p, float speedKmh) {
    if (p.maxSpeed == 0) return 0.0f;
    return p.maxRotationAngle / static_cast<float>(p.maxSpeed) * speedKmh;
}

void Speedometer::start() {
    rb = getComponent<physics::Rigidbody>();
    for (SpeedometerPointer& p : pointers) {
        engine::GameObject* needle = p.pointer.get();
        if (!needle) continue;
        engine::Transform& t = needle->transform();
        // The pivot takes over the needle's parent, position and rotation. These must be copied
        // before the needle is moved under it and reset, or the resting pose would be lost.
        engine::GameObject& axis = world().createObject("axis");
        axis.transform().setParent(t.parent(), false);
        axis.transform().setLocalPosition(t.localPosition());
        axis.transform().setLocalRotation(t.localRotation());
        t.setParent(&axis.transform(), true);
        t.setLocalPosition(glm::vec3(0.0f));
        t.setLocalRotation(glm::quat(1, 0, 0, 0));
        t.setLocalScale(glm::vec3(1.0f));
    }
}

void Speedometer::fixedUpdate() {
    const physics::Rigidbody* body = rb.get();
    if (!body) return;
    // Converts m/s to km/h. The length has no sign, so reversing also reads as positive.
    const float v = glm::length(body->velocity()) * 3.6f;
    for (const SpeedometerPointer& p : pointers) {
        engine::GameObject* needle = p.pointer.get();
        if (!needle || p.maxSpeed == 0) continue;
        const float a = needleAngle(p, v);
        glm::vec3 euler(0.0f);
        switch (p.axis) {
            case Axis::X: euler.x = a; break;
            case Axis::Y: euler.y = a; break;
            case Axis::Z: euler.z = a; break;
            // An axis value outside the enum skips this needle and goes on with the next.
            default: continue;
        }
        needle->transform().setLocalRotation(engine::quat::euler(euler.x, euler.y, euler.z));
    }
    // Cut, not rounded: 92.9 shows as 92.
    const std::string shown = std::to_string(static_cast<long long>(std::trunc(v)));
    for (const auto& label : speedometerText)
        if (engine::ui::Text* t = label.get()) t->setText(shown);
}

void registerSpeedometerTypes(engine::TypeRegistry& reg) {
    // Adds the enum only if no other registrar has already done so.
    if (!reg.findEnum(typeid(Axis)))
        reg.enumeration<Axis>("Axis", {{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
    reg.record<SpeedometerPointer>("SpeedometerPointer")
        .field("pointer", &SpeedometerPointer::pointer)
        .field("axis", &SpeedometerPointer::axis)
        .field("maxRotationAngle", &SpeedometerPointer::maxRotationAngle, {.unit = "°"})
        .field("maxSpeed", &SpeedometerPointer::maxSpeed, {.min = 0.0f, .unit = "km/h"});
    reg.add<Speedometer>("Speedometer", "Speedometer")
        .field("pointers", &Speedometer::pointers)
        .field("speedometerText", &Speedometer::speedometerText)
        .field("rb", &Speedometer::rb);
}

}  // namespace game::bike
