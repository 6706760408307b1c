#pragma once
// Components of the bike that other work fills in: declared here so the bike's references and
// templates can name them. Each does nothing yet beyond holding its place.
#include "engine/core/Component.h"
#include "game/bike/BikerAnimationTargets.h"
#include "game/bike/CameraController.h"
#include "game/bike/RagdollActivator.h"
#include "game/bike/SkidmarkController.h"

namespace game::bike {



}  // namespace game::bike
