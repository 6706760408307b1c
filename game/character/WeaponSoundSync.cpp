#include "game/character/WeaponSoundSync.h"

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"

namespace game::character {

void WeaponSoundSync::play(const engine::Ref<engine::AudioSource>& s, bool relayed) {
    // The host's own client already played it when it was asked.
    if (relayed && (isOwner() || isServer())) return;
    if (engine::AudioSource* a = s.get()) a->play();
}

void WeaponSoundSync::PlayShootSound() {
    play(shootAudio, false);
    if (isSpawned() && isServer() && shootAudio) playShootSoundClientRpc_();
}

void WeaponSoundSync::PlayReloadSound() {
    play(reloadAudio, false);
    if (isSpawned() && isServer() && reloadAudio) playReloadSoundClientRpc_();
}

void registerWeaponSoundSyncTypes(engine::TypeRegistry& reg) {
    reg.add<WeaponSoundSync>("WeaponSoundSync", "WeaponSoundSync")
        .base<net::NetworkBehaviour>()
        .networkName("WeaponSoundSync")
        .field("shootAudio", &WeaponSoundSync::shootAudio)
        .field("reloadAudio", &WeaponSoundSync::reloadAudio)
        .method("PlayShootSound", &WeaponSoundSync::PlayShootSound)
        .method("PlayReloadSound", &WeaponSoundSync::PlayReloadSound);
}

}  // namespace game::character
