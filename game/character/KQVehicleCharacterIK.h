#pragma once
// The seat of a kit vehicle for the character: where the character sits and its hands and feet
// go, how it leans, and where it stands after leaving.
#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQVehicleCharacterIK : public engine::Component {
public:
    struct IKTargets {
        engine::Ref<engine::GameObject> CharacterPosition, LeftHandPositionIK, RightHandPositionIK, LeftFootPositionIK,
            RightFootPositionIK;
    };
    struct Weights {
        float FrontalLeanWeight = 1.0f, SideLeanWeight = 1.0f, LookAtDirectionWeight = 1.0f, HintMovementWeight = 1.0f;
        bool FootPlacement = false;
    };

    bool CharactersCanGetVehicle = true;
    // In the vehicle's local space; x's sign chooses the side tried first.
    glm::vec3 CharacterExitingPosition{-1.0f, 0.0f, 0.0f};
    IKTargets InverseKinematicTargetPositions;
    Weights AnimationWeights;

    // Where a leaving character stands: the side e.x points to unless a ray of |e.x| along it
    // hits `groundLayer`, else the other side; none when both are blocked (or e is zero).
    std::optional<glm::vec3> GetExitPosition(int groundLayer) const;
};

void registerVehicleCharacterIKTypes(engine::TypeRegistry& reg);

}  // namespace game::character
