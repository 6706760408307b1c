/*
 * Selects the conversion code for a field at compile time from its C++ type. Each specialisation
 * has the same shape: a kind, load and save for JSON, and toValue and fromValue for Value. A false
 * result from load or fromValue means the input did not fit; toValue gives nullopt for kinds that
 * have no Value form. References are not resolved inside load: a callback given to the context
 * writes them later, so the loaded field must stay at its address until then. Enums and records
 * pass through non-template helpers that are told the type at run time.
 */
#pragma once

// How each kind of designer-set field loads from scene data, saves back, and converts to and
// from Value. Included by Registry.h; specialise FieldTraits<T> for a new kind.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace engine {

// Families of field types with their own partial specialisation; they are not records.
template <class T>
struct IsFieldFamily : std::false_type {};
// Only float vectors belong here. A glm::ivec3, for instance, is a class outside these families
// and would be handled as a record.
template <glm::length_t N>
struct IsFieldFamily<glm::vec<N, float, glm::defaultp>> : std::true_type {};
template <class T>
struct IsFieldFamily<std::vector<T>> : std::true_type {};
// A new partial specialisation of FieldTraits for a class template needs an entry like these as
// well. Without it the record specialisation matches too, and the compiler reports an ambiguity.
template <class T>
struct IsFieldFamily<Ref<T>> : std::true_type {};

namespace detail {
bool loadFloats(const Json& j, float* out, int n);
Json saveFloats(const float* in, int n);
// The object is passed as an untyped pointer, so obj must point to an object of exactly the class
// named by type; the record specialisation ensures this by taking both from the same T.
bool loadRecord(std::type_index type, void* obj, const Json& j, LoadContext& ctx);
Json saveRecord(std::type_index type, const void* obj, SaveContext& ctx);
std::optional<int64_t> loadEnum(std::type_index type, const Json& j, LoadContext& ctx);
// The wanted type comes as a type_info plus a test function, which lets one non-template function
// serve every component type.
Component* findComponentForRef(GameObject& go, const Json& ref, const std::type_info& wanted,
                               bool (*isWanted)(Component*));
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static bool load(bool& out, const Json& j, LoadContext&) {
        // Numbers are accepted too: 0 gives false and anything else, such as 0.5, gives true.
        if (j.is_boolean()) out = j.get<bool>();
        else if (j.is_number()) out = j.get<double>() != 0.0;
        else return false;
        return true;
    }
    static Json save(const bool& v, SaveContext&) { return v; }
    static std::optional<Value> toValue(const bool& v) { return Value(v); }
    static bool fromValue(bool& out, const Value& v) {
        if (auto* b = v.get<bool>()) out = *b;
        else if (auto n = v.number()) out = *n != 0.0;
        else return false;
        return true;
    }
};

namespace detail {
// The integer a number truncates to, or none when T cannot hold it (NaN included).
template <class T>
std::optional<T> truncatedTo(double d) {
    // Casting a double that does not fit is undefined behaviour, so the range is checked first.
    // The bounds are open and one step outside the type's limits, to admit values that truncate
    // into range. For int8_t they are -129 and 128: 127.9 gives 127, -128.5 gives -128, and 128 is
    // refused. NaN fails both comparisons.
    if (!(d > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
          d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        return std::nullopt;
    return static_cast<T>(d);
}
}  // namespace detail

// std::is_arithmetic also covers the character types, so a char field is stored as a number, not
// as text.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = std::is_integral_v<T> ? FieldKind::Int : FieldKind::Float;
    // An integer field refuses a number it cannot hold.
    static bool load(T& out, const Json& j, LoadContext&) {
        if (j.is_boolean()) {
            out = T(j.get<bool>());
            return true;
        }
        if (!j.is_number()) return false;
        if constexpr (std::is_integral_v<T>) {
            // A JSON number with a fraction is truncated for an integer field: 3.9 loads as 3.
            // When it does not fit, the field keeps its old value and load reports false.
            if (j.is_number_float()) {
                auto n = detail::truncatedTo<T>(j.get<double>());
                if (n) out = *n;
                return n.has_value();
            }
            // The parser keeps unsigned and signed integers apart, and each is compared in its own
            // domain so that nothing wraps before the test. For a uint8_t field, 300 fails against
            // 255 in the unsigned branch, and -1 fails std::in_range in the signed one.
            const bool fits = j.is_number_unsigned()
                                  ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                                  : std::in_range<T>(j.get<std::int64_t>());
            if (!fits) return false;
        }
        out = j.get<T>();
        return true;
    }
    static Json save(const T& v, SaveContext&) { return v; }
    static std::optional<Value> toValue(const T& v) {
        if constexpr (std::is_integral_v<T>) return Value(static_cast<int64_t>(v));
        else return Value(static_cast<double>(v));
    }
    static bool fromValue(T& out, const Value& v) {
        auto n = v.number();
        if (!n) {
            // A bool has no numeric reading of its own here, so it is mapped to 1 or 0 by hand.
            if (auto* b = v.get<bool>()) n = *b ? 1.0 : 0.0;
            else return false;
        }
        if constexpr (std::is_integral_v<T>) {
            // A stored integer is taken directly, because the route through double would round
            // values beyond 2^53.
            if (auto* i = v.get<int64_t>()) {
                out = static_cast<T>(*i);
                return true;
            }
            auto t = detail::truncatedTo<T>(*n);
            if (t) out = *t;
            return t.has_value();
        }
        out = static_cast<T>(*n);
        return true;
    }
};

template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static bool load(std::string& out, const Json& j, LoadContext&) {
        if (!j.is_string()) return false;
        out = j.get<std::string>();
        return true;
    }
    static Json save(const std::string& v, SaveContext&) { return v; }
    static std::optional<Value> toValue(const std::string& v) { return Value(v); }
    static bool fromValue(std::string& out, const Value& v) {
        if (auto* s = v.get<std::string>()) {
            out = *s;
            return true;
        }
        return false;
    }
};

template <glm::length_t N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr FieldKind kind = FieldKind::Vector;
    // Passes the address of the first component, relying on glm storing the N floats next to each
    // other.
    static bool load(V& out, const Json& j, LoadContext&) { return detail::loadFloats(j, &out[0], N); }
    static Json save(const V& v, SaveContext&) { return detail::saveFloats(&v[0], N); }
    static std::optional<Value> toValue(const V& v) { return Value(v); }
    static bool fromValue(V& out, const Value& v) {
        if (auto* x = v.get<V>()) {
            out = *x;
            return true;
        }
        return false;
    }
};

// [x, y, z, w], or Euler degrees as [x, y, z] or {"euler": [x, y, z]}.
template <>
struct FieldTraits<glm::quat> {
    static constexpr FieldKind kind = FieldKind::Quaternion;
    static bool load(glm::quat& out, const Json& j, LoadContext& ctx);
    // The components are named one by one because glm's constructor takes w first, whereas the
    // JSON form puts it last.
    static Json save(const glm::quat& q, SaveContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
    static std::optional<Value> toValue(const glm::quat& q) { return Value(q); }
    static bool fromValue(glm::quat& out, const Value& v) {
        if (auto* q = v.get<glm::quat>()) {
            out = *q;
            return true;
        }
        return false;
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr FieldKind kind = FieldKind::Array;
    static bool load(std::vector<T>& out, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) return false;
        out.clear();
        // The final size is set before any element loads. Elements that are references register
        // callbacks holding their addresses, and growing the vector step by step would move them.
        out.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            // std::vector<bool> hands out proxies instead of bool references, so the value goes
            // through a local variable.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                ok = FieldTraits<bool>::load(b, j[i], ctx) && ok;
                out[i] = b;
            } else {
                // load stands to the left of && so that it runs even after an earlier failure.
                // Loading [1, "x", 3] into a vector of int gives {1, 0, 3} and returns false.
                ok = FieldTraits<T>::load(out[i], j[i], ctx) && ok;
            }
        }
        return ok;
    }
    static Json save(const std::vector<T>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) a.push_back(static_cast<bool>(v[i]));
            else a.push_back(FieldTraits<T>::save(v[i], ctx));
        }
        return a;
    }
    static std::optional<Value> toValue(const std::vector<T>&) { return std::nullopt; }
    static bool fromValue(std::vector<T>&, const Value&) { return false; }
};

template <>
struct FieldTraits<Ref<GameObject>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static bool load(Ref<GameObject>& out, const Json& j, LoadContext& ctx) {
        // Cleared first, so an old target does not linger while the new one is pending or if the
        // callback delivers null.
        out = nullptr;
        if (j.is_null()) return true;
        ctx.deferObjectRef(j, [&out](GameObject* go) { out = go; });
        // True means only that the reference was queued; whether the object exists is not known
        // yet.
        return true;
    }
    static Json save(const Ref<GameObject>& r, SaveContext& ctx) { return ctx.objectRef(r.get()); }
    static std::optional<Value> toValue(const Ref<GameObject>& r) { return Value(r); }
    static bool fromValue(Ref<GameObject>& out, const Value& v) {
        // A component reference is accepted as well and yields the object that owns it, or null
        // once the component is gone. An empty Value clears the field.
        if (auto* r = v.get<Ref<GameObject>>()) out = *r;
        else if (auto* c = v.get<Ref<Component>>()) out = c->get() ? Ref<GameObject>(&c->get()->gameObject()) : nullptr;
        else if (v.empty()) out = nullptr;
        else return false;
        return true;
    }
};

// A reference to a component: {"path": "Canvas/Button", "component": "Button"} or a path
// string (the first component of the field's type on that object).
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static bool isWanted(Component* c) { return dynamic_cast<T*>(c) != nullptr; }
    static bool load(Ref<T>& out, const Json& j, LoadContext& ctx) {
        out = nullptr;
        if (j.is_null()) return true;
        // The callback runs after load has returned, when j may no longer exist, so it keeps its
        // own copy. The field itself is captured by reference and must outlive the wait.
        Json ref = j;
        ctx.deferObjectRef(j, [&out, ref](GameObject* go) {
            out = go ? static_cast<T*>(dynamic_cast<T*>(detail::findComponentForRef(*go, ref, typeid(T), &isWanted)))
                     : nullptr;
        });
        return true;
    }
    static Json save(const Ref<T>& r, SaveContext& ctx) {
        T* c = r.get();
        if (!c) return nullptr;
        Json j = Json::object();
        j["path"] = ctx.objectRef(&c->gameObject());
        j["component"] = c->typeName();
        return j;
    }
    // Widened to Ref<Component>, so a Value needs just one form for all component types; fromValue
    // narrows it again.
    static std::optional<Value> toValue(const Ref<T>& r) { return Value(Ref<Component>(r)); }
    static bool fromValue(Ref<T>& out, const Value& v) {
        if (auto* c = v.get<Ref<Component>>()) {
            out = c->template as<T>();
            // Any held component reference counts as handled, whatever as<T>() yields for a
            // component of another type.
            return true;
        }
        if (v.empty()) {
            out = nullptr;
            return true;
        }
        return false;
    }
};

// Enums: a number or the registered name; other classes: a registered record.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static bool load(T& out, const Json& j, LoadContext& ctx) {
        auto v = detail::loadEnum(typeid(T), j, ctx);
        if (!v) return false;
        out = static_cast<T>(*v);
        return true;
    }
    // Saved as the number, so renaming an enumerator leaves saved data valid, while changing its
    // numeric value does not.
    static Json save(const T& v, SaveContext&) { return static_cast<int64_t>(v); }
    static std::optional<Value> toValue(const T& v) { return Value(static_cast<int64_t>(v)); }
    static bool fromValue(T& out, const Value& v) {
        auto n = v.number();
        if (!n) return false;
        // Goes by way of int64_t, which drops a fraction: 2.7 selects the enumerator with value 2.
        out = static_cast<T>(static_cast<int64_t>(*n));
        return true;
    }
};

// The fallback for classes without a specialisation of their own. Full specialisations such as
// std::string or Color win over it automatically, but partial ones do not, which is why
// IsFieldFamily is tested.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Component, T> &&
                                       !IsFieldFamily<T>::value>> {
    static constexpr FieldKind kind = FieldKind::Record;
    static bool load(T& out, const Json& j, LoadContext& ctx) { return detail::loadRecord(typeid(T), &out, j, ctx); }
    static Json save(const T& v, SaveContext& ctx) { return detail::saveRecord(typeid(T), &v, ctx); }
    static std::optional<Value> toValue(const T&) { return std::nullopt; }
    static bool fromValue(T&, const Value&) { return false; }
};

}  // namespace engine

#include "engine/math/Color.h"
#include "engine/math/Curve.h"

namespace engine {

// [r, g, b] / [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static bool load(Color& out, const Json& j, LoadContext& ctx);
    static Json save(const Color& c, SaveContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    // Shares the glm::vec4 form, so a Value made from a Color can also be read into a vec4 field,
    // and the other way round.
    static std::optional<Value> toValue(const Color& c) { return Value(glm::vec4(c.r, c.g, c.b, c.a)); }
    static bool fromValue(Color& out, const Value& v) {
        if (auto* x = v.get<glm::vec4>()) {
            out = Color{x->x, x->y, x->z, x->w};
            return true;
        }
        return false;
    }
};

// {"keys": [[time, value, inTangent, outTangent], ...]} or the bare array of keys.
template <>
struct FieldTraits<Curve> {
    static constexpr FieldKind kind = FieldKind::Curve;
    static bool load(Curve& out, const Json& j, LoadContext& ctx);
    static Json save(const Curve& c, SaveContext&);
    // A curve has no Value form, so it can be set from JSON but not through a Value.
    static std::optional<Value> toValue(const Curve&) { return std::nullopt; }
    static bool fromValue(Curve&, const Value&) { return false; }
};

}  // namespace engine
