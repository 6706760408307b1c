#include "platform/HumanoidBody.h"

#include <string>

#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "platform/SceneComponents.h"

namespace platform {

namespace {

using engine::anim::HumanBone;

enum class Cloth { Skin, Shirt, Pants, Shoes };

struct Shape {
    HumanBone bone;
    PrimitiveShape shape;
    glm::vec3 size;    // metres for a 1.75 m figure
    glm::vec3 offset;  // from the bone, in its frame
    Cloth cloth;
};

// Bones of the procedural skeleton point along +y (spine, head), -y (legs), -x / +x (left / right
// arms) and +z (toes) from their parents; each shape covers its bone toward the child.
constexpr Shape kShapes[] = {
    {HumanBone::Hips, PrimitiveShape::Box, {0.32f, 0.18f, 0.2f}, {0.0f, 0.0f, 0.0f}, Cloth::Pants},
    {HumanBone::Spine, PrimitiveShape::Box, {0.32f, 0.16f, 0.2f}, {0.0f, 0.04f, 0.0f}, Cloth::Shirt},
    {HumanBone::Chest, PrimitiveShape::Box, {0.36f, 0.42f, 0.22f}, {0.0f, 0.12f, 0.0f}, Cloth::Shirt},
    {HumanBone::Neck, PrimitiveShape::Box, {0.08f, 0.1f, 0.08f}, {0.0f, 0.05f, 0.0f}, Cloth::Skin},
    {HumanBone::Head, PrimitiveShape::Sphere, {0.22f, 0.24f, 0.22f}, {0.0f, 0.1f, 0.0f}, Cloth::Skin},
    {HumanBone::LeftUpperArm, PrimitiveShape::Box, {0.28f, 0.1f, 0.1f}, {-0.14f, 0.0f, 0.0f}, Cloth::Shirt},
    {HumanBone::RightUpperArm, PrimitiveShape::Box, {0.28f, 0.1f, 0.1f}, {0.14f, 0.0f, 0.0f}, Cloth::Shirt},
    {HumanBone::LeftLowerArm, PrimitiveShape::Box, {0.26f, 0.08f, 0.08f}, {-0.13f, 0.0f, 0.0f}, Cloth::Skin},
    {HumanBone::RightLowerArm, PrimitiveShape::Box, {0.26f, 0.08f, 0.08f}, {0.13f, 0.0f, 0.0f}, Cloth::Skin},
    {HumanBone::LeftHand, PrimitiveShape::Box, {0.09f, 0.03f, 0.08f}, {-0.05f, 0.0f, 0.0f}, Cloth::Skin},
    {HumanBone::RightHand, PrimitiveShape::Box, {0.09f, 0.03f, 0.08f}, {0.05f, 0.0f, 0.0f}, Cloth::Skin},
    {HumanBone::LeftUpperLeg, PrimitiveShape::Box, {0.14f, 0.42f, 0.14f}, {0.0f, -0.21f, 0.0f}, Cloth::Pants},
    {HumanBone::RightUpperLeg, PrimitiveShape::Box, {0.14f, 0.42f, 0.14f}, {0.0f, -0.21f, 0.0f}, Cloth::Pants},
    {HumanBone::LeftLowerLeg, PrimitiveShape::Box, {0.12f, 0.42f, 0.12f}, {0.0f, -0.21f, 0.0f}, Cloth::Pants},
    {HumanBone::RightLowerLeg, PrimitiveShape::Box, {0.12f, 0.42f, 0.12f}, {0.0f, -0.21f, 0.0f}, Cloth::Pants},
    {HumanBone::LeftFoot, PrimitiveShape::Box, {0.1f, 0.07f, 0.24f}, {0.0f, -0.03f, 0.06f}, Cloth::Shoes},
    {HumanBone::RightFoot, PrimitiveShape::Box, {0.1f, 0.07f, 0.24f}, {0.0f, -0.03f, 0.06f}, Cloth::Shoes},
};

}  // namespace

std::string HumanoidBody::shapeName(HumanBone bone) { return "Body " + std::string(engine::anim::humanBoneName(bone)); }

bool HumanoidBody::dress() {
    if (dressed_) return true;
    auto* rig = getComponent<engine::anim::HumanoidRig>();
    if (!rig || !rig->hasBone(HumanBone::Hips)) return false;
    const float scale = rig->height > 0.0f ? rig->height / 1.75f : 1.0f;
    const engine::Color colors[] = {skinColor, shirtColor, pantsColor, shoeColor};
    engine::World& w = world();
    for (const Shape& s : kShapes) {
        engine::Transform* bone = rig->bone(s.bone);
        if (!bone) continue;
        engine::GameObject& part = w.createObject(shapeName(s.bone), bone);
        part.setLayer(gameObject().layer());
        part.transform().setLocalPosition(s.offset * scale);
        auto& p = part.addComponent<Primitive>();
        p.shape = s.shape;
        p.size = s.size * scale;
        p.color = colors[static_cast<int>(s.cloth)];
        p.rebuild();
    }
    dressed_ = true;
    return true;
}

void registerHumanoidBodyTypes(engine::TypeRegistry& reg) {
    using H = HumanoidBody;
    reg.add<H>("HumanoidBody", "Platform.HumanoidBody")
        .field("skinColor", &H::skinColor)
        .field("shirtColor", &H::shirtColor)
        .field("pantsColor", &H::pantsColor)
        .field("shoeColor", &H::shoeColor);
}

}  // namespace platform
