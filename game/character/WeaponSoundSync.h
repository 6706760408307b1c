#pragma once
// A networked weapon's two sounds: played here, and relayed from the server (the host) to every
// client but the weapon's owner. Called on a client that is not the server, it plays locally only.
#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine {
class AudioSource;
}

namespace game::character {

class WeaponSoundSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "WeaponSoundSync"; }

    engine::Ref<engine::AudioSource> shootAudio, reloadAudio;

    void PlayShootSound();
    void PlayReloadSound();

private:
    void play(const engine::Ref<engine::AudioSource>& s, bool relayed);

    net::ClientRpc<> playShootSoundClientRpc_{*this, "WeaponSoundSync.PlayShootSoundClientRpc",
                                              [this](const net::RpcContext&) { play(shootAudio, true); }, 3371419697u};
    net::ClientRpc<> playReloadSoundClientRpc_{*this, "WeaponSoundSync.PlayReloadSoundClientRpc",
                                               [this](const net::RpcContext&) { play(reloadAudio, true); },
                                               4217298089u};
};

void registerWeaponSoundSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::character
