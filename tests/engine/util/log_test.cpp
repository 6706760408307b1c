/*
 * Tests the log's in-memory capture, its file output and the throttle that thins out repeated
 * lines. A message is formatted once and can then reach two destinations with separate level
 * filters: the sinks, and the capture that the tests query through lines, contains and count.
 * Console output is off in every log built here. The throttle is tested on its own with times
 * passed in by hand, so no test has to sleep.
 */
#include "engine/util/Log.h"
#include "engine/util/LogThrottle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using engine::Log;
using engine::LogLevel;

// Opened in binary mode so that the bytes compare exactly, line ends included.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives a test its own directory and removes it on scope exit, which also covers the early return
// of a failed ASSERT.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "garupa-log-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer.
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Log, CaptureKeepsLevelsOrderAndUtf8) {
    Log log({.console = false});
    log.info("[RagdollManager] Registered ragdoll activator for client {0}", 2);
    // 0.004 rounds to 0.00 with two decimals, which is the text expected further down.
    log.warning("⚠ volume muito baixo ({0:0.00})", 0.004f);
    log.error("❌ falhou");
    log.info("plain {0} stays as written");  // no arguments: not a format string

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[0].text, "[RagdollManager] Registered ragdoll activator for client 2");
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "⚠ volume muito baixo (0.00)");
    EXPECT_EQ(lines[2].text, "❌ falhou");
    EXPECT_EQ(lines[3].text, "plain {0} stays as written");
    EXPECT_TRUE(log.contains("client 2"));
    EXPECT_TRUE(log.contains("falhou", LogLevel::Error));
    EXPECT_FALSE(log.contains("falhou", LogLevel::Info));
    EXPECT_FALSE(log.contains("never"));
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);

    log.clear();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(log.contains("client 2"));
}

TEST(Log, MinimumLevelFiltersOutputSinksButNotTheCapture) {
    TempDir dir;
    auto file = dir.path / "run.log";
    // minLevel governs only the sinks. The capture has its own threshold, which the test leaves
    // alone until setCaptureMinLevel below.
    Log log({.minLevel = LogLevel::Warning, .console = false, .filePath = file.string()});
    log.info("quiet");
    log.warning("loud");
    log.error("louder");
    // The log is still open here, so each line has to be flushed by the time its call returns.
    EXPECT_EQ(readAll(file), "warning: loud\nerror: louder\n");
    EXPECT_TRUE(log.contains("quiet"));  // scripts can still expect info lines

    log.setMinLevel(LogLevel::Error);
    log.setCaptureMinLevel(LogLevel::Error);
    log.warning("dropped");
    log.error("kept");
    EXPECT_EQ(readAll(file), "warning: loud\nerror: louder\nerror: kept\n");
    EXPECT_FALSE(log.contains("dropped"));

    // openFile does not create missing parent directories, so this path must fail.
    EXPECT_FALSE(log.openFile((dir.path / "missing-dir" / "x.log").string()));
    log.error("after failed open");  // no sink, no crash
    EXPECT_TRUE(log.contains("after failed open"));
}

TEST(Log, ParsesLevelNames) {
    LogLevel l = LogLevel::Info;
    EXPECT_TRUE(engine::parseLogLevel("Warning", l));
    EXPECT_EQ(l, LogLevel::Warning);
    EXPECT_TRUE(engine::parseLogLevel("error", l));
    EXPECT_EQ(l, LogLevel::Error);
    // An unknown name returns false and leaves the output argument alone, so l still holds Error
    // from the call before.
    EXPECT_FALSE(engine::parseLogLevel("verbose", l));
    EXPECT_EQ(l, LogLevel::Error);
}

TEST(Log, BoundedCaptureDropsTheOldestLines) {
    Log log({.console = false, .captureLimit = 3});
    for (int k = 0; k < 5; ++k) log.info("line {0}", k);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "line 2");
    EXPECT_EQ(lines[2].text, "line 4");
}

TEST(Log, TheCaptureIsBoundedUnlessAskedOtherwise) {
    Log ring({.console = false});
    const std::size_t total = engine::kDefaultCaptureLimit + 10;
    for (std::size_t k = 0; k < total; ++k) ring.info("line {0}", k);
    auto lines = ring.lines();
    ASSERT_EQ(lines.size(), engine::kDefaultCaptureLimit);
    EXPECT_EQ(lines.front().text, "line 10");
    EXPECT_EQ(lines.back().text, engine::format("line {0}", total - 1));
    // The count covers the lines still held, not every line ever logged.
    EXPECT_EQ(ring.count(LogLevel::Info), engine::kDefaultCaptureLimit);

    // A limit of 0 means no bound, not an empty capture.
    Log all({.console = false, .captureLimit = 0});
    for (std::size_t k = 0; k < total; ++k) all.info("line {0}", k);
    EXPECT_EQ(all.lines().size(), total);

    // A long line keeps its first bytes, never half a character.
    std::string longLine = "x" + std::string(engine::kMaxCapturedLineBytes, 'a');
    // The line is one byte longer than the limit. The two bytes of "é" sit at positions limit - 1
    // and limit, so a plain cut would keep only the first of them; the whole character is dropped
    // and limit - 1 bytes remain.
    longLine.replace(engine::kMaxCapturedLineBytes - 1, 2, "é");  // straddles the cut
    ring.info(longLine);
    const std::string kept = ring.lines().back().text;
    EXPECT_EQ(kept.size(), engine::kMaxCapturedLineBytes - 1);
    EXPECT_EQ(kept, longLine.substr(0, engine::kMaxCapturedLineBytes - 1));
}

TEST(LogThrottle, OneLinePerKeyAndIntervalWithACountOfTheRest) {
    // One line per key and second, and room for three keys. Each key below joins a peer and a kind
    // of message with a bar.
    engine::LogThrottle t(1.0, 3);
    std::uint64_t held = 99;
    EXPECT_TRUE(t.admit("peer1|drop", 0.0, held));
    EXPECT_EQ(held, 0u);
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(t.admit("peer1|drop", 0.1 * k, held));
    EXPECT_TRUE(t.admit("peer2|drop", 0.5, held)) << "another peer is not held back";
    EXPECT_TRUE(t.admit("peer1|other", 0.5, held)) << "another kind is not held back";
    EXPECT_FALSE(t.admit("peer1|drop", 0.99, held));
    EXPECT_TRUE(t.admit("peer1|drop", 1.0, held));
    // Five refusals in the loop and one at 0.99 make six. The admitted line at 1.0 reports them,
    // and that moment starts a new interval, which is why 1.5 is refused.
    EXPECT_EQ(held, 6u);
    EXPECT_FALSE(t.admit("peer1|drop", 1.5, held));
    // The prefix covers both peer1 keys, so only peer2's is left. The returned 1 matches the
    // single line held back at 1.5, not the number of keys removed.
    EXPECT_EQ(t.forget("peer1|"), 1u);
    EXPECT_EQ(t.keys(), 1u);
    EXPECT_TRUE(t.admit("peer1|drop", 1.6, held)) << "a forgotten key starts afresh";

    // Past the key cap, keys that hold nothing back are pruned; then new keys share one.
    EXPECT_TRUE(t.admit("peer3|drop", 1.6, held));
    EXPECT_FALSE(t.admit("peer3|drop", 1.7, held));
    // peer2's interval ended at 1.5 with nothing held back, so its key can go. The key of peer1 is
    // still within its second, and peer3's has a refused line to report.
    EXPECT_TRUE(t.admit("peer4|drop", 1.7, held));  // peer2's quiet key made room
    EXPECT_TRUE(t.admit("peer5|drop", 1.8, held));  // full: the shared overflow key
    EXPECT_FALSE(t.admit("peer6|drop", 1.9, held)) << "new keys share the overflow key";
    // The shared overflow key comes on top of the three own keys, which makes four.
    EXPECT_EQ(t.keys(), 4u);
    EXPECT_TRUE(t.admit("peer7|drop", 3.0, held)) << "stale keys make room";
    EXPECT_LE(t.keys(), 4u);

    EXPECT_EQ(engine::LogThrottle::withSuppressed("x", 0), "x");
    EXPECT_EQ(engine::LogThrottle::withSuppressed("x", 1), "x (1 similar line suppressed)");
    EXPECT_EQ(engine::LogThrottle::withSuppressed("x", 7), "x (7 similar lines suppressed)");
    // Digits are removed and everything else stays, including both spaces around the 12, so lines
    // that differ only in their numbers fall under one kind.
    EXPECT_EQ(engine::LogThrottle::kindOf("client 12 object 3a"), "client  object a");
}

TEST(Log, ConcurrentAppendsKeepWholeLines) {
    Log log({.console = false});
    constexpr int kThreads = 4, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int k = 0; k < kLines; ++k) log.info("[T{0}] line {1} ✅", t, k);
        });
    // All writers must be finished before the capture is read and counted.
    for (auto& th : threads) th.join();
    auto lines = log.lines();
    // This log keeps the default capture limit, so 4 * 500 = 2000 lines must fit in it; raise the
    // counts past the limit and this check fails.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);  // each thread's lines stay in its own order
    for (const auto& l : lines) {
        // The thread number is the character after "[T", which works only while kThreads is at
        // most 10.
        int t = l.text[2] - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(l.text, engine::format("[T{0}] line {1} ✅", t, next[t]));
        ++next[t];
    }
}

}  // namespace
