/*
 * Keeps a character's health and death flag under the server's control and lets other peers send
 * requests. Damage enters through DoDamage, passes damageRefusal when a remote client sent it, and
 * is subtracted in applyDamage. CheckHealthState then derives the death flag from the health and
 * may arm the respawn timer, which update counts down. A change of the flag reaches onDeadChanged,
 * which raises the death event and tells the game manager. A respawn refills the health, clears
 * the flag and hands over to the game manager. A negative respawnTimer_ means no respawn is
 * pending.
 */
#include "game/character/KQHealth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/BloodScreen.h"
#include "game/character/Damager.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQCharacterController.h"
#include "game/character/Weapon.h"
#include "game/world/GameManager_Tevro.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
// Game time between two periodic runs of CheckHealthState in update.
constexpr float kCheckPeriod = 0.5f;
}

// ---- Properties.

void KQHealth::SetHealthValue(float h) {
    // Stores the value without judging death: a health of 0 set here becomes a death only when
    // CheckHealthState runs next.
    if (!serverSide()) {
        world().log().warning(
            "[KQHealth] Attempted to set health on non-server client. Use SetHealthServerRpc instead.");
        return;
    }
    // A NaN would pass through the clamp unchanged, because its comparisons are false.
    if (std::isnan(h)) return;
    networkHealth = std::clamp(h, 0.0f, MaxHealth);
    world().log().info("[KQHealth] Health set to {0} (Server: {1}, Spawned: {2})", Health(), isServer(), isSpawned());
}

void KQHealth::SetIsDead(bool dead) {
    if (!serverSide()) {
        world().log().warning(
            "[KQHealth] Attempted to set death state on non-server client. Use SetDeathStateServerRpc instead.");
        return;
    }
    // Sets the flag alone. CheckHealthState clears it again on its next run if the health is still
    // above 0.
    networkIsDead = dead;
    world().log().info("[KQHealth] IsDead set to {0} (Server: {1}, Spawned: {2})", IsDead(), isServer(), isSpawned());
}

// ---- Local entry points.

void KQHealth::DoDamage(float damage, glm::vec3 hitPoint) {
    // An unspawned character has no network to send through, so the damage is applied in place.
    if (!isSpawned()) {
        applyDamage(damage, hitPoint, 0, DamageCause::Hit);
        return;
    }
    doDamageServerRpc_(damage, hitPoint, 0);
}

void KQHealth::SetHealth(float h) {
    if (!serverSide()) {
        setHealthServerRpc_(h);
        return;
    }
    SetHealthValue(h);
}

void KQHealth::AddHealth(float amount) {
    if (!serverSide()) {
        addHealthServerRpc_(amount);
        return;
    }
    // The setter clamps the sum: 90 + 25 with a maximum of 100 gives 100, and a negative amount
    // stops at 0.
    SetHealthValue(Health() + amount);
}

void KQHealth::SetDeathState(bool dead) {
    if (!serverSide()) {
        setDeathStateServerRpc_(dead);
        return;
    }
    SetIsDead(dead);
}

void KQHealth::ManualRespawn() {
    if (isServer()) {
        RespawnPlayer();
        return;
    }
    respawnPlayerServerRpc_();
}

void KQHealth::TestDamage() { doDamageServerRpc_(10.0f, transform().position(), 0); }

void KQHealth::RequestKill() {
    if (serverSide()) {
        ++killRequests;
        SetHealthValue(0.0f);
        // Turns the zero health into a death at once instead of at the next periodic check.
        CheckHealthState();
        return;
    }
    // The owner judges its own deadly contacts; the server takes them as damage to itself.
    doDamageServerRpc_(MaxHealth, glm::vec3(0.0f), 0);
}

void KQHealth::ValidateSetup() {
    auto& log = world().log();
    log.info("=== KQHealth Networked Setup Validation ===");
    log.info("Network Object: {0}", networkObject() != nullptr);
    log.info("Is Spawned: {0}", isSpawned());
    log.info("Is Server: {0}", isServer());
    log.info("Is Owner: {0}", isOwner());
    log.info("Owner Client ID: {0}", ownerClientId());
    log.info("Current Health: {0}", Health());
    log.info("Max Health: {0}", MaxHealth);
    log.info("Is Dead: {0}", IsDead());
    log.info("Auto Respawn: {0}", AutoRespawn);
    log.info("Respawn Time: {0}", RespawnTime);
    log.info("===========================================");
}

// ---- Server.

void KQHealth::onDamageRequest(const net::RpcContext& c, float damage, glm::vec3 at, std::uint64_t shooter) {
    // For a remote call the shooter is the sender named by the RPC context, whatever id the
    // message carried. Calls that are not remote keep their shooter argument and skip the refusal
    // tests.
    if (remote(c)) {
        shooter = c.sender;
        if (std::string why = damageRefusal(c.sender, damage); !why.empty()) return refuse(c.sender, why);
        // Counted before applyDamage, while the old health can still be compared: with 30 health
        // left, a hit of 30 counts and one of 29 does not.
        if (damage >= Health() && !IsDead()) ++killRequests;
    }
    applyDamage(damage, at, shooter, DamageCause::Hit);
}

// Returns the reason for refusing a hit, or an empty string to accept it. The hit token is taken
// last, so a hit refused by an earlier test does not use up the shooter's allowance.
std::string KQHealth::damageRefusal(net::ClientId sender, float damage) {
    if (!std::isfinite(damage) || damage <= 0.0f) return "amount must be finite and above 0";
    // Damage a client sends to its own character, as RequestKill does, needs no weapon, range or
    // line of fire.
    if (sender == ownerClientId()) return {};
    net::NetworkSession* s = session();
    auto* shooterObject = s ? dynamic_cast<net::NetworkObject*>(s->playerObject(sender)) : nullptr;
    if (!shooterObject) return "no player object";
    const KQHealth* shooterHealth = shooterObject->getComponent<KQHealth>();
    if (shooterHealth && shooterHealth->IsDead()) return "shooter is dead";
    const KQCharacterBrain* brain = shooterObject->getComponent<KQCharacterBrain>();
    Weapon* weapon = brain ? dynamic_cast<Weapon*>(brain->HoldableItemInUseRightHand.get()) : nullptr;
    // The left hand counts only when the right one holds no Weapon.
    if (!weapon && brain) weapon = dynamic_cast<Weapon*>(brain->HoldableItemInUseLeftHand.get());
    if (!weapon) return "shooter holds no weapon";
    const WeaponDamageData data = weapon->damageData();
    // The small factor leaves room for float rounding: a largest hit of 50 lets through amounts up
    // to about 50.005.
    if (damage > data.maxHit * 1.0001f) return "more than the weapon's largest hit";
    const glm::vec3 muzzle = weapon->shootPoint();
    const glm::vec3 target = transform().position();
    if (glm::distance(muzzle, target) > kMaxHitRange) return "out of range";
    // In sight when the feet, the chest or the head can be seen from the muzzle.
    const std::uint32_t blockers = physics::layerMask(world(), {"Terrain", "Walls"});
    // Only the two layers above block the view and triggers are ignored, so one clear line out of
    // three is enough.
    bool seen = false;
    for (float up : {0.3f, 1.1f, 1.6f})
        if (!physics::linecast(world(), muzzle, target + glm::vec3(0.0f, up, 0.0f), nullptr, blockers,
                               physics::QueryTriggers::Ignore)) {
            seen = true;
            break;
        }
    if (!seen) return "no line of fire";
    // Hits that fall within one Fire_Rate interval, used to size the burst. At 10 hits per second
    // and a Fire_Rate of 0.8 this is 8, so 16 hits may arrive together; the burst never drops
    // below 2.
    const float pellets = data.hitsPerSecond * std::max(weapon->Fire_Rate, 0.01f);
    if (!takeHitToken(sender, data.hitsPerSecond, std::max(2.0f, 2.0f * pellets)))
        return "hits faster than the weapon fires";
    return {};
}

// Token bucket for each shooter, held by the character being hit. It refills at perSecond up to
// burst, and each accepted hit costs one token. At 10 per second with a burst of 2, two hits at
// once pass and a third is refused; 0.25 seconds later the bucket is full again, since 2.5 is
// capped at 2.
bool KQHealth::takeHitToken(net::ClientId shooter, float perSecond, float burst) {
    HitBucket& b = hitBuckets_[shooter];
    const double now = world().time().time;
    // A new shooter starts with a full bucket, so its first hits are not refused for lack of
    // elapsed time.
    if (!b.started) {
        b = {.tokens = burst, .at = now, .started = true};
    } else {
        b.tokens = std::min<double>(burst, b.tokens + (now - b.at) * perSecond);
        b.at = now;
    }
    // A refused hit costs nothing, and the fraction of a token stays for the next call.
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void KQHealth::refuse(net::ClientId sender, std::string_view reason) {
    const double now = world().time().unscaledTime;
    // At most one refusal is logged per second, whoever sent it, so a stream of refused hits
    // cannot flood the log.
    if (now - lastRefusalLog_ < 1.0) return;
    lastRefusalLog_ = now;
    world().log().warning("[KQHealth] Refused damage from client {0}: {1}", sender, std::string(reason));
}

void KQHealth::refuseRequest(const net::RpcContext& c, std::string_view call) {
    const double now = world().time().unscaledTime;
    // Shares its time stamp with refuse, so a line logged by either one silences both for a
    // second.
    if (now - lastRefusalLog_ < 1.0) return;
    lastRefusalLog_ = now;
    world().log().warning("[KQHealth] Refused {0} from client {1}", std::string(call), c.sender);
}

void KQHealth::applyDamage(float amount, glm::vec3 hitPoint, net::ClientId shooter, DamageCause cause) {
    // A NaN has to stop here, since the clamp below would store it as the health.
    if (!serverSide() || std::isnan(amount)) return;
    auto& log = world().log();
    log.info("[KQHealth] DoDamageServerRpc called - Damage: {0}, CurrentHealth: {1}, Target: {2}, Shooter: {3}",
             amount, Health(), ownerClientId(), shooter);
    if (IsDead()) {
        log.info("[KQHealth] Player already dead, ignoring damage");
        return;
    }
    (void)cause;
    const float before = Health();
    networkHealth = std::clamp(before - amount, 0.0f, MaxHealth);
    log.info("[KQHealth] Applied {0} damage. Health: {1} -> {2}", amount, before, Health());
    // Judges death right after the subtraction, before the effects go out, so a deadly hit does
    // not wait for the periodic check.
    CheckHealthState();
    // The effects are sent as RPCs, which need a spawned object.
    if (!isSpawned()) return;
    // A hit point at the origin stands for no position: RequestKill sends zeros, and so no blood
    // effect is played for it.
    if (glm::dot(hitPoint, hitPoint) >= 1e-10f) playHitEffectsClientRpc_(hitPoint);
    if (BloodScreenEffect) playBloodScreenEffectClientRpc_();
}

void KQHealth::setHealthRequest(float h) {
    if (!std::isfinite(h)) return;
    SetHealthValue(h);
    // Lets a requested 0 kill, or a value above 0 revive, without waiting for the periodic check.
    CheckHealthState();
}

void KQHealth::LimitHealth() {
    if (serverSide()) networkHealth = std::clamp(Health(), 0.0f, MaxHealth);
}

// Brings the death flag in line with the health, in both directions. Repeated calls are harmless:
// once the flag is set, the death branch is skipped and a running respawn timer is not restarted.
void KQHealth::CheckHealthState() {
    if (!serverSide()) return;
    // Must come before LimitHealth. A NaN would survive the clamp and fail both comparisons below,
    // and an infinite value would become full health; either one counts as 0 here.
    if (!std::isfinite(Health())) networkHealth = 0.0f;
    LimitHealth();
    if (Health() <= 0.0f && !IsDead()) {
        networkHealth = 0.0f;
        networkIsDead = true;
        world().log().info("[KQHealth] Player {0} died! Starting respawn timer...", ownerClientId());
        // Without AutoRespawn no timer is armed, and the character stays dead until something
        // raises its health or calls for a respawn.
        if (AutoRespawn) {
            respawnTimer_ = RespawnTime;
            world().log().info("[KQHealth] Starting respawn timer for player {0} - {1} seconds", ownerClientId(),
                               RespawnTime);
        }
    }
    if (Health() > 0.0f) networkIsDead = false;
}

void KQHealth::RespawnPlayer() {
    if (!serverSide()) return;
    world().log().info("[KQHealth] Respawning player {0}", ownerClientId());
    respawnSequence();
}

void KQHealth::respawnSequence() {
    world().log().info("[KQHealth] Starting respawn sequence for player {0} - delegating to GameManager",
                       ownerClientId());
    // Disarms the timer first, so a respawn asked for by hand is not followed by the timed one.
    respawnTimer_ = -1.0f;
    // The health is filled before the flag is cleared; with the health still at 0, the next
    // CheckHealthState would declare the character dead again.
    networkHealth = MaxHealth;
    networkIsDead = false;
    // A spawned character hands over through a client RPC; an unspawned one calls the game manager
    // directly.
    if (isSpawned())
        startGameManagerRespawnClientRpc_();
    else
        delegateRespawn();
}

// ---- Every peer.

void KQHealth::onDeadChanged(bool was, bool now) {
    auto& log = world().log();
    log.info("[KQHealth] Death state changed from {0} to {1} - IsServer: {2}, IsOwner: {3}", was, now, isServer(),
             isOwner());
    auto* gm = world::GameManager_Tevro::Instance(world());
    // The two branches react only to a real change. The game manager is optional here: without
    // one, OnDeath is still raised and the damagers are still switched off.
    if (!was && now) {
        log.info("[KQHealth] Player {0} died - triggering OnDeath event", ownerClientId());
        OnDeath.invoke();
        if (gm) gm->OnPlayerDeath(&gameObject());
        // Deactivates the damagers' whole objects, not only the components, so anything else on
        // those objects stops too.
        for (Damager* d : getComponentsInChildren<Damager>(false)) d->gameObject().setActive(false);
    } else if (was && !now) {
        // A revival ends the death: its pending respawn is cancelled.
        respawnTimer_ = -1.0f;
        log.info("[KQHealth] Player {0} respawned", ownerClientId());
        if (gm) gm->OnPlayerRespawn(&gameObject());
    }
}

void KQHealth::playHitEffect(glm::vec3 at) {
    if (BloodHitParticle.empty()) return;
    engine::GameObject* fx = world().instantiate(BloodHitParticle, {.position = at, .rotation = glm::quat(1, 0, 0, 0)});
    if (!fx) return;
    fx->setHideFlags(engine::HideInHierarchy);
    // The effect object is not kept anywhere, so its delayed destruction is arranged here.
    world().destroy(*fx, 3.0f);
    world().log().info("[KQHealth] Spawned blood hit particle effect");
}

void KQHealth::playBloodScreen() {
    // Only the owner's screen shows the effect. The switch is tested here as well as before
    // sending, so this peer's own setting counts too.
    if (!isOwner() || !BloodScreenEffect) return;
    BloodScreen::PlayerTakingDamaged(world());
    world().log().info("[KQHealth] Played blood screen effect for owner");
}

void KQHealth::delegateRespawn() {
    world().log().info("[KQHealth] Delegating respawn to GameManager - IsOwner: {0}", isOwner());
    auto* gm = world::GameManager_Tevro::Instance(world());
    if (!gm) {
        world().log().error("[KQHealth] GameManager_Tevro.Instance is null! Cannot start respawn sequence.");
        return;
    }
    gm->StartPlayerRespawnSequence(&gameObject());
}

void KQHealth::connectRevive() {
    auto* controller = getComponent<KQCharacterController>();
    if (!controller) {
        world().log().warning("[KQHealth] No KQCharacterController found on " + gameObject().name());
        return;
    }
    auto* brain = controller->getComponent<KQCharacterBrain>();
    if (!brain) {
        world().log().warning("[KQHealth] No KQCharacterBrain found on " + gameObject().name());
        return;
    }
    // Clearing first keeps repeated calls from stacking up revivals. It also drops listeners that
    // other code added to OnRessurect, so those have to be added after this runs.
    OnRessurect.removeAllListeners();
    // The listener holds a Ref and resolves it at each call, doing nothing when the brain cannot
    // be found.
    const engine::Ref<engine::Component> self = brain->ref();
    OnRessurect.addListener([self] {
        if (auto* b = dynamic_cast<KQCharacterBrain*>(self.get())) b->RessurectCharacter();
    });
    world().log().info("[KQHealth] OnRessurect event connected to KQCharacterBrain.RessurectCharacter for " +
                       gameObject().name());
}

void KQHealth::start() {
    // A character outside any network game still revives through its game manager.
    if (!isSpawned()) connectRevive();
}

void KQHealth::onNetworkSpawn() {
    // Only the server writes the starting values, and does so before the new handlers are added
    // below.
    if (isServer()) {
        networkHealth = MaxHealth;
        networkIsDead = false;
        respawnTimer_ = -1.0f;
        checkTimer_ = 0.0f;  // the repeating check runs from the server's spawn on
        world().log().info("[KQHealth] Server initialized health to {0} for client {1}", MaxHealth, ownerClientId());
    }
    // Drops handlers left from an earlier spawn, so one change is not handled twice.
    onNetworkDespawn();
    healthToken_ = networkHealth.onChanged.add([this](const float& was, const float& now) {
        world().log().info("[KQHealth] Health changed from {0} to {1} - IsServer: {2}, IsOwner: {3}", was, now,
                           isServer(), isOwner());
    });
    // The handlers capture this, so their tokens must be kept for onNetworkDespawn to remove them.
    deadToken_ = networkIsDead.onChanged.add([this](const bool& was, const bool& now) { onDeadChanged(was, now); });
    connectRevive();
    world().log().info("[KQHealth] NetworkSpawn - IsServer: {0}, IsOwner: {1}, Health: {2}, IsDead: {3}", isServer(),
                       isOwner(), Health(), IsDead());
}

void KQHealth::onNetworkDespawn() {
    if (healthToken_ >= 0) networkHealth.onChanged.remove(healthToken_);
    if (deadToken_ >= 0) networkIsDead.onChanged.remove(deadToken_);
    // The value -1 marks a handler as not added, which makes a second call do nothing.
    healthToken_ = deadToken_ = -1;
}

void KQHealth::update() {
    if (!serverSide()) return;
    const float dt = world().time().deltaTime;
    if ((checkTimer_ -= dt) <= 0.0f) {
        // Adding the period instead of resetting keeps the pace even: a timer at -0.01 continues
        // at 0.49.
        checkTimer_ += kCheckPeriod;
        // After a long frame the timer may still be due: -1.2 + 0.5 = -0.7. It then starts afresh,
        // so one check runs instead of several in a row.
        if (checkTimer_ <= 0.0f) checkTimer_ = kCheckPeriod;
        CheckHealthState();
    }
    // Fires once, on the frame the timer drops below 0. The first test skips a disarmed timer, and
    // respawnSequence sets it back to -1.
    if (respawnTimer_ >= 0.0f && (respawnTimer_ -= dt) < 0.0f) RespawnPlayer();
}

void registerHealthTypes(engine::TypeRegistry& reg) {
    using H = KQHealth;
    // The Health and IsDead properties are written through the setters, so their server check and
    // clamping also apply to writes by name.
    reg.add<H>("KQHealth", "KQTPS.KQHealth")
        .base<net::NetworkBehaviour>()
        .networkName("KQHealth")
        .field("MaxHealth", &H::MaxHealth)
        .field("BloodScreenEffect", &H::BloodScreenEffect)
        .field("BloodHitParticle", &H::BloodHitParticle)
        .field("OnDeath", &H::OnDeath)
        .field("OnRessurect", &H::OnRessurect)
        .field("RespawnTime", &H::RespawnTime)
        .field("AutoRespawn", &H::AutoRespawn)
        .property("Health", &H::Health, &H::SetHealthValue)
        .property("IsDead", &H::IsDead, &H::SetIsDead)
        .method("CheckHealthState", &H::CheckHealthState)
        .method("LimitHealth", &H::LimitHealth)
        .method("RespawnPlayer", &H::RespawnPlayer)
        .method("ManualRespawn", &H::ManualRespawn)
        .method("TestDamage", &H::TestDamage)
        .method("ValidateSetup", &H::ValidateSetup)
        .method("SetHealth", &H::SetHealth)
        .method("AddHealth", &H::AddHealth)
        .method("SetDeathState", &H::SetDeathState)
        .method("RequestKill", &H::RequestKill);
}

}  // namespace game::character
