#pragma once
// Base of the kit's character abilities (DriveVehicles, the aim actions): the character and its
// parts, taken from the same object when it wakes; the camera again 0.001 s later.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
class TypeRegistry;
namespace anim {
class Animator;
}
}  // namespace engine
namespace physics {
class Collider;
class Rigidbody;
}  // namespace physics

namespace game::character {

class KQCharacterController;

class KQTPSAction : public engine::Component {
public:
    engine::Ref<KQCharacterController> TPSCharacter;
    engine::Ref<engine::anim::Animator> anim;
    engine::Ref<physics::Rigidbody> rb;
    engine::Ref<physics::Collider> coll;
    engine::Ref<engine::Camera> cam;

    void awake() override;
    // The camera of the character's camera controller, or none.
    void FindCamera();
};

void registerActionTypes(engine::TypeRegistry& reg);

}  // namespace game::character
