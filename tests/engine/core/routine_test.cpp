/*
 * Checks coroutine routines, calls scheduled by method name and async tasks against the world's
 * frame loop. The fixture registers Host with two named methods, builds a quiet world on that
 * registry and puts one Host in it. Tests start work there and advance time through steps of known
 * length, so results follow from the step lengths and not from a clock. Routine bodies report by
 * writing to the host's log, often with the frame number, or by raising ticks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Fixture.h"

using engine::NextFrame;
using engine::Routine;
using engine::WaitFixedStep;
using engine::WaitRealSeconds;
using engine::WaitSeconds;
using engine::WaitUntil;
using engine::World;

namespace {

struct Host : engine::Component {
    std::vector<std::string> log;
    int ticks = 0;
    void tick() { ++ticks; }
    void ping() { log.push_back("ping@" + std::to_string(world().time().frameCount)); }
};

struct RoutineTest : ::testing::Test {
    // Must stay ahead of world: members are destroyed in reverse order, and the world is given a
    // pointer to this registry.
    engine::TypeRegistry reg;
    std::unique_ptr<World> world;
    Host* host = nullptr;
    void SetUp() override {
        reg.add<Host>("Host").method("tick", &Host::tick).method("ping", &Host::ping);
        world = std::make_unique<World>(test::quietWorld(&reg));
        host = &world->createObject("H").addComponent<Host>();
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world->step(dt);
    }
};

Routine waits(Host& h) {
    h.log.push_back("begin");
    co_await NextFrame{};
    h.log.push_back("frame " + std::to_string(h.world().time().frameCount));
    co_await WaitSeconds{0.25f};
    h.log.push_back("seconds " + std::to_string(h.world().time().frameCount));
    co_await WaitFixedStep{};
    h.log.push_back("fixed");
}

TEST_F(RoutineTest, WaitsResumeAtTheirFramePoints) {
    world->time().setFixedDeltaTime(0.05f);
    host->startRoutine(waits(*host));
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));  // runs to its first wait at once
    frames(1);
    EXPECT_EQ(host->log.back(), "frame 1");
    // The 0.25 s wait begins in frame 1 at t = 0.1, so it is due at 0.35: frame 3 (0.3) is too
    // early and frame 4 (0.4) resumes it.
    frames(2);
    EXPECT_EQ(host->log.back(), "frame 1");  // 0.2 s of 0.25 s
    frames(1);
    EXPECT_EQ(host->log.back(), "seconds 4");
    frames(1);
    EXPECT_EQ(host->log.back(), "fixed");
}

Routine scaledAndReal(Host& h, bool real) {
    if (real) co_await WaitRealSeconds{1.0};
    else co_await WaitSeconds{1.0f};
    h.log.push_back(real ? "real" : "scaled");
}

TEST_F(RoutineTest, ScaledWaitsFollowTimeScaleRealOnesDoNot) {
    world->time().setTimeScale(0.5f);
    host->startRoutine(scaledAndReal(*host, true));
    host->startRoutine(scaledAndReal(*host, false));
    // 11 frames are 1.1 s real but 0.55 s scaled; after 21 frames scaled time is 1.05 s and the
    // second wait ends too.
    frames(11);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real"}));
    frames(10);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real", "scaled"}));
}

Routine child(Host& h) {
    co_await NextFrame{};
    h.log.push_back("child done");
}
Routine parent(Host& h) {
    co_await child(h);
    h.log.push_back("parent done");
}

TEST_F(RoutineTest, AwaitingAnotherRoutineWaitsForIt) {
    host->startRoutine(parent(*host));
    frames(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"child done", "parent done"}));
}

Routine forever(Host& h) {
    while (true) {
        ++h.ticks;
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, StopRules) {
    host->startRoutine(forever(*host));
    frames(2);
    // One tick at startRoutine, which runs the body to its first wait, and one per frame.
    EXPECT_EQ(host->ticks, 3);
    host->setEnabled(false);  // disabling the component does not stop routines
    frames(1);
    EXPECT_EQ(host->ticks, 4);
    host->setEnabled(true);
    host->gameObject().setActive(false);  // deactivation does
    host->gameObject().setActive(true);
    frames(2);
    EXPECT_EQ(host->ticks, 4);  // and nothing restarts it
    auto h = host->startRoutine(forever(*host));
    host->stopRoutine(h);
    frames(2);
    // The new routine ticked once on starting, which made 5, and was stopped before any frame.
    EXPECT_EQ(host->ticks, 5);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedWithAWarning) {
    host->gameObject().setActive(false);
    auto h = host->startRoutine(forever(*host));
    EXPECT_FALSE(h);
    EXPECT_EQ(host->ticks, 0);
    EXPECT_TRUE(world->log().contains("is inactive"));
}

Routine selfStopping(Host& h) {
    ++h.ticks;
    // A stopped routine is not resumed after its next wait, so the second increment is never
    // reached.
    h.stopAllRoutines();
    co_await NextFrame{};
    ++h.ticks;
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndFailuresAreLogged) {
    host->startRoutine(selfStopping(*host));
    frames(2);
    EXPECT_EQ(host->ticks, 1);
    auto throwing = [](Host& h) -> Routine {
        co_await WaitUntil{[&h] { return h.ticks > 1; }};
        throw std::runtime_error("boom");
    };
    host->startRoutine(throwing(*host));
    host->ticks = 2;
    frames(1);
    EXPECT_TRUE(world->log().contains("routine failed: boom", engine::LogLevel::Error));
}

TEST_F(RoutineTest, InvokeByNameOnceAndRepeating) {
    host->invoke("ping", 0.25f);
    host->invokeRepeating("tick", 0.0f, 0.2f);
    EXPECT_TRUE(host->isInvoking("tick"));
    // ping is due at 0.25 s, so it fires in the third frame, at 0.3 s; the next tick would come at
    // 0.4 s.
    frames(3);  // t = 0.3
    EXPECT_EQ(host->log, (std::vector<std::string>{"ping@3"}));
    EXPECT_EQ(host->ticks, 2);  // at 0.0 (first frame) and 0.2
    host->cancelInvoke("tick");
    frames(3);
    EXPECT_EQ(host->ticks, 2);
    EXPECT_FALSE(host->isInvoking());
}

TEST_F(RoutineTest, PendingCallsAreLostOnDisableAndUnknownNamesWarn) {
    host->invoke("ping", 0.1f);
    // Unlike routines, which go on while the component is disabled, pending invokes are dropped,
    // and enabling does not bring them back.
    host->setEnabled(false);
    host->setEnabled(true);
    frames(3);
    EXPECT_TRUE(host->log.empty());
    host->invoke("nothingHere", 0.0f);
    frames(1);
    EXPECT_TRUE(world->log().contains("nothingHere", engine::LogLevel::Warning));
}

engine::Task<int> answerLater(engine::Future<int> f) {
    int v = co_await f;
    co_return v + 1;
}

TEST_F(RoutineTest, AsyncContinuationsResumeOnTheMainThreadInTheFrame) {
    engine::Future<int> f(world->mainThread());
    int result = 0;
    std::thread::id resumedOn;
    // Kept in a named variable because the coroutine reaches its captures through the closure
    // object; a temporary would be gone when the body resumes.
    auto task = [&]() -> engine::Task<void> {
        result = co_await answerLater(f);
        resumedOn = std::this_thread::get_id();
    };
    world->runTask(task());
    std::thread worker([f]() mutable { f.resolve(41); });
    worker.join();
    // The worker has been joined, so the future is already resolved here and the 0 is no matter of
    // timing.
    EXPECT_EQ(result, 0);  // nothing runs until the frame's continuation point
    world->step();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(RoutineTest, UnhandledAsyncFailureIsLoggedNotFatal) {
    engine::Future<int> f(world->mainThread());
    auto task = [&]() -> engine::Task<void> { co_await f; };
    world->runTask(task(), "[Boot] start");
    f.fail(engine::AsyncError("no network"));
    world->step();
    EXPECT_TRUE(world->log().contains("[Boot] start: no network", engine::LogLevel::Error));
}

TEST_F(RoutineTest, RealtimeDelayResolvesAfterItsTime) {
    bool done = false;
    auto task = [&]() -> engine::Task<void> {
        co_await world->delayRealtime(1.2);
        done = true;
    };
    world->runTask(task());
    // 11 frames are 1.1 s and 13 are 1.3 s; neither count sits on the 1.2 s limit, where rounding
    // could decide.
    frames(11);
    EXPECT_FALSE(done);
    frames(2);
    EXPECT_TRUE(done);
}

}  // namespace

namespace {

engine::Routine quickChild(Host& h) {
    co_await engine::NextFrame{};
    h.log.push_back("child@" + std::to_string(h.world().time().frameCount));
}
engine::Routine waitingParent(Host& h) {
    co_await quickChild(h);
    h.log.push_back("parent@" + std::to_string(h.world().time().frameCount));
}

TEST_F(RoutineTest, AParentResumesInTheFrameItsChildFinishes) {
    host->startRoutine(waitingParent(*host));
    // The child needs one frame and the parent must go on in that same frame; parent@2 would mean
    // a frame was lost between them.
    frames(2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"child@1", "parent@1"}));
}

}  // namespace
