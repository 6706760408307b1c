#include "app/garupa/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace garupa {

namespace {

enum class Args { None, Key, Name, NameText, Number2, NameNumber, Text, Touch };

struct ActionSpec {
    std::string_view name;
    Args args;
};

constexpr ActionSpec kActions[] = {
    {"key_down", Args::Key},     {"key_up", Args::Key},          {"key_tap", Args::Key},
    {"press", Args::Name},       {"release", Args::Name},        {"click", Args::Name},
    {"type", Args::NameText},    {"axis", Args::NameNumber},     {"joystick", Args::Number2},
    {"touch", Args::Touch},      {"expect_log", Args::Text},     {"expect_no_log", Args::Text},
    {"screenshot", Args::Text},  {"log", Args::Text},            {"quit", Args::None},
};

const ActionSpec* findAction(std::string_view name) {
    for (const auto& a : kActions)
        if (a.name == name) return &a;
    return nullptr;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Next token: a "quoted string" or a run of non-blanks.
std::optional<std::string> token(std::string_view& s) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    if (s.front() == '"') {
        size_t end = s.find('"', 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string out(s.substr(1, end - 1));
        s.remove_prefix(end + 1);
        return out;
    }
    size_t end = s.find_first_of(" \t");
    std::string out(s.substr(0, end));
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    return out;
}

std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

bool parseFloat(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

}  // namespace

std::optional<Script> parseScript(std::string_view text, std::string& error) {
    Script script;
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        std::string_view rest = line;
        auto timeTok = token(rest);
        auto actionTok = token(rest);
        double t = 0;
        if (!timeTok || !parseFloat(*timeTok, t) || t < 0) return fail("expected a time in seconds");
        if (!actionTok) return fail("expected an action");
        const ActionSpec* spec = findAction(*actionTok);
        if (!spec) return fail("unknown action " + *actionTok);
        ScriptStep step{t, *actionTok, {}, lineNo};
        switch (spec->args) {
            case Args::None:
                break;
            case Args::Key: {
                auto k = token(rest);
                if (!k || !engine::keyFromName(*k)) return fail("unknown key " + k.value_or(""));
                step.args.push_back(*k);
                break;
            }
            case Args::Name: {
                std::string name = unquote(rest);
                if (name.empty()) return fail(step.action + " needs an element name");
                step.args.push_back(name);
                break;
            }
            case Args::NameText: {
                auto name = token(rest);
                if (!name) return fail("type needs an element name and a text");
                step.args.push_back(*name);
                step.args.push_back(unquote(rest));
                break;
            }
            case Args::NameNumber: {
                auto name = token(rest);
                auto num = token(rest);
                double v = 0;
                if (!name || !num || !parseFloat(*num, v)) return fail("axis needs a name and a number");
                step.args = {*name, *num};
                break;
            }
            case Args::Number2: {
                auto x = token(rest);
                auto y = token(rest);
                double a = 0, b = 0;
                if (!x || !y || !parseFloat(*x, a) || !parseFloat(*y, b)) return fail("joystick needs X and Y");
                step.args = {*x, *y};
                break;
            }
            case Args::Touch: {
                // touch FINGER began|moved|stationary|ended|canceled X Y
                auto f = token(rest), phase = token(rest), x = token(rest), y = token(rest);
                double a = 0, b = 0, c = 0;
                if (!f || !phase || !x || !y || !parseFloat(*f, c) || !parseFloat(*x, a) || !parseFloat(*y, b))
                    return fail("touch needs FINGER PHASE X Y");
                static constexpr std::string_view phases[] = {"began", "moved", "stationary", "ended", "canceled"};
                if (std::find(std::begin(phases), std::end(phases), *phase) == std::end(phases))
                    return fail("unknown touch phase " + *phase);
                step.args = {*f, *phase, *x, *y};
                break;
            }
            case Args::Text: {
                std::string t2 = unquote(rest);
                if (t2.empty() && step.action != "log") return fail(step.action + " needs a text");
                step.args.push_back(t2);
                break;
            }
        }
        script.steps.push_back(std::move(step));
    }
    std::stable_sort(script.steps.begin(), script.steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.time < b.time; });
    return script;
}

std::optional<Script> loadScript(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto s = parseScript(ss.str(), error);
    if (!s) error = path + ": " + error;
    return s;
}

void ScriptRunner::runDue(engine::World& world, double now) {
    while (!failed() && !quit_ && next_ < script_.steps.size() && script_.steps[next_].time <= now + 1e-9) {
        const ScriptStep& step = script_.steps[next_++];
        std::string error;
        if (!run(world, step, error))
            failure_ = "line " + std::to_string(step.line) + " (" + step.action + "): " + error;
    }
}

bool ScriptRunner::run(engine::World& world, const ScriptStep& step, std::string& error) {
    engine::Input& input = world.input();
    const std::string& a = step.action;
    auto needUi = [&](const auto& hook) {
        if (!hook) error = "no UI yet";
        return static_cast<bool>(hook);
    };
    if (a == "key_down" || a == "key_up" || a == "key_tap") {
        engine::Key k = *engine::keyFromName(step.args[0]);
        if (a != "key_up") input.pressKey(k);
        if (a != "key_down") input.releaseKey(k);
        return true;
    }
    if (a == "press") return needUi(ui_.press) && ui_.press(world, step.args[0], error);
    if (a == "release") return needUi(ui_.release) && ui_.release(world, step.args[0], error);
    if (a == "click") return needUi(ui_.click) && ui_.click(world, step.args[0], error);
    if (a == "type") return needUi(ui_.type) && ui_.type(world, step.args[0], step.args[1], error);
    if (a == "joystick")
        return needUi(ui_.joystick) &&
               ui_.joystick(world, std::stof(step.args[0]), std::stof(step.args[1]), error);
    if (a == "axis") {
        input.setAxis(step.args[0], std::stof(step.args[1]));
        return true;
    }
    if (a == "touch") {
        static constexpr std::pair<std::string_view, engine::TouchPhase> phases[] = {
            {"began", engine::TouchPhase::Began}, {"moved", engine::TouchPhase::Moved},
            {"stationary", engine::TouchPhase::Stationary}, {"ended", engine::TouchPhase::Ended},
            {"canceled", engine::TouchPhase::Canceled}};
        engine::Touch t;
        t.fingerId = std::stoi(step.args[0]);
        for (auto& [n, p] : phases)
            if (n == step.args[1]) t.phase = p;
        t.position = {std::stof(step.args[2]), std::stof(step.args[3])};
        std::vector<engine::Touch> touches = input.touches();
        std::erase_if(touches, [&](const engine::Touch& o) { return o.fingerId == t.fingerId; });
        touches.push_back(t);
        input.setTouches(std::move(touches));
        return true;
    }
    if (a == "expect_log") {
        if (world.log().contains(step.args[0])) return true;
        error = "expected the log to contain \"" + step.args[0] + "\"";
        return false;
    }
    if (a == "expect_no_log") {
        if (!world.log().contains(step.args[0])) return true;
        error = "the log contains \"" + step.args[0] + "\"";
        return false;
    }
    if (a == "screenshot") {
        world.log().info("[Script] screenshot " + step.args[0] + " skipped: no renderer");
        return true;
    }
    if (a == "log") {
        world.log().info(step.args[0]);
        return true;
    }
    if (a == "quit") {
        quit_ = true;
        return true;
    }
    error = "unknown action";
    return false;
}

}  // namespace garupa
