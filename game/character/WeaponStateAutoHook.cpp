#include "game/character/WeaponStateAutoHook.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/Weapon.h"
#include "game/character/WeaponStateNet.h"

namespace game::character {

bool WeaponStateAutoHook::DetectArmed() const {
    if (const auto* brain = getComponentInParent<KQCharacterBrain>(true))
        for (const KQHoldableItem* it : {brain->HoldableItemInUseRightHand.get(), brain->HoldableItemInUseLeftHand.get()})
            if (dynamic_cast<const Weapon*>(it) && it->gameObject().activeInHierarchy()) return true;
    if (!useTagDetection || weaponTag.empty()) return false;
    std::vector<const engine::GameObject*> roots;
    for (const auto& r : watchRoots)
        if (const engine::GameObject* g = r.get()) roots.push_back(g);
    if (watchRoots.empty()) roots.push_back(&gameObject());
    bool found = false;
    for (const engine::GameObject* root : roots) {
        root->visitSubtree(true, [&](const engine::GameObject& go) {
            found = go.activeInHierarchy() && go.compareTag(weaponTag);
            return !found;
        });
        if (found) return true;
    }
    return false;
}

void WeaponStateAutoHook::onNetworkSpawn() {
    if (!isOwner()) return;
    if (!net) net = getComponentInChildren<WeaponStateNet>(true);
    if (!net) {
        if (debugLogs) world().log().warning("[WeaponStateAutoHook] WeaponStateNet não encontrado. Desativando.");
        setEnabled(false);
        return;
    }
    polling_ = true;
    wait_ = 0.0f;  // the first detection runs at once
}

void WeaponStateAutoHook::poll() {
    WeaponStateNet* n = net.get();
    if (!n) return;
    const bool armed = DetectArmed();
    if (armed == n->IsArmed()) return;
    n->SetHasWeapon(armed);
    if (debugLogs) world().log().info("[AutoHook] Armed -> {0}", armed);
}

void WeaponStateAutoHook::update() {
    if (!polling_ || !isSpawned() || !isOwner()) return;
    if ((wait_ -= world().time().deltaTime) > 0.0f) return;
    wait_ += 1.0f / std::max(pollHz, 0.1f);
    if (wait_ <= 0.0f) wait_ = 1.0f / std::max(pollHz, 0.1f);
    poll();
}

void registerWeaponStateAutoHookTypes(engine::TypeRegistry& reg) {
    using H = WeaponStateAutoHook;
    reg.add<H>("WeaponStateAutoHook", "KQTPS.Networking.WeaponStateAutoHook")
        .base<net::NetworkBehaviour>()
        .networkName("WeaponStateAutoHook")
        .field("net", &H::net)
        .field("watchRoots", &H::watchRoots)
        .field("useTagDetection", &H::useTagDetection)
        .field("weaponTag", &H::weaponTag)
        .field("pollHz", &H::pollHz)
        .field("debugLogs", &H::debugLogs);
}

}  // namespace game::character
