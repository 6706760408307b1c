/*
 * Turns trigger contacts with ground into one looping on/off state for a sound and a particle
 * effect, either of which may be missing. A single flag holds that state rather than a count of
 * contacts, so the first ground exit ends it.
 */
#include "game/bike/ColliderSound.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/particles/ParticleSystem.h"

namespace game::bike {

void ColliderSound::start() {
    audioSource = getComponent<engine::AudioSource>();
    if (engine::AudioSource* a = audioSource.get()) {
        a->setClip(groundSound);
        a->playOnAwake = false;
    }
}

void ColliderSound::onTriggerEnter(engine::Component& other) {
    // Further ground colliders entering during contact are ignored, so the sound is not restarted.
    if (!other.compareTag("Ground") || isTouchingGround) return;
    if (engine::AudioSource* a = audioSource.get()) a->play();
    if (engine::ParticleSystem* p = particleSystem.get()) p->play();
    isTouchingGround = true;
}

void ColliderSound::onTriggerExit(engine::Component& other) {
    // An exit with no contact in progress is ignored, including one that follows an earlier exit.
    if (!other.compareTag("Ground") || !isTouchingGround) return;
    if (engine::AudioSource* a = audioSource.get()) a->stop();
    if (engine::ParticleSystem* p = particleSystem.get()) p->stop();
    isTouchingGround = false;
}

void registerColliderSoundTypes(engine::TypeRegistry& reg) {
    using C = ColliderSound;
    reg.add<C>("ColliderSound", "ColliderSound")
        .field("groundSound", &C::groundSound)
        .field("particleSystem", &C::particleSystem)
        .field("audioSource", &C::audioSource)
        .field("isTouchingGround", &C::isTouchingGround);
}

}  // namespace game::bike
