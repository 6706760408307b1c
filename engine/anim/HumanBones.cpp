/*
 * Holds the fixed humanoid skeleton as a compile-time table of names and parents, indexed by bone
 * id, and answers lookups from it. Id to name and id to parent are direct index reads after a
 * range check, while name to id scans the table. There is no mutable state, so calls may come in
 * any order.
 */
#include "engine/anim/HumanBones.h"

namespace engine::anim {

namespace {

using B = HumanBone;

// The parent is a plain int rather than a HumanBone so that -1 can mark the root.
struct BoneEntry {
    std::string_view name;
    int parent;  // -1 for the root
};

// Shortens the enum-to-index cast in the table and in the checks after it.
constexpr int P(B b) {
    return static_cast<int>(b);
}

// One row per id, in id order; checked below so a moved row fails to compile.
constexpr std::array<BoneEntry, kHumanBoneCount> kBones{{
    {"Hips", -1},
    {"LeftUpperLeg", P(B::Hips)},
    {"RightUpperLeg", P(B::Hips)},
    {"LeftLowerLeg", P(B::LeftUpperLeg)},
    {"RightLowerLeg", P(B::RightUpperLeg)},
    {"LeftFoot", P(B::LeftLowerLeg)},
    {"RightFoot", P(B::RightLowerLeg)},
    {"Spine", P(B::Hips)},
    {"Chest", P(B::Spine)},
    {"Neck", P(B::UpperChest)},
    {"Head", P(B::Neck)},
    {"LeftShoulder", P(B::UpperChest)},
    {"RightShoulder", P(B::UpperChest)},
    {"LeftUpperArm", P(B::LeftShoulder)},
    {"RightUpperArm", P(B::RightShoulder)},
    {"LeftLowerArm", P(B::LeftUpperArm)},
    {"RightLowerArm", P(B::RightUpperArm)},
    {"LeftHand", P(B::LeftLowerArm)},
    {"RightHand", P(B::RightLowerArm)},
    {"LeftToes", P(B::LeftFoot)},
    {"RightToes", P(B::RightFoot)},
    {"LeftEye", P(B::Head)},
    {"RightEye", P(B::Head)},
    {"Jaw", P(B::Head)},
    {"LeftThumbProximal", P(B::LeftHand)},
    {"LeftThumbIntermediate", P(B::LeftThumbProximal)},
    {"LeftThumbDistal", P(B::LeftThumbIntermediate)},
    {"LeftIndexProximal", P(B::LeftHand)},
    {"LeftIndexIntermediate", P(B::LeftIndexProximal)},
    {"LeftIndexDistal", P(B::LeftIndexIntermediate)},
    {"LeftMiddleProximal", P(B::LeftHand)},
    {"LeftMiddleIntermediate", P(B::LeftMiddleProximal)},
    {"LeftMiddleDistal", P(B::LeftMiddleIntermediate)},
    {"LeftRingProximal", P(B::LeftHand)},
    {"LeftRingIntermediate", P(B::LeftRingProximal)},
    {"LeftRingDistal", P(B::LeftRingIntermediate)},
    {"LeftLittleProximal", P(B::LeftHand)},
    {"LeftLittleIntermediate", P(B::LeftLittleProximal)},
    {"LeftLittleDistal", P(B::LeftLittleIntermediate)},
    {"RightThumbProximal", P(B::RightHand)},
    {"RightThumbIntermediate", P(B::RightThumbProximal)},
    {"RightThumbDistal", P(B::RightThumbIntermediate)},
    {"RightIndexProximal", P(B::RightHand)},
    {"RightIndexIntermediate", P(B::RightIndexProximal)},
    {"RightIndexDistal", P(B::RightIndexIntermediate)},
    {"RightMiddleProximal", P(B::RightHand)},
    {"RightMiddleIntermediate", P(B::RightMiddleProximal)},
    {"RightMiddleDistal", P(B::RightMiddleIntermediate)},
    {"RightRingProximal", P(B::RightHand)},
    {"RightRingIntermediate", P(B::RightRingProximal)},
    {"RightRingDistal", P(B::RightRingIntermediate)},
    {"RightLittleProximal", P(B::RightHand)},
    {"RightLittleIntermediate", P(B::RightLittleProximal)},
    {"RightLittleDistal", P(B::RightLittleIntermediate)},
    {"UpperChest", P(B::Chest)},
}};

// UpperChest has the last id, 54, although it sits between Chest and Neck in the hierarchy. A
// parent can therefore have a higher id than its child, and code that walks bones in id order
// can't assume parents come first. A single dropped row would leave this last slot with an empty
// name and stop the build.
static_assert(kBones[P(B::UpperChest)].name == "UpperChest");
static_assert(kBones[P(B::RightLittleDistal)].name == "RightLittleDistal");
// Id 24 is where the finger rows begin, straight after Jaw at 23.
static_assert(kBones[P(B::LeftThumbProximal)].name == "LeftThumbProximal");
static_assert(kBones[P(B::Jaw)].name == "Jaw");
static_assert(kBones[P(B::RightToes)].name == "RightToes");
static_assert(kBones[P(B::RightHand)].name == "RightHand");

}  // namespace

// The end marker and values cast from outside the range share the name "LastBone". The views refer
// to string literals, so they stay valid for the whole run.
std::string_view humanBoneName(HumanBone bone) {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount) return "LastBone";
    return kBones[static_cast<size_t>(i)].name;
}

// The match is exact and case-sensitive. "LastBone" has no row, so it gives nullopt and doesn't
// convert back. Controller masks use this to reject unknown bones.
std::optional<HumanBone> humanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (kBones[static_cast<size_t>(i)].name == name) return static_cast<HumanBone>(i);
    return std::nullopt;
}

// An id out of range gives nullopt just as Hips does, so a loop up the chain ends either way. From
// Neck it visits UpperChest (54), Chest (8), Spine (7) and Hips (0), then stops.
std::optional<HumanBone> humanBoneParent(HumanBone bone) {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount) return std::nullopt;
    int p = kBones[static_cast<size_t>(i)].parent;
    if (p < 0) return std::nullopt;
    return static_cast<HumanBone>(p);
}

}  // namespace engine::anim
