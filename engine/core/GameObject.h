#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

enum HideFlags : uint32_t { HideNone = 0, HideInHierarchy = 1, DontSave = 2 };

// A named scene object with one Transform and an ordered list of components. Created and owned
// by its World; reference it across frames through Ref<GameObject>.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Ref<GameObject> ref() const { return Ref<GameObject>(const_cast<GameObject*>(this)); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    // Sets this object's layer and every descendant's.
    void setLayerRecursively(int layer);
    int instanceId() const { return instanceId_; }
    uint32_t hideFlags() const { return hideFlags_; }
    void setHideFlags(uint32_t flags) { hideFlags_ = flags; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activation runs awake (first time) and onEnable of the subtree's components;
    // deactivation runs onDisable, stops their routines and cancels their by-name calls.
    void setActive(bool active);
    bool isDestroying() const { return destroying_; }
    // Kept across scene loads (root objects; a child's root is kept).
    bool survivesSceneLoad() const;

    // Adds a component with its defaults; awake and onEnable run before it returns when the
    // object is active.
    template <class T>
    T& addComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        attach(std::move(owned), typeid(T));
        return ref;
    }
    // Adds a component by registered type name; null when unknown.
    Component* addComponent(std::string_view typeName);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first in sibling order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visitSubtree(includeInactive, [&](const GameObject& go) {
            found = go.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visitSubtree(includeInactive, [&](const GameObject& go) {
            for (T* t : go.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Self, then each parent up to the root.
    template <class T>
    T* getComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            const GameObject& go = t->gameObject();
            if (!includeInactive && !go.activeInHierarchy()) continue;
            if (T* c = go.getComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // First component whose type name is `name` (short or qualified), or a subtype of it.
    Component* getComponent(std::string_view typeName) const;

    // Depth-first, self first, children in sibling order; fn returns false to stop.
    template <class F>
    bool visitSubtree(bool includeInactive, F&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!fn(*this)) return false;
        for (Transform* c : transform_.children())
            if (!c->gameObject().visitSubtree(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend detail::Slot detail::slotOf(const GameObject*);
    GameObject(World& world, std::string name);
    void attach(std::unique_ptr<Component> c, std::type_index type);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    int instanceId_ = 0;
    uint32_t hideFlags_ = HideNone;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint64_t creationOrder_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool survives_ = false;
    int scene_ = -1;  // handle of the scene it was loaded into, -1 for none
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent(bool includeInactive) const {
    return object_->getComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
    return object_->getComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
