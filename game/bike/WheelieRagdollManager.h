#pragma once
// The tail trigger of a bike, meeting the ground only in an over-steep wheelie. While it scrapes
// ground-layer colliders it shows sparks and (owner only) reports reckless driving each physics
// step; scraping longer than wheelieDuration throws the rider off and straightens the wheelie.
// Other vehicles light the sparks and are reported once on entry but advance no timer.
//
// The scrape is counted per overlapping collider: time advances once per physics step while any
// ground collider touches, and the scrape ends (sparks off, timer 0) when the last one leaves.
//
// Lifecycle: start hides the sparks; onTrigger* count the overlaps; fixedUpdate advances the
// timer; onDisable forgets the overlaps.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "physics/PhysicsTypes.h"

namespace engine {
class ParticleSystem;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class MototrixControllerPro;
class RagdollActivator;

class WheelieRagdollManager : public engine::Component {
public:
    engine::Ref<MototrixControllerPro> bikeController;
    engine::Ref<RagdollActivator> ragdollActivator;
    engine::Ref<engine::ParticleSystem> sparks;
    float wheelieDuration = 2.0f;  // seconds
    int triggerLayers = static_cast<int>(physics::kAllLayers);
    float wheelieTimer = 0.0f;

    int groundContacts() const { return ground_; }
    // Reckless-driving reports sent to the game manager so far.
    int reportsSent() const { return reports_; }

    void start() override;
    void fixedUpdate() override;
    void onDisable() override;
    void onTriggerEnter(engine::Component& other) override;
    void onTriggerExit(engine::Component& other) override;

private:
    bool counts(const engine::Component& other) const;
    bool ownedHere() const;
    void report();
    void showSparks(bool on) const;

    int touching_ = 0;  // ground-layer colliders inside, vehicles included
    int ground_ = 0;    // of them, those that are not vehicles
    int reports_ = 0;
};

// A collider that belongs to a vehicle (its object or a parent carries a VehicleInteraction).
bool isVehicleCollider(const engine::Component& collider);

void registerWheelieRagdollTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
