/*
 * Turns melee off for the character this peer owns, in two parts. A one-time pass, reached from
 * start or from the network spawn, switches off punch attacks, melee weapons and hand colliders
 * and stores the animator. The per-frame part works on that stored animator alone, so where the
 * pass hasn't run and _anim is empty, update returns at once.
 */
#include "game/character/HardDisableMeleeKQTPS.h"

#include <algorithm>
#include <cctype>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterController.h"
#include "game/character/MeleeWeapon.h"
#include "physics/Components.h"

namespace game::character {

namespace {
std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, and a plain char can be negative.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
bool has(const std::string& s, std::string_view w) { return s.find(w) != std::string::npos; }
}  // namespace

void HardDisableMeleeKQTPS::start() {
    // Ownership isn't asked before the spawn; onNetworkSpawn makes the same check once it happens.
    if (!isSpawned()) return;
    if (isOwner()) apply();
}

void HardDisableMeleeKQTPS::onNetworkSpawn() {
    if (isOwner()) apply();
}

void HardDisableMeleeKQTPS::apply() {
    // start and onNetworkSpawn can both get here, so the flag lets only the first call through.
    if (applied_) return;
    applied_ = true;
    _anim = getComponent<engine::anim::Animator>();
    DisableCommonMeleeFlagsOnAllComponents();
    DisableMeleeLikeComponents();
    DisableHandHitboxes();
    if (debugLogs) world().log().info("[HardDisableMeleeKQTPS] Melee/punch desativado para este player.");
}

void HardDisableMeleeKQTPS::DisableCommonMeleeFlagsOnAllComponents() {
    // The kit's own switch of unarmed attacks.
    for (KQCharacterController* c : getComponentsInChildren<KQCharacterController>(true)) c->EnablePunchAttacks = false;
}

void HardDisableMeleeKQTPS::DisableMeleeLikeComponents() {
    for (MeleeWeapon* m : getComponentsInChildren<MeleeWeapon>(true)) {
        m->setEnabled(false);
        if (debugLogs) world().log().info("[HardDisableMeleeKQTPS] Componente desativado: MeleeWeapon");
    }
}

void HardDisableMeleeKQTPS::DisableHandHitboxes() {
    for (physics::Collider* c : getComponentsInChildren<physics::Collider>(true)) {
        const std::string n = lower(c->gameObject().name());
        // The name needs "hand" plus "hit" or "box": "RightHandHitbox" matches, while "RightHand"
        // alone keeps its collider.
        if ((has(n, "hand") || has(n, "righthand") || has(n, "lefthand")) && (has(n, "hit") || has(n, "box"))) {
            c->setEnabled(false);
            if (debugLogs) world().log().info("[HardDisableMeleeKQTPS] Hitbox desativada: " + c->gameObject().name());
        }
    }
}

void HardDisableMeleeKQTPS::update() {
    engine::anim::Animator* a = _anim.get();
    if (!a) return;
    for (const engine::anim::AnimatorParameter& p : a->parameters()) {
        if (p.kind != engine::anim::ParameterKind::Trigger) continue;
        const std::string n = lower(std::string(p.name));
        // Repeated each frame because a trigger set later would otherwise stay pending until a
        // transition uses it.
        if (has(n, "melee") || has(n, "punch") || has(n, "attack")) a->resetTrigger(p.name);
    }
    // A negative index means there is no such layer, so no weight is written.
    if (const int melee = a->getLayerIndex("Melee"); melee >= 0) a->setLayerWeight(melee, 0.0f);
    if (const int upper = a->getLayerIndex("UpperBody"); upper >= 0) a->setLayerWeight(upper, 1.0f);
}

void registerHardDisableMeleeKQTPSTypes(engine::TypeRegistry& reg) {
    reg.add<HardDisableMeleeKQTPS>("HardDisableMeleeKQTPS", "HardDisableMeleeKQTPS")
        .base<net::NetworkBehaviour>()
        .networkName("HardDisableMeleeKQTPS")
        .field("debugLogs", &HardDisableMeleeKQTPS::debugLogs);
}

}  // namespace game::character
