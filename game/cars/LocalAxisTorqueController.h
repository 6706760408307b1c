#pragma once
// Keyboard spin test: while Q is held the body spins left about its up axis, else while E is
// held right, at torqueAmount rad/s².
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/input/Input.h"

namespace physics {
class Rigidbody;
}

namespace game::cars {

class LocalAxisTorqueController : public engine::Component {
public:
    engine::Ref<physics::Rigidbody> rb;
    engine::Key rotateLeftKey = engine::Key::Q;
    engine::Key rotateRightKey = engine::Key::E;
    float torqueAmount = 10.0f;

    void awake() override;
    void fixedUpdate() override;
};

}  // namespace game::cars
