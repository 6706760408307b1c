// expect_text / expect_no_text: an active, enabled Text under the object shows the text.
#include <gtest/gtest.h>

#include "app/garupa/Script.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "game/GameWorld.h"

namespace {

// "Panel" holds a row "Bia: oi" and a switched-off row "Cau: tchau"; "Hidden" (inactive) holds "Ana".
struct TextWorld {
    // The world holds a pointer to this registry, so it has to be declared first and therefore
    // destroyed last.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    engine::ui::Text* row = nullptr;
    TextWorld() {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        auto& panel = world->createObject("Panel");
        auto& rowObject = world->createObject("Row", &panel.transform());
        row = &rowObject.addComponent<engine::ui::Text>();
        row->text = "Bia: oi";
        auto& off = world->createObject("Off", &panel.transform()).addComponent<engine::ui::Text>();
        off.text = "Cau: tchau";
        // Two separate ways of hiding a text: here the component is disabled on an active object,
        // while below the object itself is inactive and its text stays enabled. Both must be left
        // out of the search.
        off.setEnabled(false);
        auto& hidden = world->createObject("Hidden", &panel.transform());
        hidden.addComponent<engine::ui::Text>().text = "Ana";
        hidden.setActive(false);
    }
    garupa::ScriptRunner run(const char* text) {
        std::string error;
        auto s = garupa::parseScript(text, error);
        EXPECT_TRUE(s) << error;
        return garupa::ScriptRunner(s ? *s : garupa::Script{});
    }
};

TEST(ExpectText, ReadsActiveTextsUnderTheObject) {
    struct Case {
        const char* line;
        const char* failure;  // empty: passes
    };
    // "Bia" matches "Bia: oi", so part of a text is enough, and the Row line shows that the named
    // object's own text counts too. The hidden texts fail expect_text and satisfy expect_no_text,
    // so both steps must use the same idea of visible.
    for (const Case& c : {Case{"0 expect_text Panel \"Bia: oi\"", ""}, Case{"0 expect_text Panel Bia", ""},
                          Case{"0 expect_text Row \"Bia: oi\"", ""},
                          Case{"0 expect_text Panel Cau", "no active text under Panel shows \"Cau\""},
                          Case{"0 expect_text Panel Ana", "no active text under Panel shows \"Ana\""},
                          Case{"0 expect_no_text Panel Cau", ""}, Case{"0 expect_no_text Panel Ana", ""},
                          Case{"0 expect_no_text Panel oi", "an active text under Panel shows \"oi\""},
                          Case{"0 expect_text Nobody oi", "no object named \"Nobody\""}}) {
        SCOPED_TRACE(c.line);
        TextWorld t;
        auto runner = t.run(c.line);
        runner.runDue(*t.world, 0.0);
        // An empty failure string marks a row that should pass. For the others, the step name in
        // the expected message is taken from the script line itself.
        if (*c.failure)
            EXPECT_EQ(runner.failure(), std::string("line 1 (") + (std::string(c.line).find("no_text") != std::string::npos ? "expect_no_text" : "expect_text") + "): " + c.failure);
        else
            EXPECT_FALSE(runner.failed()) << runner.failure();
    }
}

TEST(ExpectText, WithinKeepsCheckingWhileLaterStepsGoOn) {
    TextWorld t;
    // Two checks wait side by side from time 1, one for a text to appear and one for a text to go
    // away, while the log step has to run in between.
    auto runner = t.run("1 expect_text Panel Cau within 2\n1 expect_no_text Panel Bia within 2\n1.5 log later\n");
    EXPECT_DOUBLE_EQ(runner.lastStepTime(), 3.0);
    runner.runDue(*t.world, 1.0);
    runner.runDue(*t.world, 1.5);
    EXPECT_TRUE(t.world->log().contains("later"));
    // The row still reads "Bia: oi", so both checks are unmet but within their time.
    EXPECT_FALSE(runner.allRun());
    // One change settles both checks: "Cau" now shows on an enabled text and "Bia" is gone. The
    // call at time 2 comes before the deadline of 1 + 2 = 3.
    t.row->text = "Cau: oi";
    runner.runDue(*t.world, 2.0);
    EXPECT_TRUE(runner.allRun());
    EXPECT_FALSE(runner.failed());

    TextWorld late;
    // Nothing changes the row here, so "Bia" stays visible. The check is still pending at 0.5 and
    // fails at 1.01, once its deadline of 1 has passed.
    auto never = late.run("0 expect_no_text Panel Bia within 1\n");
    never.runDue(*late.world, 0.5);
    EXPECT_FALSE(never.failed());
    never.runDue(*late.world, 1.01);
    EXPECT_EQ(never.failure(), "line 1 (expect_no_text): an active text under Panel shows \"Bia\"");
}

TEST(ExpectText, RejectsBadLines) {
    // Rejected while parsing: no text to look for, a wait without its number, a word other than
    // "within" before the number, and an extra word after a complete step.
    for (const char* bad : {"0 expect_text Panel", "0 expect_text Panel oi within", "0 expect_no_text Panel oi soon 2",
                            "0 expect_text Panel oi within 1 more"}) {
        std::string error;
        EXPECT_FALSE(garupa::parseScript(bad, error)) << bad;
    }
}

}  // namespace
