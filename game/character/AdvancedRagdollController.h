#pragma once
// The character's humanoid ragdoll switch: animation or ragdoll physics (the layer-15 bone
// bodies physics::Ragdoll builds), the root following and turning with the lying body, the
// wait until the body rests, the get-up animation by back or belly, and the blend of every bone
// from the resting pose back into the animation. Local to each peer; nothing is replicated.
//
// Lifecycle:
//   start       schedules "StartAdvancedRagdollController" after 0.001 s (the set-up).
//   update      the state step (Animated, Ragdolled, WaitStablePosition, BlendToAnim).
//   lateUpdate  after animation, in BlendToAnim: blends the bones toward the stored pose.
//   onEnable / onDisable show / hide the hips' object; onDestroy destroys it when it lies
//               detached in the world.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "physics/Components.h"

namespace engine {
class TypeRegistry;
namespace anim {
class Animator;
}
}  // namespace engine

namespace game::character {

enum class RagdollState : std::int32_t { Animated = 0, WaitStablePosition = 1, Ragdolled = 2, BlendToAnim = 3 };

struct BoneTransformInfo {
    engine::Ref<engine::GameObject> Transform;
    glm::vec3 StoredPosition{0.0f};
    glm::quat StoredRotation{1, 0, 0, 0};
};

class AdvancedRagdollController : public engine::Component {
public:
    glm::vec3 groundNormal{0, 1, 0};
    engine::Ref<engine::GameObject> character;
    engine::Ref<engine::anim::Animator> animator;
    bool isStartAnimatorUpdateInPhysics = false;
    engine::Ref<physics::Rigidbody> rigidBody;
    bool RagdollEnabled = false;
    RagdollState State = RagdollState::Animated;
    bool GetUpFromBelly = false;
    std::vector<engine::Ref<engine::GameObject>> AllBones;
    std::vector<engine::Ref<physics::Rigidbody>> RagdollBones;
    engine::Ref<engine::GameObject> Hips, HipsParent, Head;
    engine::Ref<physics::Rigidbody> HipsRigidbody;
    std::vector<BoneTransformInfo> bones;
    float BlendAmount = 0.0f, TimeToGetUp = 3.0f, BlendSpeed = 2.0f, RagdollDrag = 0.5f;
    bool RagdollWhenPressKeyG = false;
    bool DrawBones = false, DrawPhysics = false, DrawBodyDirection = false;
    bool FilterByBoneLayer = true;
    glm::vec3 UpDirection{0, 1, 0};

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void StartAdvancedRagdollController();
    void RagdollStatesController();
    void BlendRagdollToAnimator();
    void SetActiveRagdoll(bool enabled, bool inertia);
    void GetUp();
    void Fall() { State = RagdollState::Ragdolled; }
    void SetWaitStablePositionInvoked() { State = RagdollState::WaitStablePosition; }
    glm::vec3 BodyDirection() const;
    void SetTransformRotationToBodyDirection();

private:
    // The root body of a copy (another peer's character) stays kinematic.
    bool rootSimulated() const;
    void attachHips();
};

void registerRagdollControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
