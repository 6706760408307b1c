/*
 * Implements by-name reflection for components, records and enums, and the JSON conversion of
 * their fields. Each registered type has a TypeInfo linked to its base, and member lookups walk
 * that chain from the most derived type upwards. For a live component, fromComponent first turns
 * the Component pointer into the address of the declaring type, and the field or method callbacks
 * then work on that address. Loading goes through FieldTraits and the detail helpers, where a
 * false result means the value was rejected and LoadContext collects the warnings. Types must be
 * registered before data that refers to them is loaded.
 */
#include "engine/core/Registry.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the step through unsigned char.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string demangledShortName(const char* mangled) {
    int status = 0;
    // The demangler returns a malloc'd buffer, so it is released with free after the copy. On
    // failure the pointer is null, which free accepts, and the mangled name is used instead.
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : mangled;
    std::free(d);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace

const TypeRegistry& LoadContext::registry() { return world().registry(); }

std::optional<int64_t> EnumInfo::find(std::string_view n) const {
    for (auto& [name, v] : values)
        if (name == n) return v;
    return std::nullopt;
}

// When several names share a value the first one listed wins; a value without a name comes back as
// decimal text.
std::string EnumInfo::nameOf(int64_t v) const {
    for (auto& [name, value] : values)
        if (value == v) return name;
    return std::to_string(v);
}

bool TypeInfo::isSubtypeOf(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other || t->type == other.type) return true;
    return false;
}

const FieldInfo* TypeInfo::findField(std::string_view fieldName) const {
    // The derived type is searched first, so a field it declares hides a base field of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view methodName, std::optional<ParamKind> param) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == methodName && (!param || m.param == *param)) return &m;
    return nullptr;
}

TypeRegistry::TypeRegistry() {
    // Component has to be registered before anything else, since add and infoFor look it up to use
    // as the default base.
    TypeInfo& base = insert(typeid(Component), "Component", "Engine.Component");
    base.isComponent = true;
    base.fromComponent = [](Component* c) -> void* { return c; };
}

TypeInfo& TypeRegistry::insert(std::type_index type, std::string name, std::string qualifiedName) {
    auto it = byType_.find(type);
    // Registering a type again returns the existing entry and ignores the new names, so further
    // fields and methods are appended to it.
    if (it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->type = type;
    // The short name may be copied here, so it must not be moved from until the next line.
    info->qualifiedName = qualifiedName.empty() ? name : std::move(qualifiedName);
    info->name = std::move(name);
    // The TypeInfo lives on the heap, so this pointer and the base links stay valid when types_
    // reallocates.
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // Names are not forced to be unique; the earliest registration wins.
    for (auto& t : types_)
        if (t->name == name || t->qualifiedName == name) return t.get();
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::findContaining(std::string_view word, bool caseSensitive) const {
    std::vector<const TypeInfo*> out;
    std::string w = caseSensitive ? std::string(word) : lower(word);
    for (auto& t : types_) {
        // Records share types_ with components and are left out here. An empty word matches every
        // component type.
        if (!t->isComponent) continue;
        std::string n = caseSensitive ? t->name : lower(t->name);
        std::string q = caseSensitive ? t->qualifiedName : lower(t->qualifiedName);
        if (n.find(w) != std::string::npos || q.find(w) != std::string::npos) out.push_back(t.get());
    }
    return out;
}

const EnumInfo* TypeRegistry::findEnum(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

namespace detail {
// Three-way answer: 1 for is one, 0 for is not one, -1 for not asked yet.
int rememberedCast(const TypeInfo& type, const void* key) {
    for (const auto& [k, isA] : type.castAnswers)
        if (k == key) return isA ? 1 : 0;
    return -1;
}
// Appends without looking for an existing key, so call it only after rememberedCast returned -1.
void rememberCast(const TypeInfo& type, const void* key, bool isA) { type.castAnswers.emplace_back(key, isA); }
}  // namespace detail

const TypeInfo& TypeRegistry::infoFor(std::type_index type) const {
    if (const TypeInfo* t = find(type)) return *t;
    // Entries are cached per type so that repeated calls return the same address. They stay out of
    // types_ and byType_, so neither find overload returns them.
    auto& slot = anonymous_[type];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->type = type;
        slot->name = demangledShortName(type.name());
        slot->qualifiedName = slot->name;
        slot->isComponent = true;
        // Linking to Component lets member lookups continue into the base. This entry's own
        // fromComponent stays empty, and callers test for that.
        slot->base = find(typeid(Component));
    }
    return *slot;
}

std::pair<const FieldInfo*, void*> TypeRegistry::locateField(Component& c, std::string_view name) const {
    for (const TypeInfo* t = &c.type(); t; t = t->base) {
        for (const FieldInfo& f : t->fields) {
            if (f.name != name) continue;
            // A null address means the component could not be viewed as the declaring type; the
            // search then goes on towards the base.
            void* obj = t->fromComponent ? t->fromComponent(&c) : nullptr;
            if (obj) return {&f, obj};
        }
    }
    return {nullptr, nullptr};
}

std::optional<Value> TypeRegistry::getField(Component& c, std::string_view name) const {
    // "enabled" is answered before the type chain is searched, so a registered field with that
    // name is never reached through getField or setField.
    if (name == "enabled") return Value(c.enabled());
    auto [f, obj] = locateField(c, name);
    if (!f || !f->get) return std::nullopt;
    try {
        return f->get(obj);
    } catch (...) {
        return std::nullopt;
    }
}

bool TypeRegistry::setField(Component& c, std::string_view name, const Value& value) const {
    if (name == "enabled") {
        const bool* b = value.get<bool>();
        if (!b) return false;
        c.setEnabled(*b);
        return true;
    }
    auto [f, obj] = locateField(c, name);
    // A read-only property has no setter and is marked not writable, so it is refused here.
    if (!f || !f->set || !f->writable) return false;
    try {
        return f->set(obj, value);
    } catch (...) {
        return false;
    }
}

std::vector<std::pair<std::string, double>> TypeRegistry::numericFields(Component& c) const {
    std::vector<std::pair<std::string, double>> out;
    std::vector<const TypeInfo*> chain;
    // Inserting at the front reverses the walk, so base fields are listed before derived ones.
    for (const TypeInfo* t = &c.type(); t; t = t->base) chain.insert(chain.begin(), t);
    for (const TypeInfo* t : chain) {
        void* obj = t->fromComponent ? t->fromComponent(&c) : nullptr;
        if (!obj) continue;
        for (const FieldInfo& f : t->fields) {
            if (f.kind != FieldKind::Int && f.kind != FieldKind::Float) continue;
            if (auto v = f.get(obj)) out.emplace_back(f.name, v->number().value_or(0.0));
        }
    }
    return out;
}

bool TypeRegistry::invoke(Component& c, std::string_view method) const { return invoke(c, method, Value()); }

bool TypeRegistry::invoke(Component& c, std::string_view method, const Value& arg) const {
    for (const TypeInfo* t = &c.type(); t; t = t->base) {
        for (const MethodInfo& m : t->methods) {
            if (m.name != method) continue;
            bool wantsArg = m.param != ParamKind::None;
            // Skips overloads that don't fit the argument. An empty arg fits a None method, and a
            // Float method needs a value; an Object method also accepts an empty arg and then
            // receives null.
            if (wantsArg == arg.empty() && !(wantsArg && m.param == ParamKind::Object)) continue;
            void* obj = t->fromComponent ? t->fromComponent(&c) : nullptr;
            if (!obj) continue;
            try {
                m.call(obj, arg);
            } catch (const std::exception& e) {
                c.world().log().error("[" + c.typeName() + "] " + std::string(method) + " failed: " + e.what());
            } catch (...) {
                c.world().log().error("[" + c.typeName() + "] " + std::string(method) + " failed");
            }
            // True means a matching method was found and called, even if it threw; the exception
            // is only logged.
            return true;
        }
    }
    return false;
}

// ---- field kinds -----------------------------------------------------------------------

namespace detail {

bool loadFloats(const Json& j, float* out, int n) {
    if (j.is_array()) {
        // Longer arrays are accepted and the extra elements ignored. A non-number further on fails
        // after earlier elements were already written to out.
        if (static_cast<int>(j.size()) < n) return false;
        for (int i = 0; i < n; ++i) {
            if (!j[static_cast<size_t>(i)].is_number()) return false;
            out[i] = j[static_cast<size_t>(i)].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        static constexpr const char* names[] = {"x", "y", "z", "w"};
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            // Missing or non-numeric components become 0, so {"y": 2} with n = 3 loads as (0, 2,
            // 0).
            out[i] = it != j.end() && it->is_number() ? it->get<float>() : 0.0f;
        }
        return true;
    }
    if (n == 1 && j.is_number()) {
        out[0] = j.get<float>();
        return true;
    }
    return false;
}

Json saveFloats(const float* in, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(in[i]);
    return a;
}

bool loadRecord(std::type_index type, void* obj, const Json& j, LoadContext& ctx) {
    const TypeInfo* info = ctx.registry().find(type);
    if (!info) {
        ctx.warn("no record type registered for a field");
        return false;
    }
    if (!j.is_object()) return false;
    bool ok = true;
    // Only keys present in the JSON are applied; other fields keep their current values. An
    // unknown key just warns, while a rejected value makes the result false but still lets the
    // remaining keys load.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = info->findField(it.key());
        if (!f || !f->load) {
            ctx.warn(info->name + " has no field " + it.key());
            continue;
        }
        if (!f->load(obj, it.value(), ctx)) {
            ctx.warn(info->name + "." + it.key() + ": value of the wrong kind");
            ok = false;
        }
    }
    return ok;
}

Json saveRecord(std::type_index type, const void* obj, SaveContext& ctx) {
    const TypeInfo* info = ctx.registry().find(type);
    Json j = Json::object();
    if (!info) return j;
    for (const TypeInfo* t = info; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.save && !j.contains(f.name)) j[f.name] = f.save(obj, ctx);
    return j;
}

std::optional<int64_t> loadEnum(std::type_index type, const Json& j, LoadContext& ctx) {
    // Integers are passed through without checking that the enum has a name for them.
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_string()) {
        if (const EnumInfo* e = ctx.registry().findEnum(type)) {
            if (auto v = e->find(j.get<std::string>())) return v;
        }
        ctx.warn("unknown enum value " + j.get<std::string>());
    }
    return std::nullopt;
}

Component* findComponentForRef(GameObject& go, const Json& ref, const std::type_info& wanted,
                               bool (*isWanted)(Component*)) {
    (void)wanted;
    // An empty typeName means no particular type was asked for, and the first component accepted
    // by isWanted is returned.
    std::string typeName;
    if (ref.is_object() && ref.contains("component") && ref["component"].is_string())
        typeName = ref["component"].get<std::string>();
    for (auto& c : go.components()) {
        if (!isWanted(c.get())) continue;
        if (!typeName.empty() && c->type().name != typeName && c->type().qualifiedName != typeName) {
            // The name may also be that of a base type, in which case a component derived from it
            // matches.
            const TypeInfo* t = go.world().registry().find(typeName);
            if (!t || !c->type().isSubtypeOf(*t)) continue;
        }
        return c.get();
    }
    return nullptr;
}

}  // namespace detail

bool FieldTraits<glm::quat>::load(glm::quat& out, const Json& j, LoadContext&) {
    float v[4];
    if (j.is_object() && j.contains("euler")) {
        if (!detail::loadFloats(j["euler"], v, 3)) return false;
        out = quat::euler(glm::vec3(v[0], v[1], v[2]));
        return true;
    }
    // Three numbers are read as euler angles, four as x, y, z, w.
    if (j.is_array() && j.size() == 3) {
        if (!detail::loadFloats(j, v, 3)) return false;
        out = quat::euler(glm::vec3(v[0], v[1], v[2]));
        return true;
    }
    if (!detail::loadFloats(j, v, 4)) return false;
    // The glm constructor takes w first, whereas the JSON order puts it last.
    out = quat::normalizeSafe(glm::quat(v[3], v[0], v[1], v[2]));
    return true;
}

std::string Value::toString() const {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            // to_string gives six decimals, which are then trimmed: 1.500000 becomes "1.5", and
            // 2.000000 becomes "2." and then "2".
            std::string s = std::to_string(d);
            while (s.size() > 1 && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
            return s;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const glm::vec2& v) const { return "(" + (*this)(double(v.x)) + ", " + (*this)(double(v.y)) + ")"; }
        std::string operator()(const glm::vec3& v) const {
            return "(" + (*this)(double(v.x)) + ", " + (*this)(double(v.y)) + ", " + (*this)(double(v.z)) + ")";
        }
        std::string operator()(const glm::vec4& v) const {
            return "(" + (*this)(double(v.x)) + ", " + (*this)(double(v.y)) + ", " + (*this)(double(v.z)) + ", " +
                   (*this)(double(v.w)) + ")";
        }
        std::string operator()(const glm::quat& q) const { return (*this)(glm::vec4(q.x, q.y, q.z, q.w)); }
        // The handle is resolved here, so one whose target was destroyed prints "null" just like
        // an unset one.
        std::string operator()(const Ref<GameObject>& r) const { return r ? r->name() : "null"; }
        std::string operator()(const Ref<Component>& r) const { return r ? r->typeName() : "null"; }
    };
    return std::visit(V{}, v);
}

}  // namespace engine

namespace engine {

bool FieldTraits<Color>::load(Color& out, const Json& j, LoadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Accepts #RRGGBB or #RRGGBBAA; "#FF8000" loads as about (1, 0.502, 0) with alpha 1.
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        auto hex = [&](size_t i) { return static_cast<float>(std::stoul(s.substr(i, 2), nullptr, 16)) / 255.0f; };
        // stoul throws when a pair does not start with a hex digit; out is then left unassigned.
        try {
            out = Color{hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        } catch (...) {
            return false;
        }
        return true;
    }
    // The preset alpha of 1 is what a three-number array ends up with, as only the first three
    // slots are overwritten.
    float v[4] = {0, 0, 0, 1};
    if (j.is_array() && j.size() == 3) {
        if (!detail::loadFloats(j, v, 3)) return false;
    } else if (!detail::loadFloats(j, v, 4)) {
        return false;
    }
    out = Color{v[0], v[1], v[2], v[3]};
    return true;
}

bool FieldTraits<Curve>::load(Curve& out, const Json& j, LoadContext& ctx) {
    // Both {"keys": [...]} and a bare array of keys are accepted.
    const Json& keys = j.is_object() && j.contains("keys") ? j["keys"] : j;
    if (!keys.is_array()) return false;
    std::vector<Keyframe> frames;
    for (const Json& k : keys) {
        float v[4] = {0, 0, 0, 0};
        if (!k.is_array() || k.size() < 2) {
            ctx.warn("a curve key needs [time, value, inTangent, outTangent]");
            return false;
        }
        // Reads two to four numbers per key, so [0, 1] gives time 0, value 1 and zero tangents.
        // Keys gather in frames first, so a bad one leaves out unchanged.
        if (!detail::loadFloats(k, v, static_cast<int>(std::min<size_t>(k.size(), 4)))) return false;
        frames.push_back(Keyframe{.time = v[0], .value = v[1], .inTangent = v[2], .outTangent = v[3]});
    }
    out = Curve(std::move(frames));
    return true;
}

Json FieldTraits<Curve>::save(const Curve& c, SaveContext&) {
    Json keys = Json::array();
    // The element order must match the one load reads: time, value, inTangent, outTangent.
    for (const Keyframe& k : c.keys()) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return Json{{"keys", keys}};
}

}  // namespace engine
