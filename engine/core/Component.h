#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Contact.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
struct TypeInfo;
struct Value;

// Base of every behaviour: one component is one behaviour on one GameObject.
//
// Lifecycle, in the order the World calls it (none of these run while the component is disabled
// or its object is inactive in the hierarchy, except awake/onDestroy as noted):
//   awake()       once, when the component is created on an active object, or at the object's
//                 first activation. Instantiation and addComponent run it before they return,
//                 after every designer-set field has been loaded. Other objects may not have
//                 started yet.
//   onEnable()    each time the component becomes live (enabled and object active).
//   start()       once, before the component's first fixedUpdate/update/lateUpdate; a component
//                 created during a phase gets it at the next phase boundary.
//   fixedUpdate() every physics step, before the simulation.
//   update()      every frame.
//   lateUpdate()  every frame, after animation.
//   onGui()       every frame, after lateUpdate.
//   onDisable()   when it stops being live (disabled, object deactivated, or being destroyed).
//   onDestroy()   once, when destroyed, if awake ran.
//   onApplicationPause(paused), onApplicationFocus(focused): app state changes.
//   onCollision*/onTrigger*: contacts, dispatched by physics after its step.
// Routines stop when the object is deactivated or the component destroyed (not when the
// component is disabled); by-name calls (invoke) are cancelled on disable, deactivation or destroy.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Component& /*otherCollider*/) {}
    virtual void onTriggerStay(Component& /*otherCollider*/) {}
    virtual void onTriggerExit(Component& /*otherCollider*/) {}

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, object active in hierarchy, and awake has run.
    bool isActiveAndEnabled() const;
    bool isDestroying() const { return destroying_; }

    // Convenience forwards to the object.
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    bool compareTag(std::string_view tag) const;

    // Timed routines owned by this component. Refused (with a warning) on an inactive object.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Calls by method name (registered methods with no argument).
    void invoke(std::string_view method, float delaySeconds);
    void invokeRepeating(std::string_view method, float delaySeconds, float periodSeconds);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking() const;
    bool isInvoking(std::string_view method) const;

    // Sends to every component of this object that has the method; no receiver required.
    void sendMessage(std::string_view method) const;
    void sendMessage(std::string_view method, const Value& argument) const;

    Ref<Component> ref() const { return Ref<Component>(const_cast<Component*>(this)); }
    uint64_t creationOrder() const { return creationOrder_; }

private:
    friend class World;
    friend class GameObject;
    template <class T>
    friend T* componentCast(Component* c);
    friend detail::Slot detail::slotOf(const Component*);

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint64_t creationOrder_ = 0;
    int priority_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // onEnable delivered, onDisable not yet
    bool started_ = false;
    bool destroying_ = false;
};

// The per-frame callbacks, as bits: which ones a component type overrides.
namespace frame_phase {
inline constexpr std::uint8_t FixedUpdate = 1;
inline constexpr std::uint8_t Update = 2;
inline constexpr std::uint8_t LateUpdate = 4;
inline constexpr std::uint8_t OnGui = 8;
inline constexpr std::uint8_t All = 15;
}  // namespace frame_phase

// The frame callbacks T overrides; the World calls no other. A callback that cannot be named
// from here (declared private, or inherited twice) counts as overridden.
template <class T>
constexpr std::uint8_t framePhasesOf() {
    using Base = void (Component::*)();
    std::uint8_t m = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::fixedUpdate), Base>; })
        m |= frame_phase::FixedUpdate;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::update), Base>; }) m |= frame_phase::Update;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::lateUpdate), Base>; })
        m |= frame_phase::LateUpdate;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::onGui), Base>; }) m |= frame_phase::OnGui;
    return m;
}

namespace detail {
template <class T>
inline constexpr char castKey = 0;
// What componentCast learnt about components of one exact type: 1 they are Ts (T named by its
// key), 0 they are not, -1 not asked yet.
int rememberedCast(const TypeInfo& type, const void* key);
void rememberCast(const TypeInfo& type, const void* key, bool isA);
}  // namespace detail

// dynamic_cast<T*>(c) for components: the answer depends only on the component's exact type,
// so it is worked out once per type (by dynamic_cast) and remembered on the type's TypeInfo.
// Not for use on one registry from several threads at once.
template <class T>
T* componentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (requires { static_cast<T*>(std::declval<Component*>()); }) {
        if (!c || !c->type_) return dynamic_cast<T*>(c);
        const void* key = &detail::castKey<T>;
        const int known = detail::rememberedCast(*c->type_, key);
        if (known >= 0) return known ? static_cast<T*>(c) : nullptr;
        T* t = dynamic_cast<T*>(c);
        detail::rememberCast(*c->type_, key, t != nullptr);
        return t;
    } else {
        return dynamic_cast<T*>(c);  // a cross-cast to an interface, or a virtual base
    }
}

}  // namespace engine
