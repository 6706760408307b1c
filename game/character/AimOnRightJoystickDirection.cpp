/*
 * Turns the right stick into a world-space aim point each frame and hands it to the owner's
 * character as its look-at target. The last stick deflection is stored in Xinput and Yinput, so
 * the point keeps following the pivot after the stick is released. On the way, update switches the
 * character's fire mode on while the stick is held and off once at release. The direction is then
 * built either in the XY plane or on the ground plane turned by the yaw of the camera found in
 * start.
 */
#include "game/character/AimOnRightJoystickDirection.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQHoldableItem.h"
#include "game/character/KQInput.h"

namespace game::character {

void AimOnRightJoystickDirection::start() { cameraController = world().findFirstObjectOfType<KQCameraController>(true); }

void AimOnRightJoystickDirection::update() {
    KQCharacterController* c = TPSCharacter.get();
    if (!Enabled || !c || !c->simulates()) return;
    const float h = std::clamp(KQInput::GetAxis(world(), KQInput::Axis::RotateHorizontal), -1.0f, 1.0f);
    const float v = std::clamp(KQInput::GetAxis(world(), KQInput::Axis::RotateVertical), -1.0f, 1.0f);
    // Either axis beyond 0.1 stores both, so 0.05 across with 0.5 up keeps the small sideways
    // part. Inside the dead zone nothing is stored and the previous direction stays in force.
    if (std::abs(h) > 0.1f || std::abs(v) > 0.1f) {
        IsUsingJoystick = true;
        Xinput = h;
        Yinput = v;
        const KQHoldableItem* right = c->HoldableItemInUseRightHand.get();
        if (FireModeWhenHasJoystickDirection && (!right || !right->BlockFireMode)) {
            c->CurrentTimeToDisableFireMode = 0.0f;
            c->FiringMode = c->FiringModeIK = true;
        }
    } else if (FireModeWhenHasJoystickDirection && IsUsingJoystick) {
        // IsUsingJoystick makes this run once per release; clearing FiringMode on each idle frame
        // would cancel fire mode set by other code.
        c->FiringMode = false;
        IsUsingJoystick = false;
    }
    const engine::GameObject* pivotObj = c->PivotItemRotation.get();
    const glm::vec3 pivot = pivotObj ? pivotObj->transform().position() : c->transform().position();
    if (SidescrollerAimMode) {
        glm::vec3 d{Xinput, Yinput, 0.0f};
        const float len = glm::length(d);
        // Before the stick is first used the length is zero, and the guard avoids dividing by it;
        // the aim point is then the pivot itself.
        d = len > 1e-5f ? d / len : glm::vec3(0.0f);
        AimPosition = pivot + d * DistanceFromCenter;
    } else {
        glm::vec3 d{Xinput, 0.0f, Yinput};
        const float len = glm::length(d);
        glm::quat rot{1, 0, 0, 0};
        if (len > 1e-5f) {
            d /= len;
            const KQCameraController* cc = cameraController.get();
            const engine::Camera* camera = cc ? cc->mCamera.get() : nullptr;
            const float yaw = camera ? camera->transform().eulerAngles().y : 0.0f;
            // The stick direction is applied first and the camera yaw second. Full up gives d =
            // (0, 0, 1), which adds no turn of its own, so the aim follows the camera's heading;
            // without a camera the yaw is 0.
            rot = engine::quat::angleAxis(yaw, {0, 1, 0}) * engine::quat::lookRotation(d, {0, 1, 0});
        }
        AimPosition = pivot + engine::quat::rotate(rot, {0, 0, 1}) * DistanceFromCenter + transform().up() * UpOffset;
    }
    c->LookAtPosition = AimPosition;
}

void registerJoystickAimTypes(engine::TypeRegistry& reg) {
    using J = AimOnRightJoystickDirection;
    reg.add<J>("AimOnRightJoystickDirection", "KQTPS.AimOnRightJoystickDirection")
        .base<KQTPSAction>()
        .field("cameraController", &J::cameraController)
        .field("Enabled", &J::Enabled)
        .field("DistanceFromCenter", &J::DistanceFromCenter)
        .field("UpOffset", &J::UpOffset)
        .field("FireModeWhenHasJoystickDirection", &J::FireModeWhenHasJoystickDirection)
        .field("SidescrollerAimMode", &J::SidescrollerAimMode)
        .field("Xinput", &J::Xinput)
        .field("Yinput", &J::Yinput)
        .field("IsUsingJoystick", &J::IsUsingJoystick)
        .field("AimPosition", &J::AimPosition);
}

}  // namespace game::character
