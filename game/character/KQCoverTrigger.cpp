/*
 * Projects a point onto the wall segment of a cover spot in world space, and registers the type
 * with its two end points.
 */
#include "game/character/KQCoverTrigger.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

namespace game::character {

glm::vec3 KQCoverTrigger::GetCoverWallClosestPoint(glm::vec3 point) const {
    const glm::vec3 a = transform().transformPoint(LeftEndPoint), b = transform().transformPoint(RightEndPoint);
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 <= 1e-12f) return a;
    // Clamping keeps the result on the wall: with ends at x = -1 and 1, a point at x = 3 gives 8 /
    // 4 = 2, clamped to 1, the right end.
    return a + ab * std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f);
}

void registerCoverTypes(engine::TypeRegistry& reg) {
    reg.add<KQCoverTrigger>("KQCoverTrigger", "KQTPS.CoverSystem.KQCoverTrigger")
        .field("LeftEndPoint", &KQCoverTrigger::LeftEndPoint)
        .field("RightEndPoint", &KQCoverTrigger::RightEndPoint);
}

}  // namespace game::character
