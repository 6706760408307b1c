/*
 * Finds a free place beside the vehicle for a leaving character by casting a ray to one side and
 * then the other, and registers the seat's data.
 */
#include "game/character/KQVehicleCharacterIK.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "physics/Physics.h"

namespace game::character {

std::optional<glm::vec3> KQVehicleCharacterIK::GetExitPosition(int groundLayer) const {
    const glm::vec3 e = CharacterExitingPosition;
    const engine::Transform& t = transform();
    // The ray starts at the exit's height and depth but without its x offset, so it covers the
    // sideways path from the vehicle out to the exit.
    const glm::vec3 o = t.position() + t.forward() * e.z + t.up() * e.y;
    const float reach = std::fabs(e.x);
    // With x = -1 the ray goes 1 to the left; if it hits, the right is tried and the local exit
    // becomes x = +1. An x of 0 counts as right.
    const float side = e.x < 0.0f ? -1.0f : 1.0f;
    auto blocked = [&](float s) {
        return physics::raycast(world(), o, t.right() * s, nullptr, reach, static_cast<std::uint32_t>(groundLayer),
                                physics::QueryTriggers::Ignore);
    };
    glm::vec3 local;
    if (!blocked(side)) local = {e.x, e.y, e.z};
    else if (!blocked(-side)) local = {-e.x, e.y, e.z};
    else return std::nullopt;
    // A zero offset would put the character at the vehicle's own origin, so it counts as no exit.
    if (glm::dot(local, local) < 1e-10f) return std::nullopt;
    return t.transformPoint(local);
}

void registerVehicleCharacterIKTypes(engine::TypeRegistry& reg) {
    using K = KQVehicleCharacterIK;
    // IKTargets and Weights are registered as records because the component's last two fields have
    // these types.
    reg.record<K::IKTargets>("KQVehicleCharacterIK.IKTargets")
        .field("CharacterPosition", &K::IKTargets::CharacterPosition)
        .field("LeftHandPositionIK", &K::IKTargets::LeftHandPositionIK)
        .field("RightHandPositionIK", &K::IKTargets::RightHandPositionIK)
        .field("LeftFootPositionIK", &K::IKTargets::LeftFootPositionIK)
        .field("RightFootPositionIK", &K::IKTargets::RightFootPositionIK);
    reg.record<K::Weights>("KQVehicleCharacterIK.Weights")
        .field("FrontalLeanWeight", &K::Weights::FrontalLeanWeight)
        .field("SideLeanWeight", &K::Weights::SideLeanWeight)
        .field("LookAtDirectionWeight", &K::Weights::LookAtDirectionWeight)
        .field("HintMovementWeight", &K::Weights::HintMovementWeight)
        .field("FootPlacement", &K::Weights::FootPlacement);
    reg.add<K>("KQVehicleCharacterIK", "KQTPS.VehicleSystem.KQVehicleCharacterIK")
        .field("CharactersCanGetVehicle", &K::CharactersCanGetVehicle)
        .field("CharacterExitingPosition", &K::CharacterExitingPosition)
        .field("InverseKinematicTargetPositions", &K::InverseKinematicTargetPositions)
        .field("AnimationWeights", &K::AnimationWeights);
}

}  // namespace game::character
