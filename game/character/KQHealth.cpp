#include "game/character/KQHealth.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterBrain.h"

namespace game::character {

void KQHealth::SetHealthValue(float h) {
    if (isSpawned() && !isServer()) {
        world().log().warning(
            "[KQHealth] Attempted to set health on non-server client. Use SetHealthServerRpc instead.");
        return;
    }
    if (!std::isfinite(h)) return;
    networkHealth = std::clamp(h, 0.0f, MaxHealth);
}

void KQHealth::DoDamage(float damage, glm::vec3 hitPoint) { doDamageServerRpc_(damage, hitPoint, 0); }

void KQHealth::RequestKill() {
    if (!isSpawned() || isServer()) {
        ++killRequests;
        SetHealthValue(0.0f);
        CheckHealthState();
        return;
    }
    setHealthServerRpc_(0.0f);
}

void KQHealth::applyDamage(float damage, glm::vec3) {
    if (networkIsDead.value()) return;
    networkHealth = std::max(0.0f, networkHealth.value() - damage);
    CheckHealthState();
}

void KQHealth::CheckHealthState() {
    if (isSpawned() && !isServer()) return;
    networkHealth = std::clamp(networkHealth.value(), 0.0f, MaxHealth);
    if (networkHealth.value() <= 0.0f && !networkIsDead.value()) {
        networkHealth = 0.0f;
        networkIsDead = true;
        world().log().info("[KQHealth] Player " + std::to_string(ownerClientId()) +
                           " died! Starting respawn timer...");
        if (AutoRespawn) respawnTimer_ = RespawnTime;
    }
    if (networkHealth.value() > 0.0f) networkIsDead = false;
}

void KQHealth::respawn() {
    networkHealth = MaxHealth;
    networkIsDead = false;
    respawnClientRpc_();
}

void KQHealth::onNetworkSpawn() {
    if (isServer()) {
        networkHealth = MaxHealth;
        networkIsDead = false;
    }
    if (deadToken_ >= 0) networkIsDead.onChanged.remove(deadToken_);
    deadToken_ = networkIsDead.onChanged.add([this](const bool& was, const bool& now) {
        if (!was && now) OnDeath.invoke();
    });
    if (!reviveBound_) {
        reviveBound_ = true;
        const engine::Ref<engine::Component> self = ref();
        OnRessurect.addListener([self] {
            if (auto* h = dynamic_cast<KQHealth*>(self.get()))
                if (auto* brain = h->getComponent<KQCharacterBrain>()) brain->RessurectCharacter();
        });
    }
}

void KQHealth::update() {
    if (isSpawned() && !isServer()) return;
    const float dt = world().time().deltaTime;
    if ((checkTimer_ -= dt) <= 0.0f) {
        checkTimer_ = 0.5f;
        CheckHealthState();
    }
    if (respawnTimer_ >= 0.0f && (respawnTimer_ -= dt) < 0.0f) respawn();
}

void registerHealthTypes(engine::TypeRegistry& reg) {
    using H = KQHealth;
    reg.add<H>("KQHealth", "KQTPS.KQHealth")
        .base<net::NetworkBehaviour>()
        .networkName("KQHealth")
        .field("MaxHealth", &H::MaxHealth)
        .field("OnDeath", &H::OnDeath)
        .field("OnRessurect", &H::OnRessurect)
        .field("RespawnTime", &H::RespawnTime)
        .field("AutoRespawn", &H::AutoRespawn)
        .property("Health", &H::Health)
        .property("IsDead", &H::IsDead)
        .method("CheckHealthState", &H::CheckHealthState)
        .method("RequestKill", &H::RequestKill);
}

}  // namespace game::character
