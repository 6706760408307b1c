#pragma once
// A player's hit points and dead flag, written by the server only. Damage and kill requests go
// to the server; every peer's character dies by the replicated health reaching 0.
//
// Lifecycle:
//   onNetworkSpawn  server: full health, alive. Every peer: the dead flag's change raises
//                   OnDeath (rising) on that peer.
//   update          server: the health check every 0.5 s; the respawn timer after a death.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::character {

class KQHealth : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "KQHealth"; }

    float MaxHealth = 100.0f;
    net::Replicated<float> networkHealth{*this, 100.0f, {.write = net::WritePermission::Server}};
    net::Replicated<bool> networkIsDead{*this, false, {.write = net::WritePermission::Server}};
    engine::DesignerEvent<> OnDeath, OnRessurect;
    float RespawnTime = 5.0f;
    bool AutoRespawn = true;

    float Health() const { return networkHealth.value(); }
    // Server or unspawned: clamped and written; a spawned client's write is refused (warning).
    void SetHealthValue(float h);
    bool IsDead() const { return networkIsDead.value(); }

    // Sends the damage request to the server (shooter id 0).
    void DoDamage(float damage, glm::vec3 hitPoint);
    // The owner's (or the server's) request that this character dies now.
    void RequestKill();
    // Server: clamps health, raises the dead flag at 0 and starts the respawn timer.
    void CheckHealthState();

    void onNetworkSpawn() override;
    void update() override;

    int killRequests = 0;  // kill requests the server accepted

private:
    void applyDamage(float damage, glm::vec3 hitPoint);
    void respawn();

    float checkTimer_ = 0.0f;
    int deadToken_ = -1;
    bool reviveBound_ = false;
    float respawnTimer_ = -1.0f;
    net::ServerRpc<float, glm::vec3, std::uint64_t> doDamageServerRpc_{
        *this, "KQHealth.DoDamageServerRpc", {.requireOwnership = false},
        [this](const net::RpcContext& c, float damage, glm::vec3 at, std::uint64_t) {
            (void)c;
            applyDamage(damage, at);
        },
        4039980031u};
    net::ServerRpc<float> setHealthServerRpc_{*this, "KQHealth.SetHealthServerRpc",
                                              {.requireOwnership = true},
                                              [this](const net::RpcContext&, float h) {
                                                  if (h <= 0.0f) ++killRequests;
                                                  SetHealthValue(h);
                                                  CheckHealthState();
                                              },
                                              2987630258u};
    net::ClientRpc<> respawnClientRpc_{*this, "KQHealth.StartGameManagerRespawnClientRpc",
                                       [this](const net::RpcContext&) { OnRessurect.invoke(); }, 2895271988u};
};

void registerHealthTypes(engine::TypeRegistry& reg);

}  // namespace game::character
