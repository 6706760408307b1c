/*
 * Equips a humanoid's bone colliders with damage parts and gives each recognised bone the
 * multiplier of its zone. awake() and start() both lead to the same distribution method, with
 * AllParts telling start() whether the first attempt found anything. The resulting parts do the
 * actual damage scaling when they are hit.
 */
#include "game/character/DamageableBody.h"

#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/DamageableBodyPart.h"
#include "physics/Components.h"

namespace game::character {

namespace {
using engine::anim::HumanBone;

// Groups bones that share one multiplier; Other means the part's multiplier is left alone.
enum class Zone { Other, Head, Torso, Legs, Arms };

// A bone without a case here falls into Other, so a part newly added to it keeps its default
// multiplier of 1.
Zone zoneOf(HumanBone b) {
    using B = HumanBone;
    switch (b) {
        case B::Hips:
        case B::Spine:
        case B::Chest:
        case B::UpperChest:
            return Zone::Torso;
        case B::Head:
            return Zone::Head;
        case B::LeftUpperLeg:
        case B::RightUpperLeg:
        case B::LeftLowerLeg:
        case B::RightLowerLeg:
        case B::LeftFoot:
        case B::RightFoot:
            return Zone::Legs;
        case B::LeftUpperArm:
        case B::RightUpperArm:
        case B::LeftLowerArm:
        case B::RightLowerArm:
        case B::LeftHand:
        case B::RightHand:
            return Zone::Arms;
        default:
            return Zone::Other;
    }
}
}  // namespace

void DamageableBody::awake() {
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    if (!rig) {
        world().log().error(
            "Damageable Body: Could not find the Animator, without it it is not possible to distribute the bones "
            "normally");
        // AllParts is not filled on this path, so start() can look for a rig once more.
        return;
    }
    DistributeDamageableComponentsInTheBody(*rig, HeadDamageIntensity, TorsoDamageIntensity, LegsDamageIntensity,
                                            ArmsDamageIntensity);
}

void DamageableBody::start() {
    if (!AllParts.empty()) return;
    if (auto* rig = getComponent<engine::anim::HumanoidRig>())
        DistributeDamageableComponentsInTheBody(*rig, HeadDamageIntensity, TorsoDamageIntensity, LegsDamageIntensity,
                                                ArmsDamageIntensity);
}

// Works in two passes: the first adds parts wherever a bone collider sits, the second sets
// multipliers through the rig's bone table. A part on a child object that is not itself a rig bone
// keeps its current multiplier. Repeated calls reuse existing parts and bodies. The multipliers
// come from the arguments, not from the fields.
std::vector<engine::Ref<DamageableBodyPart>> DamageableBody::DistributeDamageableComponentsInTheBody(
    engine::anim::HumanoidRig& rig, float head, float torso, float legs, float arms) {
    if (engine::Transform* hips = rig.bone(HumanBone::Hips)) {
        for (physics::Collider* c : hips->gameObject().getComponentsInChildren<physics::Collider>(true)) {
            engine::GameObject& go = c->gameObject();
            if (go.layer() != kBonesLayer) continue;
            auto* part = go.getComponent<DamageableBodyPart>();
            // An object with several colliders gets a single part, since the later ones find it
            // already there.
            if (!part) part = &go.addComponent<DamageableBodyPart>();
            auto* rb = go.getComponent<physics::Rigidbody>();
            if (!rb) {
                rb = &go.addComponent<physics::Rigidbody>();
                // Only a body added here is made kinematic, so that it follows its bone instead of
                // falling; an existing body keeps its own setting. The detection mode below is
                // applied to both.
                rb->setIsKinematic(true);
            }
            rb->setCollisionDetectionMode(physics::CollisionDetection::ContinuousSpeculative);
        }
    }
    // Each bone's own object sets its zone's multiplier.
    for (int id = 0; id <= static_cast<int>(HumanBone::UpperChest); ++id) {
        engine::Transform* t = rig.bone(id);
        if (!t) continue;
        auto* part = t->gameObject().getComponent<DamageableBodyPart>();
        if (!part) continue;
        switch (zoneOf(static_cast<HumanBone>(id))) {
            case Zone::Head: part->DamageMultiplier = head; break;
            case Zone::Torso: part->DamageMultiplier = torso; break;
            case Zone::Legs: part->DamageMultiplier = legs; break;
            case Zone::Arms: part->DamageMultiplier = arms; break;
            case Zone::Other: break;
        }
    }
    // Rebuilt from scratch so a second call leaves no duplicates. The search starts at this
    // object, so it also collects parts outside the hips.
    AllParts.clear();
    for (DamageableBodyPart* p : getComponentsInChildren<DamageableBodyPart>(true)) AllParts.emplace_back(p);
    return AllParts;
}

void registerDamageableBodyTypes(engine::TypeRegistry& reg) {
    reg.add<DamageableBody>("DamageableBody", "KQTPS.Damage.DamageableBody")
        .field("HeadDamageIntensity", &DamageableBody::HeadDamageIntensity)
        .field("TorsoDamageIntensity", &DamageableBody::TorsoDamageIntensity)
        .field("LegsDamageIntensity", &DamageableBody::LegsDamageIntensity)
        .field("ArmsDamageIntensity", &DamageableBody::ArmsDamageIntensity)
        .field("AllParts", &DamageableBody::AllParts);
}

}  // namespace game::character
