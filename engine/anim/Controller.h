#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Clip.h"

namespace engine::anim {

enum class ParameterKind { Float, Int, Bool, Trigger };

struct ParameterDef {
    std::string name;
    ParameterKind kind = ParameterKind::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct ConditionDef {
    int parameter = -1;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct TransitionDef {
    int to = -1;  // destination state index in the layer
    std::vector<ConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 0.75f;  // normalised time of the source
    float duration = 0.25f;  // seconds when fixedDuration, else a fraction of the source's length
    bool fixedDuration = true;
    float offset = 0.0f;              // normalised start time of the destination
    bool canTransitionToSelf = true;  // any-state transitions only
};

struct BlendChild {
    ClipPtr clip;
    float threshold = 0.0f;  // 1D
    Vec2 position{0.0f};     // 2D
    float timeScale = 1.0f;
};

// A state's motion: one clip, or a blend tree of clips on one or two float parameters.
struct MotionDef {
    enum class Kind { None, Clip, Blend1D, Blend2D } kind = Kind::None;
    ClipPtr clip;
    int parameter = -1;
    int parameterY = -1;
    std::vector<BlendChild> children;  // 1D: sorted by threshold

    // Child weights for the given parameter values (sum 1 when any child exists).
    void weights(float x, float y, std::vector<float>& out) const;
};

struct BehaviourDef {
    std::string type;
    nlohmann::json fields;
};

struct StateDef {
    std::string name;
    std::string tag;
    MotionDef motion;
    float speed = 1.0f;
    int speedParameter = -1;  // float parameter multiplying speed
    float cycleOffset = 0.0f;
    std::vector<TransitionDef> transitions;
    std::vector<BehaviourDef> behaviours;
};

enum class LayerBlending { Override, Additive };

struct LayerDef {
    std::string name;
    float defaultWeight = 0.0f;  // the first layer always weighs 1
    LayerBlending blending = LayerBlending::Override;
    std::bitset<kHumanBoneCount> mask;  // bones the layer writes
    bool ikPass = false;
    int defaultState = 0;
    std::vector<StateDef> states;
    std::vector<TransitionDef> anyState;

    int findState(std::string_view name) const;
};

// Resolves clip names while a controller loads.
using ClipResolver = std::function<ClipPtr(std::string_view name)>;

// An animator controller as data (content/anim/controllers/<name>.json):
//   {"name", "parameters": [{"name", "type": "float|int|bool|trigger", "default"}],
//    "masks": {"UpperBody": ["Spine", ...]},
//    "layers": [{"name", "weight", "blending": "override|additive", "mask": name or [bones],
//      "ikPass", "defaultState",
//      "states": [{"name", "tag", "speed", "speedParameter", "cycleOffset",
//        "motion": "Clip" | {"blend1d": {"parameter", "children": [{"clip", "threshold"}]}}
//                         | {"blend2d": {"x", "y", "children": [{"clip", "position": [x, y]}]}},
//        "behaviours": [{"type", "fields": {...}}],
//        "transitions": [{"to", "conditions": [{"parameter", "mode": "if|ifNot|greater|less|equals|notEqual",
//          "threshold"}], "hasExitTime", "exitTime", "duration", "fixedDuration", "offset"}]}],
//      "anyState": [transitions, plus "canTransitionToSelf"]}]}
struct AnimatorController {
    std::string name;
    std::vector<ParameterDef> parameters;
    std::vector<LayerDef> layers;

    int findParameter(std::string_view name) const;
    int findLayer(std::string_view name) const;

    // Parses controller data; nullopt with `error` set on a malformed controller (unknown
    // parameters, states or clips, wrong kinds, non-finite numbers).
    static std::optional<AnimatorController> fromJson(const nlohmann::json& data, const ClipResolver& clips,
                                                      std::string* error = nullptr);
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace engine::anim
