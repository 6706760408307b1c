/*
 * Reads a timed script of user actions and checks, then plays it against a running World.
 * parseScript turns each line into a ScriptStep whose arguments are laid out per action, and
 * ScriptRunner::run picks them up by position. runDue, given the current session time, first
 * retries checks that are still waiting, then looks at a pending wait_log, then runs the steps now
 * due. Time spent in a wait_log is added to shift_, which delays the steps after it. The first
 * failure is kept as text and stops further steps, as does quit.
 */
#include "app/garupa/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Widgets.h"

namespace garupa {

namespace {

// Each value is an argument shape. The switch in parseScript decides how many args a step gets and
// in which order, and run() indexes them by position, so a changed order has to be changed in
// both.
enum class Args { None, Key, Name, NameText, Number2, NameNumber, Text, Touch, Field, Wait, ObjectText };
// joystick takes X Y for the floating joystick, or NAME X Y for a named one.

struct ActionSpec {
    std::string_view name;
    Args args;
};

// A new row only makes an action parse; run() needs a branch for it as well, or the step fails
// there with "unknown action". wait_log is the exception, handled in runDue.
constexpr ActionSpec kActions[] = {
    {"key_down", Args::Key},     {"key_up", Args::Key},          {"key_tap", Args::Key},
    {"press", Args::Name},       {"release", Args::Name},        {"click", Args::Name},
    {"type", Args::NameText},    {"axis", Args::NameNumber},     {"joystick", Args::Number2},
    {"choose", Args::NameNumber}, {"toggle", Args::NameText},    {"slider", Args::NameNumber},
    {"submit", Args::NameText},
    {"touch", Args::Touch},      {"expect_log", Args::Text},     {"expect_no_log", Args::Text},
    {"screenshot", Args::Text},  {"log", Args::Text},            {"quit", Args::None},
    {"expect_field", Args::Field}, {"wait_log", Args::Wait},
    {"expect_text", Args::ObjectText}, {"expect_no_text", Args::ObjectText},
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
    // The quotes are dropped and blanks inside them are kept: "Steer Left" 0.5 yields Steer Left,
    // with 0.5 still to be read. An empty pair gives an empty token, which is not the same as no
    // token.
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

// Takes the whole rest of the line, unlike token(), so a last argument may hold blanks without
// quotes: click Steer Left and click "Steer Left" give the same name.
std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// The whole token must be a finite number, so "1.5s", "nan" and "+1" fail.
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
        // Counted before blank and comment lines are skipped, so that messages give the line
        // number an editor shows.
        ++lineNo;
        // Also drops the carriage return of a CRLF line, which would otherwise stick to the last
        // argument.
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
                // run() dereferences keyFromName() without a test, which holds only because
                // unknown names are refused here.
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
                // An empty text is accepted: with nothing after the name, the second argument is
                // an empty string.
                step.args.push_back(unquote(rest));
                break;
            }
            case Args::NameNumber: {
                auto name = token(rest);
                auto num = token(rest);
                double v = 0;
                if (!name || !num || !parseFloat(*num, v)) return fail(step.action + " needs a name and a number");
                step.args = {*name, *num};
                break;
            }
            case Args::Number2: {
                std::vector<std::string> parts;
                while (auto t = token(rest)) parts.push_back(*t);
                double a = 0, b = 0;
                // Brings both forms to name, X, Y: joystick 0.5 -1 becomes "Floating Joystick",
                // "0.5", "-1".
                if (parts.size() == 2) parts.insert(parts.begin(), "Floating Joystick");
                if (parts.size() != 3 || !parseFloat(parts[1], a) || !parseFloat(parts[2], b))
                    return fail("joystick needs [NAME] X Y");
                step.args = parts;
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
            case Args::Field: {
                // expect_field OBJECT COMPONENT.MEMBER OP VALUE [within SECONDS]
                auto object = token(rest), member = token(rest), op = token(rest), value = token(rest);
                if (!object || !member || !op || !value)
                    return fail("expect_field needs OBJECT COMPONENT.MEMBER OP VALUE [within S]");
                const size_t dot = member->find('.');
                // Splits at the first dot, so A.b.c means component A and member b.c. A dot at
                // either end would leave one half empty and is refused.
                if (dot == std::string::npos || dot == 0 || dot + 1 == member->size())
                    return fail("expect_field needs COMPONENT.MEMBER, got " + *member);
                static constexpr std::string_view ops[] = {"==", "!=", "<", "<=", ">", ">="};
                if (std::find(std::begin(ops), std::end(ops), *op) == std::end(ops)) return fail("unknown comparison " + *op);
                // Order: object, component, member, operator, value, within. The "0" stays when no
                // within is given, so withinOf() can always convert args[5]; the text checks keep
                // theirs in args[2].
                step.args = {*object, member->substr(0, dot), member->substr(dot + 1), *op, *value, "0"};
                if (auto w = token(rest)) {
                    auto secs = token(rest);
                    double within = 0;
                    if (*w != "within" || !secs || !parseFloat(*secs, within) || within < 0)
                        return fail("expect_field ends with [within SECONDS]");
                    step.args[5] = *secs;
                }
                if (token(rest)) return fail("expect_field: unexpected text after the check");
                break;
            }
            case Args::ObjectText: {
                // expect_text / expect_no_text OBJECT TEXT [within SECONDS]
                auto object = token(rest), text = token(rest);
                if (!object || !text || text->empty()) return fail(step.action + " needs OBJECT TEXT [within S]");
                step.args = {*object, *text, "0"};
                if (auto w = token(rest)) {
                    auto secs = token(rest);
                    double within = 0;
                    if (*w != "within" || !secs || !parseFloat(*secs, within) || within < 0)
                        return fail(step.action + " ends with [within SECONDS]");
                    step.args[2] = *secs;
                }
                if (token(rest)) return fail(step.action + ": unexpected text after the check");
                break;
            }
            case Args::Wait: {
                // wait_log TEXT [SECONDS]: the script holds here until the log has TEXT.
                auto text = token(rest);
                if (!text || text->empty()) return fail("wait_log needs a text");
                std::string seconds = "30";
                if (auto secs = token(rest)) {
                    double within = 0;
                    if (!parseFloat(*secs, within) || within <= 0) return fail("wait_log ends with [SECONDS]");
                    seconds = *secs;
                }
                if (token(rest)) return fail("wait_log: unexpected text after the seconds");
                step.args = {*text, seconds};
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
    // Lines may be written in any time order. Stability matters for equal times: a key_down and a
    // click both at 2 run in the order they have in the file.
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

namespace {

// The member's current value: a registered field or property of the component, or, on an
// Animator, one of its parameters.
std::optional<engine::Value> readMember(engine::World& world, const ScriptStep& step, std::string& error) {
    engine::GameObject* go = world.find(step.args[0]);
    if (!go) {
        error = "no object named \"" + step.args[0] + "\"";
        return std::nullopt;
    }
    engine::Component* c = go->getComponent(step.args[1]);
    if (!c) {
        error = step.args[0] + " has no component " + step.args[1];
        return std::nullopt;
    }
    // The registry is asked first, so a registered field hides an Animator parameter of the same
    // name.
    if (auto v = world.registry().getField(*c, step.args[2])) return v;
    if (auto* a = dynamic_cast<engine::anim::Animator*>(c); a && a->hasParameter(step.args[2])) {
        for (const auto& p : a->parameters()) {
            if (p.name != step.args[2]) continue;
            switch (p.kind) {
                case engine::anim::ParameterKind::Float: return engine::Value(a->getFloat(p.name));
                case engine::anim::ParameterKind::Int: return engine::Value(a->getInteger(p.name));
                default: return engine::Value(a->getBool(p.name));
            }
        }
    }
    error = step.args[1] + " has no readable member " + step.args[2];
    return std::nullopt;
}

// Compares numbers (booleans as 0 / 1) or, for anything else, the text forms.
bool compare(const engine::Value& v, const std::string& op, const std::string& expected, std::string& shown) {
    // Numeric comparison needs both sides to be numbers, so 1.5 equals an expected "1.50", and a
    // true boolean equals "1" as well as "true". Equality is exact, with no tolerance.
    std::optional<double> have = v.number();
    if (const bool* b = v.get<bool>()) have = *b ? 1.0 : 0.0;
    std::optional<double> want;
    double d = 0;
    if (expected == "true") want = 1.0;
    else if (expected == "false") want = 0.0;
    else if (parseFloat(expected, d)) want = d;
    if (have && want) {
        shown = v.get<bool>() ? (*have != 0.0 ? "true" : "false") : std::to_string(*have);
        if (op == "==") return *have == *want;
        if (op == "!=") return *have != *want;
        if (op == "<") return *have < *want;
        if (op == "<=") return *have <= *want;
        if (op == ">") return *have > *want;
        // Only >= is left here, as parseScript lets no other operator through.
        return *have >= *want;
    }
    // Text has equality only; an ordering operator never holds for it, and shown still goes into
    // the error message.
    shown = v.toString();
    if (op == "==") return shown == expected;
    if (op == "!=") return shown != expected;
    return false;
}

}  // namespace

bool ScriptRunner::checkField(engine::World& world, const ScriptStep& step, std::string& error) {
    auto v = readMember(world, step, error);
    if (!v) return false;
    std::string shown;
    if (compare(*v, step.args[3], step.args[4], shown)) return true;
    error = step.args[0] + " " + step.args[1] + "." + step.args[2] + " is " + shown + ", expected " + step.args[3] +
            " " + step.args[4];
    return false;
}

// Serves both text checks: it looks for an active text that contains args[1] as a substring and
// compares the finding with what was wanted. The object must exist in either case, so
// expect_no_text also fails when nothing has that name.
bool ScriptRunner::checkText(engine::World& world, const ScriptStep& step, std::string& error) {
    const bool wanted = step.action == "expect_text";
    engine::GameObject* go = world.find(step.args[0]);
    if (!go) {
        error = "no object named \"" + step.args[0] + "\"";
        return false;
    }
    bool shown = false;
    for (const auto* t : go->getComponentsInChildren<engine::ui::Text>())
        if (t->isActiveAndEnabled() && t->text.find(step.args[1]) != std::string::npos) shown = true;
    if (shown == wanted) return true;
    error = wanted ? "no active text under " + step.args[0] + " shows \"" + step.args[1] + "\""
                   : "an active text under " + step.args[0] + " shows \"" + step.args[1] + "\"";
    return false;
}

bool ScriptRunner::check(engine::World& world, const ScriptStep& step, std::string& error) {
    return step.action == "expect_field" ? checkField(world, step, error) : checkText(world, step, error);
}

double ScriptRunner::withinOf(const ScriptStep& s) {
    if (s.action == "expect_field") return std::stod(s.args[5]);
    if (s.action == "expect_text" || s.action == "expect_no_text") return std::stod(s.args[2]);
    return 0.0;
}

// Example: wait_log at 5 with 30 s, and a click at 6. Before the hold the result is 6. Once the
// hold starts at 5, its deadline is 35 and the result is 35 + (6 - 5) = 36. If the text turns up
// at 8, shift_ becomes 3 and the result drops to 9. The value can go up and down, so ask again
// rather than keep it.
double ScriptRunner::lastStepTime() const {
    double last = 0.0;
    for (const ScriptStep& s : script_.steps) {
        last = std::max(last, s.time);
        last = std::max(last, s.time + withinOf(s));
    }
    // A hold may last until its deadline; the steps after it move on by as long.
    if (hold_) return std::max(last + shift_, hold_->deadline + (last - hold_->step.time));
    return last + shift_;
}

// Waiting checks are retried on each call, even during a hold; a hold blocks only the steps that
// have not run yet. After a failure nothing more runs.
void ScriptRunner::runDue(engine::World& world, double now) {
    // i moves on only when an entry stays, because erase() shifts the next one into slot i.
    for (size_t i = 0; i < waiting_.size() && !failed();) {
        std::string error;
        // The check is tried before the deadline is looked at, so a condition found true on the
        // first call after the deadline still passes. The 1e-9 absorbs floating-point rounding in
        // the times.
        if (check(world, waiting_[i].step, error)) {
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (now > waiting_[i].deadline + 1e-9) {
            failure_ = "line " + std::to_string(waiting_[i].step.line) + " (" + waiting_[i].step.action + "): " + error;
        } else {
            ++i;
        }
    }
    if (hold_ && !failed()) {
        if (world.log().contains(hold_->step.args[0])) {
            // Only the time really spent holding is added: a hold from 5 to 8 gives 3, and a step
            // written for 6 then runs at 9. The loop below goes on in the same call.
            shift_ += now - holdStart_;
            hold_.reset();
        } else {
            if (now > hold_->deadline + 1e-9)
                failure_ = "line " + std::to_string(hold_->step.line) + " (wait_log): the log never contained \"" +
                           hold_->step.args[0] + "\" within " + hold_->step.args[1] + " s";
            return;
        }
    }
    // Runs all steps due by now, which may be several after a long frame. next_ advances before
    // the step runs, so no step is run twice.
    while (!failed() && !quit_ && next_ < script_.steps.size() && script_.steps[next_].time + shift_ <= now + 1e-9) {
        const ScriptStep& step = script_.steps[next_++];
        if (step.action == "wait_log") {
            // Text logged earlier, even before this step's time, ends the wait before it starts.
            if (world.log().contains(step.args[0])) continue;
            // The deadline counts from now, when the hold really starts, whereas a check with
            // within counts from its scheduled time.
            hold_ = Waiting{step, now + std::stod(step.args[1])};
            holdStart_ = now;
            return;
        }
        std::string error;
        if (!run(world, step, error))
            failure_ = "line " + std::to_string(step.line) + " (" + step.action + "): " + error;
    }
}

// A false result ends the script with error as its reason; a check that may still come true is
// queued and returns true instead.
bool ScriptRunner::run(engine::World& world, const ScriptStep& step, std::string& error) {
    engine::Input& input = world.input();
    const std::string& a = step.action;
    auto ui = [&](bool ok) {
        if (!ok) error = "no UI element named \"" + step.args[0] + "\" that takes " + a;
        return ok;
    };
    if (a == "key_down" || a == "key_up" || a == "key_tap") {
        engine::Key k = *engine::keyFromName(step.args[0]);
        // key_tap matches both tests, so it presses and releases within one call; the two others
        // match one each.
        if (a != "key_up") input.pressKey(k);
        if (a != "key_down") input.releaseKey(k);
        return true;
    }
    if (a == "press") return ui(engine::ui::press(world, step.args[0]));
    if (a == "release") return ui(engine::ui::release(world, step.args[0]));
    if (a == "click") return ui(engine::ui::click(world, step.args[0]));
    if (a == "type") {
        // On a dropdown, "type" picks the option with that text.
        engine::GameObject* go = world.find(step.args[0]);
        // A missing object gives a null dropdown here and falls through to typeText.
        if (auto* d = go ? go->getComponent<engine::ui::Dropdown>() : nullptr) {
            for (size_t i = 0; i < d->options.size(); ++i)
                if (d->options[i].text == step.args[1])
                    return ui(engine::ui::chooseOption(world, step.args[0], static_cast<int>(i)));
            error = "dropdown " + step.args[0] + " has no option " + step.args[1];
            return false;
        }
        return ui(engine::ui::typeText(world, step.args[0], step.args[1], false));
    }
    if (a == "submit") return ui(engine::ui::typeText(world, step.args[0], step.args[1], true));
    if (a == "choose") return ui(engine::ui::chooseOption(world, step.args[0], std::stoi(step.args[1])));
    if (a == "slider") return ui(engine::ui::setSlider(world, step.args[0], std::stof(step.args[1])));
    if (a == "toggle") {
        const std::string& v = step.args[1];
        // parseScript takes any text here, so the on/off rule is first applied when the step runs.
        if (v != "on" && v != "off") {
            error = "toggle takes on or off";
            return false;
        }
        return ui(engine::ui::setToggle(world, step.args[0], v == "on"));
    }
    if (a == "joystick")
        return ui(engine::ui::joystick(world, step.args[0], {std::stof(step.args[1]), std::stof(step.args[2])}));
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
        // A match is certain, since parseScript accepts the same names; a phase added there needs
        // an entry here.
        for (auto& [n, p] : phases)
            if (n == step.args[1]) t.phase = p;
        t.position = {std::stof(step.args[2]), std::stof(step.args[3])};
        std::vector<engine::Touch> touches = input.touches();
        // Replaces this finger's earlier entry and leaves other fingers as they are, so a finger
        // appears once and a multi-touch gesture can be built up line by line.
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
    if (a == "expect_field" || a == "expect_text" || a == "expect_no_text") {
        if (check(world, step, error)) return true;
        // With a within time, a failed check is not a failure yet: it goes to waiting_, where
        // runDue repeats it, and later steps carry on meanwhile. A step at 4 with within 2 and a
        // shift of 3 has its deadline at 9.
        const double within = withinOf(step);
        if (within <= 0.0) return false;
        waiting_.push_back({step, step.time + shift_ + within});
        error.clear();
        return true;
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
        // Ends the loop in runDue for good; if steps follow this one they stay unrun, and allRun()
        // remains false.
        quit_ = true;
        return true;
    }
    error = "unknown action";
    return false;
}

}  // namespace garupa
