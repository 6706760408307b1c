// The identity store on disk: durable sign-ins, damaged files kept aside, the old JSON imported.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <random>

#include "Support.h"
#include "services/Crypto.h"
#include "services/IdentityStore.h"
#include "services/Wire.h"

using namespace services;
using namespace services::testing;

namespace {

// Scratch directory that exists as long as the object. Declare it before any Backend or Daemon
// that uses it: locals are destroyed in reverse order, so the store is then closed before its
// directory is removed. The process id in the name keeps test processes running side by side
// apart.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("garupa-" + name + "-" + std::to_string(::getpid()))) {
        // Process ids are reused, so a directory left by a killed run could otherwise hand its
        // store to this one.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Different numbers give different installations: 5 becomes installation-store-100005, and lane 1
// of the kill test starts at 1100000, clear of lane 0 for its first million sign-ins.
std::string installationOf(int i) {
    return "installation-store-" + std::to_string(100000 + i);
}

// Sorted because directory iteration has no defined order; the list is printed when an assertion
// fails.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(IdentityStoreFile, TruncatedStoreIsKeptAsideLoggedAndTheDaemonStillStarts) {
    TempDir dir("truncated");
    std::map<std::string, std::string> players;
    {
        // The block ends the first Backend before the file is measured and cut.
        Backend b{BackendDesc{.dataDir = dir.path}};
        for (int i = 0; i < 400; ++i) players[installationOf(i)] = b.signInAnonymously(installationOf(i)).playerId;
    }
    auto db = dir.path / "identities.db";
    ASSERT_TRUE(std::filesystem::exists(db));
    auto size = std::filesystem::file_size(db);
    // Guards the setup: the store must be large enough that half of it still holds identities to
    // recover.
    ASSERT_GT(size, 8192u);
    std::filesystem::resize_file(db, size / 2);
    // The bytes are taken before the daemon starts, to compare with the file it sets aside.
    std::string damaged;
    {
        std::ifstream in(db, std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
    }

    // The log and its mutex are declared before the daemon because its callback refers to both and
    // must not outlive them.
    std::vector<std::string> log;
    std::mutex logMutex;
    Daemon daemon(DaemonDesc{.dataDir = dir.path, .log = [&](const std::string& line) {
                                 std::lock_guard lock(logMutex);
                                 log.push_back(line);
                             }});
    std::string error;
    ASSERT_TRUE(daemon.start(error)) << error;
    {
        // The lock is dropped before the HTTP requests below; a log line written while serving
        // them would otherwise block in the callback.
        std::lock_guard lock(logMutex);
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log[0].find("is damaged"), std::string::npos) << log[0];
        EXPECT_NE(log[0].find("kept aside as"), std::string::npos) << log[0];
        ASSERT_EQ(log.size(), 2u);
        // The count must be compared before any sign-in, since an installation whose record was
        // lost is given a new identity and raises identityCount.
        EXPECT_EQ(log[1], "Identity store: copied " + std::to_string(daemon.service().backend().identityCount()) +
                              " identities from the damaged store");
    }
    // How many of the 400 survive depends on how the file is laid out, so the test sets a low
    // floor and no exact number.
    EXPECT_GT(daemon.service().backend().identityCount(), 50u);
    auto aside = dir.path / "identities.db.damaged";
    ASSERT_TRUE(std::filesystem::exists(aside)) << ::testing::PrintToString(filesIn(dir.path));
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);  // kept as it was

    // The daemon answers, and what could be read of the old store was kept.
    httplib::Client client(daemon.url());
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    std::size_t kept = 0;
    for (const auto& [inst, id] : players) {
        auto r = client.Post("/v1/auth/anonymous", wire::json{{"installation", inst}}.dump(), "application/json");
        ASSERT_TRUE(r);
        if (r->status == 429) break;  // the per-address sign-in limit; enough were checked
        ASSERT_EQ(r->status, 200) << r->body;
        // Adds 1 when the old player id came back and 0 when the record was lost and a new id was
        // made.
        kept += wire::json::parse(r->body)["playerId"] == id;
    }
    // The daemon is stopped before a second Backend opens the same directory.
    daemon.stop();
    EXPECT_GT(kept, 0u);

    // A second start finds a good store and keeps the aside file as it is.
    Backend again{BackendDesc{.dataDir = dir.path}};
    EXPECT_EQ(std::filesystem::file_size(aside), damaged.size());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "identities.db.damaged-2"));
}

// Unlike the truncated store, this one has nothing to copy, so a single log line is expected and
// the count starts at zero. The new store must still accept a sign-in.
TEST(IdentityStoreFile, NotADatabaseIsKeptAside) {
    TempDir dir("garbage");
    {
        std::ofstream out(dir.path / "identities.db", std::ios::binary);
        out << std::string(3000, 'x');
    }
    std::vector<std::string> log;
    Backend b{BackendDesc{.dataDir = dir.path, .log = [&](const std::string& l) { log.push_back(l); }}};
    EXPECT_EQ(b.identityCount(), 0u);
    EXPECT_FALSE(b.signInAnonymously(installationOf(1)).playerId.empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("kept aside"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(dir.path / "identities.db.damaged"), 3000u);
}

TEST(IdentityStoreFile, EarlierJsonStoreIsImportedOnce) {
    TempDir dir("import");
    {
        // Of these nine entries only the first two are usable. The others have a short key, an
        // empty, two-line, 65-character or numeric player id, no key, or are no object at all;
        // each must be skipped without spoiling the import of the rest.
        wire::json doc = {{"version", 1},
                          {"identities",
                           {{{"key", sha256Hex(installationOf(1))}, {"playerId", "legacyPlayerOne"}},
                            {{"key", sha256Hex(installationOf(2))}, {"playerId", "legacyPlayerTwo"}},
                            {{"key", "short"}, {"playerId", "ignored"}},
                            {{"key", sha256Hex(installationOf(3))}, {"playerId", ""}},
                            {{"key", sha256Hex(installationOf(4))}, {"playerId", "two\nlines"}},
                            {{"key", sha256Hex(installationOf(5))}, {"playerId", std::string(65, 'p')}},
                            {{"key", sha256Hex(installationOf(6))}, {"playerId", 7}},
                            {{"playerId", "keyless"}},
                            "not an object"}}};
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before the Backend reads it.
        std::ofstream(dir.path / "identities.json") << doc.dump();
    }
    std::vector<std::string> log;
    auto logTo = [&](const std::string& l) { log.push_back(l); };
    {
        Backend b{BackendDesc{.dataDir = dir.path, .log = logTo}};
        EXPECT_EQ(b.identityCount(), 2u);
        EXPECT_EQ(b.signInAnonymously(installationOf(2)).playerId, "legacyPlayerTwo");
        // Installations 3 to 6 have a proper key but a bad player id, so a sign-in would show if
        // such an entry had been taken over.
        for (int bad = 3; bad <= 6; ++bad) {
            std::string id = b.signInAnonymously(installationOf(bad)).playerId;
            EXPECT_EQ(id.size(), 24u) << id;  // a new player, not the malformed entry
        }
    }
    // With the file renamed, the next start finds no JSON store to import again.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "identities.json"));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "identities.json.imported"));
    Backend again{BackendDesc{.dataDir = dir.path, .log = logTo}};
    EXPECT_EQ(again.signInAnonymously(installationOf(1)).playerId, "legacyPlayerOne");
    EXPECT_EQ(log.size(), 1u);  // imported once

    // A torn JSON store is kept aside, not read as empty and forgotten.
    std::ofstream(dir.path / "identities.json") << R"({"version":1,"identities":[{"key":)";
    log.clear();
    Backend third{BackendDesc{.dataDir = dir.path, .log = logTo}};
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("kept aside"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "identities.json.damaged"));
}

// A daemon in a child process, killed with SIGKILL in the middle of a sign-in loop: every
// sign-in it acknowledged is there after a restart.
TEST(IdentityStoreFile, KillDuringSignInLoopLosesNoAcknowledgedIdentity) {
    TempDir dir("kill");
    // Carries the port from child to parent: end 0 is read, end 1 is written.
    int portPipe[2];
    ASSERT_EQ(::pipe(portPipe), 0);
    // Forked before this test starts its client threads, because a child process gets a copy of
    // the calling thread only.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(portPipe[0]);
        // The huge burst keeps the sign-in limit from answering 429 during the loop.
        Daemon daemon(DaemonDesc{.dataDir = dir.path, .backend = {.signInBurst = 1e9}});
        std::string error;
        // Port 0 tells the parent that the start failed.
        std::uint16_t port = daemon.start(error) ? daemon.port() : 0;
        [[maybe_unused]] auto n = ::write(portPipe[1], &port, sizeof port);
        // The child must never return from the test body: it would run the TempDir destructor on
        // the shared directory and go on with the test runner.
        for (;;) ::pause();
    }
    ::close(portPipe[1]);
    std::uint16_t port = 0;
    // The parent has already closed its own write end, so if the child dies without writing, read
    // returns 0 and the assertion fails instead of waiting for ever.
    ASSERT_EQ(::read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(portPipe[0]);
    ASSERT_NE(port, 0);

    std::map<std::string, std::string> acknowledged;
    std::mutex ackMutex;
    std::atomic<bool> stop{false};
    auto loop = [&](int lane) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(2, 0);
        for (int i = 0; !stop; ++i) {
            std::string inst = installationOf(lane * 1000000 + i);
            auto r = client.Post("/v1/auth/anonymous", wire::json{{"installation", inst}}.dump(), "application/json");
            // No response at all means the daemon is gone, which is how a lane normally ends.
            if (!r) break;
            if (r->status != 200) continue;
            // Recorded only once a 200 has arrived, so the map holds nothing the daemon did not
            // confirm.
            std::lock_guard lock(ackMutex);
            acknowledged[inst] = wire::json::parse(r->body)["playerId"].get<std::string>();
        }
    };
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < 3; ++lane) lanes.emplace_back(loop, lane);
    std::mt19937 random(77);
    // The seed is fixed, so the delay is the same on each run, somewhere from 150 to 349 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 200));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    stop = true;
    // The lanes are joined before the next assertion, since a failed ASSERT returns and destroying
    // a joinable thread ends the program. After the joins the map can be read without the mutex.
    for (auto& t : lanes) t.join();
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(acknowledged.size(), 5u);

    Backend restarted{BackendDesc{.dataDir = dir.path}};
    // More is allowed than was acknowledged: a sign-in may have been stored just before the kill
    // and its reply lost.
    EXPECT_GE(restarted.identityCount(), acknowledged.size());
    for (const auto& [inst, id] : acknowledged)
        ASSERT_EQ(restarted.signInAnonymously(inst).playerId, id) << inst;
}

}  // namespace
