#pragma once
// A scrape sound and particle effect while the trigger on this object touches a collider tagged
// "Ground". The first ground collider in starts them; one leaving stops them.
//
// Lifecycle: start takes the sound source of its own object and gives it groundSound.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class ColliderSound : public engine::Component {
public:
    std::string groundSound;  // clip name
    engine::Ref<engine::ParticleSystem> particleSystem;
    engine::Ref<engine::AudioSource> audioSource;
    bool isTouchingGround = false;

    void start() override;
    void onTriggerEnter(engine::Component& other) override;
    void onTriggerExit(engine::Component& other) override;
};

void registerColliderSoundTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
