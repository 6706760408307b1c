#include "game/character/WeaponSoundSyncRelayAuto.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/character/Weapon.h"

namespace game::character {

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (!w.empty() && text.find(lower(std::string(w))) != std::string::npos) return true;
    return false;
}
std::string nameOr(const engine::AudioSource* s) { return s ? s->gameObject().name() : std::string("null"); }
}  // namespace

std::vector<engine::AudioSource*> soundSourcesBelow(const engine::GameObject& root) {
    return root.getComponentsInChildren<engine::AudioSource>(true);
}

bool soundNamed(const engine::AudioSource& source, std::initializer_list<std::string_view> words) {
    return containsAny(lower(source.gameObject().name()), words) || containsAny(lower(source.clipName()), words);
}

engine::GameObject* findHeldWeapon(engine::GameObject& root) {
    engine::GameObject* tagged = nullptr;
    root.visitSubtree(true, [&](const engine::GameObject& go) {
        if (go.activeInHierarchy() && go.compareTag("Weapon")) tagged = const_cast<engine::GameObject*>(&go);
        return tagged == nullptr;
    });
    return tagged;
}

std::pair<engine::AudioSource*, engine::AudioSource*> WeaponSoundSyncRelayAuto::FindAudioSources(
    const engine::GameObject& weapon) const {
    const auto all = soundSourcesBelow(weapon);
    engine::AudioSource *shot = nullptr, *reload = nullptr;
    for (engine::AudioSource* s : all) {
        if (!shot && soundNamed(*s, {shootKeyword, "shot", "fire"})) shot = s;
        if (!reload && soundNamed(*s, {reloadKeyword})) reload = s;
    }
    if (!shot && !all.empty()) shot = all[0];
    if (!reload && !all.empty()) reload = all.size() >= 2 ? all[1] : all[0];
    return {shot, reload};
}

void WeaponSoundSyncRelayAuto::EnsureBound() {
    const engine::GameObject* w = cachedWeapon.get();
    if (shootAudio && reloadAudio && w && w->activeInHierarchy()) return;
    // Without a tagged weapon the relay's own object is the weapon by the name heuristics (its
    // class name holds "Weapon"): the sources are looked for in the whole player.
    engine::GameObject* found = findHeldWeapon(gameObject());
    if (!found) found = &gameObject();
    auto [shot, reload] = FindAudioSources(*found);
    const bool changed = found != w || shot != shootAudio.get() || reload != reloadAudio.get();
    cachedWeapon = found;
    shootAudio = shot;
    reloadAudio = reload;
    if (changed)
        world().log().info("?? [WeaponSoundSyncRelayAuto] Arma='" + found->name() + "' | Shoot=" + nameOr(shot) +
                           " | Reload=" + nameOr(reload));
}

void WeaponSoundSyncRelayAuto::update() {
    if ((timer += world().time().deltaTime) >= rebindingInterval) {
        timer = 0.0f;
        EnsureBound();
    }
    if (!isOwner()) return;
    auto& input = world().input();
    if (input.getKeyDown(engine::Key::T)) {
        world().log().info("?? [Owner] Test Shoot");
        PlayShootLocalAndSync();
    }
    if (input.getKeyDown(engine::Key::R)) {
        world().log().info("?? [Owner] Test Reload");
        PlayReloadLocalAndSync();
    }
}

void WeaponSoundSyncRelayAuto::PlayShootLocalAndSync() {
    EnsureBound();
    if (engine::AudioSource* s = shootAudio.get()) s->play();
    if (isSpawned() && isOwner()) playShootServerRpc_();
}

void WeaponSoundSyncRelayAuto::PlayReloadLocalAndSync() {
    EnsureBound();
    if (engine::AudioSource* s = reloadAudio.get()) s->play();
    if (isSpawned() && isOwner()) playReloadServerRpc_();
}

void WeaponSoundSyncRelayAuto::playRemote(bool shoot) {
    if (isOwner()) return;  // the owner has played it already
    EnsureBound();
    if (engine::AudioSource* s = (shoot ? shootAudio : reloadAudio).get()) s->play();
}

void WeaponSoundSyncRelayAuto::TryPlayFromChild(engine::GameObject& child, bool shoot) {
    auto* relay = child.getComponentInParent<WeaponSoundSyncRelayAuto>(true);
    if (!relay) return;
    if (shoot)
        relay->PlayShootLocalAndSync();
    else
        relay->PlayReloadLocalAndSync();
}

void registerWeaponSoundSyncRelayAutoTypes(engine::TypeRegistry& reg) {
    using R = WeaponSoundSyncRelayAuto;
    reg.add<R>("WeaponSoundSyncRelayAuto", "WeaponSoundSyncRelayAuto")
        .base<net::NetworkBehaviour>()
        .networkName("WeaponSoundSyncRelayAuto")
        .field("shootKeyword", &R::shootKeyword)
        .field("reloadKeyword", &R::reloadKeyword)
        .field("rebindingInterval", &R::rebindingInterval)
        .field("shootAudio", &R::shootAudio)
        .field("reloadAudio", &R::reloadAudio)
        .method("PlayShootLocalAndSync", &R::PlayShootLocalAndSync)
        .method("PlayReloadLocalAndSync", &R::PlayReloadLocalAndSync)
        .method("OnShoot", &R::OnShoot)
        .method("OnReload", &R::OnReload);
}

}  // namespace game::character
