/*
 * Wires two UI buttons to actions on the bike that the switcher reports as current. Both handlers
 * look the bike up again at the time of the click, so a switch between clicks needs no new wiring.
 * The listener ids stored by start are what onDestroy hands back to the buttons.
 */
#include "game/bike/ResetBike.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikeParts.h"
#include "game/bike/BikeSwitcher.h"
#include "game/bike/MototrixControllerPro.h"
#include "physics/Components.h"

namespace game::bike {

namespace {
// Yields null both when the switcher reference is empty and when there is no current bike, so
// callers need one check.
MototrixControllerPro* current(const engine::Ref<BikeSwitcher>& s) {
    const BikeSwitcher* switcher = s.get();
    return switcher ? switcher->GetCurrentBike() : nullptr;
}
}  // namespace

void ResetBike::UnRagdollBike() {
    if (MototrixControllerPro* bike = current(bikeSwitcher))
        if (RagdollActivator* r = bike->bikeReferences.ragdollActivator.get()) r->ReEnableBike();
}

void ResetBike::ResetCurrentBike() {
    MototrixControllerPro* bike = current(bikeSwitcher);
    if (!bike) return;
    // A bike without a recorded home falls back to its present pose: it stays in place but still
    // has its motion stopped, and its rotator takes the default of BikeHome.
    const BikeHome* home = bikeSwitcher->homeOf(*bike);
    const BikeHome pose = home ? *home : BikeHome{.position = bike->transform().position(),
                                                  .rotation = bike->transform().rotation()};
    bike->transform().setPosition(pose.position);
    bike->transform().setRotation(pose.rotation);
    // The body gets the same pose as the transform so the two agree, and both velocities are
    // cleared or the bike would carry its old motion away from the reset point.
    if (physics::Rigidbody* rb = bike->bikeReferences.BikeRb.get()) {
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
        rb->setPosition(pose.position);
        rb->setRotation(pose.rotation);
    }
    if (engine::GameObject* rotator = bike->bikeReferences.Rotator.get())
        rotator->transform().setLocalRotation(pose.rotatorLocalRotation);
    if (RagdollActivator* r = bike->bikeReferences.ragdollActivator.get()) r->ReEnableBike();
}

void ResetBike::start() {
    if (engine::ui::Button* b = UnRagdollBikeButton.get())
        unRagdollListener_ = b->onClick.addListener([this] { UnRagdollBike(); });
    if (engine::ui::Button* b = resetBikeButton.get())
        resetListener_ = b->onClick.addListener([this] { ResetCurrentBike(); });
}

void ResetBike::onDestroy() {
    // The listeners capture this, so they must not outlive the component. A button that is already
    // gone yields null and is skipped.
    if (engine::ui::Button* b = UnRagdollBikeButton.get()) b->onClick.removeListener(unRagdollListener_);
    if (engine::ui::Button* b = resetBikeButton.get()) b->onClick.removeListener(resetListener_);
}

void registerResetBikeTypes(engine::TypeRegistry& reg) {
    using R = ResetBike;
    reg.add<R>("ResetBike", "Rodaflex_Pro.ResetBike")
        .field("bikeSwitcher", &R::bikeSwitcher)
        .field("UnRagdollBikeButton", &R::UnRagdollBikeButton)
        .field("resetBikeButton", &R::resetBikeButton)
        .method("UnRagdollBike", &R::UnRagdollBike)
        .method("ResetCurrentBike", &R::ResetCurrentBike);
}

}  // namespace game::bike
