/*
 * Sets up a small world for animation tests and lets a test drive its time by hand. clip() queues
 * clips in the fixture, bind() hands them to the library and installs a controller, and steps()
 * advances the world. The outcome is then read from spineX() or from the probe's recorded calls.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Rigging.h"
#include "engine/core/World.h"

namespace animtest {

using namespace engine;
using namespace engine::anim;

// Records animation-event calls received by name.
struct EventProbe : Component {
    std::vector<std::string> calls;
    void ping() { calls.push_back("ping"); }
    // Records tenths, cut and not rounded: 0.57 gives "hit:5".
    void hit(float v) { calls.push_back("hit:" + std::to_string(static_cast<int>(v * 10))); }
    void step(int i) { calls.push_back("step:" + std::to_string(i)); }
    void say(const std::string& s) { calls.push_back("say:" + s); }
};

// A world with the animation system, a rig and an animator on object "Body".
struct AnimWorld {
    // Declared before `world`, which gets a pointer to it, so it is destroyed after the world.
    TypeRegistry reg;
    std::unique_ptr<World> world;
    // This and the pointers below are borrowed from the world and are valid only while it lives.
    AnimationSystem* sys = nullptr;
    GameObject* body = nullptr;
    HumanoidRig* rig = nullptr;
    Animator* animator = nullptr;
    EventProbe* probe = nullptr;

    explicit AnimWorld(bool withContent = false) {
        registerAnimTypes(reg);
        reg.add<EventProbe>("EventProbe")
            .method("ping", &EventProbe::ping)
            .method("hit", &EventProbe::hit)
            .method("step", &EventProbe::step)
            .method("say", &EventProbe::say);
        WorldDesc d{.registry = &reg, .echoLog = false};
        // The macro has to be defined at compile time even if no test asks for content.
        if (withContent) d.contentDir = GARUPA_CONTENT_DIR;
        world = std::make_unique<World>(d);
        sys = &world->addSystem<AnimationSystem>(*world);
        body = &world->createObject("Body");
        rig = &body->addComponent<HumanoidRig>();
        probe = &body->addComponent<EventProbe>();
        animator = &body->addComponent<Animator>();
    }

    // A clip turning one bone about x from `from` to `to` degrees over `length` seconds.
    AnimationClip& clip(std::string name, float length, float from, float to, bool loop = true,
                        HumanBone bone = HumanBone::Spine) {
        AnimationClip c;
        c.name = name;
        c.length = length;
        c.loop = loop;
        c.smooth = false;
        c.tracks.push_back({.bone = bone, .rotation = {{0.0f, {from, 0, 0}}, {length, {to, 0, 0}}}});
        clips.push_back(std::move(c));
        // Points into the vector: another clip() may move it and bind() clears it, so use the
        // reference before either.
        return clips.back();
    }

    // Adds the pending clips and binds a controller parsed from data.
    void bind(const nlohmann::json& controller) {
        for (auto& c : clips) sys->library().addClip(c);
        // Emptied so that a second bind() does not add the same clips again.
        clips.clear();
        std::string error;
        ControllerPtr p = sys->library().addController(controller, &error);
        // A failed assertion returns from bind() only; the calling test goes on without the new
        // controller.
        ASSERT_TRUE(p) << error;
        animator->setController(p);
    }

    void steps(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world->step(dt);
    }

    float spineX() const {
        // A turn by a about x stores sin(a/2) in the quaternion's x, so 30 degrees is kept as
        // about 0.259 and read back as 30. This holds only while the spine turns about x alone.
        return glm::degrees(2.0f * std::asin(rig->bone(HumanBone::Spine)->localRotation().x));
    }

    std::vector<AnimationClip> clips;
};

}  // namespace animtest
