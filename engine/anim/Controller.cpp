/*
 * Turns JSON controller data into an AnimatorController and computes the child weights of blend
 * trees. AnimatorController::fromJson hands an empty controller to a Parser, which fills it in
 * place and throws on bad input; fromJson turns the exception into nullopt and a message. Names of
 * parameters, states, clips and masks are resolved while loading, so the result holds indices,
 * clip pointers and bone bits instead. That fixes the order: parameters and masks come before
 * layers, and a layer's states are named before their transitions are read.
 */
#include "engine/anim/Controller.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace engine::anim {

namespace {

using Json = nlohmann::json;

// Carries the parser's own complaints; as a std::exception it is caught by the same handler as the
// JSON library's type and missing-key errors.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing key gives def, but a present key of the wrong type is an error. The finite check runs
// after the conversion to float, so 1e300, a valid JSON number, is rejected because it becomes
// infinite.
float finiteNumber(const Json& j, const char* key, float def) {
    if (!j.contains(key)) return def;
    if (!j[key].is_number()) throw ParseError(std::string("'") + key + "' must be a number");
    float v = j[key].get<float>();
    if (!std::isfinite(v)) throw ParseError(std::string("'") + key + "' is not finite");
    return v;
}

// A missing key reads as an empty string. Parameter and state names can't be empty, so a lookup
// with that result fails as an unknown name.
std::string str(const Json& j, const char* key) {
    if (!j.contains(key)) return {};
    if (!j[key].is_string()) throw ParseError(std::string("'") + key + "' must be a string");
    return j[key].get<std::string>();
}

ConditionMode parseMode(const std::string& m) {
    if (m == "if") return ConditionMode::If;
    if (m == "ifNot") return ConditionMode::IfNot;
    if (m == "greater") return ConditionMode::Greater;
    if (m == "less") return ConditionMode::Less;
    if (m == "equals") return ConditionMode::Equals;
    if (m == "notEqual") return ConditionMode::NotEqual;
    throw ParseError("unknown condition mode '" + m + "'");
}

// Working state of one load. It only borrows the controller and the resolver, so it must not
// outlive the fromJson call that made it. The named masks are dropped afterwards, since layers
// keep copies of the bits.
struct Parser {
    AnimatorController& c;
    const ClipResolver& clips;
    std::map<std::string, std::bitset<kHumanBoneCount>, std::less<>> masks;

    // Gives the index stored in conditions, motions and states, so parameters must keep their
    // order once the first index is handed out. Speed and blend inputs pass allowTrigger as false.
    int param(const std::string& name, bool allowTrigger = true) {
        int i = c.findParameter(name);
        if (i < 0) throw ParseError("unknown parameter '" + name + "'");
        if (!allowTrigger && c.parameters[static_cast<size_t>(i)].kind == ParameterKind::Trigger)
            throw ParseError("parameter '" + name + "' must be numeric");
        return i;
    }

    // An empty resolver and a null result both end as an unknown clip, so a clip stored by the
    // parser is never null.
    ClipPtr clip(const std::string& name) {
        ClipPtr p = clips ? clips(name) : nullptr;
        if (!p) throw ParseError("unknown clip '" + name + "'");
        return p;
    }

    // Accepts a mask name or a list of bones. While the masks section itself is read, a name finds
    // only masks stored earlier, and the JSON library iterates keys in sorted order: "B" may refer
    // to "A", but "A" can't refer to "B".
    std::bitset<kHumanBoneCount> maskOf(const Json& j) {
        std::bitset<kHumanBoneCount> m;
        if (j.is_string()) {
            auto it = masks.find(j.get<std::string>());
            if (it == masks.end()) throw ParseError("unknown mask '" + j.get<std::string>() + "'");
            return it->second;
        }
        if (!j.is_array()) throw ParseError("a mask is a name or a list of bones");
        for (const Json& b : j) {
            if (!b.is_string()) throw ParseError("mask bones are names");
            auto id = humanBoneFromName(b.get<std::string>());
            if (!id) throw ParseError("unknown bone '" + b.get<std::string>() + "' in mask");
            m.set(static_cast<size_t>(*id));
        }
        return m;
    }

    ConditionDef condition(const Json& j) {
        ConditionDef d;
        d.parameter = param(str(j, "parameter"));
        d.mode = parseMode(j.contains("mode") ? str(j, "mode") : std::string("if"));
        d.threshold = finiteNumber(j, "threshold", 0.0f);
        // Bool and trigger parameters take only if and ifNot; float and int take only the
        // comparisons. As the mode defaults to if, a condition on a float parameter must name its
        // mode.
        ParameterKind k = c.parameters[static_cast<size_t>(d.parameter)].kind;
        bool boolish = k == ParameterKind::Bool || k == ParameterKind::Trigger;
        bool boolMode = d.mode == ConditionMode::If || d.mode == ConditionMode::IfNot;
        if (boolish != boolMode) throw ParseError("condition mode does not fit parameter kind");
        if (k == ParameterKind::Float &&
            (d.mode == ConditionMode::Equals || d.mode == ConditionMode::NotEqual))
            throw ParseError("float parameters compare with greater / less");
        return d;
    }

    // Needs the layer's states to be named already, because the target is stored as an index into
    // them. A missing "to" fails like an unknown name.
    TransitionDef transition(const Json& j, const LayerDef& layer) {
        TransitionDef t;
        std::string to = str(j, "to");
        t.to = layer.findState(to);
        if (t.to < 0) throw ParseError("transition to unknown state '" + to + "'");
        if (j.contains("conditions"))
            for (const Json& cj : j["conditions"]) t.conditions.push_back(condition(cj));
        t.hasExitTime = j.value("hasExitTime", false);
        t.exitTime = finiteNumber(j, "exitTime", 0.75f);
        // A negative duration becomes 0 rather than an error.
        t.duration = std::max(0.0f, finiteNumber(j, "duration", 0.25f));
        t.fixedDuration = j.value("fixedDuration", true);
        t.offset = finiteNumber(j, "offset", 0.0f);
        t.canTransitionToSelf = j.value("canTransitionToSelf", true);
        return t;
    }

    // Null gives a state without a motion, and a plain string gives a single clip; both return
    // before the check for children, which applies to blend trees only.
    MotionDef motion(const Json& j) {
        MotionDef m;
        if (j.is_null()) return m;
        if (j.is_string()) {
            m.kind = MotionDef::Kind::Clip;
            m.clip = clip(j.get<std::string>());
            return m;
        }
        if (j.contains("blend1d")) {
            const Json& b = j["blend1d"];
            m.kind = MotionDef::Kind::Blend1D;
            m.parameter = param(str(b, "parameter"), false);
            for (const Json& cj : b.at("children"))
                m.children.push_back({.clip = clip(str(cj, "clip")),
                                      .threshold = finiteNumber(cj, "threshold", 0.0f),
                                      .timeScale = finiteNumber(cj, "timeScale", 1.0f)});
            // weights() walks neighbouring pairs and needs ascending thresholds. The stable sort
            // keeps children with equal thresholds in file order, which decides who blends
            // downwards and who blends upwards.
            std::stable_sort(
                m.children.begin(), m.children.end(),
                [](const BlendChild& a, const BlendChild& b2) { return a.threshold < b2.threshold; });
        } else if (j.contains("blend2d")) {
            const Json& b = j["blend2d"];
            m.kind = MotionDef::Kind::Blend2D;
            m.parameter = param(str(b, "x"), false);
            m.parameterY = param(str(b, "y"), false);
            for (const Json& cj : b.at("children")) {
                BlendChild ch{.clip = clip(str(cj, "clip")),
                              .timeScale = finiteNumber(cj, "timeScale", 1.0f)};
                const Json& p = cj.at("position");
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                    throw ParseError("a 2D child position is [x, y]");
                ch.position = {p[0].get<float>(), p[1].get<float>()};
                if (!std::isfinite(ch.position.x) || !std::isfinite(ch.position.y))
                    throw ParseError("non-finite position");
                m.children.push_back(std::move(ch));
            }
        } else {
            throw ParseError("a motion is a clip name, blend1d or blend2d");
        }
        if (m.children.empty()) throw ParseError("blend tree without children");
        return m;
    }

    void run(const Json& j) {
        if (!j.is_object()) throw ParseError("controller data must be an object");
        // Read first so that errors from later sections can quote the controller's name.
        c.name = str(j, "name");
        if (j.contains("parameters")) {
            for (const Json& pj : j["parameters"]) {
                ParameterDef p;
                p.name = str(pj, "name");
                if (p.name.empty()) throw ParseError("parameter without a name");
                if (c.findParameter(p.name) >= 0) throw ParseError("duplicate parameter '" + p.name + "'");
                std::string type = pj.contains("type") ? str(pj, "type") : std::string("float");
                if (type == "float")
                    p.kind = ParameterKind::Float, p.defaultFloat = finiteNumber(pj, "default", 0.0f);
                else if (type == "int")
                    p.kind = ParameterKind::Int,
                    p.defaultInt = static_cast<int>(finiteNumber(pj, "default", 0.0f));
                else if (type == "bool")
                    p.kind = ParameterKind::Bool, p.defaultBool = pj.value("default", false);
                else if (type == "trigger")
                    p.kind = ParameterKind::Trigger;
                else
                    throw ParseError("unknown parameter type '" + type + "'");
                c.parameters.push_back(std::move(p));
            }
        }
        if (j.contains("masks"))
            for (auto& [name, mj] : j["masks"].items()) masks[name] = maskOf(mj);
        if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
            throw ParseError("a controller needs at least one layer");
        for (const Json& lj : j["layers"]) {
            LayerDef l;
            l.name = str(lj, "name");
            // The layer is appended at the end of the loop body, so the list is empty only for the
            // first one: its weight defaults to 1, later ones to 0.
            l.defaultWeight =
                std::clamp(finiteNumber(lj, "weight", c.layers.empty() ? 1.0f : 0.0f), 0.0f, 1.0f);
            std::string blend = lj.contains("blending") ? str(lj, "blending") : std::string("override");
            if (blend == "override")
                l.blending = LayerBlending::Override;
            else if (blend == "additive")
                l.blending = LayerBlending::Additive;
            else
                throw ParseError("unknown blending '" + blend + "'");
            if (lj.contains("mask"))
                l.mask = maskOf(lj["mask"]);
            else
                l.mask.set();
            l.ikPass = lj.value("ikPass", false);
            const Json& states = lj.at("states");
            // First pass: only names are stored, so that a transition can point to a state further
            // down the list or back to its own.
            for (const Json& sj : states) {
                StateDef s;
                s.name = str(sj, "name");
                if (s.name.empty() || l.findState(s.name) >= 0)
                    throw ParseError("state names must be unique and set");
                l.states.push_back(std::move(s));
            }
            if (l.states.empty()) throw ParseError("layer '" + l.name + "' has no states");
            l.defaultState = lj.contains("defaultState") ? l.findState(str(lj, "defaultState")) : 0;
            if (l.defaultState < 0) throw ParseError("unknown default state in layer '" + l.name + "'");
            // Second pass over the same array, matching states by position. The vector no longer
            // grows here, so the reference s stays valid while transition() searches the layer.
            size_t i = 0;
            for (const Json& sj : states) {
                StateDef& s = l.states[i++];
                s.tag = str(sj, "tag");
                s.speed = finiteNumber(sj, "speed", 1.0f);
                s.cycleOffset = finiteNumber(sj, "cycleOffset", 0.0f);
                if (sj.contains("speedParameter")) s.speedParameter = param(str(sj, "speedParameter"), false);
                s.motion = motion(sj.contains("motion") ? sj["motion"] : Json());
                if (sj.contains("transitions"))
                    for (const Json& tj : sj["transitions"]) s.transitions.push_back(transition(tj, l));
                if (sj.contains("behaviours"))
                    for (const Json& bj : sj["behaviours"])
                        s.behaviours.push_back(
                            {str(bj, "type"), bj.contains("fields") ? bj["fields"] : Json::object()});
            }
            if (lj.contains("anyState"))
                for (const Json& tj : lj["anyState"]) l.anyState.push_back(transition(tj, l));
            c.layers.push_back(std::move(l));
        }
    }
};

}  // namespace

// Resizes out to one weight per child, leaving it empty when there are none. In 1D, x outside the
// thresholds gives the nearest end child everything; between them two neighbours share. With
// thresholds 0 and 2 and x = 0.5, u is 0.25 and the weights are 0.75 and 0.25.
void MotionDef::weights(float x, float y, std::vector<float>& out) const {
    out.assign(children.size(), 0.0f);
    if (children.empty()) return;
    if (kind == Kind::Blend1D) {
        if (x <= children.front().threshold) return void(out.front() = 1.0f);
        if (x >= children.back().threshold) return void(out.back() = 1.0f);
        for (size_t i = 1; i < children.size(); ++i) {
            float a = children[i - 1].threshold, b = children[i].threshold;
            if (x <= b) {
                // Guards the division when two thresholds nearly coincide; the upper child then
                // takes the whole weight.
                float u = b - a > 1e-6f ? (x - a) / (b - a) : 1.0f;
                out[i - 1] = 1.0f - u;
                out[i] = u;
                return;
            }
        }
        return;
    }
    if (kind == Kind::Blend2D) {
        // Inverse squared distance; an exact hit takes the whole weight.
        Vec2 p{x, y};
        // With children at (0, 0) and (2, 0) and the point at (0.5, 0), the squared distances 0.25
        // and 2.25 give about 4 and 0.444, which normalise to 0.9 and 0.1.
        float sum = 0.0f;
        for (size_t i = 0; i < children.size(); ++i) {
            Vec2 d = p - children[i].position;
            float d2 = d.x * d.x + d.y * d.y;
            if (d2 < 1e-8f) {
                // Earlier entries already hold raw inverses, so they are cleared first.
                out.assign(children.size(), 0.0f);
                out[i] = 1.0f;
                return;
            }
            out[i] = 1.0f / d2;
            sum += out[i];
        }
        for (float& w : out) w /= sum;
        return;
    }
    out[0] = 1.0f;
}

// Linear search by exact name. The parser relies on -1 both to detect duplicates and to report
// unknown targets.
int LayerDef::findState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// The first match wins when layers share a name.
int AnimatorController::findLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

std::optional<AnimatorController> AnimatorController::fromJson(const Json& data, const ClipResolver& clips,
                                                               std::string* error) {
    AnimatorController c;
    Parser p{c, clips, {}};
    try {
        p.run(data);
    } catch (const std::exception& e) {
        // The prefix uses whatever name was read before the failure, as in "controller 'Hero':
        // unknown clip 'Run'". The partly filled controller is discarded.
        if (error) *error = "controller '" + c.name + "': " + e.what();
        return std::nullopt;
    }
    return c;
}

}  // namespace engine::anim
