#pragma once
// Components of the bike that other work fills in: declared here so the bike's references and
// templates can name them. Each does nothing yet beyond holding its place.
#include "engine/core/Component.h"
#include "game/bike/BikerAnimationTargets.h"
#include "game/bike/CameraController.h"
#include "game/bike/SkidmarkController.h"

namespace game::bike {


// The crash of one bike and its rider.
class RagdollActivator : public engine::Component {
public:
    void ForceActivateRagdoll() {}
    void ReEnableBike() {}
};

}  // namespace game::bike
