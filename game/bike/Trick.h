#pragma once
// A trick pose's data, set in the scene; only its object's visibility is switched (by
// TricksController). CharacterController_Tolvane is an empty marker component.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine {
class TypeRegistry;
namespace anim {
class TwoBoneIKConstraint;
class MultiParentConstraint;
}  // namespace anim
}  // namespace engine

namespace game::bike {

struct Limb {
    engine::Ref<engine::GameObject> limbToMove, moveTo;
    engine::Ref<engine::GameObject> parent, firstParent;
    glm::vec3 firstPosition{0.0f}, firstRotation{0.0f};
    engine::Ref<engine::anim::TwoBoneIKConstraint> tIk;
    engine::Ref<engine::anim::MultiParentConstraint> mIk;
    bool willTouchGround = false;
};

class Trick : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "Trick"; }

    enum class Mode : std::uint8_t { WheelieAngle = 0, AfterValue = 1 };
    Mode mode = Mode::WheelieAngle;
    std::vector<Limb> limbs;
    float progress = 0.0f, start = 0.0f, end = 0.0f;
    bool willDisableHandles = false, willDisableOnRL = false;
    float handleRotationWhenDisabled = 0.0f;
    bool onTrick = false;
};

class CharacterController_Tolvane : public engine::Component {};

void registerTrickTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
