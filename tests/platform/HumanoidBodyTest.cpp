// The procedural humanoid's visible body: a shape on each main bone that follows it, sized with
// the rig's height, put on once the skeleton exists.
#include <gtest/gtest.h>

#include "engine/anim/HumanoidRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "game/GameWorld.h"
#include "platform/HumanoidBody.h"
#include "platform/SceneComponents.h"

namespace {

using engine::anim::HumanBone;
using platform::HumanoidBody;

// Members are destroyed in reverse order, so the world goes first and the registry it was given by
// pointer outlives it.
struct BodyWorld {
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    BodyWorld() {
        // Both sets of types are registered before the world is made, since the tests use an
        // engine rig and a platform body together.
        game::registerAllTypes(reg);
        platform::registerPlatformTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
    }
};

// Gives null when the bone, its named child or the Primitive on that child is missing. Callers
// either check the result or first assert that the body is dressed.
platform::Primitive* shapeOn(engine::anim::HumanoidRig& rig, HumanBone bone) {
    engine::Transform* b = rig.bone(bone);
    if (!b) return nullptr;
    engine::Transform* s = b->find(HumanoidBody::shapeName(bone));
    return s ? s->gameObject().getComponent<platform::Primitive>() : nullptr;
}

constexpr HumanBone kDressed[] = {HumanBone::Hips,          HumanBone::Spine,         HumanBone::Chest,
                                  HumanBone::Neck,          HumanBone::Head,          HumanBone::LeftUpperArm,
                                  HumanBone::RightUpperArm, HumanBone::LeftLowerArm,  HumanBone::RightLowerArm,
                                  HumanBone::LeftHand,      HumanBone::RightHand,     HumanBone::LeftUpperLeg,
                                  HumanBone::RightUpperLeg, HumanBone::LeftLowerLeg,  HumanBone::RightLowerLeg,
                                  HumanBone::LeftFoot,      HumanBone::RightFoot};

TEST(HumanoidBody, TheHumanoidTemplateIsDrawnOnItsBones) {
    BodyWorld bw;
    engine::GameObject* h = bw.world->instantiate("Humanoid");
    ASSERT_NE(h, nullptr);
    auto* rig = h->getComponent<engine::anim::HumanoidRig>();
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(h->getComponent<HumanoidBody>()->dressed());
    for (HumanBone bone : kDressed) {
        // Names the bone in a failure message, as the same assertions run for 17 bones.
        SCOPED_TRACE(std::string(engine::anim::humanBoneName(bone)));
        platform::Primitive* p = shapeOn(*rig, bone);
        ASSERT_NE(p, nullptr);
        const auto* filter = p->getComponent<engine::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        EXPECT_NE(p->getComponent<engine::MeshRenderer>(), nullptr);
        EXPECT_EQ(p->gameObject().layer(), h->layer());
    }
    // The shirt follows the chest when the bone turns.
    engine::Transform* chest = rig->bone(HumanBone::Chest);
    // This is a copy taken before the turn. The check below works because the shape is centred
    // away from the chest's joint; a shape centred on the joint would turn in place and not move.
    const glm::vec3 before = shapeOn(*rig, HumanBone::Chest)->transform().position();
    chest->setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    EXPECT_GT(glm::distance(shapeOn(*rig, HumanBone::Chest)->transform().position(), before), 0.1f);
    // Dressed once: a second call adds nothing.
    h->getComponent<HumanoidBody>()->dress();
    // Two eyes, one jaw and one shape make 4; dressing twice would give 5.
    EXPECT_EQ(rig->bone(HumanBone::Head)->childCount(), 4);  // eyes, jaw and the head shape
}

TEST(HumanoidBody, ShapesScaleWithHeightAndWaitForTheSkeleton) {
    BodyWorld bw;
    auto& go = bw.world->createObject("Tall");
    auto& rig = go.addComponent<engine::anim::HumanoidRig>();  // built on awake at 1.75 m
    // The skeleton and the height field are both brought to 3.5 before the body is added, because
    // the body must already be dressed when addComponent returns.
    rig.build({.height = 3.5f});
    rig.height = 3.5f;
    auto& body = go.addComponent<HumanoidBody>();
    ASSERT_TRUE(body.dressed());
    // 0.84 is 0.24 of the 3.5 m height. The centre lies half that length below the joint, so the
    // thigh runs from 0 down to -0.84.
    EXPECT_FLOAT_EQ(shapeOn(rig, HumanBone::LeftUpperLeg)->size.y, 0.84f);
    EXPECT_FLOAT_EQ(shapeOn(rig, HumanBone::LeftUpperLeg)->transform().localPosition().y, -0.42f);

    auto& bare = bw.world->createObject("Bare");
    auto& waiting = bare.addComponent<HumanoidBody>();
    EXPECT_FALSE(waiting.dressed()) << "no skeleton yet";
    // The rig arrives after the body here, so adding the body found nothing to dress and the step
    // has to do it.
    auto& none = bare.addComponent<engine::anim::HumanoidRig>();
    bw.world->step(0.02f);
    EXPECT_TRUE(waiting.dressed()) << "dressed on start";
    EXPECT_NE(shapeOn(none, HumanBone::Head), nullptr);
}

}  // namespace
