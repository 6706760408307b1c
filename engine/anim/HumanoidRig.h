#pragma once

#include <array>

#include "engine/anim/HumanBones.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Types.h"

namespace engine {
class TypeRegistry;
}

namespace engine::anim {

struct BoneLocal {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Local pose of every humanoid bone, indexed by HumanBone.
using HumanPose = std::array<BoneLocal, kHumanBoneCount>;

// Proportions of the procedural skeleton; lengths scale with height (reference 1.75 m).
struct SkeletonDesc {
    float height = 1.75f;
    bool fingers = true;
    bool face = true;  // eyes and jaw
};

// The humanoid skeleton of one character: one child object per bone, named after the bone, with
// identity bind rotations (T-pose, facing +z, arms along -x / +x, legs down -y).
//
// Lifecycle: awake() binds bones found by name in the subtree (a cloned or templated rig keeps its
// own bones); when no Hips is found and `buildOnAwake` is set it builds the skeleton from the
// proportions. Bone transforms are readable and writable at any time; the animator overwrites the
// pose every frame it runs.
class HumanoidRig : public Component {
public:
    float height = 1.75f;
    bool buildOnAwake = true;
    bool fingers = true;

    void awake() override;

    // Builds (or rebuilds after destroying the old bones) the procedural skeleton.
    void build(const SkeletonDesc& desc);
    // Binds bones already in the subtree by object name; returns whether Hips was found.
    bool bindByName();

    Transform* bone(HumanBone b) const;
    Transform* bone(int id) const;  // null outside 0..54
    bool hasBone(HumanBone b) const { return bone(b) != nullptr; }
    // Hips, spine, head and the four limbs are present.
    bool isHuman() const;
    const BoneLocal& bindPose(HumanBone b) const { return bind_[static_cast<size_t>(b)]; }
    const HumanPose& bindPose() const { return bind_; }
    // Bone lengths of the bind pose, hips to head (used for look-at and clip scaling).
    float hipsHeight() const { return bind_[0].position.y; }

    // Current local pose of the bones into `out` (absent bones keep the bind pose).
    void readPose(HumanPose& out) const;
    // Writes local rotations (and positions) of every present bone.
    void writePose(const HumanPose& pose);
    // Copies the world rotations of bones 0..54 present in both rigs (and optionally the hips
    // position).
    void copyWorldRotationsFrom(const HumanoidRig& other, bool hipsPosition = false);

private:
    std::array<Ref<GameObject>, kHumanBoneCount> bones_{};
    HumanPose bind_{};
};

void registerHumanoidRig(TypeRegistry& reg);

}  // namespace engine::anim
