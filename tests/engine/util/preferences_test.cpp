/*
 * Tests the preference store from memory to disk and back. The fixture gives each test a fresh
 * directory and an open() that loads the same file again, so saved values are checked by reading
 * them through a second store. The store tells its trouble through the log and a callback, and the
 * tests count those reports as well as the files left on disk. The later tests cover damaged
 * files, blocked saves, the default path and paths that are not regular files.
 */
#include "engine/util/Preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/util/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::Preferences;

struct PrefsFixture : ::testing::Test {
    fs::path dir;
    fs::path file;
    engine::Log log{{.console = false}};
    // Collects the reports of every store made by open(), so a test that opens several must count
    // them together or clear the list in between.
    std::vector<std::string> problems;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "garupa-prefs-XXXXXX").string();
        dir = mkdtemp(t.data());
        // The "garupa" directory is not created here, so a first save has to make it.
        file = dir / "garupa" / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Each call loads from disk anew. The callback captures this, so a store must not outlive the
    // fixture.
    Preferences open() {
        return Preferences({.path = file, .log = &log, .onProblem = [this](std::string_view m) {
                                problems.emplace_back(m);
                            }});
    }
    void writeFile(const std::string& text) {
        fs::create_directories(file.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before open() is called.
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Directory order is unspecified, so comparing the result with a list is reliable only for a
    // single expected entry.
    std::vector<fs::path> filesIn(const fs::path& d) {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename());
        return out;
    }
};

TEST_F(PrefsFixture, TypedReadsDefaultsAndDeletes) {
    // Built without a path, so there is no file behind it, and save() at the end succeeds with
    // nothing to write.
    Preferences p;  // in memory
    EXPECT_TRUE(p.inMemory());
    EXPECT_EQ(p.getInt("Mode", -1), -1);
    EXPECT_EQ(p.getFloat("vD", 200.0f), 200.0f);
    EXPECT_EQ(p.getString("PlayerName", "Jogador"), "Jogador");

    p.setInt("Money", 150);
    p.setFloat("SETTINGS_AUDIO_VOLUME", 0.5f);
    p.setString("PlayerName", "Zé");
    EXPECT_EQ(p.getInt("Money"), 150);
    EXPECT_EQ(p.getFloat("SETTINGS_AUDIO_VOLUME", 1.0f), 0.5f);
    EXPECT_EQ(p.getString("PlayerName"), "Zé");

    // Another type reads as the default; setting another type replaces the value.
    EXPECT_EQ(p.getFloat("Money", -1.0f), -1.0f);
    EXPECT_EQ(p.getString("Money", "none"), "none");
    EXPECT_EQ(p.getInt("PlayerName", 7), 7);
    p.setString("Money", "lots");
    EXPECT_EQ(p.getInt("Money", 0), 0);
    EXPECT_EQ(p.getString("Money"), "lots");

    // JSON has no notation for NaN or infinity, so both are refused at the setter. The refusal
    // creates no key and leaves an earlier value, here 0.5, in place.
    EXPECT_FALSE(p.setFloat("bad", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(p.setFloat("SETTINGS_AUDIO_VOLUME", std::numeric_limits<float>::infinity()));
    EXPECT_EQ(p.getFloat("SETTINGS_AUDIO_VOLUME"), 0.5f);
    EXPECT_FALSE(p.hasKey("bad"));

    p.deleteKey("Money");
    EXPECT_FALSE(p.hasKey("Money"));
    EXPECT_TRUE(p.hasKey("PlayerName"));
    p.deleteAll();
    EXPECT_TRUE(p.keys().empty());
    EXPECT_TRUE(p.save());  // nothing to write, still succeeds
}

TEST_F(PrefsFixture, SaveCreatesDirectoryAndReloadsEveryType) {
    ASSERT_FALSE(fs::exists(file.parent_path()));
    {
        // The inner scope ends the first store before the file is read again, so nothing can come
        // from its memory.
        Preferences p = open();
        EXPECT_TRUE(p.keys().empty());
        p.setInt("LobbyMaxPlayers", 4);
        p.setInt("Neg", std::numeric_limits<int>::min());
        p.setFloat("vD", 0.1f);
        // A whole number as a float is the risky case: it must be written so that it does not come
        // back as an int.
        p.setFloat("Whole", 3.0f);
        p.setString("LobbyName", "Sala do Zé ✅");
        p.setString("Empty", "");
        ASSERT_TRUE(p.save());
        EXPECT_FALSE(p.dirty());
    }
    EXPECT_TRUE(problems.empty());
    // Only the file itself is left behind: no temporary files.
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<fs::path>{"prefs.json"});
    // The file holds the short form 0.1, not the longer digits of the float widened to a double,
    // and reading it back must give the same float.
    EXPECT_NE(read(file).find("\"vD\": 0.1"), std::string::npos) << read(file);

    Preferences again = open();
    EXPECT_EQ(again.getInt("LobbyMaxPlayers"), 4);
    EXPECT_EQ(again.getInt("Neg"), std::numeric_limits<int>::min());
    EXPECT_EQ(again.getFloat("vD"), 0.1f);
    EXPECT_EQ(again.getFloat("Whole"), 3.0f);
    EXPECT_EQ(again.getInt("Whole", -1), -1);  // a float stays a float across the file
    EXPECT_EQ(again.getString("LobbyName"), "Sala do Zé ✅");
    EXPECT_TRUE(again.hasKey("Empty"));
    EXPECT_EQ(again.keys().size(), 6u);

    again.deleteKey("vD");
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(open().hasKey("vD"));
}

TEST_F(PrefsFixture, CorruptFileIsReportedOnceKeptAsBakAndReplaced) {
    struct Bad {
        const char* name;
        const char* text;
    };
    // Four ways to be unusable: JSON cut off in the middle, valid JSON that is not an object, no
    // content at all, and bytes that are not text.
    for (const Bad& bad : {Bad{"torn", "{\"Money\": 15"}, Bad{"not an object", "[1, 2]"}, Bad{"empty", ""},
                           Bad{"binary", "\x01\x02\xff"}}) {
        SCOPED_TRACE(bad.name);
        // One fixture serves all four rounds, so reports, log and directory, with the last round's
        // backup, are cleared each time.
        problems.clear();
        log.clear();
        fs::remove_all(file.parent_path());
        writeFile(bad.text);

        Preferences p = open();
        EXPECT_TRUE(p.keys().empty());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(log.contains(".bak", engine::LogLevel::Warning));
        fs::path bak = file;
        // Appends to the file name itself, giving prefs.json.bak; the / operator would have made a
        // path below the file.
        bak += ".bak";
        EXPECT_EQ(read(bak), bad.text);
        // The damaged file is moved aside, not copied, which leaves its name free for the next
        // save.
        EXPECT_FALSE(fs::exists(file));

        p.setInt("Money", 1);
        ASSERT_TRUE(p.save());
        EXPECT_EQ(open().getInt("Money"), 1);
        EXPECT_EQ(read(bak), bad.text);  // saving never touches the backup
        EXPECT_EQ(problems.size(), 1u);
    }
}

TEST_F(PrefsFixture, UnsupportedValuesAreDroppedWithOneReport) {
    // Three entries cannot be kept: a boolean, a list, and 99999999999, which is beyond the
    // 2147483647 an int can hold. The two good entries survive, and the three losses share one
    // report.
    writeFile(R"({"Money": 5, "flag": true, "list": [1], "huge": 99999999999, "Name": "ok"})");
    Preferences p = open();
    EXPECT_EQ(p.getInt("Money"), 5);
    EXPECT_EQ(p.getString("Name"), "ok");
    EXPECT_FALSE(p.hasKey("flag"));
    EXPECT_FALSE(p.hasKey("huge"));
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(PrefsFixture, FailedSaveIsReportedOnceAndKeepsValues) {
    // A regular file where the directory should be makes every save fail, even for root.
    fs::create_directories(dir);
    std::ofstream(dir / "garupa") << "in the way";
    Preferences p = open();
    p.setString("PlayerName", "Ana");
    EXPECT_FALSE(p.save());
    EXPECT_FALSE(p.save());
    EXPECT_EQ(problems.size(), 1u);  // one report until a save succeeds
    EXPECT_EQ(p.getString("PlayerName"), "Ana");
    // A failed save must leave the store dirty; otherwise the retry below could skip the write.
    EXPECT_TRUE(p.dirty());
    // With the obstacle gone the same store can save, with no reload and no value set again.
    fs::remove(dir / "garupa");
    EXPECT_TRUE(p.save());
    EXPECT_EQ(open().getString("PlayerName"), "Ana");
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<fs::path>{"prefs.json"});
}

TEST_F(PrefsFixture, DefaultPathFollowsXdgThenHome) {
    // The environment belongs to the whole process, so both variables are put back for the tests
    // that follow. The optional tells a variable that was unset from one that was empty, and
    // restoring either wrongly would change later lookups.
    struct EnvGuard {
        std::string name;
        std::optional<std::string> old;
        EnvGuard(const char* n) : name(n) {
            if (const char* v = getenv(n)) old = v;
        }
        ~EnvGuard() {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    } xdg("XDG_CONFIG_HOME"), home("HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(engine::defaultPreferencesPath(), fs::path("/tmp/cfg/garupa/prefs.json"));
    setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(engine::defaultPreferencesPath(), fs::path("/home/ana/.config/garupa/prefs.json"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(engine::defaultPreferencesPath(), fs::path("/home/ana/.config/garupa/prefs.json"));
}

}  // namespace

TEST_F(PrefsFixture, APathThatIsNotARegularFileIsReportedAndNeverTouched) {
    struct Kind {
        const char* name;
        // Returns void because ASSERT_EQ, used in the pipe case, needs a void function. A failure
        // there leaves only the lambda, and the loop body carries on.
        std::function<void(const fs::path&)> make;
        const char* why;
    };
    const Kind kinds[] = {
        {"directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "is a directory"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a pipe"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        problems.clear();
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        k.make(file);
        std::string why;
        EXPECT_FALSE(engine::isPreferenceFilePath(file, why));
        EXPECT_EQ(why, k.why);

        // Opening a pipe for reading normally waits for a writer, and none exists here, so a load
        // that opened the path without checking its type would hang the test.
        Preferences p = open();  // a pipe must not block the load
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(k.why), std::string::npos) << problems[0];
        p.setInt("Mode", 2);
        EXPECT_FALSE(p.save());
        // A save that renamed a finished temporary file over the path would turn the pipe into a
        // regular file, so the type is checked after save() has failed. Wrapping the literal in
        // std::string compares text, not pointers.
        EXPECT_EQ(fs::status(file).type(), k.name == std::string("directory") ? fs::file_type::directory
                                                                              : fs::file_type::fifo);
        std::vector<fs::path> expected{"prefs.json"};
        EXPECT_EQ(filesIn(file.parent_path()), expected);  // no .bak, no temporary file
        if (k.name == std::string("directory")) {
            // The entry inside must survive too, so the directory was neither emptied nor
            // replaced.
            EXPECT_EQ(filesIn(file), std::vector<fs::path>{"inside"});
        }
    }
}

TEST_F(PrefsFixture, MissingAndRegularFilesAreUsablePaths) {
    std::string why;
    // A path that does not exist yet is acceptable, since the first save can create both the
    // directory and the file.
    EXPECT_TRUE(engine::isPreferenceFilePath(file, why));  // missing directory and file
    writeFile("{}");
    EXPECT_TRUE(engine::isPreferenceFilePath(file, why));
    fs::path link = dir / "link.json";
    fs::create_symlink(file, link);
    // A link is judged by what it points to, here a regular file.
    EXPECT_TRUE(engine::isPreferenceFilePath(link, why));
    // None of the accepted paths left a reason behind; only a refusal fills it in.
    EXPECT_EQ(why, "");
    EXPECT_FALSE(engine::isPreferenceFilePath("/dev/null", why));
    EXPECT_EQ(why, "is a device");
}
