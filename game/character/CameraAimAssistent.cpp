/*
 * Eases the camera controller toward a tagged object at the centre of the view. Each update looks
 * up that object, checks its tag against the list copied in start(), and converts the direction to
 * it into yaw and pitch angles. It changes only the controller's target angles.
 */
#include "game/character/CameraAimAssistent.h"

#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQGameManager.h"

namespace game::character {

float TargetTagOffset::GetUpOffset(const std::vector<TargetTagOffset>& list, const engine::GameObject* object) {
    if (!object) return 0.0f;
    for (const TargetTagOffset& t : list)
        if (t.Tag == object->tag()) return t.UpOffset;
    return 0.0f;
}

// The tag list is copied once, so entries added later are not matched, while UpOffset() reads the
// live list.
void CameraAimAssistent::start() {
    targetCamera = getComponent<KQCameraController>();
    AllTags.clear();
    for (const TargetTagOffset& t : TargetsTagsAndOffsets) AllTags.push_back(t.Tag);
}

void CameraAimAssistent::update() {
    KQCameraController* cam = targetCamera.get();
    if (!cam) return;
    engine::GameObject* hit = TargetLayer == 0 ? nullptr : cam->GetObjectOnCameraCenter(DistanceToDetect, TargetLayer);
    // Stored before the tag check because UpOffset() reads this reference further down.
    ObjectInCameraCenter = hit;
    if (!hit || !KQCharacterArtificialInteligenceBrain::TagMatches(hit->tag(), AllTags)) return;
    const engine::Camera* c = cam->mCamera.get();
    if (!c) return;
    const glm::vec3 aim = hit->transform().position() + transform().up() * UpOffset();
    glm::vec3 dir = aim - c->position();
    const float len = glm::length(dir);
    // Stops before dividing by a near-zero length; the negated test also rejects NaN.
    if (!(len > 1e-5f)) return;
    dir /= len;
    const glm::vec3 e = engine::quat::eulerAngles(engine::quat::lookRotation(dir));
    // With force 3 and dt 0.02, t is 0.06, so a yaw 20 degrees off moves 1.2 degrees. The clamp
    // prevents overshoot on long frames.
    const float t = engine::math::clamp01(AssistentForce * world().time().deltaTime);
    cam->rotytarget += engine::math::deltaAngle(cam->rotytarget, e.y) * t;
    cam->rotxtarget += engine::math::deltaAngle(cam->rotxtarget, e.x) * t;
}

void registerAimAssistTypes(engine::TypeRegistry& reg) {
    reg.record<TargetTagOffset>("TargetTagOffset")
        .field("Tag", &TargetTagOffset::Tag)
        .field("UpOffset", &TargetTagOffset::UpOffset);
    using A = CameraAimAssistent;
    reg.add<A>("CameraAimAssistent", "KQTPS.CameraSystem.CameraAimAssistent")
        .field("targetCamera", &A::targetCamera)
        .field("DistanceToDetect", &A::DistanceToDetect)
        .field("AssistentForce", &A::AssistentForce)
        .field("TargetLayer", &A::TargetLayer)
        .field("TargetsTagsAndOffsets", &A::TargetsTagsAndOffsets)
        .property("UpOffset", &A::UpOffset);
}

}  // namespace game::character
