/*
 * Measures the cost of stepping a world full of animated humanoids, with and without ragdolls. The
 * setup builds the crowd, then untimed steps prove that the ragdolls have bodies and that the
 * first rig's arm moves; if not, the run is marked as failed rather than reporting the time of an
 * idle scene. Only the final loop of world steps is timed.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Rigging.h"
#include "engine/core/World.h"
#include "physics/Physics.h"
#include "physics/PhysicsSystem.h"
#include "physics/ragdoll/Ragdoll.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Gives the IK pass work on each humanoid: a left-hand goal and a look-at point. The offsets are
// added along the world axes, so they do not turn with the object.
struct HandGoal : Component, AnimatorIKReceiver {
    void onAnimatorIK(Animator& a, int) override {
        a.setIKPosition(AvatarIKGoal::LeftHand, transform().position() + Vec3(-0.3f, 1.1f, 0.3f));
        a.setIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
        a.setLookAtPosition(transform().position() + Vec3(1.0f, 1.6f, 3.0f));
        a.setLookAtWeight(1.0f, 0.3f, 1.0f);
    }
};

}  // namespace

// 64 humanoids on the character controller (6 layers, blend trees), IK pass and one two-bone
// constraint each; one frame per iteration. With range(0) = 1 each also has its ragdoll (kinematic
// bodies following the animated bones) in the world's physics, as the game has it.
static void BM_Animate64Humanoids(benchmark::State& state) {
    const bool ragdolls = state.range(0) != 0;
    TypeRegistry reg;
    registerAnimTypes(reg);
    physics::registerTypes(reg);
    physics::registerRagdollTypes(reg);
    World w({.registry = &reg,
             .contentDir = GARUPA_CONTENT_DIR,
             .echoLog = false});
    w.addSystem<AnimationSystem>(w);
    for (int i = 0; i < 64; ++i) {
        GameObject& go = w.createObject("Humanoid");
        go.transform().setPosition(
            {static_cast<float>(i % 8) * 2.0f, 0.0f, static_cast<float>(i / 8) * 2.0f});
        // Added before the constraint below, which looks up its arm bones through this rig and
        // dereferences them at once.
        auto& rig = go.addComponent<HumanoidRig>();
        go.addComponent<HandGoal>();
        auto& a = go.addComponent<Animator>();
        a.controller = "Character";
        a.setFloat("Speed", 1.5f);
        a.setLayerWeight(1, 0.5f);
        a.setLayerWeight(2, 0.8f);
        go.addComponent<RigBuilder>();
        GameObject& rigGo = w.createObject("Rig", &go.transform());
        rigGo.addComponent<Rig>();
        GameObject& target = w.createObject("Target", &go.transform());
        target.transform().setLocalPosition({0.3f, 1.1f, 0.35f});
        auto& ik = rigGo.addComponent<TwoBoneIKConstraint>();
        ik.root = rig.bone(HumanBone::RightUpperArm)->gameObject().ref();
        ik.mid = rig.bone(HumanBone::RightLowerArm)->gameObject().ref();
        ik.tip = rig.bone(HumanBone::RightHand)->gameObject().ref();
        ik.target = target.ref();
        if (ragdolls) go.addComponent<physics::Ragdoll>();
    }
    // One step must pass before the body count below is read.
    w.step();
    if (ragdolls) {
        auto* rd = w.findFirstObjectOfType<physics::Ragdoll>();
        if (!rd || rd->bodyCount() == 0) {
            state.SkipWithError("the ragdolls have no bodies");
            return;
        }
    }
    HumanoidRig* rig0 = w.findFirstObjectOfType<HumanoidRig>();
    Transform* arm = rig0 ? rig0->bone(HumanBone::LeftUpperArm) : nullptr;
    glm::quat before = arm ? arm->localRotation() : glm::quat();
    for (int i = 0; i < 10; ++i) w.step();
    // The dot product is the cosine of half the angle turned, so the arm must have moved by about
    // half a degree over the ten steps. abs() is needed because q and -q are the same rotation.
    if (!arm || std::abs(glm::dot(before, arm->localRotation())) > 0.99999f) {
        state.SkipWithError("the humanoids do not animate (controller not found?)");
        return;
    }
    for (auto _ : state) w.step();
}
BENCHMARK(BM_Animate64Humanoids)->Arg(0)->Arg(1)->ArgName("ragdoll")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
