/*
 * Counts the colliders overlapping the trigger and turns lasting ground contact into a fall. The
 * enter and exit handlers keep two counts, touching_ for the sparks and ground_ for the timer, and
 * fixedUpdate acts on the second. Reports go out only from the peer that owns the rider's network
 * object, while sparks and timer run wherever the component does.
 */
#include "game/bike/WheelieRagdollManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "game/bike/BikeParts.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/world/GameManager_Tevro.h"

namespace game::bike {

// Climbs from the collider's own object to the root and compares type names as text, so renaming
// that component type would make vehicles count as ground.
bool isVehicleCollider(const engine::Component& collider) {
    for (const engine::Transform* t = &collider.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (c->typeName() == "VehicleInteraction") return true;
    return false;
}

bool WheelieRagdollManager::counts(const engine::Component& other) const {
    const int layer = other.gameObject().layer();
    // The range test keeps the shift within 32 bits. A mask of 8, for example, accepts layer 3
    // alone.
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(triggerLayers) & (1u << layer)) != 0;
}

bool WheelieRagdollManager::ownedHere() const {
    const RagdollActivator* r = ragdollActivator.get();
    if (!r) return false;
    const auto* no = r->getComponentInParent<net::NetworkObject>(true);
    return no && no->isSpawned() && no->isOwner();
}

void WheelieRagdollManager::report() {
    if (!ownedHere()) return;
    ++reports_;
    if (world::GameManager_Tevro* gm = world::GameManager_Tevro::Instance(world())) gm->RecklessDrivingDetected();
}

void WheelieRagdollManager::showSparks(bool on) const {
    if (engine::ParticleSystem* s = sparks.get()) s->gameObject().setActive(on);
}

void WheelieRagdollManager::start() {
    showSparks(false);
}

void WheelieRagdollManager::onTriggerEnter(engine::Component& other) {
    if (!counts(other)) return;
    ++touching_;
    if (!isVehicleCollider(other)) ++ground_;
    showSparks(true);
    world().log().info("Wheelie Triggered");
    report();
}

void WheelieRagdollManager::onTriggerExit(engine::Component& other) {
    // After onDisable has cleared the counts, exits of forgotten overlaps can still arrive; this
    // test keeps touching_ from going negative.
    if (!counts(other) || touching_ == 0) return;
    --touching_;
    if (!isVehicleCollider(other) && ground_ > 0) --ground_;
    // While a vehicle still touches, the timer keeps its value without advancing, and goes on from
    // there if ground contact returns.
    if (touching_ > 0) return;
    ground_ = 0;
    showSparks(false);
    wheelieTimer = 0.0f;
}

void WheelieRagdollManager::fixedUpdate() {
    if (ground_ == 0) return;
    wheelieTimer += world().time().fixedDeltaTime;
    if (wheelieTimer > wheelieDuration) {
        showSparks(false);
        // The contact may last beyond the throw, so the timer starts again and needs another full
        // wheelieDuration before the next one. The sparks stay off until another collider enters.
        wheelieTimer = 0.0f;
        if (RagdollActivator* r = ragdollActivator.get()) r->ForceActivateRagdoll();
        if (MototrixControllerPro* b = bikeController.get()) b->ResetWheelieAngle();
    }
    report();
}

void WheelieRagdollManager::onDisable() {
    touching_ = ground_ = 0;
    wheelieTimer = 0.0f;
}

void registerWheelieRagdollTypes(engine::TypeRegistry& reg) {
    using W = WheelieRagdollManager;
    reg.add<W>("WheelieRagdollManager", "WheelieRagdollManager")
        .field("bikeController", &W::bikeController)
        .field("ragdollActivator", &W::ragdollActivator)
        .field("sparks", &W::sparks)
        .field("wheelieDuration", &W::wheelieDuration, {.min = 0.0f, .unit = "s"})
        .field("triggerLayers", &W::triggerLayers)
        .field("wheelieTimer", &W::wheelieTimer, {.unit = "s"});
}

}  // namespace game::bike
