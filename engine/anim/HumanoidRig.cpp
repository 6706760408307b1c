/*
 * Keeps a character's humanoid bones as an array of object handles plus a bind pose, both indexed
 * by bone id. On awake the rig first tries to adopt named objects already below it, and only
 * without Hips may it create a skeleton from a table of offsets scaled by height. Either path
 * fills the handles and the bind pose. Pose reading, pose writing and rotation copying then go
 * through bone(), which yields null for an absent bone, so one of the two paths has to run before
 * they do useful work.
 */
#include "engine/anim/HumanoidRig.h"

#include <cmath>
#include <functional>

#include "engine/core/World.h"

namespace engine::anim {

namespace {

// Local offset of each bone from its parent for a 1.75 m figure; right side mirrors left.
Vec3 referenceOffset(HumanBone b) {
    using B = HumanBone;
    // The offsets add up to a figure standing on y = 0: down the left leg, 0.95 - 0.05 - 0.42 -
    // 0.42 - 0.06 gives 0 at the toes.
    switch (b) {
        case B::Hips:
            return {0.0f, 0.95f, 0.0f};
        case B::LeftUpperLeg:
            return {-0.09f, -0.05f, 0.0f};
        case B::LeftLowerLeg:
            return {0.0f, -0.42f, 0.0f};
        case B::LeftFoot:
            return {0.0f, -0.42f, 0.0f};
        case B::LeftToes:
            return {0.0f, -0.06f, 0.13f};
        case B::Spine:
            return {0.0f, 0.10f, 0.0f};
        case B::Chest:
            return {0.0f, 0.12f, 0.0f};
        case B::UpperChest:
            return {0.0f, 0.12f, 0.0f};
        case B::Neck:
            return {0.0f, 0.15f, 0.0f};
        case B::Head:
            return {0.0f, 0.10f, 0.0f};
        case B::LeftEye:
            return {-0.03f, 0.08f, 0.09f};
        case B::Jaw:
            return {0.0f, 0.02f, 0.04f};
        case B::LeftShoulder:
            return {-0.04f, 0.10f, 0.0f};
        case B::LeftUpperArm:
            return {-0.12f, 0.0f, 0.0f};
        case B::LeftLowerArm:
            return {-0.28f, 0.0f, 0.0f};
        case B::LeftHand:
            return {-0.26f, 0.0f, 0.0f};
        case B::LeftThumbProximal:
            return {-0.03f, -0.01f, 0.04f};
        case B::LeftIndexProximal:
            return {-0.08f, 0.0f, 0.03f};
        case B::LeftMiddleProximal:
            return {-0.085f, 0.0f, 0.01f};
        case B::LeftRingProximal:
            return {-0.08f, 0.0f, -0.01f};
        case B::LeftLittleProximal:
            return {-0.07f, 0.0f, -0.03f};
        default:
            break;
    }
    // Intermediate and distal finger segments.
    int i = static_cast<int>(b);
    // The switch has already returned for the proximal segments, so only the remaining left finger
    // segments match, each 28 mm further out along -x.
    if (i >= static_cast<int>(B::LeftThumbProximal) && i <= static_cast<int>(B::LeftLittleDistal))
        return {-0.028f, 0.0f, 0.0f};
    return {0.0f, 0.0f, 0.0f};
}

// Right-side bones mirror their left counterpart across x.
Vec3 boneOffset(HumanBone b) {
    using B = HumanBone;
    int i = static_cast<int>(b);
    auto mirror = [](HumanBone left) {
        Vec3 o = referenceOffset(left);
        o.x = -o.x;
        return o;
    };
    switch (b) {
        case B::RightUpperLeg:
            return mirror(B::LeftUpperLeg);
        case B::RightLowerLeg:
            return mirror(B::LeftLowerLeg);
        case B::RightFoot:
            return mirror(B::LeftFoot);
        case B::RightToes:
            return mirror(B::LeftToes);
        case B::RightEye:
            return mirror(B::LeftEye);
        case B::RightShoulder:
            return mirror(B::LeftShoulder);
        case B::RightUpperArm:
            return mirror(B::LeftUpperArm);
        case B::RightLowerArm:
            return mirror(B::LeftLowerArm);
        case B::RightHand:
            return mirror(B::LeftHand);
        default:
            break;
    }
    // Each hand has 15 finger ids in the same order, so subtracting 15 from a right finger id
    // gives its left twin. This relies on the enum keeping the two blocks adjacent.
    if (i >= static_cast<int>(B::RightThumbProximal) && i <= static_cast<int>(B::RightLittleDistal))
        return mirror(static_cast<HumanBone>(i - 15));
    return referenceOffset(b);
}

// The literal ranges here and in isFace follow the bone numbering and must change with it; build()
// uses them to leave out optional bones.
bool isFinger(int i) {
    return i >= 24 && i <= 53;
}
bool isFace(int i) {
    return i >= 21 && i <= 23;
}

}  // namespace

// Existing bones win over building, so a cloned rig is not given a second skeleton. A skeleton
// built here includes eyes and jaw, since face keeps its default of true.
void HumanoidRig::awake() {
    if (bindByName()) return;
    if (buildOnAwake) build({.height = height, .fingers = fingers});
}

bool HumanoidRig::bindByName() {
    for (auto& r : bones_) r = nullptr;
    std::function<void(Transform&)> visit = [&](Transform& t) {
        for (Transform* c : t.children()) {
            // The walk is depth first with parents ahead of children, so when two objects carry
            // the same bone name the first one met is kept. The rig's own object is not tested.
            if (auto id = humanBoneFromName(c->gameObject().name()))
                if (!bones_[static_cast<size_t>(*id)])
                    bones_[static_cast<size_t>(*id)] = c->gameObject().ref();
            visit(*c);
        }
    };
    visit(transform());
    if (!bones_[0]) return false;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // The pose at this moment becomes the bind pose, so bind before anything animates the
        // bones.
        if (Transform* t = bone(i))
            bind_[static_cast<size_t>(i)] = {t->localPosition(), t->localRotation()};
        else
            bind_[static_cast<size_t>(i)] = {};
    }
    return true;
}

void HumanoidRig::build(const SkeletonDesc& desc) {
    // Hips has to be destroyed before the handles are cleared, because bone() finds it through
    // them.
    if (Transform* hips = bone(HumanBone::Hips)) world().destroyImmediate(hips->gameObject());
    for (auto& r : bones_) r = nullptr;
    height = desc.height;
    // A height that is not finite or not above 0.1 m falls back to scale 1, while 1.4 m gives 0.8
    // and puts Hips at 0.76 m.
    const float s = (std::isfinite(desc.height) && desc.height > 0.1f ? desc.height : 1.75f) / 1.75f;
    // Parents before children: Hips, then by id with UpperChest hoisted before its children.
    std::array<int, kHumanBoneCount> order{};
    int n = 0;
    order[static_cast<size_t>(n++)] = 0;
    for (int i = 1; i <= 8; ++i) order[static_cast<size_t>(n++)] = i;
    // Ids alone would place UpperChest last, after bones that hang from it. With 55 bones the
    // order is 0 to 8, UpperChest, then 9 to 53.
    order[static_cast<size_t>(n++)] = boneIndex(HumanBone::UpperChest);
    for (int i = 9; i < kHumanBoneCount - 1; ++i) order[static_cast<size_t>(n++)] = i;
    for (int i : order) {
        if (!desc.fingers && isFinger(i)) continue;
        if (!desc.face && isFace(i)) continue;
        auto b = static_cast<HumanBone>(i);
        Transform* parent = &transform();
        if (auto p = humanBoneParent(b)) parent = bone(*p);
        // A bone whose parent was left out is skipped too, instead of being attached to the wrong
        // object.
        if (!parent) continue;
        GameObject& go = world().createObject(std::string(humanBoneName(b)), parent);
        go.setLayer(gameObject().layer());
        go.transform().setLocalPositionAndRotation(boneOffset(b) * s, Quat(1, 0, 0, 0));
        bones_[static_cast<size_t>(i)] = go.ref();
        bind_[static_cast<size_t>(i)] = {boneOffset(b) * s, Quat(1, 0, 0, 0)};
    }
}

Transform* HumanoidRig::bone(int id) const {
    if (id < 0 || id >= kHumanBoneCount) return nullptr;
    GameObject* go = bones_[static_cast<size_t>(id)].get();
    return go ? &go->transform() : nullptr;
}

Transform* HumanoidRig::bone(HumanBone b) const {
    return bone(static_cast<int>(b));
}

// Fifteen bones are required; chest, neck, shoulders, toes, fingers and face may be absent.
bool HumanoidRig::isHuman() const {
    using B = HumanBone;
    for (B b : {B::Hips, B::Spine, B::Head, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, B::RightUpperLeg,
                B::RightLowerLeg, B::RightFoot, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand,
                B::RightUpperArm, B::RightLowerArm, B::RightHand})
        if (!hasBone(b)) return false;
    return true;
}

void HumanoidRig::readPose(HumanPose& out) const {
    for (int i = 0; i < kHumanBoneCount; ++i) {
        if (Transform* t = bone(i))
            out[static_cast<size_t>(i)] = {t->localPosition(), t->localRotation()};
        else
            out[static_cast<size_t>(i)] = bind_[static_cast<size_t>(i)];
    }
}

void HumanoidRig::writePose(const HumanPose& pose) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (Transform* t = bone(i))
            t->setLocalPositionAndRotation(pose[static_cast<size_t>(i)].position,
                                           pose[static_cast<size_t>(i)].rotation);
}

void HumanoidRig::copyWorldRotationsFrom(const HumanoidRig& other, bool hipsPosition) {
    if (hipsPosition)
        if (Transform* a = bone(0))
            if (Transform* b = other.bone(0)) a->setPosition(b->position());
    // Parents come before children in world order for the hierarchy, so set in hierarchy order.
    std::function<void(Transform&)> visit = [&](Transform& t) {
        // Only the object bound for a bone is turned, so a second object with the same name is
        // passed over, yet its children are still visited. Turning a parent after its child would
        // swing the child away from the rotation just copied.
        for (Transform* c : t.children()) {
            if (auto id = humanBoneFromName(c->gameObject().name()))
                if (bone(*id) == c)
                    if (Transform* src = other.bone(*id)) c->setRotation(src->rotation());
            visit(*c);
        }
    };
    visit(transform());
}

void registerHumanoidRig(TypeRegistry& reg) {
    reg.add<HumanoidRig>("HumanoidRig", "Garupa.Anim.HumanoidRig")
        .field("height", &HumanoidRig::height, {.min = 0.1f, .unit = "m"})
        .field("buildOnAwake", &HumanoidRig::buildOnAwake)
        .field("fingers", &HumanoidRig::fingers);
}

}  // namespace engine::anim
