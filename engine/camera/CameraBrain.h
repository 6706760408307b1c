#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Event.h"

namespace engine {

class World;

enum class BlendStyle { Cut, EaseInOut, EaseIn, EaseOut, Linear };

struct BlendDefinition {
    BlendStyle style = BlendStyle::Cut;
    float time = 2.0f;  // seconds; <= 0 cuts
    // Weight of the incoming camera at a raw progress in [0, 1].
    float weight(float progress) const;
};

// Sits on the main camera's object and drives it from the live virtual camera.
//
// The live camera is the highest-priority virtual camera that is enabled on an active object and
// not a managed rig; on a tie, the most recently activated. When the live camera changes the brain
// blends from the previous pose with defaultBlend (a cut unless set). Runs in lateUpdate, after
// other components' lateUpdate, and writes its object's pose and the Camera's lens.
class CameraBrain : public Component {
public:
    BlendDefinition defaultBlend;
    bool ignoreTimeScale = false;

    void lateUpdate() override;
    // One brain update of dt seconds (lateUpdate calls it with the frame time).
    void manualUpdate(float dt);

    // The camera that would be live now (no blending state involved).
    static VirtualCameraBase* pickLive(const World& world);

    VirtualCameraBase* activeVirtualCamera() const { return live_.get(); }
    bool isBlending() const { return blending_; }
    float blendProgress() const { return blending_ ? blendElapsed_ / blendDuration_ : 1.0f; }
    // The outgoing camera of the current blend; null when it is gone or there is no blend.
    VirtualCameraBase* blendFrom() const { return blending_ ? blendFrom_.get() : nullptr; }
    const CameraState& output() const { return output_; }

    // (incoming, outgoing) when the live camera changes; outgoing may be null.
    Event<VirtualCameraBase*, VirtualCameraBase*> cameraActivated;

private:
    void apply();

    Ref<VirtualCameraBase> live_;
    Ref<VirtualCameraBase> blendFrom_;
    CameraState fromSnapshot_;
    CameraState output_;
    BlendDefinition blendDef_;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 1.0f;
    bool blending_ = false;
};

}  // namespace engine
