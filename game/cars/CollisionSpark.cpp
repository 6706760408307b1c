/*
 * Answers a hard contact of the car in three steps: a spark at the contact point, an impact sound,
 * and a report of reckless driving. The first two happen wherever the contact is seen, while the
 * report passes the drivenHere check and goes to one receiver shared by all cars.
 */
#include "game/cars/CollisionSpark.h"

#include "engine/audio/Audio.h"
#include "engine/core/Contact.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/particles/ParticleSystem.h"
#include "game/cars/InputManager_KDR.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace game::cars {

// The function-local static is created on first use, so a receiver can be set before any car
// exists.
std::function<void(engine::World&)>& CollisionSpark::recklessDrivingReceiver() {
    static std::function<void(engine::World&)> receiver;
    return receiver;
}

void CollisionSpark::start() {
    auto& source = gameObject().addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1.0f;
    CollisionAudioSource = &source;
}

bool CollisionSpark::drivenHere() const {
    // Only the peer whose player drives the car reports: it owns the car, its driver input runs
    // and its body is dynamic (a parked car belongs to the host but nobody drives it).
    net::NetworkObject* no = net::networkObjectOf(*this);
    if (!no || !no->isSpawned() || !no->isOwner()) return false;
    auto* input = getComponent<InputManager_KDR>();
    auto* rb = getComponent<physics::Rigidbody>();
    return input && input->enabled() && rb && !rb->isKinematic();
}

void CollisionSpark::onCollisionEnter(const engine::Collision& c) {
    // Impulse is mass times change of speed: 1400 kg losing 5 m/s gives 7000, which does not
    // exceed the default limit. The contact list must not be empty, since the spark is placed at
    // its first point.
    if (!(engine::vec::length(c.impulse) > Collision_impulse) || c.contacts.empty()) return;
    engine::World& w = world();
    if (!CollisionSpark_prefab.empty()) {
        if (engine::GameObject* spark =
                w.instantiate(CollisionSpark_prefab, engine::InstantiateDesc{.position = c.contacts[0].point,
                                                                       .rotation = glm::quat(1, 0, 0, 0)})) {
            float life = 2.0f;
            // The last particle can appear at the end of the duration and then live its full
            // lifetime: 1 s plus 0.5 s keeps the copy for 1.5 s. A looping effect has no such end
            // and keeps the 2 s default.
            if (auto* ps = spark->getComponentInChildren<engine::ParticleSystem>(true); ps && !ps->main.loop)
                life = ps->main.duration + ps->main.startLifetime;
            w.destroy(*spark, life);
        }
    }
    if (engine::AudioSource* a = CollisionAudioSource.get()) a->playOneShot(collision_sfx);
    if (drivenHere()) {
        w.log().info("[CollisionSpark] Reckless driving reported");
        if (auto& receiver = recklessDrivingReceiver()) receiver(w);
    }
}

}  // namespace game::cars
