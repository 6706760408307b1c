#pragma once
// Holds four arm bones in a fixed hands-up pose: each frame, after the animation, every set bone
// gets its local Euler angles (degrees, z then x then y) from its triple.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
class GameObject;
}

namespace game::appearance {

class HandsUpPoseAdjuster : public engine::Component {
public:
    engine::Ref<engine::GameObject> L_Upper_Arm, L_Lower_Arm, R_Upper_Arm, R_Lower_Arm;
    glm::vec3 L_Upper_Up{-65, 12, 0};
    glm::vec3 L_Lower_Up{35, 0, 0};
    glm::vec3 R_Upper_Up{-65, -12, 0};
    glm::vec3 R_Lower_Up{35, 0, 0};

    void lateUpdate() override;
};

void registerHandsUpPoseAdjusterTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
