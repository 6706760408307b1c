/*
 * Keeps the replicated armed flag and turns its changes into a local event. The Mark methods go
 * through SetHasWeapon, and the listener held by token_ passes new values on to
 * OnHasWeaponChanged.
 */
#include "game/character/WeaponStateNet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace game::character {

void WeaponStateNet::SetHasWeapon(bool has) {
    if (isSpawned() && !isOwner()) return;
    HasWeapon = has;
    if (debugLogs) world().log().info("[WeaponStateNet] (Owner {0}) SetHasWeapon({1})", ownerClientId(), has);
}

void WeaponStateNet::onNetworkSpawn() {
    // The reset comes before the listener is added, so subscribers learn of it only through the
    // invoke further down.
    if (isOwner() && HasWeapon.value()) HasWeapon = false;
    // Removes a listener left by an earlier spawn, which would otherwise raise the event twice per
    // change; with token_ at -1 it does nothing.
    onNetworkDespawn();
    token_ = HasWeapon.onChanged.add([this](const bool& was, const bool& now) {
        OnHasWeaponChanged.invoke(now);
        if (debugLogs) world().log().info("[WeaponStateNet] Player {0} HasWeapon: {1} -> {2}", ownerClientId(), was, now);
    });
    OnHasWeaponChanged.invoke(HasWeapon.value());
    if (debugLogs)
        world().log().info("[WeaponStateNet] {0} Spawnado (Owner={1}) - Inicial: {2}", gameObject().name(), isOwner(),
                           HasWeapon.value());
}

void WeaponStateNet::onNetworkDespawn() {
    if (token_ >= 0) HasWeapon.onChanged.remove(token_);
    token_ = -1;
}

void registerWeaponStateNetTypes(engine::TypeRegistry& reg) {
    reg.add<WeaponStateNet>("WeaponStateNet", "KQTPS.Networking.WeaponStateNet")
        .base<net::NetworkBehaviour>()
        .networkName("WeaponStateNet")
        .field("debugLogs", &WeaponStateNet::debugLogs)
        .method("MarkEquipped", &WeaponStateNet::MarkEquipped)
        .method("MarkHolstered", &WeaponStateNet::MarkHolstered);
}

}  // namespace game::character
