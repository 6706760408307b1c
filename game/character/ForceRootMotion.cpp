/*
 * Drives the root motion flags of the character brain from an animator state. Entering the state
 * looks the brain up, each update rewrites both flags from the body's tilt, and leaving clears
 * them if DisableOnEndTransition is set.
 */
#include "game/character/ForceRootMotion.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterBrain.h"

namespace game::character {

KQCharacterBrain* ForceRootMotion::brain(engine::anim::Animator& a) {
    // The brain found is kept in Controller, so the lookup runs again only while that ref is
    // empty.
    if (!Controller) Controller = a.getComponent<KQCharacterBrain>();
    KQCharacterBrain* b = Controller.get();
    if (!b) a.world().log().error("the use of the root motion was not possible, could not find a KQ Controller");
    return b;
}

void ForceRootMotion::onStateEnter(engine::anim::Animator& a, const engine::anim::AnimatorStateInfo&, int) { brain(a); }

void ForceRootMotion::onStateUpdate(engine::anim::Animator& a, const engine::anim::AnimatorStateInfo&, int) {
    KQCharacterBrain* b = brain(a);
    if (!b) return;
    // For a unit up vector this is the cosine of the tilt: 30 degrees gives 0.87 and keeps root
    // motion, 45 degrees gives 0.71 and switches it off.
    const float d = glm::dot(a.transform().up(), glm::vec3(0, 1, 0));
    if (d > -0.8f && d < 0.8f) {
        b->RootMotion = b->RootMotionRotation = false;
        return;
    }
    b->RootMotion = true;
    b->RootMotionRotation = ForceRootMotionRotation;
}

void ForceRootMotion::onStateExit(engine::anim::Animator& a, const engine::anim::AnimatorStateInfo&, int) {
    KQCharacterBrain* b = brain(a);
    if (b && DisableOnEndTransition) b->RootMotion = b->RootMotionRotation = false;
}

void registerCharacterBehaviours(engine::anim::AnimationSystem& sys) {
    sys.registerBehaviour("ForceRootMotion", [](const nlohmann::json& fields) {
        auto b = std::make_unique<ForceRootMotion>();
        b->ForceRootMotionRotation = fields.value("ForceRootMotionRotation", false);
        b->DisableOnEndTransition = fields.value("DisableOnEndTransition", true);
        return b;
    });
}

}  // namespace game::character
