#include <iostream>
#include <string>
#include <vector>

#include "app/garupa/Options.h"
#include "app/garupa/Session.h"
#include "engine/core/World.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Widgets.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    garupa::ParseResult parsed = garupa::parseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "garupa: " << parsed.error << "\n" << garupa::usageText();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << garupa::usageText();
        return 0;
    }
    // Script actions through the UI driver; "type" on a dropdown picks the option with that text.
    garupa::UiActions ui;
    auto missing = [](const std::string& name, std::string& error) {
        error = "no active UI element " + name;
        return false;
    };
    ui.press = [missing](engine::World& w, const std::string& n, std::string& e) {
        return engine::ui::press(w, n) || missing(n, e);
    };
    ui.release = [missing](engine::World& w, const std::string& n, std::string& e) {
        return engine::ui::release(w, n) || missing(n, e);
    };
    ui.click = [missing](engine::World& w, const std::string& n, std::string& e) {
        return engine::ui::click(w, n) || missing(n, e);
    };
    ui.type = [missing](engine::World& w, const std::string& n, const std::string& text, std::string& e) {
        engine::GameObject* go = w.find(n);
        if (auto* d = go ? go->getComponent<engine::ui::Dropdown>() : nullptr) {
            for (size_t i = 0; i < d->options.size(); ++i)
                if (d->options[i].text == text) return engine::ui::chooseOption(w, n, static_cast<int>(i));
            e = "dropdown " + n + " has no option " + text;
            return false;
        }
        return engine::ui::typeText(w, n, text) || missing(n, e);
    };
    ui.joystick = [](engine::World& w, float x, float y, std::string& e) {
        if (engine::ui::joystick(w, "Floating Joystick", {x, y})) return true;
        e = "no Floating Joystick";
        return false;
    };
    return garupa::runSession(parsed.options, ui);
}
