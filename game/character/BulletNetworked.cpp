/*
 * Flies a server-side projectile and turns its first accepted hit into damage, a client effect and
 * removal. On the server, update() hands each frame's time to advance(), which casts a ray over
 * the distance about to be flown, then either moves the bullet and ages it or resolves the hit.
 * Both endings go through Despawn(), whose ended_ flag stops further steps.
 */
#include "game/character/BulletNetworked.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQHealth.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
constexpr float kHitEffectLife = 0.5f;

// The shooter's own character (its player object's hierarchy) is never hit.
bool ownedByShooter(const physics::Collider& c, net::NetworkSession* s, std::uint64_t shooter) {
    // Without a session, or when the shooter has no player object of the expected type, nothing
    // counts as owned and the collider can be hit.
    if (!s) return false;
    auto* player = dynamic_cast<net::NetworkObject*>(s->playerObject(static_cast<net::ClientId>(shooter)));
    return player && c.transform().isChildOf(player->transform());
}
}  // namespace

// Sets ended_ before removal, so a later update() or advance() does nothing even while the object
// still exists. A spawned bullet on the server leaves through the session; otherwise the object is
// destroyed locally.
void BulletNetworked::Despawn() {
    ended_ = true;
    net::NetworkObject* no = networkObject();
    if (no && no->isSpawned() && isServer()) {
        if (net::NetworkSession* s = session()) s->despawn(*no, true);
        return;
    }
    world().destroy(gameObject());
}

void BulletNetworked::update() {
    if (!isSpawned() || !isServer() || ended_) return;
    advance(world().time().deltaTime);
}

bool BulletNetworked::advance(float dt) {
    // A zero or negative dt moves nothing and reports only whether the bullet had already ended.
    if (ended_ || dt <= 0.0f) return ended_;
    engine::Transform& t = transform();
    const glm::vec3 from = t.position();
    const glm::vec3 dir = t.forward();
    // At the default speed of 60, a dt of 0.02 checks and covers 1.2 units; the default life of 3
    // s allows about 180 units.
    const float step = speed * dt;
    net::NetworkSession* s = session();
    const physics::Hit* hit = nullptr;
    // The ray covers exactly this step, so consecutive steps leave no gap between them. The loop
    // keeps the first accepted entry and so relies on the hits being ordered by distance. `hit`
    // points into `hits`, which must stay alive until the end of the method.
    const auto hits = physics::raycastAll(world(), from, dir, step, hitLayers, physics::QueryTriggers::Ignore);
    for (const physics::Hit& h : hits)
        if (h.collider && !h.collider->gameObject().compareTag("Bullet") &&
            !ownedByShooter(*h.collider, s, shooterClientId)) {
            hit = &h;
            break;
        }
    auto& log = world().log();
    if (!hit) {
        t.setPosition(from + dir * step);
        timer += dt;
        if (timer >= life) Despawn();
        return ended_;
    }
    engine::GameObject& go = hit->collider->gameObject();
    log.info("[BulletNetworked] Hit detected on {0} (tag: {1}, layer: {2})", go.name(), go.tag(), go.layer());
    KQHealth* target = go.getComponent<KQHealth>();
    if (!target) target = go.getComponentInParent<KQHealth>(true);
    if (!target || target->IsDead()) {
        log.info("[BulletNetworked] No KQHealth component found on hit target");
    } else {
        log.info("[BulletNetworked] Found KQHealth on {0}. Shooter: {1}", target->gameObject().name(), shooterClientId);
        // The shooter's own health takes no damage, but the bullet still shows its effect and ends
        // here.
        if (target->ownerClientId() == shooterClientId) {
            log.info("[BulletNetworked] Preventing self-damage");
        } else {
            log.info("[BulletNetworked] Applying {0} network damage to player {1}", damage, target->ownerClientId());
            target->applyDamage(static_cast<float>(damage), hit->point, static_cast<net::ClientId>(shooterClientId),
                                DamageCause::NetworkBullet);
        }
    }
    t.setPosition(hit->point);
    // The RPC belongs to this object, so it is sent before Despawn() removes the bullet.
    spawnHitEffectsClientRpc_(hit->point, hit->normal);
    Despawn();
    return true;
}

void BulletNetworked::spawnHitEffects(glm::vec3 point) {
    if (hitEffect.empty()) return;
    if (engine::GameObject* fx = world().instantiate(hitEffect, {.position = point}))
        world().destroy(*fx, kHitEffectLife);
}

void registerBulletNetworkedTypes(engine::TypeRegistry& reg) {
    using B = BulletNetworked;
    reg.add<B>("BulletNetworked", "KQTPS.Networking.BulletNetworked")
        .base<net::NetworkBehaviour>()
        .networkName("BulletNetworked")
        .field("speed", &B::speed)
        .field("life", &B::life)
        .field("damage", &B::damage)
        .field("hitLayers", &B::hitLayers)
        .field("timer", &B::timer)
        .field("shooterClientId", &B::shooterClientId)
        .field("hitEffect", &B::hitEffect);
}

}  // namespace game::character
