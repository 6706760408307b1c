#pragma once
// Sets the owner's character look-at point from the pointer: the crosshair-mask hit under it
// (three-dimensional) or a point on the pointer ray at the character's distance (side view).
// Each character keeps its own aim point; copies of other players are left alone.
#include <glm/glm.hpp>

#include "game/character/KQTPSAction.h"

namespace game::character {

class AimOnMousePosition : public KQTPSAction {
public:
    bool Enabled = true;
    float NormalOffset = 0.1f;
    bool PreventResetingAimPosition = false;
    bool TwoDimensional = false;
    glm::vec3 AimPosition{0.0f};

    void update() override;
};

void registerAimActionTypes(engine::TypeRegistry& reg);

}  // namespace game::character
