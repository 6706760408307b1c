/*
 * Plays a weapon's fire, reload and automatic-fire effects locally and passes the owner's triggers
 * to the other peers through one Proxy on the player object. The static entry points pick the
 * local player's best-scoring weapon and call its trigger methods. Those refresh the sound and
 * animator binding, play the local effects, then send a request that comes back on other clients
 * as playFire, playReload, beginAuto or endAuto. Automatic fire is either a looping source or,
 * when none was found, single shots timed by update. The Proxy also ends automatic fire when its
 * player dies or changes the right-hand item.
 */
#include "game/character/AutoWeaponAVNet_NoInput.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQHealth.h"
#include "game/character/NetworkWeapon.h"
#include "game/character/Weapon.h"
#include "game/character/WeaponSoundSyncRelayAuto.h"

namespace game::character {

using AV = AutoWeaponAVNet_NoInput;

namespace {
void playSource(engine::AudioSource* s) {
    if (s) s->play();
}
void startLoop(engine::AudioSource* s) {
    if (!s) return;
    s->loop = true;
    if (!s->isPlaying()) s->play();
}
}  // namespace

void AV::awake() {
    // A weapon instantiated on its own finds its player later (its first trigger warns then).
    if (getComponentInParent<net::NetworkObject>(true)) EnsureProxy();
    RebindAll(true);
}

// The cached proxy is reused while it is spawned; otherwise the parent network object is searched
// again, so a weapon attached to a player later still finds its proxy. Returns null when there is
// no network object above, and callers then play their effects without sending anything.
AV::Proxy* AV::EnsureProxy() {
    if (auto* p = dynamic_cast<Proxy*>(proxy_.get()); p && p->isSpawned()) return p;
    net::NetworkObject* no = getComponentInParent<net::NetworkObject>(true);
    if (!no) {
        world().log().warning("[AutoWeaponAVNet_NoInput] Nenhum NetworkObject na raiz do jogador.");
        return nullptr;
    }
    auto* p = no->getComponent<Proxy>();
    // One added now takes no part in remote calls (behaviours are listed at spawn): templates carry it.
    if (!p) p = &no->gameObject().addComponent<Proxy>();
    proxy_ = p;
    return p;
}

bool AV::IsOwnerSelf() const {
    auto* p = dynamic_cast<Proxy*>(proxy_.get());
    // With no proxy cached yet this is false, so SelectEquippedOwned passes over a weapon that has
    // not reached EnsureProxy.
    return p && p->isOwner();
}

engine::GameObject& AV::FindWeaponRoot() {
    if (gameObject().compareTag("Weapon")) return gameObject();
    // Else the name heuristics, which this component's own class meets first.
    if (engine::GameObject* w = findHeldWeapon(gameObject())) return *w;
    return gameObject();
}

void AV::RebindAll(bool force) {
    const engine::GameObject* root = weaponRoot.get();
    // An unforced call keeps the binding while the root is active and has an animator plus a shot
    // or loop sound. If one of these is lacking, the search runs again, which picks up a model
    // swapped or switched on since.
    if (!force && root && root->activeInHierarchy() && weaponAnimator && (shootAudio || autoLoopAudio)) return;
    engine::GameObject& r = FindWeaponRoot();
    weaponRoot = &r;
    const auto all = soundSourcesBelow(r);
    engine::AudioSource *loop = nullptr, *shot = nullptr, *reload = nullptr;
    for (engine::AudioSource* s : all) {
        // The first match wins for each role. The three tests are independent, so one source whose
        // name suits two roles fills both.
        if (!loop && soundNamed(*s, {autoLoopKeyword, "auto", "burst", "spray"})) loop = s;
        if (!shot && soundNamed(*s, {shootKeyword, "shot", "fire"})) shot = s;
        if (!reload && soundNamed(*s, {reloadKeyword})) reload = s;
    }
    // Sources with no telling name are assigned by position: the first becomes the shot and the
    // second the reload. A lone source matched as reload therefore also serves as the shot.
    if (!shot && !all.empty()) shot = all[0];
    if (!reload && all.size() >= 2) reload = all[1];
    shootAudio = shot;
    reloadAudio = reload;
    autoLoopAudio = loop;
    weaponAnimator = r.getComponentInChildren<engine::anim::Animator>(true);
}

bool AV::autoFiring() const {
    const engine::AudioSource* loop = autoLoopAudio.get();
    return _isAutoFiring || (loop && loop->isPlaying());
}

// Ranks weapons so that an enabled Weapon or NetworkWeapon on the root, worth 20 each, outweighs
// the animator and shot sound, which add at most 4. One enabled Weapon with an active animator and
// a shot sound scores 20 + 3 + 1 = 24.
int AV::score() const {
    int s = 0;
    if (const engine::GameObject* r = weaponRoot.get()) {
        for (const Weapon* w : r->getComponents<Weapon>()) s += w->enabled() ? 20 : 0;
        for (const NetworkWeapon* w : r->getComponents<NetworkWeapon>()) s += w->enabled() ? 20 : 0;
    }
    if (const engine::anim::Animator* a = weaponAnimator.get(); a && a->isActiveAndEnabled()) s += 3;
    if (shootAudio) s += 1;
    return s;
}

// One shot of the timed fallback. Peers that don't own the weapon always hear it, while the owner
// hears it only with playLocalShooter set; the animation trigger is set for both.
void AV::playShotOnce() {
    ++shotsPlayed;
    if (!IsOwnerSelf() || playLocalShooter) playSource(shootAudio.get());
    if (engine::anim::Animator* a = weaponAnimator.get(); a && !fireTrigger.empty()) a->setTrigger(fireTrigger);
}

void AV::update() {
    if ((_timer += world().time().deltaTime) >= rebindingInterval) {
        _timer = 0.0f;
        RebindAll(false);
    }
    // When a loop source is bound it carries the automatic fire by itself, so timed shots are
    // skipped.
    if (!_isAutoFiring || !supportsAutoFire || autoLoopAudio || !shootAudio) return;
    _autoTick += world().time().deltaTime;
    // The rate is floored at one shot a second, which also rules out dividing by zero. At 10 a
    // second the interval is 0.1 s, so a 0.25 s frame plays two shots and carries 0.05 s into the
    // next.
    const float interval = 1.0f / std::max(autoFallbackRps, 1.0f);
    while (_autoTick >= interval) {
        _autoTick -= interval;
        playShotOnce();
    }
}

void AV::onDisable() {
    // A disabled weapon's automatic fire ends (the others follow at their own disable).
    if (autoFiring()) StopAutoFire();
}

// Local effects come before the request, so the shooter doesn't wait for the network. With
// playLocalShooter off the shot is silent here but still counts and still sets the animation
// trigger. The request needs a spawned proxy owned by this peer.
void AV::TriggerFire() {
    Proxy* p = EnsureProxy();
    RebindAll(false);
    ++shotsPlayed;
    if (playLocalShooter) playSource(shootAudio.get());
    if (engine::anim::Animator* a = weaponAnimator.get(); a && !fireTrigger.empty()) a->setTrigger(fireTrigger);
    if (p && p->isSpawned() && p->isOwner()) p->RequestFire();
}

void AV::TriggerReload() {
    Proxy* p = EnsureProxy();
    RebindAll(false);
    if (playLocalShooter) playSource(reloadAudio.get());
    if (engine::anim::Animator* a = weaponAnimator.get(); a && !reloadTrigger.empty()) a->setTrigger(reloadTrigger);
    if (p && p->isSpawned() && p->isOwner()) p->RequestReload();
}

void AV::StartAutoFire() {
    // A weapon without automatic fire answers a held trigger with a single shot.
    if (!supportsAutoFire) return TriggerFire();
    Proxy* p = EnsureProxy();
    RebindAll(false);
    if (engine::AudioSource* loop = autoLoopAudio.get()) {
        if (playLocalShooter) startLoop(loop);
        if (engine::anim::Animator* a = weaponAnimator.get(); a && !fireTrigger.empty()) a->setTrigger(fireTrigger);
    } else {
        // Starting from zero puts the first timed shot one full interval after the press, 0.1 s at
        // the default rate.
        _autoTick = 0.0f;
        _isAutoFiring = true;
    }
    if (p && p->isSpawned() && p->isOwner()) p->RequestStartAuto();
}

void AV::StopAutoFire() {
    if (!supportsAutoFire) return;
    if (engine::AudioSource* loop = autoLoopAudio.get(); loop && loop->isPlaying()) loop->stop();
    _isAutoFiring = false;
    // Takes the cached proxy rather than calling EnsureProxy, so stopping, which onDisable can
    // also trigger, never adds a component to the player.
    auto* p = dynamic_cast<Proxy*>(proxy_.get());
    if (p && p->isSpawned() && p->isOwner()) p->RequestStopAuto();
}

// Replay of a relayed shot. It ignores playLocalShooter, which concerns the shooter's own peer,
// and sends nothing, so a relayed call can't start another.
void AV::playFire() {
    RebindAll(false);
    ++shotsPlayed;
    playSource(shootAudio.get());
    if (engine::anim::Animator* a = weaponAnimator.get(); a && !fireTrigger.empty()) a->setTrigger(fireTrigger);
}

void AV::playReload() {
    RebindAll(false);
    playSource(reloadAudio.get());
    if (engine::anim::Animator* a = weaponAnimator.get(); a && !reloadTrigger.empty()) a->setTrigger(reloadTrigger);
}

// Mirrors StartAutoFire without the request. The fallback branch only arms the flag; update on
// this peer then times the shots by itself until endAuto.
void AV::beginAuto() {
    if (!supportsAutoFire) return;
    RebindAll(false);
    if (engine::AudioSource* loop = autoLoopAudio.get()) {
        startLoop(loop);
        if (engine::anim::Animator* a = weaponAnimator.get(); a && !fireTrigger.empty()) a->setTrigger(fireTrigger);
    } else {
        _autoTick = 0.0f;
        _isAutoFiring = true;
    }
}

// Has no supportsAutoFire test and sends nothing, so stopAllAuto can call it on any weapon, firing
// or not.
void AV::endAuto() {
    if (engine::AudioSource* loop = autoLoopAudio.get(); loop && loop->isPlaying()) loop->stop();
    _isAutoFiring = false;
}

// Picks the highest score among the active weapons this peer owns. The comparison is strict, so a
// tie goes to the one found first, and starting at -1 lets a weapon scoring 0 be chosen.
AV* AV::SelectEquippedOwned(engine::World& world) {
    struct Last {
        engine::Ref<engine::Component> selected;
    };
    auto& last = world.state<Last>();
    AV* best = nullptr;
    int bestScore = -1;
    for (AV* av : world.findObjectsOfType<AV>(true)) {
        if (!av->gameObject().activeInHierarchy() || !av->IsOwnerSelf()) continue;
        if (const int s = av->score(); s > bestScore) {
            best = av;
            bestScore = s;
        }
    }
    // With no candidate active, the weapon chosen last in this world is returned, so a release can
    // still reach the weapon that was firing. It may be inactive, or null if none was ever chosen.
    if (!best) return dynamic_cast<AV*>(last.selected.get());
    last.selected = best;
    return best;
}

void AV::TriggerLocalOwnedShoot(engine::World& world) {
    if (AV* w = SelectEquippedOwned(world)) w->TriggerFire();
}
void AV::TriggerLocalOwnedReload(engine::World& world) {
    if (AV* w = SelectEquippedOwned(world)) w->TriggerReload();
}
void AV::StartLocalOwnedAutoFire(engine::World& world) {
    if (AV* w = SelectEquippedOwned(world)) {
        if (w->supportsAutoFire)
            w->StartAutoFire();
        else
            w->TriggerFire();
    }
}
void AV::StopLocalOwnedAutoFire(engine::World& world) {
    if (AV* w = SelectEquippedOwned(world); w && w->supportsAutoFire) w->StopAutoFire();
}

// ---- Proxy.

AV* AV::Proxy::GetEquippedHere() const {
    // Same ranking as SelectEquippedOwned but limited to this player's children, with no ownership
    // test and no remembered choice. When no weapon is active the result is null and onOthers
    // skips the call.
    AV* best = nullptr;
    int bestScore = -1;
    for (AV* av : getComponentsInChildren<AV>(true)) {
        if (!av->gameObject().activeInHierarchy()) continue;
        if (const int s = av->score(); s > bestScore) {
            best = av;
            bestScore = s;
        }
    }
    return best;
}

void AV::Proxy::stopAllAuto() {
    // Inactive weapons are included, because the one that was firing may already have been
    // switched off by the item change.
    for (AV* av : getComponentsInChildren<AV>(true)) av->endAuto();
}

void AV::Proxy::onNetworkSpawn() {
    // Dropping earlier subscriptions first keeps a repeated spawn from registering the callbacks
    // twice.
    onNetworkDespawn();
    // A death or an item switch ends every automatic fire of this player on this peer.
    if (auto* h = getComponent<KQHealth>())
        deadToken_ = h->networkIsDead.onChanged.add([this](const bool&, const bool& dead) {
            if (dead) stopAllAuto();
        });
    if (auto* c = getComponent<KQCharacterController>())
        itemToken_ = c->netCurrentItemIDRightHand.onChanged.add([this](const std::int32_t&, const std::int32_t&) {
            stopAllAuto();
        });
}

void AV::Proxy::onNetworkDespawn() {
    // A token of -1 means not subscribed. Both are reset below, which makes a second despawn call
    // harmless.
    if (auto* h = getComponent<KQHealth>(); h && deadToken_ >= 0) h->networkIsDead.onChanged.remove(deadToken_);
    if (auto* c = getComponent<KQCharacterController>(); c && itemToken_ >= 0)
        c->netCurrentItemIDRightHand.onChanged.remove(itemToken_);
    deadToken_ = itemToken_ = -1;
}

// ---- Button.

void AutoWeaponAVNetUIShotHold::onPointerDown(engine::ui::PointerEventData&) { AV::StartLocalOwnedAutoFire(world()); }
void AutoWeaponAVNetUIShotHold::onPointerUp(engine::ui::PointerEventData&) { AV::StopLocalOwnedAutoFire(world()); }
// Sliding off the button must stop the fire too, since the release may then happen outside it. If
// the release is reported as well, the second stop finds the fire already ended.
void AutoWeaponAVNetUIShotHold::onPointerExit(engine::ui::PointerEventData&) { AV::StopLocalOwnedAutoFire(world()); }

void registerAutoWeaponAVNetTypes(engine::TypeRegistry& reg) {
    reg.add<AV>("AutoWeaponAVNet_NoInput", "AutoWeaponAVNet_NoInput")
        .field("shootKeyword", &AV::shootKeyword)
        .field("reloadKeyword", &AV::reloadKeyword)
        .field("rebindingInterval", &AV::rebindingInterval)
        .field("fireTrigger", &AV::fireTrigger)
        .field("reloadTrigger", &AV::reloadTrigger)
        .field("playLocalShooter", &AV::playLocalShooter)
        .field("supportsAutoFire", &AV::supportsAutoFire)
        .field("autoFallbackRps", &AV::autoFallbackRps)
        .field("autoLoopKeyword", &AV::autoLoopKeyword)
        .field("weaponRoot", &AV::weaponRoot)
        .field("shootAudio", &AV::shootAudio)
        .field("reloadAudio", &AV::reloadAudio)
        .field("autoLoopAudio", &AV::autoLoopAudio)
        .field("weaponAnimator", &AV::weaponAnimator)
        .method("TriggerFire", &AV::TriggerFire)
        .method("TriggerReload", &AV::TriggerReload)
        .method("StartAutoFire", &AV::StartAutoFire)
        .method("StopAutoFire", &AV::StopAutoFire);
    // The network name has to agree with the one networkTypeName returns, "Proxy".
    reg.add<AV::Proxy>("AutoWeaponAVNet_NoInput.Proxy", "AutoWeaponAVNet_NoInput.Proxy")
        .base<net::NetworkBehaviour>()
        .networkName("Proxy");
    reg.add<AutoWeaponAVNetUIShotHold>("AutoWeaponAVNetUIShotHold", "AutoWeaponAVNetUIShotHold");
}

}  // namespace game::character
