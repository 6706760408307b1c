/*
 * Decides whether a collision counts as being struck by a vehicle, and registers the component's
 * tunable fields. IsVehicleHit is const and changes nothing: it filters by impact speed, settles
 * which object did the hitting, then tries wheel collider, mass and name in that order and stops
 * at the first match.
 */
#include "game/character/NoAtropeloDamageKQ.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Contact.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "physics/Components.h"
#include "physics/WheelCollider.h"

namespace game::character {

bool NoAtropeloDamageKQ::IsVehicleHit(const engine::Collision& c) const {
    // Written as a negated >= so that a NaN speed is rejected too; a plain < would let it through.
    if (!(glm::length(c.relativeVelocity) >= minRelativeSpeed)) return false;
    // A contact with a rigidbody is judged by the body's object, not by the single collider part
    // that touched, so the child search below can reach the wheels.
    engine::GameObject* hitter = c.rigidbody ? &c.rigidbody->gameObject() : c.gameObject.get();
    if (!hitter) return false;
    if (detectByWheelCollider && hitter->getComponentInChildren<physics::WheelCollider>(true)) return true;
    // A body that is missing or too light does not settle the matter; the name check still runs.
    // With the defaults, a 200 mass body passes and a 199 one goes on to the hints.
    if (detectByMass)
        if (auto* rb = hitter->getComponentInParent<physics::Rigidbody>(true); rb && rb->mass() >= minVehicleMass)
            return true;
    std::string name = hitter->name();
    // The lambda takes unsigned char because std::tolower is undefined for negative char values,
    // which non-ASCII names can produce.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    for (std::string hint : vehicleNameHints) {
        std::transform(hint.begin(), hint.end(), hint.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        // An empty hint is skipped because find would match it in any name. Hints match as
        // substrings, so "car" finds "SportCar_01" once both sides are lower case.
        if (!hint.empty() && name.find(hint) != std::string::npos) return true;
    }
    return false;
}

void registerNoAtropeloDamageKQTypes(engine::TypeRegistry& reg) {
    using N = NoAtropeloDamageKQ;
    reg.add<N>("NoAtropeloDamageKQ", "NoAtropeloDamageKQ")
        .field("detectByWheelCollider", &N::detectByWheelCollider)
        .field("detectByMass", &N::detectByMass)
        .field("minVehicleMass", &N::minVehicleMass)
        .field("vehicleNameHints", &N::vehicleNameHints)
        .field("minRelativeSpeed", &N::minRelativeSpeed)
        .field("debug", &N::debug);
}

}  // namespace game::character
