// Media components configured from scene data: fields land before awake, and what awake does
// with them (play on awake, rig orbits, spline knots) follows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/camera/Register.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/spline/Spline.h"

using namespace engine;
using nlohmann::json;

namespace {

// Loads scene data into a world that already knows the media types and one audio clip. The
// registry is declared before the world so that it outlives it.
struct ContentFixture : ::testing::Test {
    TypeRegistry reg;
    std::unique_ptr<World> w;
    void SetUp() override {
        registerMediaTypes(reg);
        w = std::make_unique<World>(WorldDesc{.registry = &reg, .echoLog = false});
        // The clip must be added before a scene loads, because sources look it up by name and may
        // start during the load. Otherwise "one_second" would be as unknown as the "nope" case
        // below.
        installAudio(*w).addClip(clips::tone("one_second", 440.0f, 1.0f, 1000));
    }
    // Root by name, inactive included; the last one when several share it.
    GameObject* root(const std::string& name) const {
        // The loop has no early exit, which is what makes a later root replace an earlier one of
        // the same name.
        GameObject* found = nullptr;
        for (GameObject* g : w->rootObjects())
            if (g->name() == name) found = g;
        return found;
    }
    // Returns the root named like the first entry, so the array must hold at least one named
    // object. A failed load is only recorded as a failure here and the lookup still runs, which is
    // why callers check for null.
    GameObject* load(const json& objects) {
        EXPECT_TRUE(w->scenes().loadSceneFromJson({{"objects", objects}}, "Test"));
        return root(objects[0]["name"].get<std::string>());
    }
};

// Builds the scene entry for one object with a single AudioSource. The explicit json::array keeps
// the one-element component list an array, whatever brace initialisation would make of it.
json source(const std::string& name, json fields, bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components", json::array({{{"type", "AudioSource"}, {"fields", std::move(fields)}}})}};
}

}  // namespace

TEST_F(ContentFixture, PlayOnAwakeStartsSourcesWhoseClipContentSets) {
    struct Case {
        const char* name;
        json fields;
        bool playing;
    } cases[] = {
        {"Default", {{"clip", "one_second"}}, true},  // play on awake is on by default
        {"Off", {{"clip", "one_second"}, {"playOnAwake", false}}, false},
        {"NoClip", {{"playOnAwake", true}}, false},
        {"UnknownClip", {{"clip", "nope"}}, false},
    };
    json objects = json::array();
    // All cases share one scene, so a source with a missing or unknown clip must not stop its
    // neighbours from loading and playing.
    for (const Case& c : cases) objects.push_back(source(c.name, c.fields));
    load(objects);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = root(c.name);
        ASSERT_NE(go, nullptr);
        AudioSource* src = go->getComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->isPlaying(), c.playing);
        // No step has run yet, so even a playing source is still at time 0.
        EXPECT_EQ(src->time(), 0.0f);
    }
    // The clip field saves back by name.
    const json saved = w->scenes().serialize(*root("Default"));
    EXPECT_EQ(saved["components"][0]["fields"]["clip"], "one_second");
}

TEST_F(ContentFixture, PlayOnAwakeWaitsForActivationAndKeepsRealTime) {
    // Loaded inactive, the source has not had its awake, so the step below must neither start it
    // nor move its time.
    GameObject* go = load(json::array({source("Later", {{"clip", "one_second"}, {"loop", true}}, false)}));
    ASSERT_NE(go, nullptr);
    AudioSource* src = go->getComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_FALSE(src->isPlaying());
    w->step(0.25f);
    EXPECT_EQ(src->time(), 0.0f);

    // Activation runs awake within this call, and the source is playing before the next step.
    go->setActive(true);
    EXPECT_TRUE(src->isPlaying());
    w->time().setTimeScale(0.0f);  // a paused game still plays its sounds
    // Three steps of 0.25 s make 0.75 s in spite of the zero time scale. That is shorter than the
    // one-second clip, so the loop does not wrap the time.
    for (int i = 0; i < 3; ++i) w->step(0.25f);
    EXPECT_NEAR(src->time(), 0.75f, 1e-4f);

    // A template instance plays from its own awake too.
    GameObject* clone = w->scenes().instantiateJson(source("Clone", {{"clip", "one_second"}}), {});
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->getComponent<AudioSource>()->isPlaying());
}

TEST_F(ContentFixture, FreeLookOrbitsAreDesignerFields) {
    GameObject* go = load(json::parse(R"([{
        "name": "Rig",
        "components": [{"type": "FreeLookCamera", "fields": {"orbits": [
            {"height": 6, "radius": 2}, {"height": 3, "radius": 4}, {"height": 1, "radius": 1.5}]}}]}])"));
    ASSERT_NE(go, nullptr);
    FreeLookCamera* cam = go->getComponent<FreeLookCamera>();
    ASSERT_NE(cam, nullptr);
    // Entries run from top to bottom: y = 1 is the first, 0.5 the second, 0 the third. At 0.75 the
    // result is halfway between the first two, height (6 + 3) / 2 = 4.5 and radius (2 + 4) / 2 =
    // 3. Values below 0 clamp to the bottom ring.
    struct {
        float y, height, radius;
    } cases[] = {
        {1.0f, 6.0f, 2.0f}, {0.75f, 4.5f, 3.0f}, {0.5f, 3.0f, 4.0f}, {0.0f, 1.0f, 1.5f}, {-1.0f, 1.0f, 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const Orbit o = cam->orbitAt(c.y);
        EXPECT_FLOAT_EQ(o.height, c.height);
        EXPECT_FLOAT_EQ(o.radius, c.radius);
    }
    const json saved = w->scenes().serialize(*go);
    EXPECT_FLOAT_EQ(saved["components"][0]["fields"]["orbits"][1]["radius"].get<float>(), 4.0f);

    // A short list keeps the default rings for the missing ones.
    cam->orbits.resize(1);
    // Only the top ring is left in the list, so the bottom one comes from entry 2 of the defaults
    // while the top keeps its loaded height of 6.
    const Orbit bottom = cam->orbitAt(0.0f);
    EXPECT_FLOAT_EQ(bottom.height, FreeLookCamera::defaultOrbits()[2].height);
    EXPECT_FLOAT_EQ(cam->orbitAt(1.0f).height, 6.0f);
}

TEST_F(ContentFixture, SplineKnotsLoadFromSceneData) {
    // The last knot is not finite as a float and is dropped.
    GameObject* go = load(json::parse(R"([{
        "name": "Track", "position": [0, 5, 0],
        "components": [{"type": "SplineContainer", "fields": {"splines": [
            {"closed": true, "knots": [
                {"position": [0, 0, 0]},
                {"position": [10, 0, 0]},
                {"position": [10, 0, 10], "mode": "Linear"},
                {"position": [0, 0, 10], "mode": "Broken", "tangentIn": [0, 0, 2],
                 "tangentOut": [0, 0, -2], "rotation": [0, 90, 0]},
                {"position": [1e40, 0, 0]}]},
            {"knots": [{"position": [0, 0, 0]}, {"position": [0, 0, 3]}]}]}}]}])"));
    ASSERT_NE(go, nullptr);
    SplineContainer* c = go->getComponent<SplineContainer>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->splines.size(), 2u);
    const Spline& s = c->spline();
    // Five knots are given, but 1e40 is beyond the float range of about 3.4e38. Dropping that knot
    // also matters for the closed curve, as it would otherwise be the neighbour before knot 0.
    ASSERT_EQ(s.count(), 4u);
    EXPECT_TRUE(s.closed());
    // A knot without a mode in the data becomes AutoSmooth.
    EXPECT_EQ(s.tangentMode(0), TangentMode::AutoSmooth);
    EXPECT_EQ(s.tangentMode(2), TangentMode::Linear);
    EXPECT_EQ(s.tangentMode(3), TangentMode::Broken);
    // Auto-smooth tangents are computed from the (closed) neighbours: p1 - p3 = (10, 0, -10).
    const Vec3 dir = glm::normalize(Vec3(10.0f, 0.0f, -10.0f));
    // The tangent's length is a third of the distance to the next knot, here 10 / 3.
    EXPECT_NEAR(glm::length(s.knot(0).tangentOut - dir * (10.0f / 3.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(s.knot(2).tangentOut, Vec3(0.0f));
    EXPECT_EQ(s.knot(3).tangentIn, Vec3(0.0f, 0.0f, 2.0f));  // kept as given
    // The rotation is given in degrees: a yaw of 90 turns +z into +x.
    EXPECT_NEAR(glm::dot(s.knot(3).rotation * Vec3(0, 0, 1), Vec3(1, 0, 0)), 1.0f, 1e-4f);

    // World-space evaluation goes through the object's pose; the second spline is open.
    EXPECT_NEAR(glm::length(c->evaluatePosition(0.0f) - Vec3(0.0f, 5.0f, 0.0f)), 0.0f, 1e-4f);
    // Without a "closed" entry a spline stays open. If it were closed, its length would include
    // the way back and not be 3.
    EXPECT_FALSE(c->splines[1].closed());
    EXPECT_NEAR(c->splines[1].length(), 3.0f, 1e-3f);

    // Saved data loads back into the same knots.
    const json saved = w->scenes().serialize(*go);
    GameObject* copy = w->scenes().instantiateJson(saved, {});
    ASSERT_NE(copy, nullptr);
    // The copy must be a second object; otherwise the comparisons below would compare the knots
    // with themselves.
    ASSERT_NE(copy, go);
    const Spline& s2 = copy->getComponent<SplineContainer>()->spline();
    ASSERT_EQ(s2.count(), s.count());
    for (size_t i = 0; i < s.count(); ++i) {
        // Positions and tangents are compared exactly, so saving must not round them. Only the
        // length, which is computed, gets a tolerance.
        EXPECT_EQ(s2.knot(i).position, s.knot(i).position);
        EXPECT_EQ(s2.knot(i).tangentOut, s.knot(i).tangentOut);
        EXPECT_EQ(s2.tangentMode(i), s.tangentMode(i));
    }
    EXPECT_NEAR(s2.length(), s.length(), 1e-4f);
}
