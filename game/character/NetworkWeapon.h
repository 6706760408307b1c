#pragma once
// The networked road of a shot: the owner fires the kit weapon (no damaging kit bullet on this
// road) and plays its effects at once, then asks the server, which spawns a BulletNetworked from
// the weapon's bullet template and has every other client show the shot.
//
// The server judges every request: the sender owns the weapon, its character is alive and holds
// it, shots come no faster than the weapon's fire rate (small burst), a life's rounds (magazine
// and reserve) are not exceeded and at most life x rate of its bullets fly at once.
//
// Lifecycle:
//   awake           the weapon, the sound source and the animators are found.
//   onNetworkSpawn  server: a life's rounds are counted from here, again after each revival.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine {
class AudioSource;
class GameObject;
namespace anim {
class Animator;
}
}  // namespace engine

namespace net {
class OwnerNetworkAnimator;
}

namespace game::character {

class KQHealth;
class Weapon;

class NetworkWeapon : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "NetworkWeapon"; }

    engine::Ref<Weapon> weapon;
    engine::Ref<net::OwnerNetworkAnimator> netAnim;
    engine::Ref<engine::anim::Animator> animator;
    std::string fireTriggerName = "Fire";
    engine::Ref<engine::AudioSource> audioSource;
    float spatialBlend = 1.0f, randomPitchJitter = 0.05f;
    bool useOwnershipForBullets = false;
    float fallbackBulletLife = 5.0f;
    bool debugLogs = false;
    float shotBurst = 2.0f;  // shots the server takes at once beyond the fire rate

    // Plain component on a spawned bullet (server): despawns it after `t` seconds at the latest.
    class TempBulletLife : public engine::Component {
    public:
        float t = 0.0f;
        void update() override;
    };

    void awake() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

    void TryShoot();
    void PlayLocalFireAnimationAndRecoil();
    void PlayShootSfxLocal();
    // Server: spawns the networked bullet of a shot by `shooter`; null when none was spawned.
    engine::GameObject* SpawnProjectileIfNetworked(net::ClientId shooter);

    int serverShots = 0;      // shots the server accepted
    int serverRoundsLeft = 0;  // of this life

private:
    void onShootRequest(const net::RpcContext& c);
    // Why the server refuses a shot of `sender`; empty when it stands.
    std::string shotRefusal(net::ClientId sender);
    void refuse(net::ClientId sender, const std::string& why);
    void onFireEffects(std::uint64_t shooter);
    void resetLife();
    int liveBullets();
    KQHealth* holderHealth() const;

    double bucketAt_ = 0.0, tokens_ = 0.0;
    bool bucketStarted_ = false;
    double lastRefusalLog_ = -1e9;
    int deadToken_ = -1;
    std::vector<engine::Ref<engine::GameObject>> live_;
    std::uint32_t rng_ = 0x1234567u;

    net::ServerRpc<std::uint64_t> shootServerRpc_{
        *this, "NetworkWeapon.ShootServerRpc", {.requireOwnership = true, .maxPerSecond = 30.0f, .burst = 10.0f},
        [this](const net::RpcContext& c, std::uint64_t) { onShootRequest(c); }, 4007896461u};
    net::ClientRpc<std::uint64_t> fireEffectsClientRpc_{
        *this, "NetworkWeapon.FireEffectsClientRpc",
        [this](const net::RpcContext&, std::uint64_t shooter) { onFireEffects(shooter); }, 1469022937u};
};

void registerNetworkWeaponTypes(engine::TypeRegistry& reg);

}  // namespace game::character
