#pragma once
// The bone bodies of a rider ragdoll, set in its template (data only).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace physics {
class Rigidbody;
}

namespace game::bike {

class RagdollReference : public engine::Component {
public:
    engine::Ref<physics::Rigidbody> hips, leftUpperLeg, leftLowerLeg, leftFoot, rightUpperLeg, rightLowerLeg,
        rightFoot, chest, leftUpperArm, leftLowerArm, leftHand, rightUpperArm, rightLowerArm, rightHand, head;
};

void registerRagdollReferenceTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
