/*
 * Plays a controller's state machine on a character and turns it into bone poses, root motion and
 * IK. Each advance steps the layers, which moves time, fires clip events and takes transitions. It
 * then blends the layers into one pose, writes it to the rig, hands out root motion and runs IK
 * and the rig builder on top. Binding is lazy: calls that need the controller go through
 * ensureBound, which loads the one named by the field. State time is normalized and not wrapped,
 * so 1.5 is halfway through the second loop. User callbacks run in mid-step and may change states
 * or components.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/IK.h"
#include "engine/anim/Rigging.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace engine::anim {

namespace {

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A blend tree counts as looping when its first child does; the other children are not looked at.
bool motionLoops(const MotionDef& m) {
    if (m.kind == MotionDef::Kind::Clip) return m.clip && m.clip->loop;
    if (!m.children.empty()) return m.children.front().clip && m.children.front().clip->loop;
    return false;
}

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::onEnable() {
    if (auto* sys = world().system<AnimationSystem>()) sys->add(*this);
}

void Animator::onDisable() {
    if (auto* sys = world().system<AnimationSystem>()) sys->remove(*this);
}

// ---- binding ------------------------------------------------------------------------------

void Animator::setController(ControllerPtr c) {
    // Rebuilds everything that depends on the controller: parameters return to their defaults and
    // each layer to its default state, so no old index survives. Exit callbacks are not called for
    // the states being dropped.
    controller_ = std::move(c);
    boundName_ = controller_ ? controller_->name : std::string();
    if (controller_) controller = boundName_;
    params_.clear();
    layers_.clear();
    if (!controller_) return;
    for (const ParameterDef& p : controller_->parameters)
        params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    auto* sys = world().system<AnimationSystem>();
    for (size_t i = 0; i < controller_->layers.size(); ++i) {
        const LayerDef& def = controller_->layers[i];
        LayerRuntime l;
        // The base layer starts at full weight whatever its definition says.
        l.weight = i == 0 ? 1.0f : def.defaultWeight;
        // The state starts at its cycle offset, and prevTime is brought level below so that the
        // stretch from 0 to the offset does not count as played. With an offset of 0.4, an event
        // at 0.2 stays silent on the first step.
        l.current = {def.defaultState, def.states[static_cast<size_t>(def.defaultState)].cycleOffset, 0.0f,
                     true};
        l.current.prevTime = l.current.time;
        // The enter callback waits for the first step or cross-fade, so behaviours added in code
        // straight after binding still receive it.
        l.needsEnter = true;
        l.behaviours.resize(def.states.size());
        for (size_t s = 0; s < def.states.size(); ++s)
            for (const BehaviourDef& b : def.states[s].behaviours) {
                std::unique_ptr<StateBehaviour> inst = sys ? sys->createBehaviour(b) : nullptr;
                if (inst)
                    l.behaviours[s].push_back(std::move(inst));
                else
                    warnOnce(b.type, "[Animator] unknown state behaviour '" + b.type + "' on '" +
                                         gameObject().name() + "'");
            }
        layers_.push_back(std::move(l));
    }
}

// Rebinds when the field names something other than the bound controller; an emptied field keeps
// the one already bound. A name that cannot be found gives false even while an older controller is
// still held, so callers must stop on false.
bool Animator::ensureBound() {
    if (controller_ && (controller.empty() || controller == boundName_)) return true;
    if (controller.empty()) return false;
    auto* sys = world().system<AnimationSystem>();
    ControllerPtr c = sys ? sys->library().controller(controller) : nullptr;
    if (!c) {
        warnOnce(controller,
                 "[Animator] controller '" + controller + "' not found for '" + gameObject().name() + "'");
        return false;
    }
    setController(std::move(c));
    return true;
}

const AnimatorController* Animator::controllerData() {
    return ensureBound() ? controller_.get() : nullptr;
}

HumanoidRig* Animator::rig() const {
    return getComponent<HumanoidRig>();
}

bool Animator::isHuman() const {
    HumanoidRig* r = rig();
    return r && r->isHuman();
}

Transform* Animator::getBoneTransform(HumanBone bone) const {
    HumanoidRig* r = rig();
    return r ? r->bone(bone) : nullptr;
}

// Warns once per key for this animator; binding another controller does not clear the set.
void Animator::warnOnce(std::string_view key, const std::string& text) {
    if (warned_.find(key) != warned_.end()) return;
    warned_.emplace(key);
    world().log().warning(text);
}

// ---- parameters ---------------------------------------------------------------------------

int Animator::param(std::string_view name, ParameterKind kind, bool triggerAsBool) {
    // Returns the index of a parameter of the wanted kind, or -1, which the setters ignore and the
    // getters turn into 0 or false. With triggerAsBool a trigger also passes as a bool: getBool
    // can read one, but setBool cannot set it.
    if (name.empty() || !ensureBound()) return -1;
    int i = controller_->findParameter(name);
    if (i < 0) {
        warnOnce(name, "[Animator] parameter '" + std::string(name) + "' does not exist on '" +
                           gameObject().name() + "'");
        return -1;
    }
    ParameterKind k = controller_->parameters[static_cast<size_t>(i)].kind;
    bool ok = k == kind || (triggerAsBool && kind == ParameterKind::Bool && k == ParameterKind::Trigger);
    if (!ok) {
        warnOnce(name, "[Animator] parameter '" + std::string(name) + "' has another type on '" +
                           gameObject().name() + "'");
        return -1;
    }
    return i;
}

void Animator::setFloat(std::string_view name, float value) {
    int i = param(name, ParameterKind::Float);
    // A non-finite value is dropped and the old one stays; a stored NaN would spread into blend
    // weights and state lengths.
    if (i >= 0 && std::isfinite(value)) params_[static_cast<size_t>(i)].f = value;
}
void Animator::setInteger(std::string_view name, int value) {
    int i = param(name, ParameterKind::Int);
    if (i >= 0) params_[static_cast<size_t>(i)].i = value;
}
void Animator::setBool(std::string_view name, bool value) {
    int i = param(name, ParameterKind::Bool);
    if (i >= 0) params_[static_cast<size_t>(i)].b = value;
}
void Animator::setTrigger(std::string_view name) {
    int i = param(name, ParameterKind::Trigger);
    if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}
void Animator::resetTrigger(std::string_view name) {
    int i = param(name, ParameterKind::Trigger);
    if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}
float Animator::getFloat(std::string_view name) {
    int i = param(name, ParameterKind::Float);
    return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}
int Animator::getInteger(std::string_view name) {
    int i = param(name, ParameterKind::Int);
    return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
bool Animator::getBool(std::string_view name) {
    int i = param(name, ParameterKind::Bool, true);
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
bool Animator::hasParameter(std::string_view name) {
    return !name.empty() && ensureBound() && controller_->findParameter(name) >= 0;
}
bool Animator::hasParameter(std::string_view name, ParameterKind kind) {
    if (!hasParameter(name)) return false;
    return controller_->parameters[static_cast<size_t>(controller_->findParameter(name))].kind == kind;
}
std::vector<AnimatorParameter> Animator::parameters() {
    std::vector<AnimatorParameter> out;
    if (!ensureBound()) return out;
    for (const ParameterDef& p : controller_->parameters) out.push_back({p.name, p.kind});
    return out;
}
int Animator::parameterCount() {
    return ensureBound() ? static_cast<int>(controller_->parameters.size()) : 0;
}

// ---- layers -------------------------------------------------------------------------------

int Animator::layerCount() {
    // Gives 0 when binding fails, so a caller's range check against layerCount() covers the
    // unbound case as well.
    return ensureBound() ? static_cast<int>(layers_.size()) : 0;
}
int Animator::getLayerIndex(std::string_view name) {
    return ensureBound() ? controller_->findLayer(name) : -1;
}
std::string_view Animator::getLayerName(int layer) {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller_->layers[static_cast<size_t>(layer)].name;
}
float Animator::getLayerWeight(int layer) {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}
void Animator::setLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount() || !std::isfinite(weight)) return;
    layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// ---- states -------------------------------------------------------------------------------

int Animator::resolveLayer(std::string_view state, int layer) {
    // A negative layer means the first layer that has the state. An explicit layer is only
    // range-checked, so callers still look the state up in it.
    if (!ensureBound()) return -1;
    if (layer >= 0) return layer < static_cast<int>(layers_.size()) ? layer : -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].findState(state) >= 0) return static_cast<int>(i);
    return -1;
}

bool Animator::hasState(int layer, std::string_view state) {
    if (!ensureBound() || layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
    return controller_->layers[static_cast<size_t>(layer)].findState(state) >= 0;
}

// Length in seconds at speed 1; a state without motion counts as one second. A blend tree gives
// the weighted sum of child lengths, each divided by its time scale: weights 0.5 and 0.5, lengths
// 1 and 3, scales 1 and 2 give 0.5 + 0.75 = 1.25. It therefore changes with the blend parameters.
float Animator::stateLength(int layer, int state) {
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    const MotionDef& m = s.motion;
    if (m.kind == MotionDef::Kind::Clip) return m.clip->length;
    if (m.kind == MotionDef::Kind::None) return 1.0f;
    float x = m.parameter >= 0 ? params_[static_cast<size_t>(m.parameter)].f : 0.0f;
    float y = m.parameterY >= 0 ? params_[static_cast<size_t>(m.parameterY)].f : 0.0f;
    m.weights(x, y, scratchWeights_);
    float len = 0.0f;
    for (size_t i = 0; i < m.children.size(); ++i) {
        // The sign only sets the direction, which sampleState handles, and a scale near zero is
        // taken as 1 to avoid dividing by it.
        float ts = std::abs(m.children[i].timeScale) > 1e-4f ? std::abs(m.children[i].timeScale) : 1.0f;
        len += scratchWeights_[i] * m.children[i].clip->length / ts;
    }
    return std::max(len, 1e-3f);
}

// The result may be zero or negative when the state or its parameter says so; time then stands
// still or runs backwards.
float Animator::stateSpeed(int layer, int state) {
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    float v = s.speed;
    if (s.speedParameter >= 0) v *= params_[static_cast<size_t>(s.speedParameter)].f;
    return v;
}

AnimatorStateInfo Animator::infoOf(int layer, const Playback& p) {
    AnimatorStateInfo info;
    if (p.state < 0) return info;
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
    info.name = s.name;
    info.tag = s.tag;
    info.stateIndex = p.state;
    info.normalizedTime = p.time;
    info.length = stateLength(layer, p.state);
    info.speed = stateSpeed(layer, p.state);
    info.loop = motionLoops(s.motion);
    return info;
}

AnimatorStateInfo Animator::getCurrentStateInfo(int layer) {
    if (layer < 0 || layer >= layerCount()) return {};
    return infoOf(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::getNextStateInfo(int layer) {
    // next keeps its old content after a transition ends, so the flag has to be tested before it
    // is read.
    if (layer < 0 || layer >= layerCount() || !layers_[static_cast<size_t>(layer)].inTransition) return {};
    return infoOf(layer, layers_[static_cast<size_t>(layer)].next);
}

bool Animator::isInTransition(int layer) {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].inTransition;
}

float Animator::transitionProgress(int layer) {
    if (!isInTransition(layer)) return 0.0f;
    const LayerRuntime& l = layers_[static_cast<size_t>(layer)];
    return l.duration > 0.0f ? std::clamp(l.elapsed / l.duration, 0.0f, 1.0f) : 1.0f;
}

void Animator::enterState(int layer, const Playback& p) {
    auto& list = layers_[static_cast<size_t>(layer)].behaviours[static_cast<size_t>(p.state)];
    // Indexed because a callback may add a behaviour to this same state, which could move the
    // list's storage under an iterator.
    for (size_t i = 0; i < list.size(); ++i) list[i]->onStateEnter(*this, infoOf(layer, p), layer);
}

void Animator::exitState(int layer, const Playback& p) {
    auto& list = layers_[static_cast<size_t>(layer)].behaviours[static_cast<size_t>(p.state)];
    for (size_t i = 0; i < list.size(); ++i) list[i]->onStateExit(*this, infoOf(layer, p), layer);
}

void Animator::startTransition(int layer, int dest, float seconds, float offset) {
    LayerRuntime& l = layers_[static_cast<size_t>(layer)];
    // The state being left gets an exit callback later, so it must have had its enter callback
    // first.
    if (l.needsEnter) {
        enterState(layer, l.current);
        l.needsEnter = false;
    }
    // A layer holds just two playbacks, so one side of a running fade has to go first. At 0.2 s of
    // 0.3 s progress is 0.67 and next becomes current; at 0.1 s it is 0.33 and next is the one
    // that exits.
    if (l.inTransition) {
        // Interrupted: the dominant side becomes the source of the new transition.
        if (transitionProgress(layer) >= 0.5f) {
            Playback old = l.current;
            l.current = l.next;
            exitState(layer, old);
        } else {
            exitState(layer, l.next);
        }
        l.inTransition = false;
    }
    // Time and prevTime both start at the offset. The entered flag marks the first step, on which
    // an event or exit time lying exactly at the start counts too.
    Playback p{dest, offset, offset, true};
    // Written as a negation so that NaN also switches at once. A running transition therefore has
    // a duration above zero.
    if (!(seconds > 0.0f)) {
        Playback old = l.current;
        l.current = p;
        exitState(layer, old);
        enterState(layer, l.current);
        return;
    }
    l.next = p;
    l.inTransition = true;
    l.elapsed = 0.0f;
    l.duration = seconds;
    enterState(layer, l.next);
}

// Switches at once, without a fade. In a running transition the incoming state exits first, then
// the current one, and then the new one enters. Playing the state that is already current restarts
// it.
bool Animator::play(std::string_view state, int layer, float normalizedTime) {
    int li = resolveLayer(state, layer);
    int si = li >= 0 ? controller_->layers[static_cast<size_t>(li)].findState(state) : -1;
    if (si < 0) {
        if (ensureBound())
            warnOnce(state, "[Animator] state '" + std::string(state) + "' not found on '" +
                                gameObject().name() + "'");
        return false;
    }
    LayerRuntime& l = layers_[static_cast<size_t>(li)];
    if (l.inTransition) {
        l.inTransition = false;
        exitState(li, l.next);
    }
    Playback old = l.current;
    float t = normalizedTime >= 0.0f && std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    l.current = {si, t, t, true};
    // A state that was never entered gets no exit call either.
    if (!l.needsEnter) exitState(li, old);
    l.needsEnter = false;
    enterState(li, l.current);
    return true;
}

bool Animator::crossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedTimeOffset) {
    int li = resolveLayer(state, layer);
    int si = li >= 0 ? controller_->layers[static_cast<size_t>(li)].findState(state) : -1;
    if (si < 0) {
        if (ensureBound())
            warnOnce(state, "[Animator] state '" + std::string(state) + "' not found on '" +
                                gameObject().name() + "'");
        return false;
    }
    // The offset arrives in seconds and becomes a fraction of the destination: 0.5 s into a 2 s
    // state is 0.25.
    float off = std::isfinite(fixedTimeOffset) ? fixedTimeOffset / stateLength(li, si) : 0.0f;
    startTransition(li, si, std::isfinite(seconds) ? seconds : 0.0f, off);
    return true;
}

bool Animator::crossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedOffset) {
    int li = resolveLayer(state, layer);
    int si = li >= 0 ? controller_->layers[static_cast<size_t>(li)].findState(state) : -1;
    if (si < 0) {
        if (ensureBound())
            warnOnce(state, "[Animator] state '" + std::string(state) + "' not found on '" +
                                gameObject().name() + "'");
        return false;
    }
    const LayerRuntime& l = layers_[static_cast<size_t>(li)];
    // The duration is a fraction of the current state's playing time at its present speed: for 0.5
    // of a 2 s state at speed 2 that is 0.5 of 1 s, so 0.5 s. The floor avoids a division by zero
    // for a paused state.
    float srcLen =
        stateLength(li, l.current.state) / std::max(1e-3f, std::abs(stateSpeed(li, l.current.state)));
    float seconds = std::isfinite(normalizedDuration) ? normalizedDuration * srcLen : 0.0f;
    startTransition(li, si, seconds, std::isfinite(normalizedOffset) ? normalizedOffset : 0.0f);
    return true;
}

// Takes ownership; a null behaviour or an unknown layer or state is dropped silently. The instance
// lives in the layer's runtime data, so binding another controller destroys it. If the state has
// already been entered, no enter call is made up for.
void Animator::addStateBehaviour(int layer, std::string_view state, std::unique_ptr<StateBehaviour> b) {
    if (!b || !ensureBound() || layer < 0 || layer >= static_cast<int>(layers_.size())) return;
    int si = controller_->layers[static_cast<size_t>(layer)].findState(state);
    if (si < 0) return;
    layers_[static_cast<size_t>(layer)].behaviours[static_cast<size_t>(si)].push_back(std::move(b));
}

// ---- state machine ------------------------------------------------------------------------

bool Animator::conditionsMet(const TransitionDef& t) {
    // All conditions must hold, and an empty list passes. Testing a trigger does not clear it;
    // stepLayer does that once the transition is taken, so a trigger stays set while another
    // condition fails.
    for (const ConditionDef& c : t.conditions) {
        const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
        ParameterKind k = controller_->parameters[static_cast<size_t>(c.parameter)].kind;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v.b;
                break;
            case ConditionMode::IfNot:
                ok = !v.b;
                break;
            case ConditionMode::Greater:
                ok = k == ParameterKind::Int ? v.i > c.threshold : v.f > c.threshold;
                break;
            case ConditionMode::Less:
                ok = k == ParameterKind::Int ? v.i < c.threshold : v.f < c.threshold;
                break;
            case ConditionMode::Equals:
                // The threshold is rounded to the nearest integer, so 2.6 compares as 3.
                ok = v.i == static_cast<int>(std::lround(c.threshold));
                break;
            case ConditionMode::NotEqual:
                ok = v.i != static_cast<int>(std::lround(c.threshold));
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::exitTimeReached(const TransitionDef& t, int layer, const Playback& p) {
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
    // Time is not wrapped, so the latest crossing of the exit time is worked out and must lie
    // inside this step. With exit time 0.75 and a step from 1.70 to 1.80, mark is floor(1.05) +
    // 0.75 = 1.75, past 1.70, and counts; the step from 1.80 to 1.90 finds the same mark and does
    // not. An exit time of 1 or more is a plain threshold: 2.5 means two and a half loops.
    if (t.exitTime < 1.0f && motionLoops(s.motion)) {
        // Once per loop, when the fraction passes the exit time.
        float mark = std::floor(p.time - t.exitTime) + t.exitTime;
        return mark > p.prevTime || (p.entered && mark >= p.prevTime);
    }
    return p.time >= t.exitTime;
}

// Turns seconds into a share of the state's length: 0.1 s at speed 1 in a 2 s state adds 0.05.
// Events, exit times and root motion for this step are read from the span between prevTime and
// time.
void Animator::advancePlayback(int layer, Playback& p, float dt) {
    p.prevTime = p.time;
    float len = stateLength(layer, p.state);
    p.time += dt * stateSpeed(layer, p.state) / len;
}

// Calls the method named by the event on each component that has one. The type chain is walked
// from the most derived type up and stops at the first call, so a derived method hides a base
// method of the same name.
void Animator::dispatchEvent(const AnimationEvent& e) {
    std::vector<Ref<Component>> targets;
    // Held as refs because a receiver may destroy or add components; a destroyed one is skipped
    // below.
    for (auto& c : gameObject().components()) targets.push_back(c->ref());
    bool received = false;
    for (Ref<Component>& r : targets) {
        Component* c = r.get();
        if (!c || c->isDestroying()) continue;
        bool done = false;
        for (const TypeInfo* t = &c->type(); t && !done; t = t->base) {
            for (const MethodInfo& m : t->methods) {
                if (m.name != e.function || m.param == ParamKind::Object) continue;
                void* obj = t->fromComponent ? t->fromComponent(c) : nullptr;
                if (!obj) continue;
                Value arg;
                switch (m.param) {
                    case ParamKind::Float:
                        arg = Value(e.floatParameter);
                        break;
                    case ParamKind::Int:
                        arg = Value(e.intParameter);
                        break;
                    case ParamKind::Bool:
                        arg = Value(e.intParameter != 0);
                        break;
                    case ParamKind::String:
                        arg = Value(e.stringParameter);
                        break;
                    default:
                        break;
                }
                // A std::exception from one receiver is logged and the remaining components are
                // still called. The event counts as received, so the missing-receiver warning does
                // not follow.
                try {
                    m.call(obj, arg);
                } catch (const std::exception& ex) {
                    world().log().error("[" + c->typeName() + "] " + e.function + " failed: " + ex.what());
                }
                done = received = true;
                break;
            }
        }
    }
    if (!received)
        warnOnce("event:" + e.function, "[Animator] animation event '" + e.function +
                                            "' has no receiver on '" + gameObject().name() + "'");
}

void Animator::fireEvents(int layer, const Playback& p) {
    // An upper layer blended out to zero fires nothing, although its time keeps running.
    if (layer > 0 && layers_[static_cast<size_t>(layer)].weight <= 0.0f) return;
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
    const MotionDef& m = s.motion;
    const AnimationClip* clip = nullptr;
    if (m.kind == MotionDef::Kind::Clip) {
        clip = m.clip.get();
    } else if (!m.children.empty()) {
        float x = m.parameter >= 0 ? params_[static_cast<size_t>(m.parameter)].f : 0.0f;
        float y = m.parameterY >= 0 ? params_[static_cast<size_t>(m.parameterY)].f : 0.0f;
        m.weights(x, y, scratchWeights_);
        // Only the child with the largest weight fires events, the first one on a tie. Firing for
        // each child would repeat an event that similar clips share, such as a footstep.
        size_t best = static_cast<size_t>(std::max_element(scratchWeights_.begin(), scratchWeights_.end()) -
                                          scratchWeights_.begin());
        clip = m.children[best].clip.get();
    }
    // Nothing fires when time ran backwards in this step.
    if (!clip || clip->events.empty() || !(p.time >= p.prevTime)) return;
    const float lo = p.prevTime, hi = p.time;
    // Copy: a receiver may change this animator's state.
    const std::vector<AnimationEvent> events = clip->events;
    for (const AnimationEvent& e : events) {
        float en = clip->length > 0.0f ? e.time / clip->length : 0.0f;
        if (!clip->loop) {
            // The start of the step is excluded and the end included, so neighbouring steps do not
            // fire the same event twice. On a state's first step the start counts as well.
            if ((en > lo || (p.entered && en >= lo)) && en <= hi) dispatchEvent(e);
            continue;
        }
        int guard = 0;
        // Starts at the last mark at or before lo and goes up by whole loops. For an event at 0.1
        // and a step from 0.9 to 1.2, k starts at floor(0.8) = 0, so mark 0.1 is skipped and mark
        // 1.1 fires. At most 64 marks are tried, which bounds the work of a huge step.
        for (float k = std::floor(lo - en); k + en <= hi && guard < 64; k += 1.0f, ++guard) {
            float mark = k + en;
            if (mark > lo || (p.entered && mark >= lo)) dispatchEvent(e);
        }
    }
}

// Moves time, fires events, finishes a due transition, looks for a new one and then updates the
// behaviours. Events come before transitions so that those in the last stretch of a state are not
// lost when it is left in this step.
void Animator::stepLayer(int layer, float dt) {
    LayerRuntime& l = layers_[static_cast<size_t>(layer)];
    const LayerDef& def = controller_->layers[static_cast<size_t>(layer)];
    if (l.needsEnter) {
        l.needsEnter = false;
        enterState(layer, l.current);
    }
    advancePlayback(layer, l.current, dt);
    if (l.inTransition) advancePlayback(layer, l.next, dt);
    fireEvents(layer, l.current);
    if (l.inTransition) fireEvents(layer, l.next);
    const bool entered = l.current.entered;
    l.current.entered = false;
    l.next.entered = false;

    if (l.inTransition) {
        // The fade uses the size of the step, so it also completes when the animator plays
        // backwards.
        l.elapsed += std::abs(dt);
        if (l.elapsed >= l.duration) {
            Playback old = l.current;
            l.current = l.next;
            l.inTransition = false;
            exitState(layer, old);
        }
    }
    // Controller transitions are looked for only while none is running, so they do not interrupt
    // each other; a cross-fade from code can. One that completed just above may be followed by
    // another in this same step.
    if (!l.inTransition) {
        Playback probe = l.current;
        probe.entered = entered;
        auto tryList = [&](const std::vector<TransitionDef>& list, bool anyState) {
            for (const TransitionDef& t : list) {
                // Keeps an any-state transition from restarting its own target on each step while
                // its conditions hold.
                if (anyState && !t.canTransitionToSelf && t.to == l.current.state) continue;
                // With neither exit time nor conditions there is nothing to wait for, and the
                // transition would fire at once; it is skipped instead.
                if (!t.hasExitTime && t.conditions.empty()) continue;
                if (t.hasExitTime && !exitTimeReached(t, layer, probe)) continue;
                if (!conditionsMet(t)) continue;
                // A trigger is used up by the transition it causes. This happens before the
                // callbacks run, so a trigger set again from a callback survives.
                for (const ConditionDef& c : t.conditions)
                    if (controller_->parameters[static_cast<size_t>(c.parameter)].kind ==
                        ParameterKind::Trigger)
                        params_[static_cast<size_t>(c.parameter)].b = false;
                float seconds = t.duration;
                if (!t.fixedDuration)
                    seconds *= stateLength(layer, l.current.state) /
                               std::max(1e-3f, std::abs(stateSpeed(layer, l.current.state)));
                startTransition(layer, t.to, seconds, t.offset);
                return true;
            }
            return false;
        };
        if (!tryList(def.anyState, true))
            tryList(def.states[static_cast<size_t>(l.current.state)].transitions, false);
    }
    {
        // A copy, because an update callback may call play or crossFade and change l.current,
        // while this loop has to finish on the state it began with.
        Playback cur = l.current;
        auto& list = l.behaviours[static_cast<size_t>(cur.state)];
        for (size_t i = 0; i < list.size(); ++i) list[i]->onStateUpdate(*this, infoOf(layer, cur), layer);
    }
    if (l.inTransition) {
        Playback nx = l.next;
        auto& list = l.behaviours[static_cast<size_t>(nx.state)];
        for (size_t i = 0; i < list.size(); ++i) list[i]->onStateUpdate(*this, infoOf(layer, nx), layer);
    }
}

// ---- pose ---------------------------------------------------------------------------------

void Animator::sampleState(int layer, const Playback& p, HumanPose& pose, Vec3& rootDp, float& rootYaw) {
    // Samples one state into pose, which arrives holding the base pose, and gives the root
    // movement of this step. A state without motion leaves the base untouched, so on an upper
    // layer it changes nothing. The rig must exist; evaluate checks that first.
    const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)];
    const MotionDef& m = s.motion;
    rootDp = Vec3(0.0f);
    rootYaw = 0.0f;
    const HumanPose& bind = rig()->bindPose();
    if (m.kind == MotionDef::Kind::None) return;
    if (m.kind == MotionDef::Kind::Clip) {
        m.clip->sample(m.clip->localTime(p.time), pose, bind);
        m.clip->rootDelta(p.prevTime, p.time, rootDp, rootYaw);
        return;
    }
    float x = m.parameter >= 0 ? params_[static_cast<size_t>(m.parameter)].f : 0.0f;
    float y = m.parameterY >= 0 ? params_[static_cast<size_t>(m.parameterY)].f : 0.0f;
    std::vector<float> w;
    m.weights(x, y, w);
    const HumanPose base = pose;
    std::array<Vec3, kHumanBoneCount> pos{};
    std::array<Quat, kHumanBoneCount> rot{};
    // The sums start from zero, not from identity, because weighted quaternions are added
    // component by component and normalized at the end.
    for (auto& q : rot) q = Quat(0.0f, 0.0f, 0.0f, 0.0f);
    for (size_t c = 0; c < m.children.size(); ++c) {
        if (w[c] <= 0.0f) continue;
        const AnimationClip& clip = *m.children[c].clip;
        // A negative time scale plays the child backwards by mirroring time. For a step from 0.2
        // to 0.3, root motion is read from -0.3 to -0.2 and negated, which matches the mirrored
        // pose times.
        const bool reversed = m.children[c].timeScale < 0.0f;
        childPose_ = base;
        clip.sample(clip.localTime(reversed ? -p.time : p.time), childPose_, bind);
        for (int b = 0; b < kHumanBoneCount; ++b) {
            auto i = static_cast<size_t>(b);
            pos[i] += childPose_[i].position * w[c];
            Quat q = childPose_[i].rotation;
            // q and -q are the same rotation, but opposite signs cancel out in a sum. Bringing
            // each child to the side of the base rotation prevents that.
            if (glm::dot(q, base[i].rotation) < 0.0f) q = -q;
            rot[i] = rot[i] + q * w[c];
        }
        Vec3 dp;
        float dy;
        if (reversed) {
            clip.rootDelta(-p.time, -p.prevTime, dp, dy);
            dp = -dp;
            dy = -dy;
        } else {
            clip.rootDelta(p.prevTime, p.time, dp, dy);
        }
        rootDp += dp * w[c];
        rootYaw += dy * w[c];
    }
    for (int b = 0; b < kHumanBoneCount; ++b) {
        auto i = static_cast<size_t>(b);
        pose[i].position = pos[i];
        pose[i].rotation = quat::normalizeSafe(rot[i]);
    }
}

void Animator::evaluate(float dt) {
    // Without a rig the root movement stays zero, yet the move receivers below are still called.
    HumanoidRig* r = rig();
    Vec3 rootDp(0.0f);
    float rootYaw = 0.0f;
    if (r) {
        const HumanPose& bind = r->bindPose();
        pose_ = bind;
        for (size_t li = 0; li < layers_.size(); ++li) {
            const LayerDef& def = controller_->layers[li];
            const LayerRuntime& l = layers_[li];
            const float w = li == 0 ? 1.0f : l.weight;
            if (w <= 0.0f) continue;
            const bool additive = def.blending == LayerBlending::Additive;
            // An additive layer is sampled over the bind pose because its contribution is measured
            // as the difference from it; an override layer starts from the result of the layers
            // below.
            const HumanPose& base = additive ? bind : pose_;
            layerPose_ = base;
            Vec3 dp;
            float dy;
            sampleState(static_cast<int>(li), l.current, layerPose_, dp, dy);
            if (l.inTransition) {
                const float tw = transitionProgress(static_cast<int>(li));
                nextPose_ = base;
                Vec3 dp2;
                float dy2;
                sampleState(static_cast<int>(li), l.next, nextPose_, dp2, dy2);
                for (size_t b = 0; b < layerPose_.size(); ++b) {
                    layerPose_[b].position = glm::mix(layerPose_[b].position, nextPose_[b].position, tw);
                    layerPose_[b].rotation = quat::slerp(layerPose_[b].rotation, nextPose_[b].rotation, tw);
                }
                dp = glm::mix(dp, dp2, tw);
                dy = dy + (dy2 - dy) * tw;
            }
            // Root motion comes from the base layer alone.
            if (li == 0) {
                rootDp = dp;
                rootYaw = dy;
            }
            for (size_t b = 0; b < pose_.size(); ++b) {
                if (!def.mask.test(b)) continue;
                if (additive) {
                    // The layer's turn away from the bind pose, in the bone's own frame. A bone 40
                    // degrees from bind on a layer of weight 0.5 adds 20 degrees to the pose
                    // below.
                    Quat delta = quat::inverse(bind[b].rotation) * layerPose_[b].rotation;
                    pose_[b].rotation = pose_[b].rotation * quat::slerp(quat::identity(), delta, w);
                    pose_[b].position += (layerPose_[b].position - bind[b].position) * w;
                } else if (w >= 1.0f) {
                    pose_[b] = layerPose_[b];
                } else {
                    pose_[b].position = glm::mix(pose_[b].position, layerPose_[b].position, w);
                    pose_[b].rotation = quat::slerp(pose_[b].rotation, layerPose_[b].rotation, w);
                }
            }
        }
        r->writePose(pose_);
    }
    // Root motion in world space.
    Transform& t = transform();
    // The movement is in character space, so it is scaled and turned by the transform as it stands
    // before this step's yaw is applied.
    deltaPosition_ = t.rotation() * (rootDp * t.lossyScale());
    deltaRotation_ = quat::angleAxis(rootYaw, Vec3(0.0f, 1.0f, 0.0f));
    velocity_ = dt > 0.0f ? deltaPosition_ / dt : Vec3(0.0f);
    bool handed = false;
    std::vector<Ref<Component>> receivers;
    for (auto& c : gameObject().components())
        if (dynamic_cast<AnimatorMoveReceiver*>(c.get())) receivers.push_back(c->ref());
    for (Ref<Component>& rc : receivers)
        if (Component* c = rc.get(); c && c->isActiveAndEnabled()) {
            dynamic_cast<AnimatorMoveReceiver*>(c)->onAnimatorMove(*this);
            handed = true;
        }
    // A receiver that took the movement decides how to apply it; doing both could move the
    // character twice.
    if (!handed && applyRootMotion) applyBuiltinRootMotion();
}

void Animator::applyBuiltinRootMotion() {
    Transform& t = transform();
    if (!finite(deltaPosition_) || !finite(deltaRotation_)) return;
    // The yaw is multiplied on the left, so it turns about the world's up axis even when the
    // character is tilted.
    t.setPositionAndRotation(t.position() + deltaPosition_,
                             quat::normalizeSafe(deltaRotation_ * t.rotation()));
}

// ---- IK -----------------------------------------------------------------------------------

void Animator::setIKPosition(AvatarIKGoal g, const Vec3& p) {
    // Bad input keeps the previous goal. The position persists between steps, but advance clears
    // its weight, so it has no effect until weighted again.
    if (finite(p)) goals_[static_cast<size_t>(g)].position = p;
}
void Animator::setIKRotation(AvatarIKGoal g, const Quat& q) {
    if (finite(q)) goals_[static_cast<size_t>(g)].rotation = quat::normalizeSafe(q);
}
void Animator::setIKPositionWeight(AvatarIKGoal g, float w) {
    goals_[static_cast<size_t>(g)].positionWeight = clamp01Finite(w);
}
void Animator::setIKRotationWeight(AvatarIKGoal g, float w) {
    goals_[static_cast<size_t>(g)].rotationWeight = clamp01Finite(w);
}
Vec3 Animator::getIKPosition(AvatarIKGoal g) const {
    return goals_[static_cast<size_t>(g)].position;
}
Quat Animator::getIKRotation(AvatarIKGoal g) const {
    return goals_[static_cast<size_t>(g)].rotation;
}
float Animator::getIKPositionWeight(AvatarIKGoal g) const {
    return goals_[static_cast<size_t>(g)].positionWeight;
}
float Animator::getIKRotationWeight(AvatarIKGoal g) const {
    return goals_[static_cast<size_t>(g)].rotationWeight;
}
void Animator::setIKHintPosition(AvatarIKHint h, const Vec3& p) {
    if (finite(p)) hints_[static_cast<size_t>(h)].position = p;
}
void Animator::setIKHintPositionWeight(AvatarIKHint h, float w) {
    hints_[static_cast<size_t>(h)].weight = clamp01Finite(w);
}
float Animator::getIKHintPositionWeight(AvatarIKHint h) const {
    return hints_[static_cast<size_t>(h)].weight;
}
void Animator::setLookAtPosition(const Vec3& p) {
    if (finite(p)) lookAtPosition_ = p;
}
void Animator::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    lookAt_ = {clamp01Finite(weight), clamp01Finite(body), clamp01Finite(head), clamp01Finite(eyes),
               clamp01Finite(clamp)};
}
// Holds for one step: advance clears the flag whether or not it was applied. runIK applies it only
// for a human rig with an IK-pass layer.
void Animator::setBoneLocalRotation(HumanBone bone, const Quat& q) {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount || !finite(q)) return;
    boneOverrides_[static_cast<size_t>(i)] = {true, quat::normalizeSafe(q)};
    anyOverride_ = true;
}

// Lets receivers set goals, then solves once from the final values: bone overrides, look-at,
// limbs. Limbs come last because turning the spine carries the arms along and would pull the hands
// off targets solved earlier.
void Animator::runIK() {
    HumanoidRig* r = rig();
    if (!r || !r->isHuman()) return;
    bool anyPass = false;
    for (size_t li = 0; li < layers_.size(); ++li) {
        // Receivers are called once per IK layer but share one set of goals, so a later layer's
        // call overwrites values from an earlier one.
        if (!controller_->layers[li].ikPass) continue;
        anyPass = true;
        std::vector<Ref<Component>> receivers;
        for (auto& c : gameObject().components())
            if (dynamic_cast<AnimatorIKReceiver*>(c.get())) receivers.push_back(c->ref());
        for (Ref<Component>& rc : receivers)
            if (Component* c = rc.get(); c && c->isActiveAndEnabled())
                dynamic_cast<AnimatorIKReceiver*>(c)->onAnimatorIK(*this, static_cast<int>(li));
    }
    if (!anyPass) return;

    using B = HumanBone;
    if (anyOverride_)
        for (int i = 0; i < kHumanBoneCount; ++i)
            if (boneOverrides_[static_cast<size_t>(i)].first)
                if (Transform* t = r->bone(i))
                    t->setLocalRotation(boneOverrides_[static_cast<size_t>(i)].second);

    // Look-at: body bones share the body weight, then neck and head, then the eyes.
    if (lookAt_.weight > 0.0f) {
        Transform* head = r->bone(B::Head);
        // A clamp of 0 allows 180 degrees, 0.5 allows 90 and 1 allows none.
        const float maxDeg = 180.0f * (1.0f - lookAt_.clamp);
        const Vec3 charFwd = transform().forward();
        auto turn = [&](Transform* bone, float fraction) {
            if (!bone || fraction <= 0.0f) return;
            // Measured from the head even when a spine bone is turned, so each bone works on the
            // angle that is still left.
            Vec3 from = head->forward();
            Vec3 to = lookAtPosition_ - head->position();
            if (glm::dot(to, to) < 1e-10f) return;
            // Clamp the look direction to maxDeg away from the character's forward.
            Quat lim = limitedFromTo(charFwd, to, 1.0f, maxDeg);
            Vec3 dir = quat::rotate(lim, charFwd);
            bone->setRotation(quat::normalizeSafe(limitedFromTo(from, dir, fraction) * bone->rotation()));
        };
        std::vector<Transform*> body;
        for (B b : {B::Spine, B::Chest, B::UpperChest})
            if (Transform* t = r->bone(b)) body.push_back(t);
        float bw = lookAt_.weight * lookAt_.body;
        // Each bone takes a fraction of the rest: at body weight 1 with three bones these are 1/3,
        // 1/2 and 1, so a 90 degree turn splits into about 30 degrees each. Counting only the
        // bones found keeps the split even when one is missing.
        for (size_t i = 0; i < body.size(); ++i) turn(body[i], bw / static_cast<float>(body.size() - i));
        float hw = lookAt_.weight * lookAt_.head;
        if (Transform* neck = r->bone(B::Neck)) turn(neck, hw * 0.5f);
        turn(head, hw);
        for (B e : {B::LeftEye, B::RightEye})
            if (Transform* eye = r->bone(e)) {
                // Eyes aim from their own position, and maxDeg is applied from the eye's own
                // forward, not the character's.
                Vec3 to = lookAtPosition_ - eye->position();
                if (glm::dot(to, to) > 1e-10f)
                    eye->setRotation(quat::normalizeSafe(
                        limitedFromTo(eye->forward(), to, lookAt_.weight * lookAt_.eyes, maxDeg) *
                        eye->rotation()));
            }
    }

    struct Limb {
        B root, mid, tip;
        Vec3 bend;  // default bend side in character space
    };
    const Limb limbs[4] = {{B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, {0, 0, 1}},
                           {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, {0, 0, 1}},
                           {B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, {0, -0.3f, -1}},
                           {B::RightUpperArm, B::RightLowerArm, B::RightHand, {0, -0.3f, -1}}};
    // The index g is shared by limbs, goals_ and hints_, so the table must keep the order of the
    // AvatarIKGoal and AvatarIKHint values.
    for (size_t g = 0; g < 4; ++g) {
        const Goal& goal = goals_[g];
        if (goal.positionWeight <= 0.0f && goal.rotationWeight <= 0.0f) continue;
        Transform* a = r->bone(limbs[g].root);
        Transform* b = r->bone(limbs[g].mid);
        Transform* c = r->bone(limbs[g].tip);
        const Hint& h = hints_[g];
        // Without a weighted hint, a point beside the knee or elbow is used: half the bend vector
        // away from the joint, turned with the character.
        Vec3 hint =
            h.weight > 0.0f ? h.position : b->position() + transform().rotation() * limbs[g].bend * 0.5f;
        solveTwoBoneIK(*a, *b, *c,
                       {.targetPosition = goal.position,
                        .targetRotation = goal.rotation,
                        .positionWeight = goal.positionWeight,
                        .rotationWeight = goal.rotationWeight,
                        .hint = hint,
                        .hintWeight = h.weight});
    }
}

// Called by AnimationSystem once per pass. The order matters: state machine, pose and root motion,
// IK, then the rig builder, each working on the bones as the one before left them.
void Animator::advance(float dt) {
    if (!ensureBound() || !std::isfinite(dt)) return;
    // A non-finite speed acts as 0: state time stands still, but the pose is still written.
    const float sdt = dt * (std::isfinite(speed) ? speed : 0.0f);
    // The controller is tested again before each layer because a callback may have unset it.
    for (size_t i = 0; i < layers_.size() && controller_; ++i) stepLayer(static_cast<int>(i), sdt);
    if (!controller_) return;
    evaluate(sdt);
    runIK();
    // Weights last for one step, so a caller that stops setting them lets go of the limb without
    // any cleanup.
    for (auto& g : goals_) g.positionWeight = g.rotationWeight = 0.0f;
    for (auto& h : hints_) h.weight = 0.0f;
    lookAt_.weight = 0.0f;
    if (anyOverride_) {
        for (auto& o : boneOverrides_) o.first = false;
        anyOverride_ = false;
    }
    if (auto* rb = getComponent<RigBuilder>(); rb && rb->isActiveAndEnabled()) rb->solve();
}

void registerAnimator(TypeRegistry& reg) {
    reg.enumeration<AnimatorUpdateMode>("AnimatorUpdateMode",
                                        {{"Normal", AnimatorUpdateMode::Normal},
                                         {"AnimatePhysics", AnimatorUpdateMode::AnimatePhysics},
                                         {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
    reg.enumeration<AnimatorCullingMode>("AnimatorCullingMode",
                                         {{"AlwaysAnimate", AnimatorCullingMode::AlwaysAnimate},
                                          {"CullUpdateTransforms", AnimatorCullingMode::CullUpdateTransforms},
                                          {"CullCompletely", AnimatorCullingMode::CullCompletely}});
    // Setting the controller field through the registry does not bind at once; ensureBound notices
    // the changed name on the next call that needs it.
    reg.add<Animator>("Animator", "Garupa.Anim.Animator")
        .field("controller", &Animator::controller)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("speed", &Animator::speed)
        .field("updateMode", &Animator::updateMode)
        .field("cullingMode", &Animator::cullingMode);
}

}  // namespace engine::anim
