#pragma once
// A player's armed flag, written by its owner and replicated to every peer; the aim button and
// the aim action follow it.
//
// Lifecycle: onNetworkSpawn clears the owner's flag, listens for changes (raising
// OnHasWeaponChanged on every peer) and raises it once with the current value.
#include <string>

#include "engine/core/Event.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::character {

class WeaponStateNet : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "WeaponStateNet"; }

    net::Replicated<bool> HasWeapon{*this, false, {.write = net::WritePermission::Owner}};
    bool debugLogs = false;
    engine::Event<bool> OnHasWeaponChanged;

    // Owner only (or unspawned); elsewhere nothing.
    void SetHasWeapon(bool has);
    void MarkEquipped() { SetHasWeapon(true); }
    void MarkHolstered() { SetHasWeapon(false); }
    bool IsArmed() const { return HasWeapon.value(); }

    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

private:
    int token_ = -1;
};

void registerWeaponStateNetTypes(engine::TypeRegistry& reg);

}  // namespace game::character
