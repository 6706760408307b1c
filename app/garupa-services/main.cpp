// garupa-services: the shared game-services daemon (sign-in, lobbies, relay).
//   garupa-services --listen 127.0.0.1:PORT --data DIR [--relay-port PORT] [--quiet]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "services/Daemon.h"

namespace {

// Gives back exit status 2 so that a bad argument can end main with `return usage()`; a daemon
// that fails to start exits with 1 instead.
int usage() {
    std::fprintf(stderr,
                 "usage: garupa-services --listen HOST:PORT --data DIR [--relay-port PORT] [--quiet]\n");
    return 2;
}

// Accepts one to five digits and nothing else, which keeps std::stoul from throwing; "70000" gets
// past that test and is turned down by the range check. Zero is accepted, and out is left alone on
// failure.
bool parsePort(const std::string& text, std::uint16_t& out) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long v = std::stoul(text);
    if (v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    services::DaemonDesc desc;
    bool quiet = false, haveListen = false, haveData = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop's ++i then steps past it; null means the flag came
        // last.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--listen") {
            const char* v = next();
            if (!v) return usage();
            std::string s = v;
            // Splits at the last colon, so "a:b:80" gives address "a:b" and port 80.
            auto colon = s.rfind(':');
            if (colon == std::string::npos || !parsePort(s.substr(colon + 1), desc.port)) return usage();
            desc.address = s.substr(0, colon);
            haveListen = true;
        } else if (a == "--data") {
            const char* v = next();
            if (!v) return usage();
            desc.dataDir = v;
            haveData = true;
        } else if (a == "--relay-port") {
            const char* v = next();
            if (!v || !parsePort(v, desc.relayPort)) return usage();
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            return usage();
        }
    }
    if (!haveListen || !haveData) return usage();

    // Declared before the daemon so that it is destroyed after it: both log callbacks hold a
    // reference to it.
    std::mutex logMutex;
    // Store events (a damaged store kept aside, an import) are reported even when quiet.
    desc.backend.log = [&logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::cerr << "garupa-services: " << line << std::endl;
    };
    if (!quiet)
        desc.log = [&logMutex](const std::string& line) {
            std::lock_guard lock(logMutex);
            std::cout << line << std::endl;
        };

    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // daemon can start any.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    services::Daemon daemon(desc);
    std::string error;
    if (!daemon.start(error)) {
        std::fprintf(stderr, "garupa-services: %s\n", error.c_str());
        return 1;
    }
    std::cout << "garupa-services listening on " << daemon.url() << ", relay udp port " << daemon.relayPort()
              << std::endl;
    int sig = 0;
    // A signal that came in during start() stays pending while blocked, so sigwait returns at once
    // for it and stop() still runs.
    sigwait(&stopSignals, &sig);
    std::cout << "garupa-services stopping" << std::endl;
    daemon.stop();
    return 0;
}
