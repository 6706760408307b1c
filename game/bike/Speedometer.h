#pragma once
// Needles and number labels showing the speed of the rigid body on this object in km/h.
//
// Lifecycle: start finds the body and puts each needle under a new "axis" object that keeps its
// rest pose; fixedUpdate turns each needle about its axis in proportion to the speed (no clamp:
// past maxSpeed it turns past maxRotationAngle) and writes the whole km/h into every label.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Text;
}
}  // namespace engine
namespace physics {
class Rigidbody;
}

namespace game::bike {

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

struct SpeedometerPointer {
    engine::Ref<engine::GameObject> pointer;
    Axis axis = Axis::Z;
    float maxRotationAngle = 0.0f;  // degrees
    std::int32_t maxSpeed = 0;      // km/h; 0 leaves the needle alone
};

// Degrees the needle turns at this speed: maxRotationAngle / maxSpeed per km/h; none without a
// maximum speed.
float needleAngle(const SpeedometerPointer& p, float speedKmh);

class Speedometer : public engine::Component {
public:
    std::vector<SpeedometerPointer> pointers;
    std::vector<engine::Ref<engine::ui::Text>> speedometerText;
    engine::Ref<physics::Rigidbody> rb;

    void start() override;
    void fixedUpdate() override;
};

void registerSpeedometerTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
