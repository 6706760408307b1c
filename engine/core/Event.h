#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/Handle.h"
#include "engine/core/Registry.h"
#include "engine/core/Value.h"

namespace engine {

// A plain callback list. Subscribing or unsubscribing during invoke is safe: a listener removed
// mid-invoke is not called; one added mid-invoke waits for the next invoke. A listener given an
// owner drops itself once the owner is destroyed.
template <class... Args>
class Event {
public:
    using Id = uint64_t;

    Id subscribe(std::function<void(Args...)> fn) { return add(std::move(fn), {}, false); }
    Id subscribe(Ref<Component> owner, std::function<void(Args...)> fn) { return add(std::move(fn), owner, true); }
    void unsubscribe(Id id) {
        for (auto& l : listeners_)
            if (l.id == id) l.removed = true;
        compact();
    }
    void clear() {
        for (auto& l : listeners_) l.removed = true;
        compact();
    }
    size_t size() const {
        return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                 [](const Listener& l) { return !l.removed; }));
    }

    void invoke(Args... args) {
        ++depth_;
        size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            if (listeners_[i].removed) continue;
            if (listeners_[i].owned && !listeners_[i].owner) {
                listeners_[i].removed = true;
                continue;
            }
            auto fn = listeners_[i].fn;  // copy: the list may grow while it runs
            fn(args...);
        }
        --depth_;
        compact();
    }
    void operator()(Args... args) { invoke(args...); }

private:
    struct Listener {
        Id id;
        std::function<void(Args...)> fn;
        Ref<Component> owner;
        bool owned;
        bool removed = false;
    };
    Id add(std::function<void(Args...)> fn, Ref<Component> owner, bool owned) {
        Id id = nextId_++;
        listeners_.push_back(Listener{id, std::move(fn), owner, owned});
        return id;
    }
    void compact() {
        if (depth_ == 0)
            std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    }
    std::vector<Listener> listeners_;
    Id nextId_ = 1;
    int depth_ = 0;
};

// One listener set in content: call `method` on the `component` type of `target`, with the
// constant argument when one is given, else with the event's own argument (if any).
struct PersistentListener {
    Ref<GameObject> target;
    std::string component;  // type name; empty: every component of the target that has it
    std::string method;
    Value argument;
};

namespace detail {
void invokePersistent(const PersistentListener& l, const Value& dynamicArg);
bool loadPersistentListeners(std::vector<PersistentListener>& out, const Json& j, LoadContext& ctx);
Json savePersistentListeners(const std::vector<PersistentListener>& in, SaveContext& ctx);
}  // namespace detail

// A designer-bound event: persistent listeners from content, then listeners added by code.
// removeAllListeners() removes the code listeners only.
template <class... Args>
class DesignerEvent {
    static_assert(sizeof...(Args) <= 1, "designer events carry at most one argument");

public:
    using Id = uint64_t;
    Id addListener(std::function<void(Args...)> fn) { return code_.subscribe(std::move(fn)); }
    void removeListener(Id id) { code_.unsubscribe(id); }
    void removeAllListeners() { code_.clear(); }
    void addPersistentListener(PersistentListener l) { persistent_.push_back(std::move(l)); }
    const std::vector<PersistentListener>& persistentListeners() const { return persistent_; }
    std::vector<PersistentListener>& persistentListeners() { return persistent_; }
    size_t codeListenerCount() const { return code_.size(); }

    void invoke(Args... args) {
        Value dynamicArg;
        if constexpr (sizeof...(Args) == 1) dynamicArg = Value(args...);
        auto listeners = persistent_;
        for (const auto& l : listeners) detail::invokePersistent(l, dynamicArg);
        code_.invoke(args...);
    }
    void operator()(Args... args) { invoke(args...); }

private:
    std::vector<PersistentListener> persistent_;
    Event<Args...> code_;
};

template <class... Args>
struct IsFieldFamily<DesignerEvent<Args...>> : std::true_type {};

// Content form: [{"target": "Path/To/Object", "component": "Type", "method": "Name", "argument": v}]
template <class... Args>
struct FieldTraits<DesignerEvent<Args...>> {
    static constexpr FieldKind kind = FieldKind::Event;
    static bool load(DesignerEvent<Args...>& out, const Json& j, LoadContext& ctx) {
        return detail::loadPersistentListeners(out.persistentListeners(), j, ctx);
    }
    static Json save(const DesignerEvent<Args...>& e, SaveContext& ctx) {
        return detail::savePersistentListeners(e.persistentListeners(), ctx);
    }
    static std::optional<Value> toValue(const DesignerEvent<Args...>&) { return std::nullopt; }
    static bool fromValue(DesignerEvent<Args...>&, const Value&) { return false; }
};

}  // namespace engine
