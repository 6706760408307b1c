#pragma once
// Drags the camera's yaw and pitch targets toward a tagged target under the crosshair.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQCameraController;

struct TargetTagOffset {
    std::string Tag;
    float UpOffset = 0.0f;

    // The up offset of the first entry whose tag is the object's tag; 0 when none.
    static float GetUpOffset(const std::vector<TargetTagOffset>& list, const engine::GameObject* object);
};

class CameraAimAssistent : public engine::Component {
public:
    engine::Ref<KQCameraController> targetCamera;
    float DistanceToDetect = 50.0f;
    float AssistentForce = 3.0f;
    int TargetLayer = 0;
    std::vector<TargetTagOffset> TargetsTagsAndOffsets{{"Enemy", 1.0f}};
    std::vector<std::string> AllTags;
    engine::Ref<engine::GameObject> ObjectInCameraCenter;

    float UpOffset() const { return TargetTagOffset::GetUpOffset(TargetsTagsAndOffsets, ObjectInCameraCenter.get()); }

    void start() override;
    void update() override;
};

void registerAimAssistTypes(engine::TypeRegistry& reg);

}  // namespace game::character
