#pragma once
// Removes a share (0..1) of a body's spin about one of its own axes; for designer-bound events
// such as the car's take-off.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace physics {
class Rigidbody;
}

namespace game::cars {

class AngularVelocityReducer : public engine::Component {
public:
    engine::Ref<physics::Rigidbody> rb;

    void start() override;
    void cancelAngularSpeed_local_X(float Amount);
    void cancelAngularSpeed_local_Y(float Amount);
    void cancelAngularSpeed_local_Z(float Amount);
    void CancelLocalAxisAngularSpeed(float Amount, glm::vec3 axis);
};

}  // namespace game::cars
