/*
 * Caches the character's sibling components and its camera for the abilities derived from this
 * class. A subclass that overrides awake has to call this one, or the lookups do not run.
 */
#include "game/character/KQTPSAction.h"

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQCharacterController.h"
#include "physics/Components.h"

namespace game::character {

void KQTPSAction::awake() {
    TPSCharacter = getComponent<KQCharacterController>();
    rb = getComponent<physics::Rigidbody>();
    anim = getComponent<engine::anim::Animator>();
    coll = getComponent<physics::Collider>();
    FindCamera();
    // The second lookup picks up a pivot camera that was assigned only after this awake ran.
    invoke("FindCamera", 0.001f);
}

void KQTPSAction::FindCamera() {
    KQCharacterController* c = TPSCharacter.get();
    KQCameraController* pivot = c ? c->MyPivotCamera.get() : nullptr;
    // The result always replaces `cam`, so a missing controller or pivot clears an earlier camera.
    cam = pivot ? pivot->mCamera : engine::Ref<engine::Camera>();
}

void registerActionTypes(engine::TypeRegistry& reg) {
    reg.add<KQTPSAction>("KQTPSAction", "KQTPS.KQTPSAction")
        .field("TPSCharacter", &KQTPSAction::TPSCharacter)
        .field("anim", &KQTPSAction::anim)
        .field("rb", &KQTPSAction::rb)
        .field("coll", &KQTPSAction::coll)
        .field("cam", &KQTPSAction::cam)
        .method("FindCamera", &KQTPSAction::FindCamera);
}

}  // namespace game::character
