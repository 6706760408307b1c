// Scene and template data: any JSON builds a scene (and its templates instantiate) without a
// fault, and what was built serializes. Input: {"templates": {"name": {...}}, "objects": [...]}.

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/camera/Register.h"
#include "engine/core/Event.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/UiTypes.h"

namespace {

enum class Mode { Walk, Ride };

struct Tuning {
    float grip = 1.0f;
    std::vector<int> gears;
};

// Records in a list hold references and listeners that resolve after the whole load.
struct Step {
    // Both members are filled from data inside a list element, so they must still resolve to the
    // right element once the list has its final size.
    engine::Ref<engine::GameObject> at;
    engine::DesignerEvent<> done;
};

// Gives listeners in the data something to call: Hit takes no argument, HitWith a float like the
// one onValue passes.
struct Target : engine::Component {
    void Hit() {}
    void HitWith(float) {}
};

// A field of every kind the loader reads.
struct Holder : engine::Component {
    // Input that leaves a field out exercises these defaults, and input that names it exercises
    // the loader for that type.
    float speed = 3.0f;
    int count = 0;
    std::string label;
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
    std::vector<Step> steps;
};

engine::TypeRegistry& registry() {
    // Built once, on first use, and shared by the worlds of all inputs. Each world keeps a pointer
    // to it, so it must outlive them.
    static engine::TypeRegistry reg = [] {
        engine::TypeRegistry r;
        engine::registerMediaTypes(r);
        engine::anim::registerAnimTypes(r);
        engine::registerUiTypes(r);
        // The enumeration and records come ahead of Holder, whose fields use them. The names given
        // here are the ones the input has to use.
        r.enumeration<Mode>("Mode", {{"Walk", Mode::Walk}, {"Ride", Mode::Ride}});
        r.record<Tuning>("Tuning").field("grip", &Tuning::grip).field("gears", &Tuning::gears);
        r.record<Step>("Step").field("at", &Step::at).field("done", &Step::done);
        r.add<Target>("Target").method("Hit", &Target::Hit).method("HitWith", &Target::HitWith);
        r.add<Holder>("Holder")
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
            .field("onValue", &Holder::onValue)
            .field("steps", &Holder::steps);
        return r;
    }();
    return reg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // With exceptions off, malformed text comes back as a discarded value instead of a throw, and
    // the input ends there.
    const auto doc = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return 0;
    // A new world for each input, so objects and templates do not carry over to the next one.
    engine::World world({.registry = &registry(), .echoLog = false});
    auto& scenes = world.scenes();
    std::vector<std::string> names;
    // doc is const, and indexing a const JSON value needs an object that has the key, so both are
    // tested first. The templates themselves may have any shape.
    if (doc.is_object() && doc.contains("templates") && doc["templates"].is_object()) {
        for (const auto& [name, t] : doc["templates"].items()) {
            scenes.registerTemplate(name, t);
            names.push_back(name);
        }
    }
    // The whole document is passed whatever its type, so arrays, numbers and null reach the loader
    // too.
    scenes.loadSceneFromJson(doc, "fuzz");
    // Templates are instantiated after all are registered, even if no object mentions them. With
    // one template "a" and an empty object list, "a" is still built once here.
    for (const auto& name : names) scenes.instantiateTemplate(name, {});
    // The same document is now read as a single object description, which takes its top-level keys
    // down another path.
    scenes.instantiateJson(doc, {.position = glm::vec3(1, 2, 3)});
    // The result is dropped; the check is that serializing each root object completes.
    for (engine::GameObject* root : world.rootObjects()) (void)scenes.serialize(*root);
    return 0;
}
