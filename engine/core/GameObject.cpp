/*
 * Implements the parts of a scene object that need the World or the type registry. Activation is
 * handed to the World, and both ways of adding a component meet in attach, which stores it and
 * then registers it.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer >= 32 || layer == layer_) return;
    layer_ = layer;
    if (transform_.watched()) transform_.queueChange();
}

void GameObject::setLayerRecursively(int layer) {
    setLayer(layer);
    // Descends even where setLayer changed nothing, since children may be on other layers.
    for (Transform* c : transform_.children()) c->gameObject().setLayerRecursively(layer);
}

void GameObject::setActive(bool active) { world_->activate(*this, active); }

bool GameObject::survivesSceneLoad() const {
    // The root's flag decides; one set on a child has no effect here.
    return const_cast<Transform&>(transform_).root().gameObject().survives_;
}

void GameObject::attach(std::unique_ptr<Component> c, std::type_index type) {
    Component& ref = *c;
    // The owner and the list entry are set before registration, because awake and onEnable may run
    // inside it and look up sibling components.
    ref.object_ = this;
    components_.push_back(std::move(c));
    world_->registerComponent(ref, type);
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeInfo* info = world_->registry().find(typeName);
    if (!info || !info->isComponent || !info->create) return nullptr;
    auto c = info->create();
    Component* raw = c.get();
    attach(std::move(c), info->type);
    return raw;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    const TypeInfo* wanted = world_->registry().find(typeName);
    if (!wanted) return nullptr;
    for (auto& c : components_)
        if (c->type().isSubtypeOf(*wanted)) return c.get();
    return nullptr;
}

}  // namespace engine
