/*
 * Carries a shot from its owner to the server and out to the other clients. TryShoot fires locally
 * and sends the request; onShootRequest has shotRefusal judge it, spawns the bullet and broadcasts
 * the effects, which onFireEffects plays. The round count, token bucket and list of live bullets
 * that decide a request are the server's own, apart from the ammunition TryShoot checks on the
 * owner. serverRoundsLeft starts at 0, so requests are refused until onNetworkSpawn has run
 * resetLife.
 */
#include "game/character/NetworkWeapon.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/character/BulletNetworked.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHealth.h"
#include "game/character/Weapon.h"
#include "net/anim/NetworkAnimator.h"

namespace game::character {

namespace {
constexpr float kMuzzleFlashLife = 2.0f;
}

// Counts down in game time. A networked bullet goes through Despawn, and the early return keeps it
// from being destroyed here as well; other objects are destroyed directly.
void NetworkWeapon::TempBulletLife::update() {
    if ((t -= world().time().deltaTime) > 0.0f) return;
    if (auto* b = getComponent<BulletNetworked>()) {
        b->Despawn();
        return;
    }
    world().destroy(gameObject());
}

void NetworkWeapon::awake() {
    // References that are already set are kept; the lookups only fill empty ones.
    if (!weapon) weapon = getComponent<Weapon>();
    if (!netAnim) netAnim = getComponentInParent<net::OwnerNetworkAnimator>(true);
    if (!animator) animator = getComponentInParent<engine::anim::Animator>(true);
    if (!audioSource) audioSource = getComponent<engine::AudioSource>();
    if (!audioSource) audioSource = getComponentInChildren<engine::AudioSource>(true);
    // Last resort after the weapon itself and its children, so that there is a source to play the
    // shot on.
    if (!audioSource) audioSource = &gameObject().addComponent<engine::AudioSource>();
    if (engine::AudioSource* a = audioSource.get()) {
        a->playOnAwake = false;
        a->loop = false;
        a->spatialBlend = spatialBlend;
    }
}

KQHealth* NetworkWeapon::holderHealth() const {
    auto* brain = getComponentInParent<KQCharacterBrain>(true);
    // The health beside the holder's brain is preferred; without a brain, the search goes up the
    // parents for a KQHealth.
    return brain ? brain->getComponent<KQHealth>() : getComponentInParent<KQHealth>(true);
}

void NetworkWeapon::onNetworkSpawn() {
    if (!isServer()) return;
    resetLife();
    // Drops a subscription left from an earlier spawn, so a respawn does not register the handler
    // twice.
    onNetworkDespawn();
    if (KQHealth* h = holderHealth())
        deadToken_ = h->networkIsDead.onChanged.add([this](const bool& was, const bool& now) {
            // Only the change from dead to alive refills the rounds; dying does not.
            if (was && !now) resetLife();
        });
}

void NetworkWeapon::onNetworkDespawn() {
    // -1 means not subscribed, which makes this harmless to call twice or on a client.
    if (deadToken_ < 0) return;
    if (KQHealth* h = holderHealth()) h->networkIsDead.onChanged.remove(deadToken_);
    deadToken_ = -1;
}

void NetworkWeapon::resetLife() {
    const Weapon* w = weapon.get();
    // Negative counts are taken as 0; a magazine of 30 with 90 in reserve allows 120 accepted
    // shots per life.
    serverRoundsLeft = w ? std::max(w->BulletsPerMagazine, 0) + std::max(w->TotalBullets, 0) : 0;
    if (w && w->InfiniteAmmo) serverRoundsLeft = INT32_MAX;
}

// ---- Owner.

void NetworkWeapon::TryShoot() {
    auto& log = world().log();
    // The owner check applies only to a spawned weapon; an unspawned one goes on to the local
    // effects but sends no request.
    if (isSpawned() && !isOwner()) {
        if (debugLogs) log.info("[NetworkWeapon] TryShoot ignorado (não é o owner).");
        return;
    }
    Weapon* w = weapon.get();
    if (!w) {
        if (debugLogs) log.warning("[NetworkWeapon] Weapon nula.");
        return;
    }
    if (!w->CanUseItem || w->BulletsAmounts < 1) {
        if (debugLogs) log.info("[NetworkWeapon] Sem munição ou CanUseItem=false.");
        return;
    }
    // The server's bullet is this shot's only damage road: the kit shot spawns no bullet.
    w->spawnBullets = false;
    w->UseItem();
    // Restored straight after the shot, so uses of the weapon outside this function spawn the kit
    // bullet again.
    w->spawnBullets = true;
    PlayLocalFireAnimationAndRecoil();
    PlayShootSfxLocal();
    const std::uint64_t shooter = isSpawned() ? localClientId() : 0;
    if (debugLogs) log.info("[NetworkWeapon] TryShoot -> ShootServerRpc (owner={0}).", shooter);
    if (isSpawned()) shootServerRpc_(shooter);
}

void NetworkWeapon::PlayLocalFireAnimationAndRecoil() {
    bool fired = false;
    if (!fireTriggerName.empty()) {
        // The network animator is used only by the owner or while unspawned. On another client's
        // copy the plain animator gets the trigger, so the call is not sent through the network
        // animator again.
        if (net::OwnerNetworkAnimator* n = netAnim.get(); n && (!n->isSpawned() || n->isOwner())) {
            fired = n->setTrigger(fireTriggerName);
        } else if (engine::anim::Animator* a = animator.get()) {
            a->setTrigger(fireTriggerName);
            fired = true;
        }
    }
    if (debugLogs)
        world().log().info("[NetworkWeapon] Trigger animação local: " +
                           (fired ? fireTriggerName : std::string("NENHUM animator encontrado")));
}

void NetworkWeapon::PlayShootSfxLocal() {
    Weapon* w = weapon.get();
    engine::AudioSource* a = audioSource.get();
    if (!w || !a || w->ShootAudio.empty()) return;
    const float saved = a->pitch;
    if (randomPitchJitter > 0.0f) {
        rng_ = rng_ * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and map to -1 up to just below 1; a jitter of 0.05
        // therefore gives pitches from 0.95 to about 1.05.
        const float u = float(rng_ >> 8) / float(1u << 24) * 2.0f - 1.0f;
        a->pitch = 1.0f + u * randomPitchJitter;
    }
    a->spatialBlend = spatialBlend;
    a->playOneShot(w->ShootAudio, 1.0f);
    // The source may be shared with other sounds, so its own pitch is put back.
    a->pitch = saved;
    if (debugLogs) world().log().info("[NetworkWeapon] Som de tiro tocado.");
}

// ---- Server.

int NetworkWeapon::liveBullets() {
    // References to bullets that are gone test false; removing them first makes the size the
    // number still in flight.
    std::erase_if(live_, [](const engine::Ref<engine::GameObject>& r) { return !r; });
    return static_cast<int>(live_.size());
}

std::string NetworkWeapon::shotRefusal(net::ClientId sender) {
    Weapon* w = weapon.get();
    if (!w) return "no weapon";
    if (KQHealth* h = holderHealth(); h && h->IsDead()) return "shooter is dead";
    auto* brain = getComponentInParent<KQCharacterBrain>(true);
    if (brain && brain->HoldableItemInUseRightHand.get() != w && brain->HoldableItemInUseLeftHand.get() != w)
        return "weapon not held";
    if (serverRoundsLeft <= 0) return "no rounds left this life";
    // Fire_Rate is the seconds between shots: 0.5 gives 2 per second. The floor of 0.01 avoids a
    // division by zero and caps the rate at 100 per second.
    const float rate = 1.0f / std::max(w->Fire_Rate, 0.01f);
    const double now = world().time().time;
    if (!bucketStarted_) {
        tokens_ = shotBurst;
        bucketStarted_ = true;
    } else {
        // Unused time refills the bucket up to shotBurst. At 2 shots per second and a burst of 2,
        // two instant shots empty it; 0.25 s later it holds 0.5 and refuses, while after 0.5 s it
        // holds 1 and accepts.
        tokens_ = std::min<double>(shotBurst, tokens_ + (now - bucketAt_) * rate);
    }
    // Moved on even when the shot is refused below, because the elapsed time has already been
    // credited.
    bucketAt_ = now;
    if (tokens_ < 1.0) return "faster than the fire rate";
    const float flight = 3.0f;  // the networked bullet's default life
    // At 2 shots per second the limit is ceil(3 * 2) + 1 = 7 bullets, and a request is refused
    // while 7 are alive.
    if (liveBullets() >= static_cast<int>(std::ceil(flight * rate)) + 1) return "too many bullets in flight";
    // The token is taken only after the last check, so a refused shot costs none.
    tokens_ -= 1.0;
    (void)sender;
    return {};
}

void NetworkWeapon::refuse(net::ClientId sender, const std::string& why) {
    const double now = world().time().unscaledTime;
    // At most one refusal per second is logged for this weapon, in unscaled time so slow motion
    // does not stretch the gap.
    if (now - lastRefusalLog_ < 1.0) return;
    lastRefusalLog_ = now;
    world().log().warning("[NetworkWeapon] Refused shot from client {0}: {1}", sender, why);
}

void NetworkWeapon::onShootRequest(const net::RpcContext& c) {
    // The shooter is the sender reported by the RPC context; the id carried as the RPC argument is
    // not used.
    const net::ClientId shooter = c.sender;
    if (debugLogs) world().log().info("[NetworkWeapon] ShootServerRpc recebido (server). shooterId={0}", shooter);
    if (std::string why = shotRefusal(shooter); !why.empty()) return refuse(shooter, why);
    ++serverShots;
    // The round is spent before the spawn, so it stays spent when no bullet could be created, and
    // the effects are still sent.
    --serverRoundsLeft;
    SpawnProjectileIfNetworked(shooter);
    fireEffectsClientRpc_(shooter);
}

engine::GameObject* NetworkWeapon::SpawnProjectileIfNetworked(net::ClientId shooter) {
    auto& log = world().log();
    if (!isServer()) {
        if (debugLogs) log.warning("[NetworkWeapon] SpawnProjectileIfNetworked chamado fora do servidor.");
        return nullptr;
    }
    Weapon* w = weapon.get();
    if (!w) {
        log.error("[NetworkWeapon] Weapon nula no SpawnProjectileIfNetworked.");
        return nullptr;
    }
    if (w->BulletPrefab.empty()) {
        log.error("[NetworkWeapon] BulletPrefab não definido no Weapon.");
        return nullptr;
    }
    auto* nm = world().system<net::NetworkManager>();
    // The template has to be registered with the session before it can be spawned for all peers.
    if (!nm || !nm->session().isTemplateRegistered(net::NetworkManager::templateIdOf(w->BulletPrefab))) {
        log.error("[NetworkWeapon] BulletPrefab '" + w->BulletPrefab +
                  "' não está registrado como template de rede no NetworkManager.");
        return nullptr;
    }
    const engine::GameObject* muzzle = w->Shoot_Position.get();
    const engine::Transform& at = muzzle ? muzzle->transform() : transform();
    // A copy's muzzle is not aimed (the model's pose is not replicated): the holder's aim
    // direction, which every copy follows, turns the bullet.
    const glm::vec3 aim = w->ShootDirection;
    // The sum is non-finite if any component is NaN or infinite, so one test covers all three. The
    // length test keeps normalize from dividing by zero; if either fails, the muzzle's rotation is
    // used.
    const bool aimed = std::isfinite(aim.x + aim.y + aim.z) && glm::dot(aim, aim) > 1e-6f;
    const glm::quat rotation = aimed ? engine::quat::lookRotation(glm::normalize(aim)) : at.rotation();
    net::NetworkObject* no = nm->spawnTemplate(
        w->BulletPrefab, {.owner = useOwnershipForBullets ? shooter : net::kServerClientId},
        {.position = at.position(), .rotation = rotation});
    if (!no) {
        log.error("[NetworkWeapon] Exceção ao spawnar bullet: the template '" + w->BulletPrefab +
                  "' could not be spawned (it needs a NetworkObject)");
        return nullptr;
    }
    engine::GameObject& go = no->gameObject();
    // The shooter is handed over separately because the bullet's network owner is the server
    // unless useOwnershipForBullets is set.
    if (auto* b = go.getComponent<BulletNetworked>()) b->Initialize(shooter);
    if (debugLogs)
        log.info("[NetworkWeapon] Bullet spawnado id={0} owner={1}", no->networkObjectId(), no->ownerClientId());
    // A fallback life of 0 or less adds no timer.
    if (fallbackBulletLife > 0.0f) go.addComponent<TempBulletLife>().t = fallbackBulletLife;
    live_.emplace_back(&go);
    return &go;
}

// ---- Every client.

void NetworkWeapon::onFireEffects(std::uint64_t shooter) {
    // The shooter already played these effects in TryShoot, so playing them here would double
    // them.
    if (shooter == localClientId()) {
        if (debugLogs) world().log().info("[NetworkWeapon] Efeitos ignorados no owner (já rodou local).");
        return;
    }
    Weapon* w = weapon.get();
    if (w && !w->MuzzleFlashParticlePrefab.empty()) {
        const engine::GameObject* muzzle = w->Shoot_Position.get();
        const engine::Transform& at = muzzle ? muzzle->transform() : transform();
        // Placed by world pose but parented to the weapon, so the flash moves along with it until
        // it is destroyed.
        if (engine::GameObject* fx = world().instantiate(
                w->MuzzleFlashParticlePrefab, {.position = at.position(), .rotation = at.rotation(), .parent = &w->transform(),
                                               .worldSpace = true}))
            world().destroy(*fx, kMuzzleFlashLife);
    }
    PlayShootSfxLocal();
    PlayLocalFireAnimationAndRecoil();
}

void registerNetworkWeaponTypes(engine::TypeRegistry& reg) {
    using N = NetworkWeapon;
    reg.add<N>("NetworkWeapon", "KQTPS.Networking.NetworkWeapon")
        .base<net::NetworkBehaviour>()
        .networkName("NetworkWeapon")
        .field("weapon", &N::weapon)
        .field("netAnim", &N::netAnim)
        .field("animator", &N::animator)
        .field("fireTriggerName", &N::fireTriggerName)
        .field("audioSource", &N::audioSource)
        .field("spatialBlend", &N::spatialBlend)
        .field("randomPitchJitter", &N::randomPitchJitter)
        .field("useOwnershipForBullets", &N::useOwnershipForBullets)
        .field("fallbackBulletLife", &N::fallbackBulletLife)
        .field("debugLogs", &N::debugLogs)
        .method("TryShoot", &N::TryShoot);
    // The timer is a component type of its own, so it gets its own entry, with the remaining time
    // as its field.
    reg.add<N::TempBulletLife>("NetworkWeapon.TempBulletLife", "KQTPS.Networking.NetworkWeapon.TempBulletLife")
        .field("t", &N::TempBulletLife::t);
}

}  // namespace game::character
