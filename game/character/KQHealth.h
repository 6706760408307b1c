#pragma once
// A player's hit points and dead flag, written by the server only. Damage reaches the server as
// DoDamageServerRpc (or applyDamage for the server's own roads); the server checks for death after
// every change and every 0.5 s, shows the hit effects and, RespawnTime after a death, restores
// full health and has every peer run the game manager's respawn sequence.
//
// Lifecycle:
//   onNetworkSpawn  server: full health, alive, the 0.5 s check starts. Every peer: the dead
//                   flag's change raises OnDeath and the game manager's calls; the revive event
//                   is connected to the character core.
//   update          server (or unspawned): the repeating check and the respawn timer (one per
//                   death, cancelled when the player revives).
//   onNetworkDespawn  the change handlers are removed.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::character {

// What a server-side damage came from (for the logs and the callers' own rules).
enum class DamageCause : std::int32_t { Hit = 0, NetworkBullet = 1, SelfKill = 2, Zone = 3 };

class KQHealth : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "KQHealth"; }

    float MaxHealth = 100.0f;
    net::Replicated<float> networkHealth{*this, 100.0f, {.write = net::WritePermission::Server}};
    net::Replicated<bool> networkIsDead{*this, false, {.write = net::WritePermission::Server}};
    bool BloodScreenEffect = false;
    std::string BloodHitParticle;  // template spawned at a hit point on every client; empty: none
    engine::DesignerEvent<> OnDeath, OnRessurect;
    float RespawnTime = 5.0f;
    bool AutoRespawn = true;

    float Health() const { return networkHealth.value(); }
    // Server or unspawned: clamped and written; a spawned client's write is refused (warning).
    void SetHealthValue(float h);
    bool IsDead() const { return networkIsDead.value(); }
    void SetIsDead(bool dead);

    static void DoDamage(KQHealth& target, float damage, glm::vec3 hitPoint) { target.DoDamage(damage, hitPoint); }
    // Sends the damage request to the server (shooter id 0); applied at once when unspawned.
    void DoDamage(float damage, glm::vec3 hitPoint);
    void SetHealth(float h);
    void AddHealth(float amount);
    void SetDeathState(bool dead);
    void ManualRespawn();
    void TestDamage();
    void ValidateSetup();
    // The owner's (or the server's) request that this character dies now.
    void RequestKill();
    // Server: clamps health, raises the dead flag at 0 and starts the respawn timer.
    void CheckHealthState();
    void LimitHealth();
    void RespawnPlayer();

    // Server: the damage road of every hit the server itself judged (networked bullets,
    // self-kill, the requests it accepted). Ignored while dead.
    void applyDamage(float amount, glm::vec3 hitPoint, net::ClientId shooter, DamageCause cause);

    void start() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;
    void update() override;

    int killRequests = 0;  // kill requests the server accepted
    bool respawnPending() const { return respawnTimer_ >= 0.0f; }
    // A remote hit on another character needs its shooter within this range and in sight.
    static constexpr float kMaxHitRange = 505.0f;

private:
    bool serverSide() const { return !isSpawned() || isServer(); }
    bool remote(const net::RpcContext& c) const { return c.sender != localClientId(); }
    void onDamageRequest(const net::RpcContext& c, float damage, glm::vec3 at, std::uint64_t shooter);
    // Why a remote client's damage request is refused; empty when it stands.
    std::string damageRefusal(net::ClientId sender, float damage);
    // Token bucket of one shooter's hits on this character (the server's copy).
    struct HitBucket {
        double tokens = 0.0, at = 0.0;
        bool started = false;
    };
    bool takeHitToken(net::ClientId shooter, float perSecond, float burst);
    std::unordered_map<net::ClientId, HitBucket> hitBuckets_;
    void refuse(net::ClientId sender, std::string_view reason);
    void refuseRequest(const net::RpcContext& c, std::string_view call);
    void onDeadChanged(bool was, bool now);
    void connectRevive();
    void respawnSequence();

    float checkTimer_ = 0.0f;
    float respawnTimer_ = -1.0f;
    double lastRefusalLog_ = -1e9;
    int healthToken_ = -1, deadToken_ = -1;

    net::ServerRpc<float, glm::vec3, std::uint64_t> doDamageServerRpc_{
        *this, "KQHealth.DoDamageServerRpc", {.requireOwnership = false},
        [this](const net::RpcContext& c, float damage, glm::vec3 at, std::uint64_t shooter) {
            onDamageRequest(c, damage, at, shooter);
        },
        4039980031u};
    net::ClientRpc<glm::vec3> playHitEffectsClientRpc_{
        *this, "KQHealth.PlayHitEffectsClientRpc", [this](const net::RpcContext&, glm::vec3 at) { playHitEffect(at); },
        4087767351u};
    net::ClientRpc<> playBloodScreenEffectClientRpc_{*this, "KQHealth.PlayBloodScreenEffectClientRpc",
                                                     [this](const net::RpcContext&) { playBloodScreen(); },
                                                     2863980102u};
    net::ServerRpc<> respawnPlayerServerRpc_{*this, "KQHealth.RespawnPlayerServerRpc", {.requireOwnership = true},
                                             [this](const net::RpcContext& c) {
                                                 if (remote(c)) return refuseRequest(c, "RespawnPlayerServerRpc");
                                                 RespawnPlayer();
                                             },
                                             3951894826u};
    net::ClientRpc<> startGameManagerRespawnClientRpc_{*this, "KQHealth.StartGameManagerRespawnClientRpc",
                                                       [this](const net::RpcContext&) { delegateRespawn(); },
                                                       2895271988u};
    net::ServerRpc<float> setHealthServerRpc_{*this, "KQHealth.SetHealthServerRpc", {.requireOwnership = true},
                                              [this](const net::RpcContext& c, float h) {
                                                  if (remote(c)) return refuseRequest(c, "SetHealthServerRpc");
                                                  setHealthRequest(h);
                                              },
                                              2987630258u};
    net::ServerRpc<float> addHealthServerRpc_{*this, "KQHealth.AddHealthServerRpc", {.requireOwnership = true},
                                              [this](const net::RpcContext& c, float a) {
                                                  if (remote(c)) return refuseRequest(c, "AddHealthServerRpc");
                                                  setHealthRequest(Health() + a);
                                              },
                                              1877530703u};
    net::ServerRpc<bool> setDeathStateServerRpc_{*this, "KQHealth.SetDeathStateServerRpc", {.requireOwnership = true},
                                                 [this](const net::RpcContext& c, bool d) {
                                                     if (remote(c)) return refuseRequest(c, "SetDeathStateServerRpc");
                                                     SetIsDead(d);
                                                 },
                                                 3689790135u};

    void setHealthRequest(float h);
    void playHitEffect(glm::vec3 at);
    void playBloodScreen();
    void delegateRespawn();
};

void registerHealthTypes(engine::TypeRegistry& reg);

}  // namespace game::character
