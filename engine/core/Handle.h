#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

class World;
class GameObject;
class Component;

namespace detail {
struct Slot {
    World* world = nullptr;
    uint32_t index = 0;
    uint32_t generation = 0;
};
GameObject* resolveObject(const World* world, uint32_t index, uint32_t generation);
Component* resolveComponent(const World* world, uint32_t index, uint32_t generation);
Slot slotOf(const GameObject* object);
Slot slotOf(const Component* component);
}  // namespace detail

// Weak handle to a GameObject or a component: {world, slot index, generation}. Reads as none
// once the target has been destroyed (after the end of the frame that destroyed it, or at once
// for an immediate destroy). Never dangles while its World lives.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Built from a live target; the engine supplies the slot.
    Ref(T* target) {
        if (!target) return;
        detail::Slot s = detail::slotOf(static_cast<std::conditional_t<std::is_same_v<T, GameObject>,
                                                                       const GameObject*, const Component*>>(target));
        world_ = s.world;
        index_ = s.index;
        generation_ = s.generation;
    }
    template <class U, class = std::enable_if_t<std::conjunction_v<
                           std::negation<std::is_same<U, GameObject>>, std::negation<std::is_same<T, GameObject>>,
                           std::negation<std::is_same<T, U>>, std::is_base_of<T, U>>>>
    Ref(const Ref<U>& other) : world_(other.world_), index_(other.index_), generation_(other.generation_) {}

    T* get() const {
        if (!world_) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::resolveObject(world_, index_, generation_);
        } else {
            return static_cast<T*>(detail::resolveComponent(world_, index_, generation_));
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

    // Downcast of a component handle; none when the target is not a U.
    template <class U>
    Ref<U> as() const {
        if constexpr (std::is_same_v<U, GameObject> || std::is_same_v<T, GameObject>) {
            static_assert(std::is_same_v<U, T>, "cannot cast between object and component handles");
            return *this;
        } else {
            return Ref<U>(dynamic_cast<U*>(get()));
        }
    }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.world_ == b.world_ && a.index_ == b.index_ && a.generation_ == b.generation_;
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    World* world() const { return world_; }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

private:
    template <class U>
    friend class Ref;
    World* world_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

using ObjectRef = Ref<GameObject>;

}  // namespace engine
