#pragma once
// Animator state behaviour: switches the character's root motion on for the states it sits on
// (off again when the state is left), never while the character lies tilted.
#include "engine/anim/Animator.h"
#include "engine/core/Handle.h"

namespace engine::anim {
class AnimationSystem;
}

namespace game::character {

class KQCharacterBrain;

class ForceRootMotion : public engine::anim::StateBehaviour {
public:
    engine::Ref<KQCharacterBrain> Controller;
    bool ForceRootMotionRotation = false;
    bool DisableOnEndTransition = true;

    void onStateEnter(engine::anim::Animator&, const engine::anim::AnimatorStateInfo&, int) override;
    void onStateUpdate(engine::anim::Animator&, const engine::anim::AnimatorStateInfo&, int) override;
    void onStateExit(engine::anim::Animator&, const engine::anim::AnimatorStateInfo&, int) override;

private:
    KQCharacterBrain* brain(engine::anim::Animator& a);
};

// Makes "ForceRootMotion" available to the world's animator controllers.
void registerCharacterBehaviours(engine::anim::AnimationSystem& sys);

}  // namespace game::character
