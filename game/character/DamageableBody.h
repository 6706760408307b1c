#pragma once
// A humanoid's damage zones: every bone collider (layer 15) under the hips gets a body part whose
// multiplier follows its bone (head, torso, legs, arms).
//
// Lifecycle: awake distributes the parts when the rig's bones and their colliders exist; start
// tries again otherwise (the ragdoll may build its colliders at its own start).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace anim {
class HumanoidRig;
}
}  // namespace engine

namespace game::character {

class DamageableBodyPart;

constexpr int kBonesLayer = 15;

class DamageableBody : public engine::Component {
public:
    float HeadDamageIntensity = 5.0f, TorsoDamageIntensity = 1.0f, LegsDamageIntensity = 0.8f,
          ArmsDamageIntensity = 0.5f;
    std::vector<engine::Ref<DamageableBodyPart>> AllParts;

    void awake() override;
    void start() override;
    std::vector<engine::Ref<DamageableBodyPart>> DistributeDamageableComponentsInTheBody(
        engine::anim::HumanoidRig& rig, float head, float torso, float legs, float arms);
};

void registerDamageableBodyTypes(engine::TypeRegistry& reg);

}  // namespace game::character
