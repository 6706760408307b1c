/*
 * Derives speed and gear from the controller's velocity each frame and hands a changed gear to the
 * setter, which starts the shift routine when the car is driving forward under throttle. The
 * routine switches the controller's CanAccelerate off and on again, and shifting_ marks the time
 * between so that onDisable can end it early.
 */
#include "game/cars/GearSystem.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "game/cars/AudioSystem.h"
#include "game/cars/CarDynamics.h"
#include "game/cars/TrakvelVehicleController.h"

namespace game::cars {

void GearSystem::start() {
    if (!vehicleController) vehicleController = getComponentInParent<TrakvelVehicleController>();
    currentGear = 1;
}

void GearSystem::update() {
    TrakvelVehicleController* c = vehicleController.get();
    if (!c) return;
    const glm::vec3 v = c->localVehicleVelocity;
    const float speed = c->vehicleIsGrounded ? engine::vec::length(v)
                                             : engine::vec::length(engine::vec::projectOnPlane(v, transform().up()));
    VehicleSpeed = dyn::kmh(speed);
    currentGear = dyn::gearFor(VehicleSpeed, gearSpeeds, currentGear);
    // The stored gear begins at 0, so the first update in gear 1 already passes through the
    // setter.
    if (currentGear != gearProperty_) setCurrentGearProperty(currentGear);
}

void GearSystem::setCurrentGearProperty(int gear) {
    // Stored before the conditions below, so a change while coasting is taken over without a cut
    // and is not tried again next frame.
    gearProperty_ = gear;
    TrakvelVehicleController* c = vehicleController.get();
    game::cars::AudioSystem* audio = AudioSystem.get();
    engine::AudioSource* gearSound = audio ? audio->GearSound.get() : nullptr;
    // A gear sound still playing holds off another cut; without a sound source that test does not
    // block.
    if (c && c->accelerationInput > 0.0f && c->localVehicleVelocity.z > 0.0f && c->vehicleIsGrounded &&
        !(gearSound && gearSound->isPlaying())) {
        c->VehicleEvents.OnGearChange.invoke();
        if (gearSound) gearSound->play();
        shift_ = startRoutine(shiftingGear());
    }
    if (audio)
        if (engine::AudioSource* e = audio->engineSound.get()) e->volume = 0.5f;
}

engine::Routine GearSystem::shiftingGear() {
    shifting_ = true;
    if (TrakvelVehicleController* c = vehicleController.get()) c->CanAccelerate = false;
    co_await engine::WaitSeconds{0.3f};
    // The controller is looked up again because it may have gone during the wait.
    if (TrakvelVehicleController* c = vehicleController.get()) c->CanAccelerate = true;
    shifting_ = false;
}

void GearSystem::onDisable() {
    // A routine stops with its component: a cut in progress must not keep the drive off.
    if (!shifting_) return;
    stopRoutine(shift_);
    shifting_ = false;
    if (TrakvelVehicleController* c = vehicleController.get()) c->CanAccelerate = true;
}

}  // namespace game::cars
