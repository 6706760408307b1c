/*
 * Checks that scenes, templates and fields written as JSON become live objects, and that types can
 * be reached by name. The main fixture registers an enum, a record and three component types, then
 * builds a world on that registry; tests load or instantiate JSON and read the components back.
 * Bad input is expected to leave a warning in the log while the rest of the data still loads. The
 * last tests use a world with a content folder and its list of scenes instead.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/core/Event.h"
#include "engine/core/Scene.h"

using engine::Json;
using engine::World;

namespace {

enum class Mode { Walk, Ride };

struct Tuning {
    float grip = 1.0f;
    std::vector<int> gears;
};

struct Target : engine::Component {
    int hits = 0;
    float last = 0.0f;
    void Hit() { ++hits; }
    void HitWith(float v) {
        ++hits;
        last = v;
    }
};

// Covers many kinds of field in one component: plain values, vectors, an enum, a record,
// references and events. The two AtAwake members are not registered, so they hold only what awake
// wrote.
struct Holder : engine::Component {
    float speed = 3.0f;
    int count = 0;
    std::string label = "x";
    bool flag = false;
    glm::vec3 offset{0.0f};
    glm::quat turn{1, 0, 0, 0};
    engine::Color tint = engine::Color::white;
    engine::Curve curve;
    Mode mode = Mode::Walk;
    Tuning tuning;
    engine::Ref<engine::GameObject> other;
    engine::Ref<Target> target;
    std::vector<engine::Ref<engine::GameObject>> list;
    engine::DesignerEvent<> onPress;
    engine::DesignerEvent<float> onValue;
    // What awake saw: fields are loaded before it runs.
    float speedAtAwake = -1.0f;
    bool targetAtAwake = false;
    // Copies are taken here because values read later would not show whether loading came before
    // or after awake.
    void awake() override {
        speedAtAwake = speed;
        targetAtAwake = static_cast<bool>(target);
    }
};

struct Special : Holder {};

struct SceneTest : ::testing::Test {
    // The world is given a pointer to this registry, so it is declared first and destroyed last.
    engine::TypeRegistry reg;
    std::unique_ptr<World> world;
    void SetUp() override {
        reg.enumeration<Mode>("Mode", {{"Walk", Mode::Walk}, {"Ride", Mode::Ride}});
        reg.record<Tuning>("Tuning").field("grip", &Tuning::grip).field("gears", &Tuning::gears);
        reg.add<Target>("Target", "Kit.Target").method("Hit", &Target::Hit).method("HitWith", &Target::HitWith);
        reg.add<Holder>("Holder", "Kit.Holder")
            .field("speed", &Holder::speed)
            .field("count", &Holder::count)
            .field("label", &Holder::label)
            .field("flag", &Holder::flag)
            .field("offset", &Holder::offset)
            .field("turn", &Holder::turn)
            .field("tint", &Holder::tint)
            .field("curve", &Holder::curve)
            .field("mode", &Holder::mode)
            .field("tuning", &Holder::tuning)
            .field("other", &Holder::other)
            .field("target", &Holder::target)
            .field("list", &Holder::list)
            .field("onPress", &Holder::onPress)
            .field("onValue", &Holder::onValue);
        // Registered under a name other than the class name, and linked to Holder so that its
        // fields load without being listed again.
        reg.add<Special>("SpecialHolder").base<Holder>();
        world = std::make_unique<World>(test::quietWorld(&reg));
    }
};

// Shared by three tests. References use paths from the scene root; a component reference gives
// path and type, while the onValue entry leaves the type out and must be matched by its method.
// Off is inactive and uses the derived type, to show that it loads without waking.
const char* kScene = R"({
  "objects": [
    {"name": "Root", "tag": "Spawner", "position": [1, 2, 3], "children": [
      {"name": "Child", "rotation": [0, 90, 0], "components": [{"type": "Target"}]}
    ]},
    {"name": "Hold", "components": [{"type": "Holder", "fields": {
      "speed": 7.5, "count": 4, "label": "olá", "flag": true, "offset": [1, 0, -1],
      "tint": "#FF000080", "curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}, "mode": "Ride",
      "tuning": {"grip": 0.5, "gears": [1, 2, 3]},
      "other": "Root", "target": {"path": "Root/Child", "component": "Target"},
      "list": ["Root", "Root/Child"],
      "onPress": [{"target": "Root/Child", "component": "Target", "method": "Hit"}],
      "onValue": [{"target": "Root/Child", "method": "HitWith"}]
    }}]},
    {"name": "Off", "active": false, "components": [{"type": "SpecialHolder", "fields": {"speed": 1}}]}
  ]
})";

TEST_F(SceneTest, LoadsHierarchyFieldsAndReferencesBeforeAwake) {
    ASSERT_TRUE(world->scenes().loadSceneFromJson(Json::parse(kScene), "test"));
    auto* h = world->findFirstObjectOfType<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->speedAtAwake, 7.5f);
    EXPECT_TRUE(h->targetAtAwake);
    EXPECT_EQ(h->count, 4);
    EXPECT_EQ(h->label, "olá");
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->offset, glm::vec3(1, 0, -1));
    EXPECT_NEAR(h->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(h->curve.evaluate(0.5f), 0.5f);
    EXPECT_EQ(h->mode, Mode::Ride);
    EXPECT_FLOAT_EQ(h->tuning.grip, 0.5f);
    EXPECT_EQ(h->tuning.gears, (std::vector<int>{1, 2, 3}));
    engine::GameObject* root = world->find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h->other.get(), root);
    EXPECT_EQ(h->target.get(), world->find("Child")->getComponent<Target>());
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[1].get(), world->find("Child"));
    EXPECT_EQ(root->transform().position(), glm::vec3(1, 2, 3));
    // 90 degrees about y turns forward onto +x; the tolerance absorbs the rounding of the
    // rotation.
    EXPECT_NEAR(world->find("Child")->transform().forward().x, 1.0f, 1e-5);
    // The inactive object's component exists but has not woken.
    auto all = world->findObjectsOfType<Holder>(true);
    ASSERT_EQ(all.size(), 2u);
    // -1 is the initial value, so awake has not run, although the scene gives this object a speed
    // of 1.
    EXPECT_EQ(all[1]->speedAtAwake, -1.0f);
    EXPECT_EQ(world->findObjectsOfType<Holder>().size(), 1u);
}

TEST_F(SceneTest, DesignerEventsCallPersistentThenCodeListeners) {
    world->scenes().loadSceneFromJson(Json::parse(kScene), "test");
    auto* h = world->findFirstObjectOfType<Holder>();
    auto* t = world->find("Child")->getComponent<Target>();
    std::vector<std::string> order;
    // Runs after the listener from the JSON has raised hits from 0 to 1; were it called first, it
    // would see 0.
    h->onPress.addListener([&] { order.push_back(t->hits == 1 ? "code after persistent" : "code first"); });
    h->onPress.invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"code after persistent"}));
    h->onPress.removeAllListeners();
    h->onPress.invoke();
    EXPECT_EQ(t->hits, 2);  // designer listener kept
    h->onValue.invoke(0.75f);
    EXPECT_EQ(t->last, 0.75f);
}

TEST_F(SceneTest, UnknownTypesAndFieldsWarnAndLoadTheRest) {
    Json bad = Json::parse(R"({"objects": [{"name": "A", "components": [
        {"type": "NoSuchType"}, {"type": "Holder", "fields": {"speed": "fast", "nope": 1, "count": 2}}]}]})");
    ASSERT_TRUE(world->scenes().loadSceneFromJson(bad, "bad"));
    auto* h = world->findFirstObjectOfType<Holder>();
    ASSERT_NE(h, nullptr);
    // The unusable value leaves the initial 3, and count after it still loads: one bad field does
    // not end the component.
    EXPECT_EQ(h->speed, 3.0f);
    EXPECT_EQ(h->count, 2);
    EXPECT_TRUE(world->log().contains("unknown component type NoSuchType"));
    EXPECT_TRUE(world->log().contains("Holder has no field nope"));
    EXPECT_TRUE(world->log().contains("Holder.speed: value of the wrong kind"));
}

// Values of the wrong JSON kind in object keys, numbers an int cannot hold: warned about and
// left at their defaults, the rest loads.
TEST_F(SceneTest, ValuesOutOfKindOrRangeKeepDefaults) {
    struct Case {
        const char* count;
        int expected;
    };
    // 4294967296 is 2^32 and -2147483649 is one below the smallest int, so both keep the default
    // 0; 2.9 fits and loses its fraction, and true counts as 1. The smallest int is written as a
    // subtraction because 2147483648 itself is too large for an int literal.
    for (const Case& c : {Case{"1e40", 0}, Case{"-1e40", 0}, Case{"4294967296", 0}, Case{"-2147483649", 0},
                          Case{"2.9", 2}, Case{"-2147483648", -2147483647 - 1}, Case{"true", 1}}) {
        SCOPED_TRACE(c.count);
        // The count text is joined in without quotes, so the parser sees a JSON number or boolean
        // and not a string.
        Json data = Json::parse(std::string(R"({"objects": [{"name": 5, "active": "no", "components": [
            {"type": "Holder", "fields": {"count": )") + c.count + R"(, "label": "ok",
             "onPress": [{"target": "", "component": 3, "method": "Hit"}]}}]}]})");
        ASSERT_TRUE(world->scenes().loadSceneFromJson(data, "bad"));
        // Each load replaces the scene before it, so the Holder found is the one from this round.
        auto* h = world->findFirstObjectOfType<Holder>();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->count, c.expected);
        EXPECT_EQ(h->label, "ok");
        EXPECT_EQ(h->gameObject().name(), "GameObject");
        EXPECT_TRUE(h->gameObject().activeSelf());
        EXPECT_TRUE(world->log().contains("\"name\" has a value of the wrong kind"));
        EXPECT_TRUE(world->log().contains("\"component\" must be a type name"));
    }
    EXPECT_EQ(world->scenes().instantiateJson(Json::array({1, 2}), {}), nullptr);
}

// Templates that include themselves, directly or through another, with two copies per level.
TEST_F(SceneTest, TemplateInsideItselfIsCutWithAWarning) {
    world->scenes().registerTemplate("wheel", Json::parse(R"({"name": "Wheel", "children": [
        {"template": "wheel"}, {"template": "spoke"}]})"));
    world->scenes().registerTemplate("spoke", Json::parse(R"({"name": "Spoke", "children": [
        {"template": "wheel"}, {"template": "wheel"}]})"));
    // A std::function because the lambda calls itself by name, which an auto variable does not
    // allow in its own initialiser.
    std::function<int(engine::Transform&)> count = [&](engine::Transform& t) {
        int n = 1;
        for (int i = 0; i < t.childCount(); ++i) n += count(*t.child(i));
        return n;
    };
    for (const char* name : {"wheel", "spoke"}) {
        SCOPED_TRACE(name);
        auto* root = world->instantiate(name, {});
        ASSERT_NE(root, nullptr);
        // From spoke, the tree with each repeat left as a bare object is spoke, two wheels and two
        // entries under each wheel: 1 + 2 + 4 = 7. Without a cut the nesting would never end.
        EXPECT_LE(count(root->transform()), 8);
        EXPECT_TRUE(world->log().contains("template wheel includes itself"));
    }
    ASSERT_TRUE(world->scenes().loadSceneFromJson(Json::parse(R"({"objects": [{"template": "spoke"}]})"), "s"));
    // The load removed the two instances made above, so the single root is the new spoke; the
    // scene loader must cut the cycle as well.
    ASSERT_EQ(world->rootObjects().size(), 1u);
    EXPECT_LE(count(world->rootObjects()[0]->transform()), 8);
}

TEST_F(SceneTest, TemplatesInstantiateWithLocalReferencesAndClonesRemapThem) {
    world->scenes().registerTemplate("pair", Json::parse(R"({"name": "Pair", "children": [
        {"name": "Left", "components": [{"type": "Target"}]},
        {"name": "Right", "components": [{"type": "Holder", "fields": {"target": "Left", "other": ""}}]}]})"));
    auto* a = world->instantiate("pair", {.position = glm::vec3(5, 0, 0)});
    ASSERT_NE(a, nullptr);
    auto* h = a->getComponentInChildren<Holder>();
    EXPECT_EQ(h->target.get(), a->transform().find("Left")->gameObject().getComponent<Target>());
    EXPECT_EQ(h->other.get(), a);
    EXPECT_EQ(a->transform().position(), glm::vec3(5, 0, 0));

    // Changed after instantiation, so a clone with speed 9 must have copied the live object and
    // not been rebuilt from the template.
    h->speed = 9.0f;
    auto* b = world->instantiate(*a);
    ASSERT_NE(b, nullptr);
    auto* hb = b->getComponentInChildren<Holder>();
    EXPECT_EQ(hb->speed, 9.0f);
    // The clone must point at its own Left and its own root; a plain copy of the references would
    // still lead into a.
    EXPECT_EQ(hb->target.get(), b->transform().find("Left")->gameObject().getComponent<Target>());
    EXPECT_EQ(hb->other.get(), b);
    EXPECT_EQ(b->name(), "Pair(Clone)");
}

// An instance adds its own components and children after the template's (its paths relative to
// the instance root, like the template's own) and overrides the fields of the template's own.
TEST_F(SceneTest, AnInstanceAddsComponentsAndChildren) {
    world->scenes().registerTemplate("pair", Json::parse(R"({"name": "Pair", "children": [
        {"name": "Left", "components": [{"type": "Target"}]}]})"));
    // other names Extra, a child listed after the component, so references can be resolved only
    // once the children exist. Left is written by the instance but found among the template's
    // children.
    ASSERT_TRUE(world->scenes().loadSceneFromJson(Json::parse(R"({"objects": [{"name": "Bike", "children": [
        {"template": "pair", "name": "Rider",
         "components": [{"type": "Holder", "fields": {"target": "Left", "other": "Extra"}}],
         "children": [{"name": "Extra"}]}]}]})"), "s"));
    engine::GameObject* rider = world->find("Bike/Rider");
    ASSERT_NE(rider, nullptr);
    auto* h = rider->getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->target.get(), rider->transform().find("Left")->gameObject().getComponent<Target>());
    ASSERT_NE(rider->transform().find("Extra"), nullptr);
    EXPECT_EQ(h->other.get(), &rider->transform().find("Extra")->gameObject());
    EXPECT_EQ(rider->transform().childCount(), 2);

    // A component of a type the template has overrides its fields and keeps the others.
    world->scenes().registerTemplate("held", Json::parse(R"({"name": "Held", "components": [
        {"type": "Holder", "fields": {"speed": 3, "count": 2}}]})"));
    ASSERT_TRUE(world->scenes().loadSceneFromJson(Json::parse(R"({"objects": [
        {"template": "held", "components": [{"type": "Holder", "fields": {"count": 7}}]}]})"), "s"));
    engine::GameObject* held = world->find("Held");
    ASSERT_NE(held, nullptr);
    // One Holder, not two: the instance's entry changes the template's component, count going from
    // 2 to 7, instead of adding another.
    EXPECT_EQ(held->getComponents<Holder>().size(), 1u);
    EXPECT_EQ(held->getComponent<Holder>()->count, 7);
    EXPECT_EQ(held->getComponent<Holder>()->speed, 3.0f);
}

TEST_F(SceneTest, SceneLoadsReplaceAllButSurvivors) {
    auto& keep = world->createObject("Keep");
    // Must precede the first load, which would otherwise remove Keep.
    world->dontDestroyOnLoad(keep);
    world->scenes().loadSceneFromJson(Json::parse(kScene), "one");
    world->scenes().loadSceneFromJson(Json::parse(R"({"objects": [{"name": "Fresh"}]})"), "two");
    EXPECT_EQ(world->find("Root"), nullptr);
    EXPECT_NE(world->find("Keep"), nullptr);
    EXPECT_NE(world->find("Fresh"), nullptr);
    EXPECT_EQ(world->scenes().activeScene().name, "two");
}

TEST_F(SceneTest, ByNameAccessThroughTheRegistry) {
    auto& go = world->createObject("A");
    auto& s = go.addComponent<Special>();
    const auto& r = world->registry();
    // An int is accepted for a float field, but a number is not turned into text, as the label
    // case below shows.
    EXPECT_TRUE(r.setField(s, "speed", engine::Value(2)));
    EXPECT_EQ(s.speed, 2.0f);
    EXPECT_EQ(r.getField(s, "label")->toString(), "x");
    EXPECT_FALSE(r.setField(s, "label", engine::Value(3)));  // no silent conversion to text
    EXPECT_FALSE(r.getField(s, "missing"));
    EXPECT_TRUE(r.setField(s, "enabled", engine::Value(false)));
    EXPECT_FALSE(s.enabled());
    EXPECT_TRUE(s.type().isSubtypeOf(*r.find("Kit.Holder")));
    // The flag selects case-sensitive search: without it holder matches Holder and SpecialHolder,
    // with it neither, since both have a capital H.
    auto found = r.findContaining("holder", false);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(r.findContaining("holder", true).empty());
    EXPECT_EQ(go.getComponent("Holder"), &s);
    auto& t = go.addComponent<Target>();
    go.getComponent<Target>()->sendMessage("HitWith", engine::Value(0.5f));
    go.getComponent<Target>()->sendMessage("NobodyHasThis");
    EXPECT_EQ(t.hits, 1);
    EXPECT_EQ(t.last, 0.5f);
    auto numbers = r.numericFields(s);
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].first, "speed");
}

}  // namespace

namespace {

TEST(SceneBuildList, AsyncLoadReportsProgressThenReplacesTheScene) {
    engine::World w({.contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    ASSERT_GE(w.scenes().sceneCount(), 4);
    EXPECT_EQ(w.scenes().buildIndexOf("gameplay"), 3);
    ASSERT_TRUE(w.scenes().loadSceneNow(0));
    std::vector<int> loaded;
    // Added after scene 0 was loaded, so loaded must hold just the 1.
    w.scenes().onSceneLoaded([&](const engine::SceneInfo& s) { loaded.push_back(s.buildIndex); });
    auto op = w.scenes().loadSceneAsync(1);
    // One step is too few to finish: progress has begun, but boot stays active until the new scene
    // takes over.
    w.step();
    EXPECT_FALSE(op->isDone);
    EXPECT_GT(op->progress, 0.0f);
    EXPECT_EQ(w.scenes().activeScene().name, "boot");
    // The limit of 5 steps makes a load that never ends fail the next check instead of looping
    // forever.
    for (int i = 0; i < 5 && !op->isDone; ++i) w.step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1.0f);
    EXPECT_EQ(w.scenes().activeScene().name, "menus");
    EXPECT_EQ(loaded, (std::vector<int>{1}));
    EXPECT_FALSE(w.scenes().loadScene(99));
    EXPECT_TRUE(w.log().contains("no scene with build index 99"));
}

TEST(SceneBuildList, TemplateNamesCannotLeaveTheTemplatesFolder) {
    engine::World w({.contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
    // A template name may neither climb out of its folder with .. nor be an absolute path; both
    // have to count as unknown, even where such a file exists.
    EXPECT_FALSE(w.hasTemplate("../build"));
    EXPECT_FALSE(w.hasTemplate("/etc/passwd"));
    EXPECT_EQ(w.instantiate("../scenes/boot"), nullptr);
}

}  // namespace
