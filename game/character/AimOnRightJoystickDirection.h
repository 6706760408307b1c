#pragma once
// Sets the owner's character look-at point from the right stick (the kit's rotate axes): a point
// DistanceFromCenter ahead of the item pivot in the stick's direction relative to the camera's
// yaw, kept when the stick is let go. Using the stick puts the character in fire mode.
#include <glm/glm.hpp>

#include "game/character/KQTPSAction.h"

namespace game::character {

class KQCameraController;

class AimOnRightJoystickDirection : public KQTPSAction {
public:
    engine::Ref<KQCameraController> cameraController;
    bool Enabled = true;
    float DistanceFromCenter = 5.0f, UpOffset = 0.0f;
    bool FireModeWhenHasJoystickDirection = true, SidescrollerAimMode = false;
    float Xinput = 0.0f, Yinput = 0.0f;
    bool IsUsingJoystick = false;
    glm::vec3 AimPosition{0.0f};

    void start() override;
    void update() override;
};

void registerJoystickAimTypes(engine::TypeRegistry& reg);

}  // namespace game::character
