#pragma once
// Holder of the rider's nineteen pose targets, the nodes under the bike that the rider pose eases
// the rig toward (set in the template; data only).
#include <iterator>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {

// The nineteen pose targets, by the names the template gives them. The two reverse leg targets
// are moved by the stepping cycle; the rest are read only.
struct RiderPoseTargets {
    using Node = engine::Ref<engine::GameObject>;
    Node hipIdleTarget, hipNormalSpeedTarget, hipHighSpeedTarget, hipInAirTarget, hipReverseTarget;
    Node spineIdleTarget, spineNormalSpeedTarget, spineHighSpeedTarget, spineReverseTarget;
    Node leftlegIdleTarget, leftlegInMotionTarget, leftlegReverseTarget;
    Node rightlegIdleTarget, rightlegInMotionTarget, rightlegReverseTarget;
    Node leftHandTarget, rightHandTarget, leftHandReverseTarget, rightHandReverseTarget;
};

struct PoseTargetEntry {
    const char* name;
    RiderPoseTargets::Node RiderPoseTargets::*member;
};
inline constexpr PoseTargetEntry kPoseTargets[] = {
    {"hipIdleTarget", &RiderPoseTargets::hipIdleTarget},
    {"hipNormalSpeedTarget", &RiderPoseTargets::hipNormalSpeedTarget},
    {"hipHighSpeedTarget", &RiderPoseTargets::hipHighSpeedTarget},
    {"hipInAirTarget", &RiderPoseTargets::hipInAirTarget},
    {"hipReverseTarget", &RiderPoseTargets::hipReverseTarget},
    {"spineIdleTarget", &RiderPoseTargets::spineIdleTarget},
    {"spineNormalSpeedTarget", &RiderPoseTargets::spineNormalSpeedTarget},
    {"spineHighSpeedTarget", &RiderPoseTargets::spineHighSpeedTarget},
    {"spineReverseTarget", &RiderPoseTargets::spineReverseTarget},
    {"leftlegIdleTarget", &RiderPoseTargets::leftlegIdleTarget},
    {"leftlegInMotionTarget", &RiderPoseTargets::leftlegInMotionTarget},
    {"leftlegReverseTarget", &RiderPoseTargets::leftlegReverseTarget},
    {"rightlegIdleTarget", &RiderPoseTargets::rightlegIdleTarget},
    {"rightlegInMotionTarget", &RiderPoseTargets::rightlegInMotionTarget},
    {"rightlegReverseTarget", &RiderPoseTargets::rightlegReverseTarget},
    {"leftHandTarget", &RiderPoseTargets::leftHandTarget},
    {"rightHandTarget", &RiderPoseTargets::rightHandTarget},
    {"leftHandReverseTarget", &RiderPoseTargets::leftHandReverseTarget},
    {"rightHandReverseTarget", &RiderPoseTargets::rightHandReverseTarget},
};
static_assert(std::size(kPoseTargets) == 19, "the rider has nineteen pose targets");

// Adds the nineteen fields to the type being registered (T derives from RiderPoseTargets).
template <class T, class Builder>
void addPoseTargetFields(Builder& b) {
    for (const PoseTargetEntry& e : kPoseTargets)
        b.field(e.name, static_cast<RiderPoseTargets::Node T::*>(e.member));
}

class BikerAnimationTargets : public engine::Component, public RiderPoseTargets {};

void registerBikerAnimationTargetsTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
