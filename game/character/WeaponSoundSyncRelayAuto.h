#pragma once
// Lets the other players hear a character's shot and reload: finds the held weapon below the
// player (tag "Weapon", else by name or component) and its two sound sources by name, plays on
// the owner at once and relays through the server to every other client. The server takes at
// most kShotsPerSecond shot relays and kReloadsPerSecond reload relays a second per player.
//
// Lifecycle: update re-tests the binding every rebindingInterval seconds; the owner's test keys
// T and R play a shot and a reload.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine {
class AudioSource;
}

namespace game::character {

// The sound sources below `root` (inactive included) in hierarchy order.
std::vector<engine::AudioSource*> soundSourcesBelow(const engine::GameObject& root);
// Whether the source's lower-case object or clip name contains one of the (non-empty) words.
bool soundNamed(const engine::AudioSource& source, std::initializer_list<std::string_view> words);
// The first active object below `root` (itself included) tagged "Weapon"; null without one.
engine::GameObject* findHeldWeapon(engine::GameObject& root);

class WeaponSoundSyncRelayAuto : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "WeaponSoundSyncRelayAuto"; }
    static constexpr float kShotsPerSecond = 20.0f, kReloadsPerSecond = 2.0f;

    std::string shootKeyword = "shoot", reloadKeyword = "reload";
    float rebindingInterval = 1.0f;
    engine::Ref<engine::AudioSource> shootAudio, reloadAudio;
    engine::Ref<engine::GameObject> cachedWeapon;
    float timer = 0.0f;

    void update() override;
    void PlayShootLocalAndSync();
    void PlayReloadLocalAndSync();
    void OnShoot() { PlayShootLocalAndSync(); }
    void OnReload() { PlayReloadLocalAndSync(); }
    void EnsureBound();
    // The shot and reload sources below `weapon`.
    std::pair<engine::AudioSource*, engine::AudioSource*> FindAudioSources(const engine::GameObject& weapon) const;
    // Through the relay in `child`'s parents: true plays the shot, false the reload.
    static void TryPlayFromChild(engine::GameObject& child, bool shoot);

private:
    void playRemote(bool shoot);

    net::ServerRpc<> playShootServerRpc_{
        *this, "WeaponSoundSyncRelayAuto.PlayShootServerRpc",
        {.requireOwnership = true, .maxPerSecond = kShotsPerSecond, .burst = kShotsPerSecond},
        [this](const net::RpcContext&) { playShootClientRpc_(); }, 3055059393u};
    net::ServerRpc<> playReloadServerRpc_{
        *this, "WeaponSoundSyncRelayAuto.PlayReloadServerRpc",
        {.requireOwnership = true, .maxPerSecond = kReloadsPerSecond, .burst = kReloadsPerSecond},
        [this](const net::RpcContext&) { playReloadClientRpc_(); }, 3897068034u};
    net::ClientRpc<> playShootClientRpc_{*this, "WeaponSoundSyncRelayAuto.PlayShootClientRpc",
                                         [this](const net::RpcContext&) { playRemote(true); }, 236075908u};
    net::ClientRpc<> playReloadClientRpc_{*this, "WeaponSoundSyncRelayAuto.PlayReloadClientRpc",
                                          [this](const net::RpcContext&) { playRemote(false); }, 2686167984u};
};

void registerWeaponSoundSyncRelayAutoTypes(engine::TypeRegistry& reg);

}  // namespace game::character
