#pragma once
// A cover spot of the kit: the wall segment between its left and right end points.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQCoverTrigger : public engine::Component {
public:
    glm::vec3 LeftEndPoint{-1.0f, 0.0f, 0.0f}, RightEndPoint{1.0f, 0.0f, 0.0f};  // local
    // Closest point to `point` on the segment between the two end points (world space).
    glm::vec3 GetCoverWallClosestPoint(glm::vec3 point) const;
};

void registerCoverTypes(engine::TypeRegistry& reg);

}  // namespace game::character
