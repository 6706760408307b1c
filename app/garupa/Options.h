#pragma once

#include <optional>
#include <string>
#include <vector>

namespace garupa {

struct Options {
    bool headless = false;
    // Frames paced to the clock. On by default for runs that talk to another process (--services,
    // which every join and hosted game goes through, and --server); --fast turns it off.
    bool realtime = false;
    bool fast = false;
    bool help = false;
    bool singlePlayer = false;       // write the single-player hand-off and start in the gameplay scene
    bool server = false;             // dedicated server: host side without a window or local player
    std::string listen = "0.0.0.0:7777";  // where a dedicated server listens
    std::string host;  // ADDRESS:PORT: host a network game there (UDP) before the scene starts
    std::string join;  // ADDRESS:PORT: join the network game hosted there
    std::string script;
    std::string screenshot;  // PNG of the last frame (with a window)
    std::optional<double> seconds;
    std::optional<long> frames;
    std::string prefs;
    std::string scene;  // build index or name; empty: the boot scene
    std::string logLevel = "info";
    std::string services;  // http://HOST:PORT of a services daemon; empty: embedded
    std::string content;   // content directory override
    unsigned long long seed = 0;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was valid
};

ParseResult parseOptions(const std::vector<std::string>& args);
const char* usageText();

}  // namespace garupa
