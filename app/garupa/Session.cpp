/*
 * Runs a whole game session from parsed options: it builds the world, loads a scene, starts
 * networking if asked, then steps frames until something ends the run. Setup errors return before
 * the loop and before preferences are saved. In each pass the script acts first, then the stop
 * conditions are checked, then the world steps and the window, if there is one, draws. Signals
 * reach the session only through gStopSignal, which the loop polls.
 */
#include "app/garupa/Session.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameWorld.h"
#include "net/EnetTransport.h"
#include "net/NetworkManager.h"
#include "platform/Frontend.h"
#include "platform/SceneComponents.h"
#include "services/GameServices.h"

namespace garupa {

namespace {

// "ADDRESS:PORT" with a port 0..65535.
std::optional<net::Endpoint> parseEndpoint(const std::string& text) {
    // The last colon splits the text, so "::1:7777" gives address "::1" and port 7777.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    int port = -1;
    try {
        size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops at the first character that is not a digit, so "80x" parses as 80 with used =
        // 2 against 3 characters and is refused.
        if (used != text.size() - colon - 1) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    if (port < 0 || port > 65535) return std::nullopt;
    return net::Endpoint{.address = text.substr(0, colon), .port = static_cast<uint16_t>(port)};
}

constexpr const char* kVersion = "1.0.0";

// An explicit option wins without a check that it exists; the built-in directory counts only if it
// is present on this machine; the last resort is relative to the working directory.
std::filesystem::path contentDir(const Options& o) {
    if (!o.content.empty()) return o.content;
#ifdef GARUPA_CONTENT_DIR
    if (std::filesystem::exists(GARUPA_CONTENT_DIR)) return GARUPA_CONTENT_DIR;
#endif
    return "content";
}

// SIGINT and SIGTERM end the frame loop; the session then stops as after a quit.
volatile std::sig_atomic_t gStopSignal = 0;

// Stores the number and nothing else, since logging or locking is not allowed inside a signal
// handler; the loop and the code after it act on the value.
void onStopSignal(int signal) { gStopSignal = signal; }

void catchStopSignals() {
    gStopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

int runSession(const Options& o) {
    // Installed before the slow setup: a signal during loading is remembered and ends the loop on
    // its first pass instead of killing the process.
    catchStopSignals();
    std::optional<Script> script;
    if (!o.script.empty()) {
        std::string error;
        script = loadScript(o.script, error);
        if (!script) {
            std::cerr << "garupa: " << error << "\n";
            return 2;
        }
    }

    std::filesystem::path prefs = o.prefs.empty() ? engine::defaultPreferencesPath() : std::filesystem::path(o.prefs);
    if (std::string why; !engine::isPreferenceFilePath(prefs, why)) {
        std::cerr << "garupa: the preference file " << prefs.string() << " " << why
                  << "; give --prefs a file path (it is created if missing)\n";
        return 2;
    }

    // The world is given a pointer to this registry, so the registry is declared first and
    // destroyed after it.
    engine::TypeRegistry registry;
    game::registerAllTypes(registry);
    platform::registerPlatformTypes(registry);
    engine::World world({.registry = &registry, .contentDir = contentDir(o), .prefsPath = prefs, .seed = o.seed,
                         .name = "garupa"});
    engine::LogLevel level = engine::LogLevel::Info;
    engine::parseLogLevel(o.logLevel, level);
    world.log().setMinLevel(level);
    world.device().setAppVersion(kVersion);
    game::setUpGameWorld(world);

    std::string servicesError;
    if (!services::addGameServices(world, o.services, servicesError)) {
        std::cerr << "garupa: " << servicesError << "\n";
        return 2;
    }

    bool headless = o.headless || !hasDisplay();
    world.log().info(std::string("[Garupa] Garupa ") + kVersion + " started" + (headless ? " (headless)" : ""));
    // From here on a null frontend is what means headless: if the window fails to open, the flag
    // stays false but the session carries on without one.
    std::unique_ptr<platform::Frontend> frontend;
    if (!headless) {
        std::string error;
        frontend = platform::Frontend::open(world, {}, error);
        if (!frontend) world.log().info("[Garupa] Cannot open the window (" + error + "); running headless");
    }

    // Registered before the first load so that the opening scene is logged too.
    world.scenes().onSceneLoaded([&world](const engine::SceneInfo& s) {
        world.log().info("[Garupa] Loaded scene " + s.name + " (build index " + std::to_string(s.buildIndex) + ")");
    });
    bool loaded = false;
    // Single player overrides the scene option. Otherwise empty means build index 0, digits only
    // such as "12" mean that index, and anything else, such as "bike_test", is taken as a name.
    if (o.singlePlayer) {
        world.prefs().setInt("Mode", 2);  // the single-player hand-off record
        loaded = world.scenes().loadSceneNow(3);
    } else if (o.scene.empty()) {
        loaded = world.scenes().loadSceneNow(0);
    } else if (!o.scene.empty() && std::all_of(o.scene.begin(), o.scene.end(), ::isdigit)) {
        loaded = world.scenes().loadSceneNow(std::stoi(o.scene));
    } else {
        loaded = world.scenes().loadSceneNow(o.scene);
    }
    if (!loaded) {
        std::cerr << "garupa: cannot load scene " << (o.scene.empty() ? "0" : o.scene) << " from "
                  << world.contentDir() << "\n";
        return 2;
    }

    net::NetworkManager* network = nullptr;  // the dedicated server's
    if (!o.host.empty() || !o.join.empty()) {
        const bool hosting = !o.host.empty();
        const std::optional<net::Endpoint> at = parseEndpoint(hosting ? o.host : o.join);
        if (!at) {
            std::cerr << "garupa: " << (hosting ? "--host" : "--join") << " needs ADDRESS:PORT\n";
            return 2;
        }
        auto& game = world.addSystem<net::NetworkManager>(
            world, net::NetworkManagerDesc{.transport = std::make_unique<net::EnetTransport>()});
        net::StartResult started = hosting ? game.startHost(*at) : game.startClient(*at);
        if (!started.ok) {
            std::cerr << "garupa: cannot " << (hosting ? "host" : "join") << ": " << started.error << "\n";
            return 1;
        }
    }
    if (o.server) {
        const std::optional<net::Endpoint> parsed = parseEndpoint(o.listen);
        if (!parsed) {
            std::cerr << "garupa: --listen needs ADDRESS:PORT\n";
            return 2;
        }
        net::Endpoint at = *parsed;
        auto transport = std::make_unique<net::EnetTransport>();
        // Taken before the move: the manager gets the pointer, while the transport itself stays at
        // the same address for boundPort() below.
        net::EnetTransport& enet = *transport;
        network = &world.addSystem<net::NetworkManager>(world, net::NetworkManagerDesc{.transport = std::move(transport)});
        net::StartResult started = network->startServer(at);
        if (!started.ok) {
            std::cerr << "garupa: cannot start the server: " << started.error << "\n";
            return 1;
        }
        world.log().info("[Garupa] Dedicated server listening on " + at.address + ":" +
                         std::to_string(enet.boundPort()));
    }

    // With a window the session takes the script's screenshots itself, after drawing the frame.
    std::vector<ScriptStep> shots;
    if (frontend && script) {
        auto& steps = script->steps;
        std::copy_if(steps.begin(), steps.end(), std::back_inserter(shots),
                     [](const ScriptStep& s) { return s.action == "screenshot" && !s.args.empty(); });
        std::erase_if(steps, [](const ScriptStep& s) { return s.action == "screenshot" && !s.args.empty(); });
    }
    size_t nextShot = 0;
    // Nothing bounds such a run, so it follows the wall clock until the player quits or a signal
    // arrives.
    const bool interactive = frontend && !script && !o.seconds && !o.frames && o.screenshot.empty();

    // Copied after the screenshot steps were taken out, so with a window the runner does not see
    // them; headless it still has them.
    ScriptRunner runner(script ? *script : Script{});
    std::optional<double> limit = o.seconds;
    const bool limitFromScript = !limit && !o.frames && !o.server && !interactive && script;
    // By default a script whose last step is at 4.0 s stops at 4.5 s, and a run with no script at
    // 10 s. A frame count, a server or interactive play gets no time limit here.
    if (!limit && !o.frames && !o.server && !interactive) limit = script ? runner.lastStepTime() + 0.5 : 10.0;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (o.realtime) {
        world.setRealtimeOverride([start] { return std::chrono::duration<double>(Clock::now() - start).count(); });
    }
    double sessionTime = 0.0;
    long frames = 0;
    auto last = Clock::now();
    while (true) {
        runner.runDue(world, sessionTime);
        if (runner.quitRequested() || runner.failed() || world.device().quitRequested()) break;
        if (gStopSignal) break;
        // Asked for again in each pass, so if the last step's time moves while the script runs,
        // the limit moves with it.
        if (limitFromScript) limit = runner.lastStepTime() + 0.5;
        // At 60 frames a second the default 10 s ends after 600 frames; the small margin covers
        // rounding in the sum.
        if (limit && sessionTime >= *limit - 1e-9) break;
        if (o.frames && frames >= *o.frames) break;
        if (frontend && !frontend->poll(world)) break;
        const float frameTime = 1.0f / static_cast<float>(std::max(1, world.time().targetFrameRate));
        float dt = frameTime;
        if (o.realtime) {
            // The deadline counts from the last wake-up, so lost time is not made up: after a 0.5
            // s stall dt is 0.1 and session time falls 0.4 s behind the clock.
            auto deadline = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameTime));
            std::this_thread::sleep_until(deadline);
            auto now = Clock::now();
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);  // a stall is not one huge step
            last = now;
        } else if (interactive) {
            auto now = Clock::now();
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
            last = now;
        }
        world.step(dt);
        if (frontend) {
            std::vector<std::string> due;
            // sessionTime is still the start of this frame, as it advances below. Several shots
            // due together are all taken from this one frame.
            while (nextShot < shots.size() && shots[nextShot].time + runner.shift() <= sessionTime + 1e-9)
                due.push_back(shots[nextShot++].args[0]);
            frontend->present(world, due);
            if (interactive) frontend->wait(world);
        }
        sessionTime += dt;
        ++frames;
    }
    if (gStopSignal)
        world.log().info(std::string("[Garupa] Stopping on ") + (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
    if (frontend && !o.screenshot.empty()) frontend->present(world, {o.screenshot});
    frontend.reset();
    if (network) {
        network->shutdown();  // sends what is queued and tells every client
        world.log().info("[Garupa] Dedicated server stopped");
    }
    // Failed scripts and signals get here too; only the early returns above skip the save.
    world.prefs().save();
    if (runner.failed()) {
        std::cerr << "[Script] FAILED " << runner.failure() << "\n";
        return 1;
    }
    // A signal after the last step is a normal end; with steps still to run, the script has not
    // shown its result, so the run fails.
    if (gStopSignal && script && !runner.allRun()) {
        std::cerr << "[Script] FAILED stopped by a signal before every step ran\n";
        return 1;
    }
    if (script) world.log().info("[Script] all expectations held");
    return world.device().quitRequested() ? world.device().exitCode() : 0;
}

}  // namespace garupa
