/*
 * Runs an Animator in a small test world and checks what it reports after a known number of steps
 * of 1/60 s. Most tests share one path: add clips, bind a controller built as JSON, change
 * parameters or call the animator, step, then read state info, bone angles, probe calls or the
 * log. Clips hold constant angles, so a measured angle shows the blend weights directly. Clips are
 * added before the controller that names them, and parameters are set after it is bound. Each test
 * builds its own world, so nothing carries over between them.
 */
#include <cmath>

#include "Fixture.h"
#include "engine/math/Quaternion.h"

using namespace animtest;
using Json = nlohmann::json;

namespace {

// Two states: A holds the spine at 0 degrees, B at 40; optional transitions A -> B.
Json twoStates(Json transitionsFromA = Json::array(), Json extraLayers = Json::array()) {
    // All four parameter kinds are declared, so one controller serves every condition test. B gets
    // no transitions, so an animator that reaches B stays there unless the test moves it.
    Json c = {
        {"name", "T"},
        {"parameters", Json::array({{{"name", "f"}, {"type", "float"}},
                                    {{"name", "i"}, {"type", "int"}},
                                    {{"name", "b"}, {"type", "bool"}},
                                    {{"name", "go"}, {"type", "trigger"}}})},
        {"layers",
         Json::array(
             {{{"name", "Base"},
               {"states",
                Json::array(
                    {{{"name", "A"}, {"tag", "TagA"}, {"motion", "ClipA"}, {"transitions", transitionsFromA}},
                     {{"name", "B"}, {"tag", "TagB"}, {"motion", "ClipB"}}})}}})}};
    // Extra layers go behind Base, so Base keeps index 0 and the first extra layer has index 1.
    for (auto& l : extraLayers) c["layers"].push_back(l);
    return c;
}

// Start and end angles are equal, so the spine angle does not depend on the time within the clip.
// Anything between 0 and 40 must come from a blend: 20 degrees means B has weight 0.5.
void twoClips(AnimWorld& f, float lengthA = 1.0f) {
    f.clip("ClipA", lengthA, 0, 0);
    f.clip("ClipB", 1.0f, 40, 40);
}

}  // namespace

TEST(AnimatorParameters, KindsByNameAndTriggersStaySetUntilConsumed) {
    AnimWorld f;
    twoClips(f);
    // With duration 0 the transition is over in the step that starts it, so one step after setting
    // "go" is enough to find B as the current state.
    f.bind(twoStates(Json::array({{{"to", "B"},
                                   {"duration", 0},
                                   {"conditions", Json::array({{{"parameter", "go"}, {"mode", "if"}}})}}})));
    Animator& a = *f.animator;
    auto list = a.parameters();
    // ASSERT, not EXPECT, because the lines below index into the list.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "f");
    EXPECT_EQ(list[1].kind, ParameterKind::Int);
    EXPECT_EQ(list[2].kind, ParameterKind::Bool);
    EXPECT_EQ(list[3].kind, ParameterKind::Trigger);
    EXPECT_TRUE(a.hasParameter("go", ParameterKind::Trigger));
    EXPECT_FALSE(a.hasParameter("go", ParameterKind::Bool));

    // 0.25 has an exact binary form, so the later checks can use plain equality to show that
    // refused writes left it alone.
    a.setFloat("f", 0.25f);
    a.setInteger("i", 7);
    a.setBool("b", true);
    a.setFloat("f", NAN);  // refused
    EXPECT_EQ(a.getFloat("f"), 0.25f);
    EXPECT_EQ(a.getInteger("i"), 7);
    EXPECT_TRUE(a.getBool("b"));

    // Mismatched kinds and unknown names change nothing and warn once per name; empty is silent.
    f.world->log().clear();
    // Expected warnings: both writes to "f" share one, "missing" gives the second, and the two
    // empty names give none, so 2 in total.
    a.setInteger("f", 3);
    a.setInteger("f", 3);
    a.setBool("missing", true);
    a.setBool("", true);
    a.setTrigger("");
    EXPECT_EQ(a.getFloat("f"), 0.25f);
    EXPECT_EQ(f.world->log().count(LogLevel::Warning), 2u);

    // Trigger: set, reset, set again and consumed by the transition that uses it.
    a.setTrigger("go");
    EXPECT_TRUE(a.isTriggerSet("go"));
    a.resetTrigger("go");
    EXPECT_FALSE(a.isTriggerSet("go"));
    // A reset trigger must not move the state even when several steps evaluate the transition.
    f.steps(3);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("A"));
    a.setTrigger("go");
    f.steps(1);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("B"));
    EXPECT_FALSE(a.isTriggerSet("go"));
    // No transition uses it from B: it stays set.
    a.setTrigger("go");
    f.steps(10);
    EXPECT_TRUE(a.isTriggerSet("go"));
}

// Each row is one condition on the A -> B transition and whether it lets the animator leave A
// after a single step.
TEST(AnimatorTransitions, ConditionModes) {
    struct Case {
        const char* what;
        Json condition;
        std::function<void(Animator&)> set;
        bool moves;
    };
    // The threshold is written for "if" and "ifNot" too, so those rows also show that a controller
    // with an extra threshold still loads.
    auto cond = [](const char* p, const char* mode, float th = 0) {
        return Json{{"parameter", p}, {"mode", mode}, {"threshold", th}};
    };
    // The rows at the threshold pin strict comparison: 0.5 is not greater than 0.5 and 1 is not
    // greater than 1, so neither moves. "bool if, unset" relies on a bool without a default
    // starting as false.
    const Case cases[] = {
        {"float greater, above", cond("f", "greater", 0.5f), [](Animator& a) { a.setFloat("f", 0.6f); },
         true},
        {"float greater, equal", cond("f", "greater", 0.5f), [](Animator& a) { a.setFloat("f", 0.5f); },
         false},
        {"float less, below", cond("f", "less", 0.5f), [](Animator& a) { a.setFloat("f", 0.4f); }, true},
        {"int equals", cond("i", "equals", 3), [](Animator& a) { a.setInteger("i", 3); }, true},
        {"int equals, other", cond("i", "equals", 3), [](Animator& a) { a.setInteger("i", 2); }, false},
        {"int notEqual", cond("i", "notEqual", 3), [](Animator& a) { a.setInteger("i", 2); }, true},
        {"int greater", cond("i", "greater", 1), [](Animator& a) { a.setInteger("i", 1); }, false},
        {"int less", cond("i", "less", 1), [](Animator& a) { a.setInteger("i", 0); }, true},
        {"bool if", cond("b", "if"), [](Animator& a) { a.setBool("b", true); }, true},
        {"bool ifNot", cond("b", "ifNot"), [](Animator& a) { a.setBool("b", false); }, true},
        {"bool if, unset", cond("b", "if"), [](Animator&) {}, false},
        {"trigger", cond("go", "if"), [](Animator& a) { a.setTrigger("go"); }, true},
    };
    for (const Case& c : cases) {
        // A fresh world per row, so a value set by one row cannot satisfy the condition of the
        // next.
        AnimWorld f;
        twoClips(f);
        f.bind(twoStates(
            Json::array({{{"to", "B"}, {"duration", 0}, {"conditions", Json::array({c.condition})}}})));
        // The parameters come from the bound controller, so the value is set after bind() and
        // before the step that evaluates the transition.
        c.set(*f.animator);
        f.steps(1);
        EXPECT_EQ(f.animator->getCurrentStateInfo(0).isName("B"), c.moves) << c.what;
    }
}

TEST(AnimatorTransitions, ControllerDataIsChecked) {
    AnimWorld f;
    twoClips(f);
    // The clips must be in the library first. Otherwise each controller below would be refused for
    // its missing motion, and the test would say nothing about the transitions.
    for (auto& c : f.clips) f.sys->library().addClip(c);
    struct Case {
        const char* what;
        Json transition;
    };
    const Case bad[] = {
        {"unknown state", {{"to", "Nowhere"}}},
        {"unknown parameter", {{"to", "B"}, {"conditions", Json::array({{{"parameter", "zz"}}})}}},
        {"bool mode on a float",
         {{"to", "B"}, {"conditions", Json::array({{{"parameter", "f"}, {"mode", "if"}}})}}},
        {"equals on a float",
         {{"to", "B"}, {"conditions", Json::array({{{"parameter", "f"}, {"mode", "equals"}}})}}},
        {"non-number duration", {{"to", "B"}, {"duration", "long"}}},
    };
    for (const Case& c : bad) {
        // Declared inside the loop, so a message from an earlier case cannot pass for this one.
        std::string error;
        EXPECT_FALSE(f.sys->library().addController(twoStates(Json::array({c.transition})), &error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Starts from a controller with no transitions and changes just the motion of A, so the
    // unknown clip is the reason for the refusal.
    Json unknownClip = twoStates();
    unknownClip["layers"][0]["states"][0]["motion"] = "NoSuchClip";
    EXPECT_FALSE(f.sys->library().addController(unknownClip));
    // Names that climb out of a directory are refused, and looking one up gives an empty result.
    EXPECT_FALSE(AnimationLibrary::validName("../secret"));
    EXPECT_FALSE(f.sys->library().controller("../x"));
}

TEST(AnimatorTransitions, ExitTimeWaitsForTheSourcesNormalisedTime) {
    AnimWorld f;
    twoClips(f, 1.0f);
    f.bind(
        twoStates(Json::array({{{"to", "B"}, {"hasExitTime", true}, {"exitTime", 0.5}, {"duration", 0}}})));
    // The exit time falls on step 30 (0.5 s of a 1 s clip). Checking at 29 and 31 steps stays one
    // step clear of it, where rounding could decide either way.
    f.steps(29);  // 0.483 s
    EXPECT_TRUE(f.animator->getCurrentStateInfo(0).isName("A"));
    EXPECT_NEAR(f.animator->getCurrentStateInfo(0).normalizedTime, 29.0f / 60.0f, 1e-4f);
    f.steps(2);  // 0.517 s
    EXPECT_TRUE(f.animator->getCurrentStateInfo(0).isName("B"));
}

TEST(AnimatorTransitions, ExitTimeWithConditionWaitsForTheNextLoop) {
    AnimWorld f;
    twoClips(f, 1.0f);
    f.bind(twoStates(Json::array({{{"to", "B"},
                                   {"hasExitTime", true},
                                   {"exitTime", 0.5},
                                   {"duration", 0},
                                   {"conditions", Json::array({{{"parameter", "b"}, {"mode", "if"}}})}}})));
    // The exit time has to be crossed while the condition holds; being past it is not enough. "b"
    // turns true at 0.7, so the next crossing is at 1.5: step 89 (1.483) is still A and step 91
    // (1.517) is B.
    f.steps(42);  // 0.7 s: past this loop's exit time
    f.animator->setBool("b", true);
    f.steps(47);  // 1.483 s
    EXPECT_TRUE(f.animator->getCurrentStateInfo(0).isName("A"));
    f.steps(2);  // 1.517 s
    EXPECT_TRUE(f.animator->getCurrentStateInfo(0).isName("B"));
}

TEST(AnimatorTransitions, CrossFadeBlendsTheTwoPosesOverItsDuration) {
    AnimWorld f;
    twoClips(f);
    // No transitions in the data, so the state can change only through the calls made below.
    f.bind(twoStates());
    f.steps(1);
    EXPECT_NEAR(f.spineX(), 0.0f, 1e-3f);
    ASSERT_TRUE(f.animator->crossFadeInFixedTime("B", 0.5f));
    // 15 of the fade's 30 steps give progress 0.5, and 0.5 * 40 puts the spine at 20 degrees.
    f.steps(15);  // 0.25 s
    Animator& a = *f.animator;
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_NEAR(a.transitionProgress(0), 0.5f, 1e-3f);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("A"));  // the source stays current
    EXPECT_TRUE(a.getCurrentStateInfo(0).isTag("TagA"));
    EXPECT_TRUE(a.getNextStateInfo(0).isName("B"));
    EXPECT_NEAR(f.spineX(), 20.0f, 0.05f);
    f.steps(15);
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("B"));
    // Once the fade ends, B becomes the current state and the next-state slot is empty again.
    EXPECT_FALSE(a.getNextStateInfo(0).valid());
    EXPECT_NEAR(f.spineX(), 40.0f, 0.05f);

    // Play jumps at once, from the given normalised time.
    ASSERT_TRUE(a.play("A", 0, 0.25f));
    // Read without a step in between: play() must show in the state info at once.
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("A"));
    EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 0.25f, 1e-6f);
    EXPECT_FALSE(a.play("Nope"));
    EXPECT_FALSE(a.crossFade("Nope", 0.1f));
}

TEST(AnimatorLayers, WeightsMasksAndBlending) {
    AnimWorld f;
    twoClips(f);
    // Each clip drives one bone, so the spine and head angles can be traced to separate layers.
    f.clip("Lean", 1.0f, 10, 10, true, HumanBone::Spine);
    f.clip("Nod", 1.0f, 30, 30, true, HumanBone::Head);
    Json layers = Json::array({{{"name", "Upper"},
                                {"weight", 0.5},
                                {"mask", Json::array({"Spine", "Head"})},
                                {"states", Json::array({{{"name", "L"}, {"motion", "Nod"}}})}},
                               {{"name", "Add"},
                                {"blending", "additive"},
                                {"weight", 0.0},
                                {"states", Json::array({{{"name", "L"}, {"motion", "Lean"}}})}}});
    f.bind(twoStates(Json::array(), layers));
    Animator& a = *f.animator;
    // B holds the spine at 40, a base value that tells "kept" and "added to" apart from
    // "replaced".
    a.play("B", 0);
    EXPECT_EQ(a.layerCount(), 3);
    EXPECT_EQ(a.getLayerIndex("Add"), 2);
    EXPECT_EQ(a.getLayerIndex("none"), -1);
    EXPECT_EQ(a.getLayerName(1), "Upper");
    EXPECT_EQ(a.getLayerWeight(1), 0.5f);
    f.steps(1);
    // The override layer has no spine track: the spine keeps the base pose; the head blends half.
    EXPECT_NEAR(f.spineX(), 40.0f, 0.05f);
    // A turn by angle t about x has quaternion x = sin(t / 2), so the angle is 2 * asin(x): 30
    // degrees is stored as about 0.259. This holds only while the head turns about x alone.
    auto headX = [&] {
        return glm::degrees(2.0f * std::asin(f.rig->bone(HumanBone::Head)->localRotation().x));
    };
    // Weight 0.5 of the 30 degree nod gives 15.
    EXPECT_NEAR(headX(), 15.0f, 0.05f);
    // Weights are clamped to 1, so 3.0 gives the full 30 degree nod and not 90. A NaN weight is
    // refused and the previous 0.5 stays.
    a.setLayerWeight(1, 3.0f);
    a.setLayerWeight(2, 0.5f);
    EXPECT_EQ(a.getLayerWeight(1), 1.0f);
    a.setLayerWeight(2, NAN);
    EXPECT_EQ(a.getLayerWeight(2), 0.5f);
    f.steps(1);
    EXPECT_NEAR(headX(), 30.0f, 0.05f);
    EXPECT_NEAR(f.spineX(), 45.0f, 0.05f);  // additive half of 10 on top of 40
    a.setLayerWeight(-1, 1.0f);             // ignored
    // An index past the three layers reads as weight 0.
    EXPECT_EQ(a.getLayerWeight(7), 0.0f);
}

TEST(AnimatorEvents, FireOncePerLoopByNameWithTheReceiversArgument) {
    AnimWorld f;
    AnimationClip& c = f.clip("ClipA", 1.0f, 0, 0);
    // The probe logs the function name and, after a colon, its argument; the float 0.5 shows up
    // there as "hit:5".
    c.events = {{.time = 0.0f, .function = "ping"},
                {.time = 0.25f, .function = "hit", .floatParameter = 0.5f},
                {.time = 0.5f, .function = "step", .intParameter = 2},
                {.time = 0.75f, .function = "say", .stringParameter = "oi"}};
    f.clip("ClipB", 1.0f, 0, 0);
    f.bind(twoStates());
    // 180 steps are 3 s. The event at time 0 fires at the start of each pass, at 0, 1 and 2 s, so
    // it also counts 3.
    f.steps(180);  // three loops
    std::map<std::string, int> counts;
    for (auto& s : f.probe->calls) counts[s]++;
    EXPECT_EQ(counts["ping"], 3);
    EXPECT_EQ(counts["hit:5"], 3);
    EXPECT_EQ(counts["step:2"], 3);
    EXPECT_EQ(counts["say:oi"], 3);
    ASSERT_GE(f.probe->calls.size(), 4u);
    EXPECT_EQ(f.probe->calls[0], "ping");
    EXPECT_EQ(f.probe->calls[1], "hit:5");

    // One long update crossing several loops fires each event once per loop crossed.
    f.probe->calls.clear();
    // From 0.1 to 2.6 the clip passes 0.25, 1.25 and 2.25, so "hit" is due three times in a single
    // call.
    f.animator->play("A", 0, 0.1f);
    f.animator->advance(2.5f);  // 0.1 .. 2.6
    int hits = 0;
    for (auto& s : f.probe->calls) hits += s == "hit:5";
    EXPECT_EQ(hits, 3);
}

TEST(AnimatorEvents, MissingReceiverWarnsOnceAndNonLoopingClipsFireOnce) {
    AnimWorld f;
    // The clip is 0.5 s long and does not loop, and both events sit on its very end. The 120 steps
    // run for 2 s, four times its length, so an event repeated on the held last frame would show
    // up.
    AnimationClip& c = f.clip("ClipA", 0.5f, 0, 0, false);
    c.events = {{.time = 0.5f, .function = "nobodyHasThis"}, {.time = 0.5f, .function = "ping"}};
    f.clip("ClipB", 1.0f, 0, 0);
    f.bind(twoStates());
    // Cleared after bind(), so only warnings from stepping are counted.
    f.world->log().clear();
    f.steps(120);
    // The event nobody receives comes first in the list and must not stop "ping" at the same time.
    EXPECT_EQ(f.probe->calls, std::vector<std::string>{"ping"});
    EXPECT_EQ(f.world->log().count(LogLevel::Warning), 1u);
    EXPECT_TRUE(f.world->log().contains("nobodyHasThis"));
}

namespace {
// Writes its callbacks into a vector it does not own. Recorders on different states can share one
// vector, which gives the order of calls across states.
struct Recorder : StateBehaviour {
    std::vector<std::string>* out;
    explicit Recorder(std::vector<std::string>* o) : out(o) {}
    void onStateEnter(Animator&, const AnimatorStateInfo& s, int) override {
        out->push_back("enter " + std::string(s.name));
    }
    void onStateUpdate(Animator&, const AnimatorStateInfo& s, int) override {
        // Repeated updates of one state collapse into one entry, so the log does not depend on how
        // many frames a state lasts.
        if (out->empty() || out->back() != "update " + std::string(s.name))
            out->push_back("update " + std::string(s.name));
    }
    void onStateExit(Animator&, const AnimatorStateInfo& s, int) override {
        out->push_back("exit " + std::string(s.name));
    }
};
}  // namespace

TEST(AnimatorBehaviours, EnterUpdateExitAroundATransition) {
    AnimWorld f;
    std::vector<std::string> log;
    // The factory is registered under the "type" used in the JSON below and before bind(). Each
    // call makes a new Recorder, all writing to the same log.
    f.sys->registerBehaviour("Recorder", [&](const Json&) { return std::make_unique<Recorder>(&log); });
    twoClips(f);
    Json c = twoStates(Json::array({{{"to", "B"},
                                     {"duration", 0.1},
                                     {"conditions", Json::array({{{"parameter", "go"}, {"mode", "if"}}})}}}));
    c["layers"][0]["states"][0]["behaviours"] = Json::array({{{"type", "Recorder"}}});
    c["layers"][0]["states"][1]["behaviours"] = Json::array({{{"type", "Recorder"}}});
    f.bind(c);
    f.steps(2);
    f.animator->setTrigger("go");
    // The 0.1 s fade takes about 6 steps, so 20 steps leave B running alone at the end.
    f.steps(20);
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "enter A");
    EXPECT_EQ(log[1], "update A");
    EXPECT_EQ(log[2], "enter B");
    auto exitA = std::find(log.begin(), log.end(), "exit A");
    ASSERT_NE(exitA, log.end());
    EXPECT_GT(exitA - log.begin(), 2);  // A exits when the fade ends, after B entered
    // An "update B" in last place shows that A gets no more updates after its exit.
    EXPECT_EQ(log.back(), "update B");
    EXPECT_EQ(std::count(log.begin(), log.end(), "exit B"), 0);
}

TEST(AnimatorUpdateModes, PhysicsModeAdvancesInFixedStepsOnly) {
    AnimWorld f;
    twoClips(f, 1.0f);
    f.bind(twoStates());
    f.world->time().setFixedDeltaTime(0.02f);
    f.animator->updateMode = AnimatorUpdateMode::AnimatePhysics;
    // 0.05 s holds two whole steps of 0.02 s, so the 1 s clip moves to 0.04; the remaining 0.01 s
    // does not reach the animator.
    f.world->step(0.05f);  // two physics steps
    EXPECT_NEAR(f.animator->getCurrentStateInfo(0).normalizedTime, 0.04f, 1e-4f);
    f.animator->updateMode = AnimatorUpdateMode::Normal;
    f.animator->speed = 2.0f;
    // In Normal mode the whole frame counts, times the speed: 0.04 + 0.05 * 2 = 0.14.
    f.world->step(0.05f);
    EXPECT_NEAR(f.animator->getCurrentStateInfo(0).normalizedTime, 0.14f, 1e-4f);
    f.animator->setEnabled(false);
    // A disabled animator keeps its state and time; the frame adds nothing.
    f.world->step(0.05f);
    EXPECT_NEAR(f.animator->getCurrentStateInfo(0).normalizedTime, 0.14f, 1e-4f);
}
