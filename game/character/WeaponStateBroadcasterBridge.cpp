/*
 * Listens to the world's switch event while enabled and writes the matching reports into a
 * WeaponStateNet. awake looks that target up through getComponentInParent unless it was assigned
 * beforehand, and Handle filters a report before it calls SetHasWeapon. The id in sub_ ties
 * onEnable's subscription to its removal in onDisable.
 */
#include "game/character/WeaponStateBroadcasterBridge.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/WeaponStateBroadcaster.h"
#include "game/character/WeaponStateNet.h"

namespace game::character {

void WeaponStateBroadcasterBridge::awake() {
    if (!net) net = getComponentInParent<WeaponStateNet>(true);
}

void WeaponStateBroadcasterBridge::onEnable() {
    engine::Ref<engine::Component> self = ref();
    sub_ = WeaponStateBroadcaster::OnWeaponEquippedChanged(world()).subscribe(
        self, [self](engine::GameObject* character, bool has) {
            // self is resolved at call time; if it yields null, the cast is null too and the
            // report is dropped.
            if (auto* b = dynamic_cast<WeaponStateBroadcasterBridge*>(self.get())) b->Handle(character, has);
        });
}

void WeaponStateBroadcasterBridge::onDisable() {
    if (sub_) WeaponStateBroadcaster::OnWeaponEquippedChanged(world()).unsubscribe(sub_);
    sub_ = 0;
}

// A null character skips the root comparison, so such a report counts as this player's.
void WeaponStateBroadcasterBridge::Handle(engine::GameObject* character, bool hasWeapon) {
    WeaponStateNet* n = net.get();
    if (!n || (n->isSpawned() && !n->isOwner())) return;
    // Only the reports of its own character: another player's copy may report on this peer.
    if (character && &character->transform().root() != &n->transform().root()) return;
    n->SetHasWeapon(hasWeapon);
}

void registerWeaponStateBroadcasterBridgeTypes(engine::TypeRegistry& reg) {
    reg.add<WeaponStateBroadcasterBridge>("WeaponStateBroadcasterBridge", "KQTPS.Networking.WeaponStateBroadcasterBridge")
        .field("net", &WeaponStateBroadcasterBridge::net);
}

}  // namespace game::character
