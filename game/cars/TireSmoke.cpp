/*
 * Starts, stops and queries one particle effect; without one, the calls do nothing and isSmoking
 * is false.
 */
#include "game/cars/TireSmoke.h"

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"

namespace game::cars {

void TireSmoke::awake() {
    // An effect assigned beforehand is kept; the children are searched only when there is none.
    if (!smoke) smoke = getComponentInChildren<engine::ParticleSystem>(true);
    if (engine::ParticleSystem* p = smoke.get()) p->stop();
}

void TireSmoke::playSmoke() {
    if (engine::ParticleSystem* p = smoke.get()) p->play();
}

void TireSmoke::stopSmoke() {
    if (engine::ParticleSystem* p = smoke.get()) p->stop();
}

bool TireSmoke::isSmoking() const {
    engine::ParticleSystem* p = smoke.get();
    return p && p->isPlaying();
}

}  // namespace game::cars
