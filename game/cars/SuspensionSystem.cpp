/*
 * Pitches the trunk object from a replicated angle, and warns once if no trunk is assigned.
 */
#include "game/cars/SuspensionSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace game::cars {

void SuspensionSystem::SetTrunkAngle(float angle) {
    // Before spawning any caller may set the angle; afterwards only the owner. An angle of 40 is
    // stored as −40.
    if (isSpawned() && !isOwner()) return;
    trunkAngle.set(-angle);
}

void SuspensionSystem::fixedUpdate() {
    engine::GameObject* trunk = Trunk.get();
    if (!trunk) {
        if (!warned_) world().log().warning("[SuspensionSystem] Trunk não atribuído em " + gameObject().name() + ".");
        warned_ = true;
        return;
    }
    trunk->transform().setLocalRotation(engine::quat::euler(trunkAngle.value(), 0.0f, 0.0f));
}

}  // namespace game::cars
