/*
 * Checks when the world calls component callbacks, in what order, and how objects are destroyed
 * and found. The tests build a small world, drive it with step and mostly compare the recorded
 * call names with an exact list, so a missing, extra or misplaced call fails. Recorders write only
 * once their out pointer is set, which for an active object is after addComponent has already run
 * awake and onEnable. Step lengths matter: on a fresh world 0.02 s gives one physics step and 1/60
 * s gives none.
 */
#include <gtest/gtest.h>

#include "Fixture.h"

using engine::World;
using test::Recorder;

namespace {

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> calls;  // outlives the world: its teardown still records
    World world{test::quietWorld()};

    // Returns a recorder that is awake and enabled but not yet started. Its first callbacks run
    // before out is set, and the clear also drops what earlier recorders wrote, so calls is empty
    // after each make.
    Recorder& make(const std::string& name, engine::Transform* parent = nullptr) {
        auto& go = world.createObject(name, parent);
        auto& r = go.addComponent<Recorder>();
        r.out = &calls;
        calls.clear();
        return r;
    }
};

TEST_F(LifecycleTest, FirstFramesRunInEngineOrder) {
    auto& go = world.createObject("A");
    auto& r = go.addComponent<Recorder>();
    EXPECT_TRUE(r.isActiveAndEnabled());  // awake/onEnable ran inside addComponent
    r.out = &calls;
    world.step(0.02f);  // exactly one physics step
    EXPECT_EQ(calls, (std::vector<std::string>{"A.start", "A.fixedUpdate", "A.update", "A.lateUpdate"}));
}

TEST_F(LifecycleTest, AddComponentWakesAndEnablesBeforeReturning) {
    auto& go = world.createObject("A");
    struct Probe : engine::Component {
        int wakes = 0, enables = 0;
        void awake() override { ++wakes; }
        void onEnable() override { ++enables; }
    };
    auto& p = go.addComponent<Probe>();
    EXPECT_EQ(p.wakes, 1);
    EXPECT_EQ(p.enables, 1);
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationOnly) {
    auto& go = world.createObject("A");
    // Deactivated before the component is added, so addComponent must not wake it, and out is set
    // in time to record awake.
    go.setActive(false);
    auto& r = go.addComponent<Recorder>();
    r.out = &calls;
    world.step();
    EXPECT_TRUE(calls.empty());
    // Awake belongs to the first activation alone; the second one gives only onEnable.
    go.setActive(true);
    go.setActive(false);
    go.setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"A.awake", "A.onEnable", "A.onDisable", "A.onEnable"}));
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildren) {
    auto& parent = make("P");
    auto& child = make("C", &parent.transform());
    (void)child;
    calls.clear();
    parent.gameObject().setActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"P.onDisable", "C.onDisable"}));
    // activeSelf is the object's own flag and stays true; activeInHierarchy also depends on the
    // parents, so it turns false.
    EXPECT_FALSE(child.gameObject().activeInHierarchy());
    EXPECT_TRUE(child.gameObject().activeSelf());
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameCallsAndStartsWhenEnabled) {
    auto& r = make("A");
    // Disabled before any frame has run, so start is still owed and comes in the first enabled
    // frame, while onEnable runs inside setEnabled.
    r.setEnabled(false);
    calls.clear();
    world.step(0.02f);
    EXPECT_TRUE(calls.empty());
    r.setEnabled(true);
    world.step(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"A.onEnable", "A.start", "A.fixedUpdate", "A.update", "A.lateUpdate"}));
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsAtNextPhaseBoundary) {
    struct Spawner : engine::Component {
        std::vector<std::string>* out = nullptr;
        bool done = false;
        void update() override {
            if (done) return;
            done = true;
            auto& go = world().createObject("Spawned");
            go.addComponent<Recorder>().out = out;
        }
    };
    auto& go = world.createObject("S");
    go.addComponent<Spawner>().out = &calls;
    world.step(1.0f / 60.0f);  // no physics step this frame
    // Created in update: no update this frame, but start runs before its first late update.
    EXPECT_EQ(calls, (std::vector<std::string>{"Spawned.start", "Spawned.lateUpdate"}));
}

// Components removed or added in the middle of a phase: every other one is called exactly once,
// in order, whether the removed ones were before or after the caller, or the caller itself.
TEST_F(LifecycleTest, RemovalsAndAdditionsDuringAPhaseSkipOrRepeatNoOne) {
    struct Remover : engine::Component {
        std::vector<std::string>* out = nullptr;
        std::vector<engine::Component*> victims;
        void update() override {
            // Idle until the test fills victims, so the first step only starts everyone.
            if (victims.empty()) return;
            out->push_back("R.update");
            for (engine::Component* v : victims) world().destroyImmediate(*v);
            victims.clear();
            world().createObject("Late").addComponent<Recorder>().out = out;
            // Comes last because it destroys this component in the middle of its own update; no
            // member is touched afterwards.
            world().destroyImmediate(*this);
        }
    };
    Recorder& a = make("A");
    Recorder& b = make("B");
    auto& remover = world.createObject("R").addComponent<Remover>();
    remover.out = &calls;
    Recorder& d = make("D");
    make("E");
    (void)a;
    world.step();  // starts
    // Update order is A, B, R, D, E. R removes B, which has already run, D, which has not, and
    // itself, so D drops out and E must still be reached. Late is added during the phase and gets
    // no update in this frame.
    remover.victims = {&b, &d};
    calls.clear();
    world.step(1.0f / 60.0f);
    std::vector<std::string> updates;
    for (const auto& c : calls)
        if (c.ends_with(".update")) updates.push_back(c);
    EXPECT_EQ(updates, (std::vector<std::string>{"A.update", "B.update", "R.update", "E.update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndHandlesReadNone) {
    auto& r = make("A");
    engine::Ref<engine::GameObject> handle = r.gameObject().ref();
    engine::Ref<Recorder> compHandle(&r);
    world.step();
    calls.clear();
    world.destroy(r.gameObject());
    EXPECT_TRUE(handle);  // still there until the end of the frame
    EXPECT_TRUE(calls.empty());
    world.step(1.0f / 60.0f);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(compHandle);
    EXPECT_EQ(calls.back(), "A.onDestroy");
    EXPECT_EQ(world.find("A"), nullptr);
}

TEST_F(LifecycleTest, DestroyedSlotReuseDoesNotRevivePreviousHandles) {
    auto& a = world.createObject("A");
    auto old = a.ref();
    world.destroyImmediate(a);
    // B may take the storage A had; the old handle must still read empty rather than find B.
    auto& b = world.createObject("B");
    EXPECT_FALSE(old);
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_TRUE(b.ref());
}

TEST_F(LifecycleTest, DestroyAfterDelayUsesScaledTime) {
    auto& go = world.createObject("A");
    auto h = go.ref();
    world.destroy(go, 0.5f);
    // At half speed the 0.5 s delay needs 1 s of frames, or 60 steps: 50 steps reach 0.42 s and 70
    // reach 0.58 s.
    world.time().setTimeScale(0.5f);
    for (int i = 0; i < 50; ++i) world.step(1.0f / 60.0f);  // 0.42 s scaled
    EXPECT_TRUE(h);
    for (int i = 0; i < 20; ++i) world.step(1.0f / 60.0f);
    EXPECT_FALSE(h);
}

struct Early : engine::Component {
    std::vector<std::string>* out = nullptr;
    void update() override { out->push_back("early"); }
};
struct Late : engine::Component {
    std::vector<std::string>* out = nullptr;
    void update() override { out->push_back("late"); }
};

TEST(Order, ClassPriorityThenCreationOrder) {
    engine::TypeRegistry reg;
    reg.add<Early>("Early").priority(engine::ExecOrder::InputProvider);
    reg.add<Late>("Late");
    World world(test::quietWorld(&reg));
    // Destroyed before the world here; Early and Late write only from update, so their teardown
    // does not touch it.
    std::vector<std::string> calls;
    // Late is created first, yet Early must run first because its class has a priority of its own.
    world.createObject("L").addComponent<Late>().out = &calls;
    world.createObject("E").addComponent<Early>().out = &calls;
    world.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "late"}));
}

// Registered types get only the frame callbacks they override; the World must still reach an
// override made in a base class, a private one, and every phase of an unregistered type.
struct Counts : engine::Component {
    int fixed = 0, frames = 0, late = 0;
};
struct OnlyLate : Counts {
    void lateUpdate() override { ++late; }
};
struct BaseUpdates : Counts {
    void update() override { ++frames; }
};
// Declares no callback itself, so its update phase has to be found in BaseUpdates.
struct InheritsUpdate : BaseUpdates {};
struct PrivateFixed : Counts {
private:
    void fixedUpdate() override { ++fixed; }
};
struct Unregistered : Counts {
    void fixedUpdate() override { ++fixed; }
    void update() override { ++frames; }
    void lateUpdate() override { ++late; }
};

TEST(Order, FrameCallbacksReachEveryOverrideWhereverDeclared) {
    static_assert(engine::framePhasesOf<OnlyLate>() == engine::frame_phase::LateUpdate);
    static_assert(engine::framePhasesOf<InheritsUpdate>() == engine::frame_phase::Update);
    // Tests one bit instead of equality, so further phases may be set for a type whose override is
    // private.
    static_assert(engine::framePhasesOf<PrivateFixed>() & engine::frame_phase::FixedUpdate);
    engine::TypeRegistry reg;
    reg.add<OnlyLate>("OnlyLate");
    reg.add<InheritsUpdate>("InheritsUpdate");
    reg.add<PrivateFixed>("PrivateFixed");
    World world(test::quietWorld(&reg));
    auto& go = world.createObject("A");
    Counts* parts[] = {&go.addComponent<OnlyLate>(), &go.addComponent<InheritsUpdate>(),
                       &go.addComponent<PrivateFixed>(), &go.addComponent<Unregistered>()};
    for (int i = 0; i < 3; ++i) world.step(0.02f);
    const int steps = parts[3]->fixed;  // physics steps taken, seen by the type with every phase
    ASSERT_GT(steps, 0);
    // Rows follow parts; columns are fixed, frames and late. PrivateFixed must take as many
    // physics steps as Unregistered, whatever that number is.
    const int expected[][3] = {{0, 0, 3}, {0, 3, 0}, {steps, 0, 0}, {steps, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i]->fixed, expected[i][0]);
        EXPECT_EQ(parts[i]->frames, expected[i][1]);
        EXPECT_EQ(parts[i]->late, expected[i][2]);
    }
    // Casts answer by the exact type, the same the second time (remembered) as the first.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(go.getComponent<BaseUpdates>(), parts[1]);
        EXPECT_EQ(engine::componentCast<BaseUpdates>(parts[0]), nullptr);
        EXPECT_EQ(engine::componentCast<Counts>(parts[3]), parts[3]);
        EXPECT_EQ(go.getComponents<Counts>().size(), 4u);
    }
}

TEST(Order, PhysicsStepsFollowTheAccumulatorWithCatchUpCap) {
    World world(test::quietWorld());
    struct Count : engine::Component {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    auto& c = world.createObject("A").addComponent<Count>();
    // One frame is shorter than a physics step, so the remainder has to carry over; dropping it
    // would give no steps at all.
    for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
    EXPECT_EQ(c.steps, 50);  // one second of 0.02 s steps
    c.steps = 0;
    world.step(5.0f);  // a stall: catch-up capped at 0.3333 s
    // 0.3333 / 0.02 = 16.7, so 16 whole steps run instead of the 250 that 5 s would hold.
    EXPECT_EQ(c.steps, 16);
}

TEST(Search, OrderIsSceneOrderDepthFirst) {
    World world(test::quietWorld());
    auto& a = world.createObject("A");
    auto& a1 = world.createObject("A1", &a.transform());
    auto& b = world.createObject("B");
    // A2 is created after B but sits under A, so the depth-first order is A, A1, A2, B, H.
    world.createObject("A2", &a.transform());
    a1.setTag("Spawner");
    b.setTag("Spawner");
    auto& hidden = world.createObject("H");
    hidden.setTag("Spawner");
    hidden.setActive(false);
    auto tagged = world.findAllWithTag("Spawner");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0], &a1);
    EXPECT_EQ(tagged[1], &b);
    a1.transform().setSiblingIndex(1);
    EXPECT_EQ(a.transform().child(0)->gameObject().name(), "A2");
    EXPECT_EQ(world.find("A/A1"), &a1);
    EXPECT_EQ(world.find("H"), nullptr);  // inactive objects are not found by name
}

TEST(Search, NameWithSlashMatchesExactNameOrPath) {
    World world(test::quietWorld());
    // A single root object whose name contains the slash, with no parent called Brake, so reading
    // the text only as a path would miss it.
    auto& literal = world.createObject("Brake/Reverse");
    EXPECT_EQ(world.find("Brake/Reverse"), &literal);
    auto& canvas = world.createObject("Canvas");
    auto& steer = world.createObject("Steer Left", &canvas.transform());
    EXPECT_EQ(world.find("Canvas/Steer Left"), &steer);
    EXPECT_EQ(world.find("Other/Steer Left"), nullptr);
}

}  // namespace
