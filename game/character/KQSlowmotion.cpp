/*
 * Drives the world's single time scale through the instance that start registers. DoSlowMotion
 * lowers the scale and schedules DisableSlowmotion, and update raises it in the frames between.
 * All three leave the clock alone when sharedTime reports other peers.
 */
#include "game/character/KQSlowmotion.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "net/NetworkManager.h"

namespace game::character {

KQSlowmotion* KQSlowmotion::Instance(engine::World& world) { return world.instance<KQSlowmotion>(); }

// A network game with other peers: game time must not be slowed on one of them.
bool KQSlowmotion::sharedTime() const {
    auto* m = world().system<net::NetworkManager>();
    if (!m) return false;
    net::NetworkSession& s = m->session();
    // A pure client always shares time with its server; a host does so only once another client is
    // connected.
    if (!s.isServer()) return s.isClient();
    for (net::ClientId c : s.connectedClientIds())
        if (c != s.localClientId()) return true;
    return false;
}

void KQSlowmotion::DoSlowMotion(engine::World& world, float timeScale, float duration) {
    KQSlowmotion* s = Instance(world);
    if (!s) return;
    if (!s->EnableSlowmotion) {
        world.log().warning("Called Slow Motion effect but it is not enabled");
        return;
    }
    if (s->sharedTime()) return;
    s->SlowDownFactor = timeScale;
    s->SlowDownLenght = duration;
    world.time().timeScale = std::max(0.0f, timeScale);
    world.time().fixedDeltaTime = world.time().timeScale * 0.01f;
    // With the defaults 0.1 and 2.0 this fires after 0.8 s of game time, about 1.6 real seconds
    // in, when the scale has climbed to about 0.9.
    s->invoke("DisableSlowmotion", duration * 0.4f);
}

void KQSlowmotion::DisableSlowmotion() {
    SlowDownFactor = 1.0f;
    SlowDownLenght = 1.0f;
    if (sharedTime()) return;
    world().time().timeScale = 1.0f;
    world().time().fixedDeltaTime = 0.015f;
}

void KQSlowmotion::start() {
    world().setInstance(this);
    world().time().fixedDeltaTime = 0.015f;
}

void KQSlowmotion::onDestroy() {
    // Cleared only while this object is still the registered one, so destroying an older instance
    // does not unset a newer one.
    if (Instance(world()) == this) world().setInstance<KQSlowmotion>(nullptr);
}

void KQSlowmotion::update() {
    if (!EnableSlowmotion || sharedTime()) return;
    engine::Time& t = world().time();
    // Unscaled time lets the scale recover even from 0, where scaled time would stand still. A
    // length of 0 or less skips the division, leaving the reset to DisableSlowmotion.
    if (SlowDownLenght > 0.0f) t.timeScale = std::clamp(t.timeScale + t.unscaledDeltaTime / SlowDownLenght, 0.0f, 1.0f);
    t.fixedDeltaTime = std::clamp(t.fixedDeltaTime, 0.01f, 0.333f);
}

void registerSlowmotionTypes(engine::TypeRegistry& reg) {
    using S = KQSlowmotion;
    reg.add<S>("KQSlowmotion", "KQTPS.FX.KQSlowmotion")
        .field("EnableSlowmotion", &S::EnableSlowmotion)
        .field("SlowDownFactor", &S::SlowDownFactor)
        .field("SlowDownLenght", &S::SlowDownLenght)
        .method("DisableSlowmotion", &S::DisableSlowmotion);
}

}  // namespace game::character
