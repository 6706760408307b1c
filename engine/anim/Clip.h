#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/HumanoidRig.h"

namespace engine::anim {

struct Vec3Key {
    float time = 0.0f;
    Vec3 value{0.0f};
};

struct FloatKey {
    float time = 0.0f;
    float value = 0.0f;
};

// Keys of one bone: local Euler rotation in degrees and an offset added to the bind position.
struct BoneTrack {
    HumanBone bone = HumanBone::Hips;
    std::vector<Vec3Key> rotation;
    std::vector<Vec3Key> position;
};

// A clip event calls `function` on the components of the animator's object; the receiver's
// parameter kind picks which of the values it gets (none, float, int or string).
struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string function;
    float floatParameter = 0.0f;
    int intParameter = 0;
    std::string stringParameter;
};

// A humanoid keyframe clip. Data (content/anim/clips/<name>.json):
//   {"name", "length" (s), "loop", "smooth" (Catmull-Rom, default true),
//    "tracks": {"<Bone>": {"rot": [[t, x, y, z], ...], "pos": [[t, x, y, z], ...]}},
//    "gait": {...} (generated stepping tracks, see below; explicit tracks win),
//    "rootVelocity": [x, y, z] (m/s in the character's space) or
//    "root": {"position": [[t, x, y, z], ...], "yaw": [[t, deg], ...]},
//    "events": [{"time", "function", "float", "int", "string"}]}
// "gait": {"stride", "knee", "arm", "elbow", "bounce", "lean", "crouch" (degrees / metres)}.
class AnimationClip {
public:
    std::string name;
    float length = 1.0f;
    bool loop = true;
    bool smooth = true;
    std::vector<BoneTrack> tracks;
    std::vector<Vec3Key> rootPosition;
    std::vector<FloatKey> rootYaw;
    std::vector<AnimationEvent> events;  // sorted by time

    // Parses clip data; nullopt with `error` set when malformed (non-finite or unknown bones).
    static std::optional<AnimationClip> fromJson(const nlohmann::json& data, std::string* error = nullptr);

    bool hasRootMotion() const { return !rootPosition.empty() || !rootYaw.empty(); }
    // Writes the tracked bones of the clip at `time` seconds into pose (bind supplies positions).
    void sample(float time, HumanPose& pose, const HumanPose& bind) const;
    // Root offset and yaw (degrees) at `time` within one cycle.
    Vec3 rootPositionAt(float time) const;
    float rootYawAt(float time) const;
    // Root displacement from normalised time t0 to t1 (t1 may exceed t0 by whole loops).
    void rootDelta(float t0, float t1, Vec3& deltaPosition, float& deltaYaw) const;
    // Wraps seconds into the clip (looping) or clamps it.
    float localTime(float normalizedTime) const;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine::anim
