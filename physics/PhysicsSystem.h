#pragma once
// The engine World's physics: owns the PhysicsWorld, keeps bodies and colliders in step with
// the transforms and delivers contacts and triggers to components.
//
// Each physics step (onSimulate, after the components' fixedUpdate):
//   1. transforms written by game code are pushed to the physics (worldVersion changed; only
//      the objects on the world's transform change list are looked at);
//   2. wheel colliders cast and apply their forces;
//   3. the PhysicsWorld steps;
//   4. dynamic bodies write their poses back to their transforms (parents first);
//   5. contact and trigger calls go to the components (Collision enter/stay/exit on the
//      bodies' objects, or the collider's object without a body; trigger calls on the objects of
//      both colliders and of their bodies).
// Exits made by disabling or destroying a collider are delivered at once.
//
// Settings: at creation, the world's content/physics.json (when present) is applied:
//   {"gravity": [x, y, z], "queriesHitTriggers": bool,
//    "ignoreLayerCollisions": [["LayerA", "LayerB"], ...]}   (names or indices)
// Unknown layers and malformed entries are skipped with a warning.

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "physics/Components.h"
#include "physics/PhysicsWorld.h"

namespace physics {

class WheelCollider;

class PhysicsSystem : public engine::WorldSystem, private EventListener {
public:
    explicit PhysicsSystem(engine::World& world, PhysicsWorldDesc desc = {});
    ~PhysicsSystem() override;
    // The world's system, added on first use (with the world's log).
    static PhysicsSystem& of(engine::World& world);

    PhysicsWorld& physics() { return physics_; }
    engine::World& world() { return world_; }

    // Applies a settings document (the format above); false when it is not an object.
    bool applySettings(const nlohmann::json& settings);

    // Pushes transform writes to the physics; the queries call it first. Costs what moved since
    // the last call, not what exists.
    void syncTransforms();
    // Grows whenever a collider is made, destroyed or moved to another body.
    uint64_t colliderVersion() const { return colliderVersion_; }
    // The physics colliders of the object and its descendants, inactive ones included.
    void collidersUnder(engine::GameObject& root, std::vector<ColliderHandle>& out) const;
    // The object's colliders are placed again at the next sync.
    void queueSync(engine::GameObject& object);
    void onSimulate(engine::World&, float dt) override;

    Collider* colliderOf(ColliderHandle h) const;
    Collider* colliderFromUser(uint64_t userData) const;
    Rigidbody* bodyOf(BodyHandle h) const;

    // Called by the components.
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    ColliderHandle addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    static uint64_t userDataOf(const engine::Component& c);

private:
    struct Pending {
        bool trigger = false;
        ContactEvent contact;
        TriggerEvent triggerEvent;
    };
    void loadSettings();
    void onContact(const ContactEvent& e) override;
    void onTrigger(const TriggerEvent& e) override;
    void deliver();
    void deliverContact(const ContactEvent& e, bool sideA);
    void writeBack();
    void syncBody(Rigidbody& rb);
    void syncCollider(Collider& c);
    void attachToNearestBody(Collider& c, const Rigidbody* excluding);
    void placeOnBody(Collider& c);

    engine::World& world_;
    PhysicsWorld physics_;
    std::vector<engine::Ref<Rigidbody>> bodies_;  // parents before children
    std::vector<engine::Ref<Collider>> colliders_;
    std::vector<engine::Ref<WheelCollider>> wheels_;
    std::vector<engine::Ref<Rigidbody>> bodyByIndex_;
    std::vector<Pending> pending_;
    std::vector<engine::Ref<engine::GameObject>> carried_;  // to sync next time
    std::vector<engine::Ref<engine::GameObject>> syncing_;
    uint64_t colliderVersion_ = 1;
    bool delivering_ = false;
    bool simulating_ = false;
};

}  // namespace physics
