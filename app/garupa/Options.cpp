/*
 * Turns command-line arguments into an Options value, or into one error text. A single pass over
 * the arguments fills the fields and returns at the first malformed one; checks on combinations
 * run only after the whole line has been read, so the order of the flags does not matter to them.
 * Two settings are then derived: a server is made headless, and runs that involve another process
 * are paced to the clock unless --fast was given. Callers must look at the error first, since the
 * options may be only partly filled when it is set.
 */
#include "app/garupa/Options.h"

#include <charconv>
#include <cmath>

namespace garupa {

namespace {
// Succeeds only if the whole string is a number that fits T: "10" passes, while "10s", " 10" and
// an empty string fail. For an unsigned T a minus sign fails as well. With trailing text, out has
// already been written, so use it only after a true result.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

// One static string, so the pointer stays valid for the whole run. It is written by hand: a flag
// or default changed in parseOptions or Options has to be changed here too.
const char* usageText() {
    return "usage: garupa [--headless] [--script FILE] [--seconds S | --frames N] [--realtime | --fast]\n"
           "              [--prefs FILE] [--scene INDEX|NAME] [--log-level info|warning|error]\n"
           "              [--seed N] [--services http://HOST:PORT] [--content DIR]\n"
           "              [--server [--listen ADDR:PORT]] [--host A:P | --join A:P] [--single-player] [--screenshot FILE] [--help]\n"
           "  --headless     never open a window (also the default without a display)\n"
           "  --script FILE  play a scripted session: '<seconds> <action> <arguments>' per line\n"
           "  --seconds S    stop after S seconds of game time (headless default without a script: 10)\n"
           "  --frames N     stop after N frames\n"
           "  --realtime     pace frames to the clock: script and --seconds times are wall-clock\n"
           "                 seconds (the default with --services or --server: runs that talk to\n"
           "                 another process, joins included)\n"
           "  --fast         never pace frames to the clock: script and --seconds times are game\n"
           "                 time, run as fast as the machine allows (the default headless, when\n"
           "                 no other process is involved)\n"
           "  --prefs FILE   preference file (default $XDG_CONFIG_HOME/garupa/prefs.json)\n"
           "  --scene X      start in this scene instead of the boot scene\n"
           "  --seed N       seed of the random source\n"
           "  --services URL use a garupa-services daemon instead of the embedded services\n"
           "  --server       run a dedicated server (no window, no local player), in real time\n"
           "  --listen A:P   the dedicated server's UDP address (default 0.0.0.0:7777)\n"
           "  --single-player  start a single-player game (local host) in the gameplay scene\n"
           "  --host A:P     host a network game on this UDP address before the scene starts\n"
           "  --join A:P     join the network game hosted on A:P before the scene starts\n"
           "  --screenshot F write a PNG of the last frame drawn (with a window)\n";
}

// args must not include the program name, since element 0 is read as an option like the rest. A
// repeated flag overwrites its earlier value.
ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Needed because Options::listen has a default, so its content cannot show whether --listen
    // was given.
    bool listenGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The reference a stays bound to the flag while this moves i to the next argument, so the
        // error names the flag.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--fast") o.fast = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--server") o.server = true;
        else if (a == "--single-player") o.singlePlayer = true;
        else if (a == "--listen") { if (!value(o.listen)) return r; listenGiven = true; }
        else if (a == "--host") { if (!value(o.host)) return r; }
        else if (a == "--join") { if (!value(o.join)) return r; }
        else if (a == "--script") { if (!value(o.script)) return r; }
        else if (a == "--screenshot") { if (!value(o.screenshot)) return r; }
        else if (a == "--prefs") { if (!value(o.prefs)) return r; }
        else if (a == "--scene") { if (!value(o.scene)) return r; }
        else if (a == "--services") { if (!value(o.services)) return r; }
        else if (a == "--content") { if (!value(o.content)) return r; }
        else if (a == "--log-level") {
            if (!value(o.logLevel)) return r;
            if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error") {
                r.error = "--log-level must be info, warning or error";
                return r;
            }
        } else if (a == "--seconds") {
            if (!value(v)) return r;
            double s = 0;
            // from_chars also reads "inf" and "nan", and neither is below zero, so the sign test
            // alone would let both through.
            if (!parseNumber(v, s) || !std::isfinite(s) || s < 0) {
                r.error = "--seconds needs a number of seconds >= 0";
                return r;
            }
            o.seconds = s;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            long n = 0;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--frames needs a whole number >= 0";
                return r;
            }
            o.frames = n;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            if (!parseNumber(v, o.seed)) {
                r.error = "--seed needs a whole number";
                return r;
            }
        } else {
            r.error = "unknown option " + a;
            return r;
        }
    }
    // These tests are independent and each overwrites error, so the last conflict found is the one
    // reported. seconds and frames are tested for presence, not value: --seconds 0 --frames 5 is a
    // conflict too.
    if (o.seconds && o.frames) r.error = "give --seconds or --frames, not both";
    if (o.singlePlayer && (o.server || !o.scene.empty())) r.error = "--single-player starts its own scene; drop --server/--scene";
    if (o.realtime && o.fast) r.error = "give --realtime or --fast, not both";
    if (listenGiven && !o.server) r.error = "--listen is the dedicated server's address; add --server";
    if (!o.host.empty() && !o.join.empty()) r.error = "give --host or --join, not both";
    if ((!o.host.empty() || !o.join.empty()) && (o.server || o.singlePlayer))
        r.error = "--host and --join start their own network game; drop --server/--single-player";
    if (o.server) o.headless = true;
    // Another process answers in its own time: game time must not run ahead of it.
    if (!o.fast && (o.server || !o.services.empty() || !o.host.empty() || !o.join.empty())) o.realtime = true;
    return r;
}

}  // namespace garupa
