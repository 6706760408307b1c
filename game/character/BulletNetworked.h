#pragma once
// A projectile the server flies by a line check each frame (its shooter's own colliders and
// other bullets skipped); a hit on a living character other than its shooter's becomes the
// server's own damage request with the hit point, then every client shows a hit sphere and the
// bullet is despawned. Acts only while spawned, on the server.
#include <cstdint>

#include <glm/glm.hpp>

#include "net/NetworkManager.h"

namespace game::character {

class BulletNetworked : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "BulletNetworked"; }

    float speed = 60.0f, life = 3.0f;
    std::int32_t damage = 10;
    std::uint32_t hitLayers = 0xFFFFFFFFu;
    float timer = 0.0f;
    std::uint64_t shooterClientId = 0;
    std::string hitEffect = "HitSphere";  // template shown at a hit on every client for 0.5 s

    void Initialize(std::uint64_t shooter) { shooterClientId = shooter; }
    void Despawn();
    void update() override;
    // One flight step of `dt` seconds (server); true when the bullet ended.
    bool advance(float dt);

private:
    void spawnHitEffects(glm::vec3 point);

    net::ClientRpc<glm::vec3, glm::vec3> spawnHitEffectsClientRpc_{
        *this, "BulletNetworked.SpawnHitEffectsClientRpc",
        [this](const net::RpcContext&, glm::vec3 point, glm::vec3) { spawnHitEffects(point); }, 880842122u};
    bool ended_ = false;
};

void registerBulletNetworkedTypes(engine::TypeRegistry& reg);

}  // namespace game::character
