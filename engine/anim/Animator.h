#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Controller.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace engine::anim {

class Animator;

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };
// Headless runs have no renderer, so every mode animates; the value is kept for the content.
enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

// A snapshot of one playing state; views stay valid while the controller is bound.
struct AnimatorStateInfo {
    std::string_view name;
    std::string_view tag;
    int stateIndex = -1;
    float normalizedTime = 0.0f;  // grows past 1 with each loop
    float length = 0.0f;          // seconds of one cycle at speed 1
    float speed = 1.0f;
    bool loop = false;

    bool valid() const { return stateIndex >= 0; }
    bool isName(std::string_view n) const { return valid() && name == n; }
    bool isTag(std::string_view t) const { return valid() && !t.empty() && tag == t; }
};

struct AnimatorParameter {
    std::string_view name;
    ParameterKind kind;
};

// Per-animator instance of a state behaviour named in the controller (or added by code).
// onStateEnter runs when a transition into the state starts (or on Play), onStateUpdate every
// animator update while the state plays (source or destination of a transition), onStateExit
// when the state stops playing.
class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    virtual void onStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void onStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void onStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

// Components on the animator's object implementing these are called back by it.
// onAnimatorMove: after the pose is written, with the frame's root motion; its presence replaces
// automatic root motion. onAnimatorIK: once per layer with an IK pass, after root motion; goals
// set there are solved right after the calls and reset for the next frame.
class AnimatorMoveReceiver {
public:
    virtual ~AnimatorMoveReceiver() = default;
    virtual void onAnimatorMove(Animator&) = 0;
};
class AnimatorIKReceiver {
public:
    virtual ~AnimatorIKReceiver() = default;
    virtual void onAnimatorIK(Animator&, int layer) = 0;
};

struct LookAtWeights {
    float weight = 0.0f, body = 0.0f, head = 1.0f, eyes = 0.0f, clamp = 0.5f;
};

// Plays an animator controller on the object's HumanoidRig (or runs only the state machine and
// events without one).
//
// Lifecycle: the controller is bound on first use (by `controller` name from the world's
// AnimationSystem library, or set with setController); parameters keep their values across
// enable / disable. Each update, run by the AnimationSystem after update() (or in the physics step
// for AnimatePhysics): state machines advance and fire events, the pose is written to the bones,
// root motion is applied or handed to the move receiver, the IK pass runs, then rigging
// constraints. Writes to bones in lateUpdate stay for that frame only.
class Animator : public Component {
public:
    std::string controller;  // name in the library
    bool applyRootMotion = false;
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    Animator();
    ~Animator() override;

    void onEnable() override;
    void onDisable() override;

    // Binding.
    void setController(ControllerPtr c);
    const AnimatorController* controllerData();
    bool hasController() { return controllerData() != nullptr; }
    bool isHuman() const;
    HumanoidRig* rig() const;
    Transform* getBoneTransform(HumanBone bone) const;

    // Parameters. Empty names are skipped; unknown names and kind mismatches are skipped with one
    // warning per name.
    void setFloat(std::string_view name, float value);
    void setInteger(std::string_view name, int value);
    void setBool(std::string_view name, bool value);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    float getFloat(std::string_view name);
    int getInteger(std::string_view name);
    bool getBool(std::string_view name);  // for a trigger: whether it is set
    bool isTriggerSet(std::string_view name) { return getBool(name); }
    bool hasParameter(std::string_view name);
    bool hasParameter(std::string_view name, ParameterKind kind);
    std::vector<AnimatorParameter> parameters();
    int parameterCount();

    // Layers.
    int layerCount();
    int getLayerIndex(std::string_view name);  // -1 when absent
    std::string_view getLayerName(int layer);
    float getLayerWeight(int layer);
    void setLayerWeight(int layer, float weight);  // clamped 0..1; non-finite ignored

    // States. layer -1 picks the first layer holding the state; normalizedTime < 0 keeps 0.
    bool play(std::string_view state, int layer = -1, float normalizedTime = -1.0f);
    bool crossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    bool crossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedOffset = 0.0f);
    bool hasState(int layer, std::string_view state);
    // The source state stays current until its transition ends.
    AnimatorStateInfo getCurrentStateInfo(int layer);
    AnimatorStateInfo getNextStateInfo(int layer);  // invalid when not in transition
    bool isInTransition(int layer);
    // Destination weight 0..1 of the layer's transition (0 when none).
    float transitionProgress(int layer);

    // Behaviours (created from the controller when it binds, or added by code).
    void addStateBehaviour(int layer, std::string_view state, std::unique_ptr<StateBehaviour> b);
    template <class T>
    T* getBehaviour() {
        for (auto& l : layers_)
            for (auto& s : l.behaviours)
                for (auto& b : s)
                    if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // Root motion of the last update (world space).
    Vec3 deltaPosition() const { return deltaPosition_; }
    Quat deltaRotation() const { return deltaRotation_; }
    Vec3 velocity() const { return velocity_; }
    // Applies this update's root motion to the object (for move receivers that keep it).
    void applyBuiltinRootMotion();

    // IK (humanoid only; set during onAnimatorIK, solved after it). Weights clamp to 0..1.
    void setIKPosition(AvatarIKGoal goal, const Vec3& p);
    void setIKRotation(AvatarIKGoal goal, const Quat& q);
    void setIKPositionWeight(AvatarIKGoal goal, float w);
    void setIKRotationWeight(AvatarIKGoal goal, float w);
    Vec3 getIKPosition(AvatarIKGoal goal) const;
    Quat getIKRotation(AvatarIKGoal goal) const;
    float getIKPositionWeight(AvatarIKGoal goal) const;
    float getIKRotationWeight(AvatarIKGoal goal) const;
    void setIKHintPosition(AvatarIKHint hint, const Vec3& p);
    void setIKHintPositionWeight(AvatarIKHint hint, float w);
    float getIKHintPositionWeight(AvatarIKHint hint) const;
    void setLookAtPosition(const Vec3& p);
    void setLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f,
                         float clamp = 0.5f);
    const LookAtWeights& lookAtWeights() const { return lookAt_; }
    void setBoneLocalRotation(HumanBone bone, const Quat& q);

    // One animator update of dt seconds (before the animator's speed). Called by the system.
    void advance(float dt);

private:
    struct Playback {
        int state = -1;
        float time = 0.0f;  // normalised
        float prevTime = 0.0f;
        bool entered = false;  // started this update (events at the start time fire)
    };
    struct LayerRuntime {
        float weight = 0.0f;
        Playback current, next;
        bool inTransition = false;
        bool needsEnter = false;  // default state not entered yet
        float elapsed = 0.0f, duration = 0.0f;
        std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours;  // by state
    };
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct Goal {
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float positionWeight = 0.0f, rotationWeight = 0.0f;
    };
    struct Hint {
        Vec3 position{0.0f};
        float weight = 0.0f;
    };

    bool ensureBound();
    int param(std::string_view name, ParameterKind kind, bool triggerAsBool = false);
    void warnOnce(std::string_view name, const std::string& text);
    int resolveLayer(std::string_view state, int layer);
    AnimatorStateInfo infoOf(int layer, const Playback& p);
    float stateLength(int layer, int state);
    float stateSpeed(int layer, int state);
    bool conditionsMet(const TransitionDef& t);
    bool exitTimeReached(const TransitionDef& t, int layer, const Playback& p);
    void startTransition(int layer, int dest, float seconds, float offset);
    void enterState(int layer, const Playback& p);
    void exitState(int layer, const Playback& p);
    void stepLayer(int layer, float dt);
    void advancePlayback(int layer, Playback& p, float dt);
    void fireEvents(int layer, const Playback& p);
    void dispatchEvent(const AnimationEvent& e);
    void sampleState(int layer, const Playback& p, HumanPose& pose, Vec3& rootDp, float& rootYaw);
    void evaluate(float dt);
    void runIK();

    ControllerPtr controller_;
    std::string boundName_;
    std::vector<ParamValue> params_;
    std::vector<LayerRuntime> layers_;
    std::set<std::string, std::less<>> warned_;
    std::vector<float> scratchWeights_;
    HumanPose pose_{}, layerPose_{}, nextPose_{}, childPose_{};

    Vec3 deltaPosition_{0.0f};
    Quat deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 velocity_{0.0f};
    std::array<Goal, 4> goals_{};
    std::array<Hint, 4> hints_{};
    LookAtWeights lookAt_{};
    Vec3 lookAtPosition_{0.0f};
    std::array<std::pair<bool, Quat>, kHumanBoneCount> boneOverrides_{};
    bool anyOverride_ = false;
};

void registerAnimator(TypeRegistry& reg);

}  // namespace engine::anim
