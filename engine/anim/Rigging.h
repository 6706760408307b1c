#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Types.h"

namespace engine {
class TypeRegistry;
}

namespace engine::anim {

struct WeightedSource {
    Ref<GameObject> object;
    float weight = 1.0f;
};

// Base of the rigging constraints. Solved by the RigBuilder of the animator's object every
// animator update, after animation and IK and before lateUpdate. Effective weight is the
// constraint's weight times its rig's weight (both 0..1). Targets and hints are plain objects that
// code moves freely.
class RigConstraint : public Component {
public:
    float weight = 1.0f;
    virtual void solve(float rigWeight) = 0;
};

// Drives an object's pose from weighted sources, each with the offset it had at the first solve
// (maintainOffset). Source weights above a total of 1 are normalised; below 1 the rest keeps the
// animated pose.
class MultiParentConstraint : public RigConstraint {
public:
    Ref<GameObject> constrainedObject;
    std::vector<WeightedSource> sources;
    bool maintainOffset = true;
    bool constrainPosition = true;
    bool constrainRotation = true;

    void solve(float rigWeight) override;
    void resetOffsets() { offsets_.clear(); }

private:
    struct Offset {
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Offset> offsets_;
};

// Drives an object's rotation from weighted sources plus an Euler offset (degrees).
class MultiRotationConstraint : public RigConstraint {
public:
    Ref<GameObject> constrainedObject;
    std::vector<WeightedSource> sources;
    bool maintainOffset = false;
    Vec3 offset{0.0f};

    void solve(float rigWeight) override;

private:
    std::vector<Quat> offsets_;
};

// Two-bone IK on root, mid and tip toward target, bending toward hint.
class TwoBoneIKConstraint : public RigConstraint {
public:
    Ref<GameObject> root, mid, tip, target, hint;
    float targetPositionWeight = 1.0f;
    float targetRotationWeight = 1.0f;
    float hintWeight = 1.0f;

    void solve(float rigWeight) override;
};

// Turns an object so its aim axis points at the weighted sources, within +-limit degrees.
class MultiAimConstraint : public RigConstraint {
public:
    Ref<GameObject> constrainedObject;
    std::vector<WeightedSource> sources;
    Vec3 aimAxis{0.0f, 0.0f, 1.0f};
    Vec3 upAxis{0.0f, 1.0f, 0.0f};
    bool useWorldUp = false;
    Vec3 worldUp{0.0f, 1.0f, 0.0f};
    Vec3 offset{0.0f};  // Euler degrees, applied after aiming
    float minLimit = -180.0f, maxLimit = 180.0f;

    void solve(float rigWeight) override;
};

// Twist chain settings; kept as data (not solved).
class TwistChainConstraint : public RigConstraint {
public:
    Ref<GameObject> root, tip, rootTarget, tipTarget;
    void solve(float) override {}
};

// A weighted group of constraints: every RigConstraint in its subtree, in hierarchy order.
class Rig : public Component {
public:
    float weight = 1.0f;
    void solve();
};

// On the animator's object: solves its rigs in order (`rigs`, or every Rig below it when empty).
class RigBuilder : public Component {
public:
    std::vector<Ref<GameObject>> rigs;
    void solve();
};

void registerRigging(TypeRegistry& reg);

}  // namespace engine::anim
