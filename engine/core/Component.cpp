/*
 * Forwards a component's requests to its GameObject and World, which hold the routines and pending
 * by-name calls. object_ and type_ are null until the engine attaches the component, so
 * constructors must not use these methods.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool enabled) { world().setComponentEnabled(*this, enabled); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && !destroying_ && object_->activeInHierarchy();
}

bool Component::compareTag(std::string_view tag) const { return object_->compareTag(tag); }

RoutineHandle Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineHandle handle) { world().stopRoutine(handle); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

void Component::invoke(std::string_view method, float delaySeconds) {
    // The negative period marks a single call; invokeRepeating passes a positive one.
    world().invoke(*this, method, delaySeconds, -1.0f);
}
void Component::invokeRepeating(std::string_view method, float delaySeconds, float periodSeconds) {
    // Written as a negation so that NaN is rejected along with zero and negatives.
    if (!(periodSeconds > 0.0f)) {
        world().log().error("invokeRepeating needs a period above zero: " + std::string(method));
        return;
    }
    world().invoke(*this, method, delaySeconds, periodSeconds);
}
void Component::cancelInvoke() { world().cancelInvoke(*this, {}); }
void Component::cancelInvoke(std::string_view method) {
    // An empty name is how the overload above asks for everything, so it is ignored here rather
    // than cancelling all calls.
    if (!method.empty()) world().cancelInvoke(*this, method);
}
bool Component::isInvoking() const { return world().isInvoking(*this, {}); }
bool Component::isInvoking(std::string_view method) const { return !method.empty() && world().isInvoking(*this, method); }

void Component::sendMessage(std::string_view method) const { sendMessage(method, Value()); }

void Component::sendMessage(std::string_view method, const Value& argument) const {
    std::vector<Ref<Component>> targets;
    // References are collected first because a receiver may add or destroy components while the
    // message is being delivered.
    for (auto& c : object_->components()) targets.push_back(c->ref());
    const TypeRegistry& reg = world().registry();
    for (auto& r : targets) {
        Component* c = r.get();
        if (!c) continue;
        if (argument.empty()) {
            // Tries the method without an argument, then with the empty value if that call reports
            // failure.
            if (!reg.invoke(*c, method)) reg.invoke(*c, method, argument);
        } else {
            reg.invoke(*c, method, argument);
        }
    }
}

}  // namespace engine
