#include <gtest/gtest.h>

#include "app/garupa/Options.h"
#include "app/garupa/Script.h"
#include "engine/core/World.h"

namespace {

TEST(ScriptParse, AcceptsTheActionForms) {
    std::string error;
    auto s = garupa::parseScript(R"(# comment
2.0 quit
0.5 press "Steer Left"
0.5 click Brake/Reverse
1 type NameField João da Silva
1.5 axis Horizontal -1
0 key_tap F7
1 expect_log [RagdollManager] Registered ragdoll activator for client 0
1 touch 0 began 10 20
)", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->steps.size(), 8u);
    EXPECT_EQ(s->steps[0].action, "key_tap");  // sorted by time, stable
    EXPECT_EQ(s->steps[1].args, (std::vector<std::string>{"Steer Left"}));
    EXPECT_EQ(s->steps[2].args, (std::vector<std::string>{"Brake/Reverse"}));
    EXPECT_EQ(s->steps[3].args, (std::vector<std::string>{"NameField", "João da Silva"}));
    EXPECT_EQ(s->steps[4].args[0], "[RagdollManager] Registered ragdoll activator for client 0");
    EXPECT_EQ(s->steps.back().action, "quit");
}

TEST(ScriptParse, RejectsBadLinesNamingThem) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"x quit", "line 1: expected a time in seconds"},
        {"-1 quit", "line 1: expected a time in seconds"},
        {"1 fly", "line 1: unknown action fly"},
        {"# ok\n1 key_down NoSuchKey", "line 2: unknown key NoSuchKey"},
        {"1 axis Horizontal lots", "line 1: axis needs a name and a number"},
        {"1 touch 0 hover 1 2", "line 1: unknown touch phase hover"},
        {"1 expect_log", "line 1: expect_log needs a text"},
        {"1 wait_log", "line 1: wait_log needs a text"},
        {"1 wait_log \"Ready\" soon", "line 1: wait_log ends with [SECONDS]"},
        {"1 wait_log Ready 0", "line 1: wait_log ends with [SECONDS]"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(garupa::parseScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ScriptRun, WaitLogHoldsTheStepsAfterItUntilTheLineComes) {
    engine::World world({.echoLog = false});
    std::string error;
    auto s = garupa::parseScript("1 wait_log \"Lobby ready\" 5\n1.5 log after\n2 expect_log after\n", error);
    ASSERT_TRUE(s) << error;
    garupa::ScriptRunner runner(*s);
    EXPECT_DOUBLE_EQ(runner.lastStepTime(), 2.0);
    runner.runDue(world, 1.0);
    runner.runDue(world, 3.0);
    EXPECT_FALSE(world.log().contains("after")) << "held";
    EXPECT_DOUBLE_EQ(runner.lastStepTime(), 7.0) << "a hold may last to its deadline";
    world.log().info("[Menu] Lobby ready");
    runner.runDue(world, 3.2);
    EXPECT_DOUBLE_EQ(runner.shift(), 2.2);
    runner.runDue(world, 3.6);
    EXPECT_FALSE(world.log().contains("after")) << "1.5 + 2.2 is later";
    runner.runDue(world, 3.7);
    EXPECT_TRUE(world.log().contains("after"));
    runner.runDue(world, 4.2);
    EXPECT_TRUE(runner.allRun());
    EXPECT_FALSE(runner.failed());

    // Already logged: no hold. Never logged: fails at the deadline, naming the line.
    engine::World other({.echoLog = false});
    other.log().info("Lobby ready");
    garupa::ScriptRunner quick(*s);
    quick.runDue(other, 1.0);
    quick.runDue(other, 1.5);
    EXPECT_TRUE(other.log().contains("after"));
    engine::World silent({.echoLog = false});
    garupa::ScriptRunner stuck(*s);
    stuck.runDue(silent, 1.0);
    stuck.runDue(silent, 5.9);
    EXPECT_FALSE(stuck.failed());
    stuck.runDue(silent, 6.1);
    EXPECT_EQ(stuck.failure(), "line 1 (wait_log): the log never contained \"Lobby ready\" within 5 s");
}

TEST(ScriptRun, KeysReachInputAndExpectationsReportTheFirstFailure) {
    engine::World world({.echoLog = false});
    std::string error;
    auto s = garupa::parseScript("0 key_tap Space\n0 log hello\n0.1 expect_log hello\n0.2 expect_log absent\n"
                                 "0.3 expect_log hello\n0.4 press Accelerate\n", error);
    ASSERT_TRUE(s);
    garupa::ScriptRunner runner(*s);
    runner.runDue(world, 0.0);
    world.step();
    EXPECT_TRUE(world.input().getKeyDown(engine::Key::Space));
    runner.runDue(world, 0.25);
    ASSERT_TRUE(runner.failed());
    EXPECT_EQ(runner.failure(), "line 4 (expect_log): expected the log to contain \"absent\"");
    runner.runDue(world, 1.0);  // nothing after the first failure
    EXPECT_EQ(runner.failure(), "line 4 (expect_log): expected the log to contain \"absent\"");
}

TEST(ScriptRun, UiActionsOnMissingElementsFailNamingThem) {
    engine::World world({.echoLog = false});
    std::string error;
    auto s = garupa::parseScript("0 click Play\n", error);
    garupa::ScriptRunner runner(*s);
    runner.runDue(world, 0.0);
    EXPECT_EQ(runner.failure(), "line 1 (click): no UI element named \"Play\" that takes click");
}

TEST(Options, ParsesAndRejects) {
    auto ok = garupa::parseOptions({"--headless", "--frames", "10", "--scene", "menus", "--seed", "7"});
    EXPECT_TRUE(ok.error.empty());
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(*ok.options.frames, 10);
    EXPECT_EQ(ok.options.seed, 7u);
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames needs a whole number >= 0"},
        {{"--seconds", "nan"}, "--seconds needs a number of seconds >= 0"},
        {{"--seconds", "1", "--frames", "2"}, "give --seconds or --frames, not both"},
        {{"--log-level", "loud"}, "--log-level must be info, warning or error"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--seed", "7x"}, "--seed needs a whole number"},
        {{"--single-player", "--scene", "menus"}, "--single-player starts its own scene; drop --server/--scene"},
        {{"--single-player", "--server"}, "--single-player starts its own scene; drop --server/--scene"},
    };
    for (const Case& c : cases) EXPECT_EQ(garupa::parseOptions(c.args).error, c.error);
    for (const char* level : {"info", "warning", "error"})
        EXPECT_EQ(garupa::parseOptions({"--log-level", level}).options.logLevel, level);
    for (const char* help : {"--help", "-h"}) EXPECT_TRUE(garupa::parseOptions({help}).options.help);
    auto single = garupa::parseOptions({"--single-player"});
    EXPECT_TRUE(single.error.empty());
    EXPECT_TRUE(single.options.singlePlayer);
}

// Another process answers in wall-clock time, so runs that talk to one are paced to the clock.
TEST(Options, RunsThatTalkToAnotherProcessAreRealTimeUnlessFast) {
    struct Case {
        std::vector<std::string> args;
        bool realtime;
    } cases[] = {
        {{"--headless", "--script", "s.txt"}, false},
        {{"--headless", "--services", "http://127.0.0.1:8080", "--script", "s.txt"}, true},
        {{"--headless", "--services", "http://127.0.0.1:8080", "--fast"}, false},
        {{"--server"}, true},
        {{"--server", "--listen", "127.0.0.1:0"}, true},
        {{"--server", "--fast", "--seconds", "1"}, false},
        {{"--single-player", "--realtime"}, true},
    };
    for (const Case& c : cases) {
        auto r = garupa::parseOptions(c.args);
        EXPECT_EQ(r.error, "") << c.args[0];
        EXPECT_EQ(r.options.realtime, c.realtime) << c.args.size() << " args from " << c.args[0];
    }
    EXPECT_EQ(garupa::parseOptions({"--realtime", "--fast"}).error, "give --realtime or --fast, not both");
    EXPECT_EQ(garupa::parseOptions({"--listen", "127.0.0.1:0"}).error,
              "--listen is the dedicated server's address; add --server");
}

}  // namespace
