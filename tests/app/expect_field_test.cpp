/*
 * Tests the expect_field script step, which compares a component field or animator parameter with
 * a value. Each script is parsed into a ScriptRunner, and runDue is called with chosen times, so
 * waiting and deadlines are tested without real time passing. The runner reads the live world, so
 * values changed between two calls count at the next one. Failures are read back as text that
 * names the script line and the step.
 */
#include <gtest/gtest.h>

#include "app/garupa/Script.h"
#include "game/GameWorld.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "physics/Components.h"

namespace {

// An object with a body (fields) and an animator (parameters) for the checks to read.
struct FieldWorld {
    // Declared before the world, which is given a pointer to it. Members are destroyed in reverse
    // order, so the registry outlives the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    physics::Rigidbody* body = nullptr;
    engine::anim::Animator* animator = nullptr;
    FieldWorld() {
        game::registerAllTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        game::setUpGameWorld(*world);
        auto& go = world->createObject("Player_1");
        body = &go.addComponent<physics::Rigidbody>();
        animator = &go.addComponent<engine::anim::Animator>();
        animator->controller = "Character";
    }
    garupa::ScriptRunner run(const char* text) {
        std::string error;
        auto s = garupa::parseScript(text, error);
        EXPECT_TRUE(s) << error;
        // A failed parse is recorded but does not stop the test, so an empty script stands in for
        // the missing one instead of dereferencing an empty result.
        return garupa::ScriptRunner(s ? *s : garupa::Script{});
    }
};

TEST(ExpectField, ComparesFieldsPropertiesAndAnimatorParameters) {
    struct Case {
        const char* line;
        bool passes;
    };
    // The Rigidbody rows read component members and the Animator rows read parameters by name,
    // through the same dotted form. The false rows matter as much as the others: they show that a
    // comparison can fail.
    for (const Case& c : {Case{"0 expect_field Player_1 Rigidbody.mass == 1", true},
                          Case{"0 expect_field Player_1 Rigidbody.mass > 2", false},
                          Case{"0 expect_field Player_1 Rigidbody.isKinematic == false", true},
                          Case{"0 expect_field Player_1 Rigidbody.enabled == true", true},
                          Case{"0 expect_field Player_1 Animator.Speed > 0.4", true},
                          Case{"0 expect_field Player_1 Animator.Moving == true", true},
                          Case{"0 expect_field Player_1 Animator.Crouched != false", false},
                          Case{"0 expect_field Player_1 Animator.ItemsWieldingIdentifier >= 2", true}}) {
        SCOPED_TRACE(c.line);
        FieldWorld f;
        f.animator->setFloat("Speed", 0.5f);
        f.animator->setBool("Moving", true);
        f.animator->setInteger("ItemsWieldingIdentifier", 2);
        auto runner = f.run(c.line);
        runner.runDue(*f.world, 0.0);
        EXPECT_EQ(!runner.failed(), c.passes) << runner.failure();
    }
}

TEST(ExpectField, WithinWaitsForTheValueAndFailsOnlyAfterTheDeadline) {
    FieldWorld f;
    auto runner = f.run("1 expect_field Player_1 Animator.Speed > 0.4 within 2\n1.5 log later\n");
    // The last step time includes the waiting period: 1 + 2 = 3, which is later than the log step
    // at 1.5.
    EXPECT_DOUBLE_EQ(runner.lastStepTime(), 3.0);
    runner.runDue(*f.world, 1.0);
    EXPECT_FALSE(runner.failed());
    // The check is due and not yet true, but time remains, so it is neither failed nor done.
    EXPECT_FALSE(runner.allRun());
    runner.runDue(*f.world, 1.5);
    EXPECT_TRUE(f.world->log().contains("later")) << "other steps go on meanwhile";
    f.animator->setFloat("Speed", 1.0f);
    // The value was raised after the previous call, so this one, still before the deadline of 3,
    // must look again and complete the step.
    runner.runDue(*f.world, 2.0);
    EXPECT_TRUE(runner.allRun());
    EXPECT_FALSE(runner.failed());

    FieldWorld g;
    auto late = g.run("0 expect_field Player_1 Animator.Speed > 0.4 within 1\n");
    late.runDue(*g.world, 0.5);
    EXPECT_FALSE(late.failed());
    // The deadline is 0 + 1 = 1, so 1.01 is just past it. The message reports the value found and
    // the expected comparison.
    late.runDue(*g.world, 1.01);
    ASSERT_TRUE(late.failed());
    EXPECT_EQ(late.failure(), "line 1 (expect_field): Player_1 Animator.Speed is 0.000000, expected > 0.4");
}

TEST(ExpectField, NamesWhatIsMissingAndRejectsBadLines) {
    FieldWorld f;
    struct Case {
        const char* line;
        const char* failure;
    };
    // The lookup goes from object to component to member, and each row breaks one stage, so the
    // message names the first thing that could not be found.
    for (const Case& c : {Case{"0 expect_field Nobody Rigidbody.mass == 1", "no object named \"Nobody\""},
                          Case{"0 expect_field Player_1 Camera.fieldOfView == 1", "Player_1 has no component Camera"},
                          Case{"0 expect_field Player_1 Rigidbody.wings == 1", "Rigidbody has no readable member wings"}}) {
        SCOPED_TRACE(c.line);
        auto runner = f.run(c.line);
        runner.runDue(*f.world, 0.0);
        EXPECT_EQ(runner.failure(), std::string("line 1 (expect_field): ") + c.failure);
    }
    // These fail while parsing, before a world is involved: no component before the field, an
    // unknown operator, a wait that is not a number, and no value to compare with.
    for (const char* bad : {"0 expect_field Player_1 mass == 1", "0 expect_field Player_1 Rigidbody.mass ~ 1",
                            "0 expect_field Player_1 Rigidbody.mass == 1 within soon",
                            "0 expect_field Player_1 Rigidbody.mass =="}) {
        std::string error;
        EXPECT_FALSE(garupa::parseScript(bad, error)) << bad;
    }
}

}  // namespace
