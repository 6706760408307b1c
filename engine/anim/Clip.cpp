/*
 * Turns JSON clip descriptions into AnimationClip objects and answers pose and root motion queries
 * on them. Loading checks the input, collects explicit bone tracks, fills the remaining bones from
 * an optional procedural gait, then reads root motion and events. Sampling interpolates each keyed
 * channel and applies the result as an offset from the bind pose. Key times share the unit of the
 * clip's length, while localTime and rootDelta take normalised time in which 1 is one full cycle.
 * The query methods only read the clip.
 */
#include "engine/anim/Clip.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Quaternion.h"

namespace engine::anim {

namespace {

using Json = nlohmann::json;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Appends to out and sorts the whole vector by time, since sampleKeys expects ascending keys.
// Numbers past the fourth are ignored. On failure, keys read so far stay in out, so the caller has
// to drop the result, as fromJson does by returning nullopt.
bool readVec3Keys(const Json& j, std::vector<Vec3Key>& out, std::string& error) {
    if (!j.is_array()) return error = "keys must be an array", false;
    for (const Json& k : j) {
        if (!k.is_array() || k.size() < 4) return error = "a key is [t, x, y, z]", false;
        for (const Json& n : k)
            if (!n.is_number()) return error = "key values must be numbers", false;
        Vec3Key key{k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}};
        // JSON cannot spell infinity, but a number such as 1e300 overflows when narrowed to float,
        // so the check comes after the conversion.
        if (!std::isfinite(key.time) || !finite(key.value)) return error = "non-finite key", false;
        out.push_back(key);
    }
    // A stable sort keeps keys with equal times in file order. Two keys at the same time therefore
    // form a step: sampling at that time gives the first one, sampling just after it starts from
    // the second.
    std::stable_sort(out.begin(), out.end(),
                     [](const Vec3Key& a, const Vec3Key& b) { return a.time < b.time; });
    return true;
}

// Holds the first value before the first key and the last value after the last one; it does not
// wrap t, so looping callers must bring the time into the clip first. An empty channel gives a
// value-initialised V.
template <class K, class V>
V sampleKeys(const std::vector<K>& keys, float t, bool smooth, bool loop, float length) {
    if (keys.empty()) return V{};
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The early returns guarantee front.time < t < back.time, so the search stops at a valid i
    // with keys[i - 1].time < t <= keys[i].time.
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t) ++i;
    const K& a = keys[i - 1];
    const K& b = keys[i];
    float span = b.time - a.time;
    // Nearly coincident keys would make the division blow up, so they resolve to the later key.
    float u = span > 1e-6f ? (t - a.time) / span : 1.0f;
    if (!smooth) return a.value + (b.value - a.value) * u;
    // Catmull-Rom; a looping clip whose ends match takes its neighbours across the seam.
    const size_t n = keys.size();
    // Only key times are tested here. The last key stands for the same moment as the first, so the
    // neighbour across the seam is one key further in: keys[n - 2] before the start and keys[1]
    // after the end. Without a neighbour the segment's own end value is repeated.
    bool cyclic = loop && n > 2 && keys.front().time <= 1e-4f && std::abs(keys.back().time - length) <= 1e-4f;
    V p0 = i >= 2 ? keys[i - 2].value : (cyclic ? keys[n - 2].value : a.value);
    V p3 = i + 1 < n ? keys[i + 1].value : (cyclic ? keys[1].value : b.value);
    V p1 = a.value, p2 = b.value;
    float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// The reference is valid only until the next track is added, because push_back may reallocate the
// vector. Use it within the same statement, as buildGait does.
BoneTrack& trackFor(std::vector<BoneTrack>& tracks, HumanBone b) {
    for (auto& t : tracks)
        if (t.bone == b) return t;
    tracks.push_back(BoneTrack{.bone = b});
    return tracks.back();
}

// Stepping cycle: legs swing opposite, arms counter-swing, the hips bob twice per cycle.
void buildGait(const Json& g, float length, std::vector<BoneTrack>& tracks) {
    // A missing or non-numeric setting falls back to its default, so an empty gait object still
    // produces a full cycle.
    auto num = [&](const char* k, float d) {
        return g.contains(k) && g[k].is_number() ? g[k].get<float>() : d;
    };
    const float stride = num("stride", 25.0f), knee = num("knee", 35.0f), arm = num("arm", 18.0f),
                elbow = num("elbow", 15.0f), bounce = num("bounce", 0.03f), lean = num("lean", 4.0f),
                crouch = num("crouch", 0.0f), armDown = num("armDown", 72.0f);
    using B = HumanBone;
    const int steps = 8;
    std::vector<BoneTrack> gen;
    // Nine keys, with both ends included: the last one lies at the clip length and repeats the
    // phase of the first, which lets sampleKeys treat the curve as cyclic.
    for (int k = 0; k <= steps; ++k) {
        float ph = static_cast<float>(k) / steps;
        float t = ph * length;
        float s = std::sin(ph * 6.2831853f);
        float c = std::cos(ph * 6.2831853f);
        float crouchHip = crouch * 60.0f;  // hip flexion per metre of crouch
        auto legKeys = [&](B upper, B lower, B foot, float sign) {
            // sign puts the legs half a cycle apart. With the defaults, at k = 2 (s = 1) the left
            // leg is at -25 and the right at 25; at k = 0 (c = 1) only the left knee bends, by 35.
            float swing = -stride * sign * s - crouchHip;
            // The knee takes twice the hip's crouch angle, so thigh and shin tilt equally in
            // opposite directions. A crouch of 0.1 gives -6 at the hip and 12 at the knee.
            float bend = knee * std::max(0.0f, sign * c) + crouchHip * 2.0f;
            trackFor(gen, upper).rotation.push_back({t, {swing, 0, 0}});
            trackFor(gen, lower).rotation.push_back({t, {bend, 0, 0}});
            trackFor(gen, foot).rotation.push_back({t, {-bend * 0.3f - swing * 0.3f, 0, 0}});
        };
        legKeys(B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, 1.0f);
        legKeys(B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, -1.0f);
        trackFor(gen, B::LeftUpperArm).rotation.push_back({t, {0, -arm * s, armDown}});
        trackFor(gen, B::RightUpperArm).rotation.push_back({t, {0, -arm * s, -armDown}});
        trackFor(gen, B::LeftLowerArm).rotation.push_back({t, {0, -elbow - elbow * 0.5f * s, 0}});
        // The constant part is mirrored between the arms but the swing part is not, so one elbow
        // closes as the other opens: with the defaults at s = 1, the left is at -22.5 and the
        // right at 7.5.
        trackFor(gen, B::RightLowerArm).rotation.push_back({t, {0, elbow - elbow * 0.5f * s, 0}});
        trackFor(gen, B::Spine).rotation.push_back({t, {lean + crouchHip * 0.5f, 3.0f * s, 0}});
        float bob = bounce * std::cos(ph * 12.5663706f) - crouch;
        trackFor(gen, B::Hips).position.push_back({t, {0, bob, 0}});
        trackFor(gen, B::Hips).rotation.push_back({t, {0, -4.0f * s, 0}});
    }
    for (auto& g2 : gen) {
        // An authored track replaces the generated one as a whole. A Hips track with rotation keys
        // alone also removes the generated bob.
        bool explicitTrack =
            std::any_of(tracks.begin(), tracks.end(), [&](const BoneTrack& x) { return x.bone == g2.bone; });
        if (!explicitTrack) tracks.push_back(std::move(g2));
    }
}

}  // namespace

// Stops at the first problem, returning nullopt and writing the message if errorOut is given.
// Tracks must be read before the gait, which generates only for bones that have none.
std::optional<AnimationClip> AnimationClip::fromJson(const Json& j, std::string* errorOut) {
    std::string error;
    auto fail = [&](std::string msg) -> std::optional<AnimationClip> {
        if (errorOut) *errorOut = std::move(msg);
        return std::nullopt;
    };
    if (!j.is_object()) return fail("clip data must be an object");
    AnimationClip c;
    c.name = j.value("name", std::string());
    c.length = j.value("length", 1.0f);
    c.loop = j.value("loop", true);
    c.smooth = j.value("smooth", true);
    if (!std::isfinite(c.length) || c.length <= 1e-4f) return fail("clip '" + c.name + "': bad length");
    if (j.contains("tracks")) {
        if (!j["tracks"].is_object()) return fail("clip '" + c.name + "': tracks must be an object");
        for (auto& [boneName, tj] : j["tracks"].items()) {
            auto b = humanBoneFromName(boneName);
            if (!b) return fail("clip '" + c.name + "': unknown bone '" + boneName + "'");
            BoneTrack t{.bone = *b};
            if (tj.contains("rot") && !readVec3Keys(tj["rot"], t.rotation, error))
                return fail(c.name + ": " + error);
            if (tj.contains("pos") && !readVec3Keys(tj["pos"], t.position, error))
                return fail(c.name + ": " + error);
            c.tracks.push_back(std::move(t));
        }
    }
    if (j.contains("gait")) buildGait(j["gait"], c.length, c.tracks);
    if (j.contains("rootVelocity")) {
        const Json& v = j["rootVelocity"];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return fail(c.name + ": rootVelocity is [x, y, z]");
        Vec3 vel{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        if (!finite(vel)) return fail(c.name + ": non-finite rootVelocity");
        // Two keys are enough for a constant speed because root channels are interpolated
        // linearly. A velocity of 1.5 along z and a length of 2 end at z = 3.
        c.rootPosition = {{0.0f, Vec3(0.0f)}, {c.length, vel * c.length}};
    }
    if (j.contains("root")) {
        const Json& r = j["root"];
        if (r.contains("position") && !readVec3Keys(r["position"], c.rootPosition, error))
            return fail(c.name + ": " + error);
        if (r.contains("yaw")) {
            if (!r["yaw"].is_array()) return fail(c.name + ": root yaw keys must be an array");
            for (const Json& k : r["yaw"]) {
                if (!k.is_array() || k.size() < 2 || !k[0].is_number() || !k[1].is_number())
                    return fail(c.name + ": a yaw key is [t, degrees]");
                FloatKey key{k[0].get<float>(), k[1].get<float>()};
                if (!std::isfinite(key.time) || !std::isfinite(key.value))
                    return fail(c.name + ": non-finite yaw key");
                c.rootYaw.push_back(key);
            }
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) return fail(c.name + ": events must be an array");
        for (const Json& e : j["events"]) {
            if (!e.is_object() || !e.contains("function") || !e["function"].is_string())
                return fail(c.name + ": an event needs a function name");
            AnimationEvent ev;
            ev.time = e.value("time", 0.0f);
            ev.function = e["function"].get<std::string>();
            ev.floatParameter = e.value("float", 0.0f);
            ev.intParameter = e.value("int", 0);
            ev.stringParameter = e.value("string", std::string());
            if (!std::isfinite(ev.time) || !std::isfinite(ev.floatParameter) || ev.function.empty())
                return fail(c.name + ": bad event");
            c.events.push_back(std::move(ev));
        }
        // Events sharing a time keep their order from the file.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return c;
}

// When looping, 2.25 and -0.75 both map to a quarter of the length, and exactly 1 maps back to 0.
// Otherwise 1 and above hold the end of the clip.
float AnimationClip::localTime(float normalizedTime) const {
    if (loop) {
        float f = normalizedTime - std::floor(normalizedTime);
        return f * length;
    }
    return std::clamp(normalizedTime, 0.0f, 1.0f) * length;
}

// Writes only the channels that have keys, so the caller must pass a pose whose other bones
// already hold sensible values. Takes clip time as returned by localTime, not normalised time.
void AnimationClip::sample(float time, HumanPose& pose, const HumanPose& bind) const {
    for (const BoneTrack& t : tracks) {
        auto i = static_cast<size_t>(t.bone);
        if (!t.rotation.empty()) {
            // Angles are interpolated as plain numbers before becoming a quaternion, so keys going
            // from 170 to -170 turn back through 0 instead of taking the short way.
            Vec3 e = sampleKeys<Vec3Key, Vec3>(t.rotation, time, smooth, loop, length);
            pose[i].rotation = bind[i].rotation * quat::euler(e);
        }
        if (!t.position.empty())
            pose[i].position =
                bind[i].position + sampleKeys<Vec3Key, Vec3>(t.position, time, smooth, loop, length);
    }
}

Vec3 AnimationClip::rootPositionAt(float time) const {
    return sampleKeys<Vec3Key, Vec3>(rootPosition, time, false, loop, length);
}

float AnimationClip::rootYawAt(float time) const {
    return sampleKeys<FloatKey, float>(rootYaw, time, false, loop, length);
}

// Takes unwrapped normalised times, so whole cycles between them count. An empty, reversed or NaN
// interval gives zero motion.
void AnimationClip::rootDelta(float t0, float t1, Vec3& dp, float& dyaw) const {
    dp = Vec3(0.0f);
    dyaw = 0.0f;
    if (!hasRootMotion() || !(t1 > t0)) return;
    if (!loop) {
        // Clamping means that motion stops once the clip has ended, even while the time keeps
        // growing.
        float a = std::clamp(t0, 0.0f, 1.0f) * length, b = std::clamp(t1, 0.0f, 1.0f) * length;
        dp = rootPositionAt(b) - rootPositionAt(a);
        dyaw = rootYawAt(b) - rootYawAt(a);
        return;
    }
    const Vec3 cycleP = rootPositionAt(length) - rootPositionAt(0.0f);
    const float cycleY = rootYawAt(length) - rootYawAt(0.0f);
    float c0 = std::floor(t0), c1 = std::floor(t1);
    float a = (t0 - c0) * length, b = (t1 - c1) * length;
    float loops = c1 - c0;
    // Whole cycles are added and the partial ones corrected at both ends. With length 2 and 3
    // units per cycle at even speed, going from 0.9 to 1.2 gives 3 + 0.6 - 2.7 = 0.9; without the
    // cycle term the object would jump back at each wrap.
    dp = cycleP * loops + rootPositionAt(b) - rootPositionAt(a);
    dyaw = cycleY * loops + rootYawAt(b) - rootYawAt(a);
}

}  // namespace engine::anim
