#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Rigging.h"
#include "engine/core/World.h"

using namespace engine;
using namespace engine::anim;

namespace {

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
// constraint each; one frame per iteration.
static void BM_Animate64Humanoids(benchmark::State& state) {
    TypeRegistry reg;
    registerAnimTypes(reg);
    World w({.registry = &reg,
             .contentDir = std::filesystem::path(__FILE__).parent_path().parent_path() / "content",
             .echoLog = false});
    w.addSystem<AnimationSystem>(w);
    for (int i = 0; i < 64; ++i) {
        GameObject& go = w.createObject("Humanoid");
        go.transform().setPosition(
            {static_cast<float>(i % 8) * 2.0f, 0.0f, static_cast<float>(i / 8) * 2.0f});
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
    }
    w.step();
    for (auto _ : state) w.step();
}
BENCHMARK(BM_Animate64Humanoids)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
