#pragma once
// Base of the kit's cameras: the rendering camera, the followed target, the crosshair mask,
// pitch and yaw targets, the aiming flag, the recoil kick and the centre ray.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
class TypeRegistry;
}  // namespace engine

namespace game::character {

class KQCameraController : public engine::Component {
public:
    engine::Ref<engine::Camera> mCamera;
    engine::Ref<engine::GameObject> TargetToFollow;
    int CrosshairRaycastLayerMask = ~0;
    float rotX = 0.0f, rotxtarget = 0.0f, rotytarget = 0.0f;
    bool Aiming = false;
    bool CameraRecoilReaction = true, RecoilRotateCamera = false;
    float CameraRecoilSensibility = 0.5f;

    void awake() override;
    // The camera's kick from a shot.
    virtual void RecoilReaction(float force);
    // The object whose collider the ray from the camera along its forward hits first, or none.
    engine::GameObject* GetObjectOnCameraCenter(float maxDistance, int mask) const;
};

void registerCameraControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
