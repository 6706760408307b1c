/*
 * Applies recoil to stored rotation values and finds the object straight ahead of the camera.
 * awake falls back to the world's main camera when none is set; the ray query needs that camera,
 * while recoil only changes the rotation fields.
 */
#include "game/character/KQCameraController.h"

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "physics/Physics.h"

namespace game::character {

void KQCameraController::awake() {
    if (!mCamera) mCamera = engine::Camera::main(world());
}

void KQCameraController::RecoilReaction(float force) {
    // A NaN or infinite force is dropped, since adding it would leave the rotation values unusable
    // from then on.
    if (!CameraRecoilReaction || !std::isfinite(force)) return;
    const float d = CameraRecoilSensibility * force;
    rotX -= d;
    if (RecoilRotateCamera) {
        rotxtarget -= d;
        // The sideways kick is random within the size of the vertical one: sensibility 0.5 and
        // force 2 lower rotxtarget by 1 and shift rotytarget by something between -1 and 1.
        rotytarget += CameraRecoilSensibility * world().random().range(-force, force);
    }
}

engine::GameObject* KQCameraController::GetObjectOnCameraCenter(float maxDistance, int mask) const {
    const engine::Camera* cam = mCamera.get();
    if (!cam) return nullptr;
    physics::Hit hit;
    if (!physics::raycast(world(), cam->position(), cam->forward(), &hit, maxDistance, static_cast<uint32_t>(mask)))
        return nullptr;
    return hit.collider ? &hit.collider->gameObject() : nullptr;
}

void registerCameraControllerTypes(engine::TypeRegistry& reg) {
    using K = KQCameraController;
    reg.add<K>("KQCameraController", "KQTPS.CameraSystem.KQCameraController")
        .field("mCamera", &K::mCamera)
        .field("TargetToFollow", &K::TargetToFollow)
        .field("CrosshairRaycastLayerMask", &K::CrosshairRaycastLayerMask)
        .field("rotX", &K::rotX)
        .field("rotxtarget", &K::rotxtarget)
        .field("rotytarget", &K::rotytarget)
        .field("Aiming", &K::Aiming)
        .field("CameraRecoilReaction", &K::CameraRecoilReaction)
        .field("RecoilRotateCamera", &K::RecoilRotateCamera)
        .field("CameraRecoilSensibility", &K::CameraRecoilSensibility)
        .method("RecoilReaction", &K::RecoilReaction);
}

}  // namespace game::character
