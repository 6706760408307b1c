#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace engine::anim {

// Humanoid bone ids. The order is shared by every rig so poses copy between rigs by index.
enum class HumanBone : int {
    Hips = 0,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LeftToes,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    LeftThumbProximal,
    LeftThumbIntermediate,
    LeftThumbDistal,
    LeftIndexProximal,
    LeftIndexIntermediate,
    LeftIndexDistal,
    LeftMiddleProximal,
    LeftMiddleIntermediate,
    LeftMiddleDistal,
    LeftRingProximal,
    LeftRingIntermediate,
    LeftRingDistal,
    LeftLittleProximal,
    LeftLittleIntermediate,
    LeftLittleDistal,
    RightThumbProximal,
    RightThumbIntermediate,
    RightThumbDistal,
    RightIndexProximal,
    RightIndexIntermediate,
    RightIndexDistal,
    RightMiddleProximal,
    RightMiddleIntermediate,
    RightMiddleDistal,
    RightRingProximal,
    RightRingIntermediate,
    RightRingDistal,
    RightLittleProximal,
    RightLittleIntermediate,
    RightLittleDistal,
    UpperChest,
    LastBone  // end marker, 55
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::LastBone);
static_assert(kHumanBoneCount == 55);
static_assert(static_cast<int>(HumanBone::Spine) == 7);
static_assert(static_cast<int>(HumanBone::Jaw) == 23);
static_assert(static_cast<int>(HumanBone::LeftThumbProximal) == 24);
static_assert(static_cast<int>(HumanBone::RightLittleDistal) == 53);

// Bone names as used by clip tracks and the skeleton's objects ("LeftUpperLeg").
std::string_view humanBoneName(HumanBone bone);
std::optional<HumanBone> humanBoneFromName(std::string_view name);
// The bone's parent in the standard skeleton; nullopt for Hips.
std::optional<HumanBone> humanBoneParent(HumanBone bone);

inline constexpr int boneIndex(HumanBone b) {
    return static_cast<int>(b);
}

}  // namespace engine::anim
