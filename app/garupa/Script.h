#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace garupa {

// One line of a scripted session: "<time in seconds> <action> <arguments>".
struct ScriptStep {
    double time = 0.0;
    std::string action;
    std::vector<std::string> args;  // parsed per action (names may be quoted: "Steer Left")
    int line = 0;
};

struct Script {
    std::vector<ScriptStep> steps;  // in time order (stable for equal times)
};

// Parses a script; on failure returns nullopt and names the line in `error`.
std::optional<Script> parseScript(std::string_view text, std::string& error);
std::optional<Script> loadScript(const std::string& path, std::string& error);

// Plays a script against one World. Call runDue before each frame with the session time.
class ScriptRunner {
public:
    explicit ScriptRunner(Script script) : script_(std::move(script)) {}

    void runDue(engine::World& world, double now);
    bool quitRequested() const { return quit_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Every step has run and no expect_field is still waiting out its "within".
    bool allRun() const { return next_ >= script_.steps.size() && waiting_.empty() && !hold_; }
    // The time of the last step, or of the latest deadline of an expect_field, moved on by the
    // time spent in wait_log holds (while one holds, as if it ran to its deadline).
    double lastStepTime() const;
    // Seconds the steps have been moved on by wait_log holds so far.
    double shift() const { return shift_; }

private:
    struct Waiting {
        ScriptStep step;
        double deadline = 0.0;
    };
    bool run(engine::World& world, const ScriptStep& step, std::string& error);
    bool checkField(engine::World& world, const ScriptStep& step, std::string& error);
    bool checkText(engine::World& world, const ScriptStep& step, std::string& error);
    bool check(engine::World& world, const ScriptStep& step, std::string& error);
    // Seconds a check may keep trying ("within"), 0 for other steps.
    static double withinOf(const ScriptStep& s);

    Script script_;
    size_t next_ = 0;
    bool quit_ = false;
    std::string failure_;
    std::vector<Waiting> waiting_;
    std::optional<Waiting> hold_;  // a wait_log not yet satisfied
    double holdStart_ = 0.0;
    double shift_ = 0.0;
};

}  // namespace garupa
