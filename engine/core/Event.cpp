/*
 * Runs, loads and saves the listeners that content attaches to an event. Loading turns JSON
 * entries into listener records and leaves each target to the load context, which fills it in
 * through a callback. Invoking looks up the target's components at call time and calls the method
 * by name through the type registry. Saving writes back the keys that loading reads.
 */
#include "engine/core/Event.h"

#include "engine/core/World.h"

namespace engine::detail {

namespace {
// Integers are tested before numbers in general, so 3 stays an int64_t while 3.5 becomes a double.
// Null, arrays and objects give an empty Value, which counts as no argument.
Value valueFromJson(const Json& j) {
    if (j.is_boolean()) return Value(j.get<bool>());
    if (j.is_number_integer()) return Value(j.get<int64_t>());
    if (j.is_number()) return Value(j.get<double>());
    if (j.is_string()) return Value(j.get<std::string>());
    return Value();
}
Json valueToJson(const Value& v) {
    if (auto* b = v.get<bool>()) return *b;
    if (auto* i = v.get<int64_t>()) return *i;
    if (auto* d = v.get<double>()) return *d;
    if (auto* s = v.get<std::string>()) return *s;
    return nullptr;
}
}  // namespace

void invokePersistent(const PersistentListener& l, const Value& dynamicArg) {
    GameObject* go = l.target.get();
    if (!go) return;
    const Value& arg = l.argument.empty() ? dynamicArg : l.argument;
    const TypeRegistry& reg = go->world().registry();
    // Refs are collected first because a called method may add or destroy components, which would
    // break a loop over the live list.
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components()) comps.push_back(c->ref());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c) continue;
        if (!l.component.empty() && c->type().name != l.component && c->type().qualifiedName != l.component) continue;
        bool called = arg.empty() ? reg.invoke(*c, l.method) : reg.invoke(*c, l.method, arg);
        // A refused call is tried again without the argument, so a method with no parameters can
        // still serve an event that passes a value.
        if (!called && !arg.empty()) called = reg.invoke(*c, l.method);
        if (!called && l.method == "SetActive" && arg.get<bool>()) {
            go->setActive(*arg.get<bool>());
            return;
        }
        if (called && !l.component.empty()) return;
    }
    if (comps.empty() && l.method == "SetActive" && arg.get<bool>()) go->setActive(*arg.get<bool>());
}

bool loadPersistentListeners(std::vector<PersistentListener>& out, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) return false;
    out.clear();
    // Sized once up front: the deferred callbacks hold references to elements, so the vector must
    // not reallocate before they have run. A skipped entry stays blank, and its null target makes
    // invokePersistent return at once.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        if (!e.is_object() || !e.contains("method") || !e["method"].is_string()) {
            ctx.warn("an event listener needs a \"method\"");
            continue;
        }
        if (e.contains("component") && !e["component"].is_string()) {
            ctx.warn("an event listener's \"component\" must be a type name");
            continue;
        }
        PersistentListener& l = out[i];
        l.method = e["method"].get<std::string>();
        l.component = e.value("component", std::string());
        if (e.contains("argument")) l.argument = valueFromJson(e["argument"]);
        if (e.contains("target")) ctx.deferObjectRef(e["target"], [&l](GameObject* go) { l.target = go; });
    }
    return true;
}

Json savePersistentListeners(const std::vector<PersistentListener>& in, SaveContext& ctx) {
    Json a = Json::array();
    for (const auto& l : in) {
        Json e;
        e["target"] = ctx.objectRef(l.target.get());
        if (!l.component.empty()) e["component"] = l.component;
        e["method"] = l.method;
        // Left out when empty, so that a reloaded listener again takes the event's own argument.
        if (!l.argument.empty()) e["argument"] = valueToJson(l.argument);
        a.push_back(e);
    }
    return a;
}

}  // namespace engine::detail
