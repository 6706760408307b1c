#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Value.h"

namespace engine {

using Json = nlohmann::json;
class TypeRegistry;
class GameObject;

// Class priority within a frame phase; lower runs first, then creation order.
namespace ExecOrder {
inline constexpr int InputSampler = -400;
inline constexpr int InputProvider = -300;
inline constexpr int Controller = -200;
inline constexpr int SyncFollower = -100;
inline constexpr int Default = 0;
}  // namespace ExecOrder

enum class FieldKind {
    Bool, Int, Float, String, Vector, Quaternion, Color, Curve, Enum, ObjectRef, ComponentRef,
    TemplateRef, Event, Array, Record, Other
};

// Where field values come from while a scene or template loads. References are resolved after
// every object of the scene or template exists.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual World& world() = 0;
    const TypeRegistry& registry();
    // `ref` is a path string ("Canvas/Panel"), {"path": ...}, {"id": instanceId} or null.
    virtual void deferObjectRef(const Json& ref, std::function<void(GameObject*)> apply) = 0;
    virtual void warn(const std::string& message) = 0;
};

// Turns object references into data while a live object tree is copied.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual Json objectRef(const GameObject* target) = 0;
    virtual const TypeRegistry& registry() const = 0;
};

GameObject* resolveRefComponentOwner(GameObject* go);

template <class T, class Enable = void>
struct FieldTraits;  // defined below for every supported kind; classes default to records

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    FieldKind kind = FieldKind::Other;
    bool writable = true;
    bool replicated = false;
    std::optional<float> min, max;
    std::string unit;
    // obj points at the owning record/component, already cast to the declaring type.
    std::function<bool(void* obj, const Json&, LoadContext&)> load;
    std::function<Json(const void* obj, SaveContext&)> save;
    std::function<std::optional<Value>(const void* obj)> get;
    std::function<bool(void* obj, const Value&)> set;
    std::function<void*(void* obj)> address;  // member address, null for a property
};

struct FieldOptions {
    std::optional<float> min, max;
    std::string unit;
    bool replicated = false;
};

enum class ParamKind { None, Bool, Int, Float, String, Object };

struct MethodInfo {
    std::string name;
    ParamKind param = ParamKind::None;
    std::function<void(void* obj, const Value& arg)> call;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int64_t>> values;
    std::optional<int64_t> find(std::string_view n) const;
    std::string nameOf(int64_t v) const;
};

struct TypeInfo {
    std::string name;           // short name, "BikeInputProvider"
    std::string qualifiedName;  // "Rodaflex_Pro.BikeInputProvider"
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    std::uint8_t framePhases = frame_phase::All;  // frame callbacks the type overrides
    int priority = ExecOrder::Default;
    std::string networkName;
    std::function<std::unique_ptr<Component>()> create;  // components only
    std::function<void*(Component*)> fromComponent;      // checked downcast, null when not a T
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // componentCast's answers for this exact type: (key of the target type, is one).
    mutable std::vector<std::pair<const void*, bool>> castAnswers;

    bool isSubtypeOf(const TypeInfo& other) const;
    const FieldInfo* findField(std::string_view fieldName) const;  // this type, then bases
    const MethodInfo* findMethod(std::string_view methodName, std::optional<ParamKind> param = {}) const;
};

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& reg, TypeInfo& info) : reg_(reg), info_(info) {}

    template <class B>
    TypeBuilder& base();
    TypeBuilder& priority(int p) {
        info_.priority = p;
        return *this;
    }
    TypeBuilder& networkName(std::string n) {
        info_.networkName = std::move(n);
        return *this;
    }

    template <class F>
    TypeBuilder& field(std::string name, F T::*member, FieldOptions opts = {}) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = typeid(F);
        f.kind = FieldTraits<F>::kind;
        f.min = opts.min;
        f.max = opts.max;
        f.unit = std::move(opts.unit);
        f.replicated = opts.replicated;
        f.address = [member](void* obj) -> void* { return &(static_cast<T*>(obj)->*member); };
        f.load = [member](void* obj, const Json& j, LoadContext& ctx) {
            return FieldTraits<F>::load(static_cast<T*>(obj)->*member, j, ctx);
        };
        f.save = [member](const void* obj, SaveContext& ctx) {
            return FieldTraits<F>::save(static_cast<const T*>(obj)->*member, ctx);
        };
        f.get = [member](const void* obj) -> std::optional<Value> {
            return FieldTraits<F>::toValue(static_cast<const T*>(obj)->*member);
        };
        f.set = [member](void* obj, const Value& v) {
            return FieldTraits<F>::fromValue(static_cast<T*>(obj)->*member, v);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only (setter null) or read-write property backed by member functions.
    template <class V>
    TypeBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(V) = nullptr) {
        using F = std::decay_t<V>;
        FieldInfo f;
        f.name = std::move(name);
        f.type = typeid(F);
        f.kind = FieldTraits<F>::kind;
        f.writable = setter != nullptr;
        f.get = [getter](const void* obj) -> std::optional<Value> {
            return FieldTraits<F>::toValue((static_cast<const T*>(obj)->*getter)());
        };
        f.save = [getter](const void* obj, SaveContext& ctx) {
            return FieldTraits<F>::save((static_cast<const T*>(obj)->*getter)(), ctx);
        };
        if (setter) {
            f.set = [setter](void* obj, const Value& v) {
                F tmp{};
                if (!FieldTraits<F>::fromValue(tmp, v)) return false;
                (static_cast<T*>(obj)->*setter)(tmp);
                return true;
            };
            f.load = [setter](void* obj, const Json& j, LoadContext& ctx) {
                F tmp{};
                if (!FieldTraits<F>::load(tmp, j, ctx)) return false;
                (static_cast<T*>(obj)->*setter)(tmp);
                return true;
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& method(std::string name, void (T::*fn)()) {
        return addMethod(std::move(name), ParamKind::None,
                         [fn](void* obj, const Value&) { (static_cast<T*>(obj)->*fn)(); });
    }
    TypeBuilder& method(std::string name, void (T::*fn)(bool)) {
        return addMethod(std::move(name), ParamKind::Bool, [fn](void* obj, const Value& v) {
            const bool* b = v.get<bool>();
            (static_cast<T*>(obj)->*fn)(b ? *b : v.number().value_or(0.0) != 0.0);
        });
    }
    TypeBuilder& method(std::string name, void (T::*fn)(int)) {
        return addMethod(std::move(name), ParamKind::Int, [fn](void* obj, const Value& v) {
            (static_cast<T*>(obj)->*fn)(static_cast<int>(v.number().value_or(0.0)));
        });
    }
    TypeBuilder& method(std::string name, void (T::*fn)(float)) {
        return addMethod(std::move(name), ParamKind::Float, [fn](void* obj, const Value& v) {
            (static_cast<T*>(obj)->*fn)(static_cast<float>(v.number().value_or(0.0)));
        });
    }
    TypeBuilder& method(std::string name, void (T::*fn)(const std::string&)) {
        return addMethod(std::move(name), ParamKind::String, [fn](void* obj, const Value& v) {
            const std::string* s = v.get<std::string>();
            (static_cast<T*>(obj)->*fn)(s ? *s : v.toString());
        });
    }
    TypeBuilder& method(std::string name, void (T::*fn)(GameObject*)) {
        return addMethod(std::move(name), ParamKind::Object, [fn](void* obj, const Value& v) {
            const Ref<GameObject>* r = v.get<Ref<GameObject>>();
            (static_cast<T*>(obj)->*fn)(r ? r->get() : nullptr);
        });
    }

    TypeInfo& info() { return info_; }

private:
    TypeBuilder& addMethod(std::string name, ParamKind kind, std::function<void(void*, const Value&)> call) {
        info_.methods.push_back(MethodInfo{std::move(name), kind, std::move(call)});
        return *this;
    }
    TypeRegistry& reg_;
    TypeInfo& info_;
};

// Every component type, record and enum the game knows, registered from one explicit list per
// module. Serves lookup by type name, members by name, invocation by name and scene loading.
class TypeRegistry {
public:
    TypeRegistry();

    template <class T>
    TypeBuilder<T> add(std::string name, std::string qualifiedName = {}) {
        static_assert(std::is_base_of_v<Component, T>, "add<T> registers components; use record<T>");
        TypeInfo& info = insert(typeid(T), std::move(name), std::move(qualifiedName));
        info.isComponent = true;
        info.framePhases = framePhasesOf<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        }
        info.fromComponent = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
        if (!info.base && !std::is_same_v<T, Component>) info.base = find(typeid(Component));
        return TypeBuilder<T>(*this, info);
    }

    // Plain records (nested designer-set structs) loaded field by field.
    template <class T>
    TypeBuilder<T> record(std::string name) {
        TypeInfo& info = insert(typeid(T), std::move(name), {});
        return TypeBuilder<T>(*this, info);
    }

    template <class E>
    void enumeration(std::string name, std::vector<std::pair<std::string, E>> values) {
        EnumInfo info{std::move(name), {}};
        for (auto& [n, v] : values) info.values.emplace_back(n, static_cast<int64_t>(v));
        enums_[typeid(E)] = std::move(info);
    }

    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo* find() const {
        return find(typeid(T));
    }
    // Exact short or qualified name.
    const TypeInfo* find(std::string_view name) const;
    // Component types whose short or qualified name contains `word`, in registration order.
    std::vector<const TypeInfo*> findContaining(std::string_view word, bool caseSensitive) const;
    const EnumInfo* findEnum(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // The info for a component type that was never registered (no members, default priority).
    const TypeInfo& infoFor(std::type_index type) const;

    // By-name access on a live component. Failures report false / nullopt, never throw.
    std::optional<Value> getField(Component& c, std::string_view name) const;
    bool setField(Component& c, std::string_view name, const Value& value) const;
    std::vector<std::pair<std::string, double>> numericFields(Component& c) const;
    bool invoke(Component& c, std::string_view method) const;
    bool invoke(Component& c, std::string_view method, const Value& arg) const;
    // Field lookup through the component's type chain; returns the field and its owner address.
    std::pair<const FieldInfo*, void*> locateField(Component& c, std::string_view name) const;

private:
    TypeInfo& insert(std::type_index type, std::string name, std::string qualifiedName);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::type_index, TypeInfo*> byType_;
    std::map<std::type_index, EnumInfo> enums_;
    mutable std::map<std::type_index, std::unique_ptr<TypeInfo>> anonymous_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.base = reg_.template find<B>();
    return *this;
}

}  // namespace engine

#include "engine/core/FieldTraits.h"
